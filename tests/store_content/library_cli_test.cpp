// bidbook-cli's library and package commands, run as a user runs them, and
// checked with the tree file reader and the databases.
#include "library_fixture.h"

#include "store/project_package.h"
#include "store/tree_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

namespace bb::test {
namespace {

using namespace bb::store;

struct CliRun {
    int status;
    std::string out, err;
};

// Each test gets its own program folder, set up by init in SetUp. Every command runs against it
// with -P, and its input is /dev/null, so any question gets no answer.
class LibraryCli : public ::testing::Test {
protected:
    void SetUp() override { ok("init --quiet " + program); }
    // Runs one command the same way as the tree CLI test: through the shell, with output and error
    // captured to files in dir. The status is -1 when the process did not exit normally.
    CliRun cli(const std::string& args) {
        const char* bin = std::getenv("BB_BIN");
        std::string folder =
            bin && *bin ? withSeparator(bin) : folderOf(std::filesystem::read_symlink("/proc/self/exe").string());
        std::string cmd = folder + "bidbook-cli -P " + program + " " + args + " >" + dir / "out.txt" + " 2>" +
                          dir / "err.txt" + " </dev/null";
        int rc = std::system(cmd.c_str());
        return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, readFile(dir / "out.txt").value_or(""),
                readFile(dir / "err.txt").value_or("")};
    }
    // A failed ASSERT here returns only from ok, not from the calling test, which then carries on.
    void ok(const std::string& args) {
        CliRun r = cli(args);
        ASSERT_EQ(r.status, 0) << args << "\n" << r.out << r.err;
    }
    // Parses the current tree file on each call, so it always sees the result of the latest
    // command.
    TreeFileContent library() { return readTreeFile(*readFile(program + "userfile/bookmulu.ls")); }
    TBookDataSource ds() {
        return makeDataSource(program + "userfile/bookmulu", program + "userfile/book.mdb", "book");
    }
    std::string doc(const std::string& name) { return testDataFolder() + "corpus/python-docx/" + name; }

    TempDir dir;
    std::string program = dir / "program/";
};

TEST_F(LibraryCli, BuildCopyMoveDeleteExportImport) {
    // The two documents get ids 1 and 2, and the second, added without a caption, is named after
    // its file.
    ok("library add-folder 资料库 投标");
    ok("library add-book 资料库/投标 项目");
    ok("library add-title 资料库/投标/项目 第一章");
    ok("library add-document 资料库/投标/项目/第一章 " + doc("par-hlink-frags.docx") + " 正文");
    ok("library add-document 资料库/投标/项目/第一章 " + doc("tbl-props.docx"));
    writeBytes(macroFile(ds(), 7), "[m]\nx=1\n");
    {
        // The book's macro file number is set as the batch replacement would.
        auto c = library();
        NodeTree t;
        t.replaceAll(std::move(c.nodes));
        t.topLevel(0)->child(0)->child(0)->bookId()->macroNumber = 7;
        writeFileAtomic(program + "userfile/bookmulu.ls", writeTreeFile(t, c.permissions));
    }

    // The copy gets macro number 1 rather than sharing 7, and its documents get new rows 3 and 4,
    // each with its own file.
    ok("library copy 资料库/投标/项目 资料库/投标");
    auto c = library();
    TreeNode* folder = c.nodes[0]->child(0);
    ASSERT_EQ(folder->childCount(), 2u);
    TreeNode* copy = folder->child(1);
    EXPECT_EQ(copy->bookId()->macroNumber, 1);
    EXPECT_EQ(copy->child(0)->child(0)->document()->contentId, 3);
    EXPECT_EQ(copy->child(0)->child(1)->text(), "tbl-props");
    EXPECT_EQ(copy->child(0)->child(1)->document()->contentId, 4);
    auto rows = contentRows(ds());
    EXPECT_EQ(rows.size(), 4u);
    for (int id = 1; id <= 4; ++id) EXPECT_TRUE(contentPresent(ds(), id)) << id;

    // #2 picks the second child named 项目, which is the copy.
    ok("library move 资料库/投标/项目#2 资料库");
    EXPECT_EQ(library().nodes[0]->child(1)->text(), "项目");
    // Deleting moves into the recycle bin; deleting there is for good.
    ok("library delete 资料库/项目");
    EXPECT_EQ(library().nodes[1]->text(), "回收站");
    EXPECT_EQ(library().nodes[1]->child(0)->text(), "项目");
    EXPECT_TRUE(contentPresent(ds(), 3));
    // Without --yes the question meets end of input, so the delete is refused and row 3 stays.
    EXPECT_NE(cli("library delete 回收站/项目").status, 0) << "for good only after a Yes";
    EXPECT_TRUE(contentPresent(ds(), 3));
    // Deleting for good frees rows 3 and 4 (flag 0) and removes document file 3 and macro file 1.
    ok("--yes library delete 回收站/项目");
    EXPECT_EQ(library().nodes[1]->childCount(), 0u);
    rows = contentRows(ds());
    EXPECT_EQ(rows[3].blcontent, 0);
    EXPECT_EQ(rows[4].blcontent, 0);
    EXPECT_FALSE(fileExists(documentFile(ds(), 3)));
    EXPECT_FALSE(fileExists(macroFile(ds(), 1)));
    EXPECT_EQ(library().nodes[0]->childCount(), 1u);

    const std::string package = dir / "项目.zrpx";
    // The exported book is the original, and the listing names the tree file and a macro file
    // numbered 1.
    ok("package export 资料库/投标/项目 " + package);
    CliRun list = cli("package list " + package);
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("bookmulu.ls"), std::string::npos);
    EXPECT_NE(list.out.find("bsMarco1.ini"), std::string::npos);
    EXPECT_NE(list.out.find("5 members"), std::string::npos) << list.out;

    // The import takes the freed macro number 1 and the freed rows 3 and 4, and it removes its
    // temporary folders afterwards.
    ok("package import " + package + " 资料库");
    auto after = library();
    TreeNode* imported = after.nodes[0]->child(1);
    EXPECT_EQ(imported->text(), "项目");
    EXPECT_EQ(imported->bookId()->macroNumber, 1) << "bsMarco1.ini was freed by the delete";
    // The freed rows 3 and 4 are taken again.
    std::set<int> ids{imported->child(0)->child(0)->document()->contentId,
                      imported->child(0)->child(1)->document()->contentId};
    EXPECT_EQ(ids, (std::set<int>{3, 4}));
    EXPECT_FALSE(folderExists(program + "~InPutTmp/"));
    EXPECT_FALSE(folderExists(program + "~BakTmp/"));
}

TEST_F(LibraryCli, RefusalsLeaveTheLibraryAsItWas) {
    // Every refusal must fail with its expected text and leave the tree file byte for byte as it
    // was. For the missing package only the failing status is checked.
    ok("library add-folder 资料库 投标");
    ok("library add-book 资料库/投标 项目");
    ok("library add-title 资料库/投标/项目 章");
    const std::string before = *readFile(program + "userfile/bookmulu.ls");
    struct Case {
        std::string args;
        std::string expect;
    } cases[] = {
        {"library copy 资料库/投标 资料库/投标/项目", "不能粘贴到该节点下！"},
        {"library copy 资料库/投标 资料库/投标", "操作错误！"},
        {"library move 资料库/投标/项目 资料库/投标/项目/章", "不能粘贴到该节点下！"},
        {"library delete 资料库", "不能删除顶级节点！"},
        {"library add-folder 资料库/投标/项目 x", "is a book"},
        {"library add-title 资料库/投标 x", "is a folder"},
        {"library add-document 资料库/投标/项目 " + dir / "missing.docx", "no file"},
        {"library copy 资料库/没有 资料库", "no node"},
        {"library copy 资料库/投标#2 资料库", "#2"},
        {"package export 资料库/投标/项目/章 " + dir / "x.zrpx", "only a book"},
        {"package import " + dir / "missing.zrpx" + " 资料库", ""},
        {"package import " + dir / "hostile.zrpx" + " 资料库", "该文件不是有效的数据包"},
        {"package list " + dir / "hostile.zrpx", "not a plain file name"},
    };
    // The package is counted texts in name and data pairs; the second name climbs out of the
    // folder.
    ByteWriter w;
    writeCountedText(w, "bookmulu.ls");
    writeCountedText(w, "x");
    writeCountedText(w, "../../evil");
    writeCountedText(w, "x");
    writeBytes(dir / "hostile.zrpx", w.bytes());
    for (const auto& c : cases) {
        CliRun r = cli(c.args);
        EXPECT_NE(r.status, 0) << c.args;
        EXPECT_NE((r.out + r.err).find(c.expect), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_EQ(*readFile(program + "userfile/bookmulu.ls"), before) << c.args;
    }
    // The climbing name must not create a file outside the folder, and no refusal may leave a
    // content row behind.
    EXPECT_FALSE(fileExists(dir / "evil"));
    EXPECT_EQ(contentRows(ds()).size(), 0u);
}

} // namespace
} // namespace bb::test
