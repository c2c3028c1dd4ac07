// bidbook-cli's tree commands, run as a user runs them.
#include "common/file_util.h"
#include "platform/files/share_lock.h"
#include "support/temp_dir.h"
#include "tree_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

namespace bb {
namespace {

using test::Bytes;

// Exit status and the captured standard output and error of one run of the program.
struct CliRun {
    int status;
    std::string out, err;
};

// Runs the program through the shell with args appended as given, sending both streams to files in
// dir that are read back afterwards. Each call overwrites the previous run's capture files. The
// status is -1 when the process did not exit normally, and a missing capture file reads as empty
// text.
CliRun cli(const test::TempDir& dir, const std::string& args) {
    // BB_BIN when set; otherwise the folder of this test, where the build puts
    // every executable.
    const char* bin = std::getenv("BB_BIN");
    std::string folder = bin && *bin ? withSeparator(bin) : folderOf(std::filesystem::read_symlink("/proc/self/exe").string());
    std::string exe = folder + "bidbook-cli";
    std::string cmd = exe + " " + args + " >" + dir / "out.txt" + " 2>" + dir / "err.txt";
    int rc = std::system(cmd.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, readFile(dir / "out.txt").value_or(""),
            readFile(dir / "err.txt").value_or("")};
}

TEST(TreeCli, RewriteWritesFormat2AndShowPrintsEveryField) {
    test::TempDir dir;
    // Format-1 input: the -1 mark, two permission records, then each node as a mark, caption,
    // icons and child count. The document's full record sits between its icons and its child
    // count.
    const std::string format1 = Bytes()
                                    .i(-1).i(2).perm("乙", 3).perm("甲", 2)
                                    .i(1).s("资料库").i(0).i(0).i(1)
                                    .s(" 标书 ").i(4).i(5).i(1)
                                    .s("文档").i(8).i(9).doc(5, 15, 1, 2, "pw").i(0)
                                    .i(0)
                                    .str();
    test::writeBytes(dir / "in.ls", format1);
    CliRun r = cli(dir, "tree rewrite " + dir / "in.ls" + " " + dir / "out.ls");
    ASSERT_EQ(r.status, 0) << r.err;
    // Rewritten as format 2, each node gains a kind (5, 2, 0, taken from its icons) and a zero
    // body mark. " 标书 " loses its spaces, and the book gains the record 0, -1 that format 1 had no
    // room for.
    EXPECT_EQ(*readFile(dir / "out.ls"), Bytes()
                                            .i(-2).i(2).perm("乙", 3).perm("甲", 2)
                                            .i(1).node(5, "资料库", 0, 0).i(1)
                                            .node(2, "标书", 4, 5).i(0).i(-1).i(1)
                                            .node(0, "文档", 8, 9).doc(5, 15, 1, 2, "pw").i(0)
                                            .i(0)
                                            .str());
    r = cli(dir, "tree show --json " + dir / "out.ls");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"file\":\"" + dir / "out.ls" +
                  "\",\"format\":2,\"permissions\":[{\"name\":\"乙\",\"code\":3},{\"name\":\"甲\",\"code\":2}],"
                  "\"nodes\":[{\"caption\":\"资料库\",\"icon\":0,\"selectedIcon\":0,\"kind\":5,\"record\":null,"
                  "\"children\":[{\"caption\":\"标书\",\"icon\":4,\"selectedIcon\":5,\"kind\":2,"
                  "\"record\":{\"type\":\"book\",\"macroNumber\":-1},\"children\":[{\"caption\":\"文档\",\"icon\":8,"
                  "\"selectedIcon\":9,\"kind\":0,\"record\":{\"type\":\"document\",\"flags\":5,\"contentId\":15,"
                  "\"pageBreakBefore\":1,\"protectionType\":2,\"protectionPassword\":\"pw\"},\"children\":[]}]}]}]}\n");
    // show also reads format 1 directly; the document line sits two levels down and is indented
    // four spaces.
    r = cli(dir, "tree show " + dir / "in.ls");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("format: 1"), std::string::npos);
    EXPECT_NE(r.out.find("    文档  [icon 8/9, document] flags=5 contentId=15 pageBreakBefore=1 protectionType=2"),
              std::string::npos)
        << r.out;
    // The node count covers every level, not only the top-level node.
    r = cli(dir, "tree check " + dir / "in.ls");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("readable, format 1, 3 nodes, 2 permission records"), std::string::npos) << r.out;
}

TEST(TreeCli, DamagedOrHeldFilesFailWithOneLineAndTouchNothing) {
    test::TempDir dir;
    // One folder node with no children, then the end mark. Cutting the last two bytes leaves that
    // end mark incomplete.
    const std::string good = Bytes().i(-2).i(0).i(1).node(3, "夹", 10, 11).i(0).i(0).str();
    test::writeBytes(dir / "bad.ls", good.substr(0, good.size() - 2));
    test::writeBytes(dir / "legacy.ls", toNarrow("资料库 0 0\r\n\t标书 4 x\r\n"));
    test::writeBytes(dir / "kept.ls", good);
    // For each unreadable source, rewrite must fail with status 1 and exactly one error line
    // naming the file. It must leave an existing target byte for byte as it was and must not
    // create a new one; check and show --json must fail the same way.
    for (const char* name : {"bad.ls", "legacy.ls"}) {
        CliRun r = cli(dir, "tree rewrite " + dir / name + " " + dir / "kept.ls");
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
        EXPECT_EQ(*readFile(dir / "kept.ls"), good);
        EXPECT_EQ(cli(dir, "tree rewrite " + dir / name + " " + dir / "new.ls").status, 1);
        EXPECT_FALSE(fileExists(dir / "new.ls"));
        EXPECT_EQ(cli(dir, "tree check " + dir / name).status, 1);
        EXPECT_EQ(cli(dir, "tree show --json " + dir / name).status, 1);
    }
    EXPECT_NE(cli(dir, "tree check " + dir / "legacy.ls").err.find("line 2"), std::string::npos);

    // Holding kept.ls open for editing makes even a read-only show fail, with an "in use" message.
    auto held = files::SharedFile::open(dir / "kept.ls", files::ShareMode::Edit);
    ASSERT_TRUE(held);
    CliRun r = cli(dir, "tree show " + dir / "kept.ls");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("in use"), std::string::npos) << r.err;
    // The source "bad.lsx" does not exist, so this fails with 1, the same status as for an
    // unreadable file.
    EXPECT_EQ(cli(dir, "tree rewrite " + dir / "bad.ls" + "x " + dir / "kept.ls").status, 1);
    // A missing file argument is a usage error, and its status 2 is kept apart from the 1 used for
    // unreadable files.
    EXPECT_EQ(cli(dir, "tree show").status, 2) << "usage error";
}

} // namespace
} // namespace bb
