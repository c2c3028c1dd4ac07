// Hostile and mistaken uses of bidbook-cli, each against a fresh program
// folder with the demonstration library: every one gets a clear message and
// the exit status it deserves, and the library is afterwards exactly as it
// was (or as the command said it left it), as the tree file reader, the
// library check and the store itself find it.
#include "cli_run.h"

#include "common/file_util.h"
#include "platform/files/share_lock.h"
#include "store/tree_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <thread>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace bb::test {
namespace {

namespace fs = std::filesystem;

// Caption path of the demonstration library's book, used by the generate, export, delete and macro
// cases.
const std::string kBook = "2026年投标项目/滨江新区滨河路道路及排水改造工程投标文件";
const std::string kFirstDocument = kBook + "/投标函及投标函附录/投标函";

// Every file of the folders a command may change, with its bytes.
std::map<std::string, std::string> filesUnder(const std::string& program) {
    // Collects every regular file under userfile and 模板库 with its bytes. A file that cannot be
    // read is recorded as "<unreadable>" so it still takes part in the before-and-after
    // comparison.
    std::map<std::string, std::string> files;
    for (const char* folder : {"userfile", "模板库"})
        for (auto& e : fs::recursive_directory_iterator(program + folder))
            if (e.is_regular_file()) files[e.path().string()] = readFile(e.path().string()).value_or("<unreadable>");
    return files;
}

// The members of a package: int32 name length, name, int32 size, bytes.
struct Member {
    std::string name, bytes;
};
// Splits a package into members, each read as two counted texts, a name and then its bytes, until
// the reader reaches the end. A missing file reads as empty and gives no members.
std::vector<Member> readPackage(const std::string& path) {
    const std::string bytes = readFile(path).value_or("");
    ByteReader in(bytes);
    std::vector<Member> members;
    while (!in.atEnd()) {
        Member m;
        m.name = readCountedText(in);
        m.bytes = readCountedText(in);
        members.push_back(std::move(m));
    }
    return members;
}
// Writes members back in the same layout, so a case can change one member of a real export and
// keep the rest as it was.
void writePackage(const std::string& path, const std::vector<Member>& members) {
    ByteWriter out;
    for (const auto& m : members) {
        writeCountedText(out, m.name);
        writeCountedText(out, m.bytes);
    }
    writeBytes(path, out.bytes());
}

// One program folder laid out once; each case gets a copy.
class Hostile : public ::testing::Test {
public:
    // The seed program folder is made once per suite with init --demo. Each case copies it instead
    // of running init again.
    static void SetUpTestSuite() {
        seed_ = new TempDir;
        ASSERT_EQ(runCli({"init", "--quiet", "--demo", *seed_ / "program"}).status, 0);
    }
    static void TearDownTestSuite() {
        delete seed_;
        seed_ = nullptr;
    }
    // bidbook-cli -P program ARGS.
    CliRun cli(std::vector<std::string> args, const std::string& input = "") {
        // Puts -P and this test's copy of the program folder first, so every call works on the
        // copy.
        args.insert(args.begin(), {"-P", program});
        return runCli(args, input);
    }
    // Exports the demonstration book to a package in the scratch folder and returns its path,
    // expecting the export to succeed.
    std::string package(const std::string& name) {
        const std::string path = dir / name;
        EXPECT_EQ(cli({"package", "export", kBook, path}).status, 0);
        return path;
    }

    static TempDir* seed_;
    TempDir dir;
    // This test's copy of the seed program folder. Its trailing separator lets file names be
    // appended directly, as in program + "userfile/bookmulu.ls".
    std::string program = dir / "program/";
};
TempDir* Hostile::seed_ = nullptr;

// Chooses which checks run after a case: a byte-for-byte comparison, the tree-file check, the
// library check, or a mix of these.
enum class After {
    AsBefore,     // every file of the library byte for byte as before
    AsSaid,       // changed as the command said; the library checks clean
    AsDamaged,    // the preparation damaged the library: nothing else changed
    FlagsNoted,   // damaged as AsDamaged, but generation wrote the page breaks it noted into the
                  // tree file: every other file as before, the tree file still reads
};

struct Case {
    const char* what;
    std::vector<std::string> args; // "{P}" is the program folder, "{D}" the scratch folder
    int status;
    std::string says;              // in standard output or error
    After after = After::AsBefore;
    // Runs before the files are snapshotted, so its changes count as the starting state. It may
    // return an object, such as a lock, that is held in std::any while the command runs.
    std::function<std::any(Hostile&, const std::string& program, const std::string& scratch)> prepare = {};
    std::string never = "完成！";  // must not be printed ("制作完成！", "数据导入完成！", ...)
    std::string input = "";        // standard input
};

TEST_F(Hostile, EveryMisuseIsSaidAndLeavesTheLibraryAsSaid) {
    // Keeps the first half of the file; for example, 1000 bytes become 500.
    auto truncateHalf = [](const std::string& path) {
        const std::string bytes = *readFile(path);
        writeBytes(path, bytes.substr(0, bytes.size() / 2));
    };
    const std::string longName(100000, 'x');
    const std::vector<Case> cases = {
        // A program folder is made only by init.
        {"-P names a missing folder", {"-P", "{D}nowhere", "library", "add-folder", "资料库", "x"}, 1, "does not exist"},
        {"-P names a plain folder", {"-P", "{D}plain", "library", "add-folder", "资料库", "x"}, 1,
         "is not a program folder", After::AsBefore, [](auto&, auto&, const std::string& d) {
             fs::create_directories(d + "plain");
             return std::any();
         }},
        {"people list in a plain folder", {"-P", "{D}plain", "people", "list"}, 1, "bidbook-cli init",
         After::AsBefore, [](auto&, auto&, const std::string& d) {
             fs::create_directories(d + "plain");
             return std::any();
         }},
        {"people add without a template library", {"people", "add", "张三"}, 1, "模板库.mdb", After::AsDamaged,
         [](auto&, const std::string& p, auto&) {
             // AsDamaged still requires that no file changes, but skips the library checks that
             // the removed database would fail.
             fs::remove(p + "模板库/模板库.mdb");
             return std::any();
         }},
        // Generation says what went wrong.
        {"generate from a content database cut in half", {"generate", kBook, "{D}out.docx"}, 1, "book.mdb",
         After::AsDamaged, [&](auto&, const std::string& p, auto&) {
             truncateHalf(p + "userfile/book.mdb");
             return std::any();
         }},
        {"generate with the document files gone", {"generate", kBook, "{D}out.docx"}, 1, "documents missing",
         After::FlagsNoted, [](auto&, const std::string& p, auto&) {
             // Removes every .doc under userfile/book. FlagsNoted lets the tree file alone change,
             // since generation records what it noted there.
             for (auto& e : fs::directory_iterator(p + "userfile/book"))
                 if (e.path().extension() == ".doc") fs::remove(e.path());
             return std::any();
         }},
        {"generate into a folder that does not exist", {"generate", kBook, "{D}no/such/out.docx"}, 1,
         "No such file or directory"},
        {"generate over the library's own tree file", {"generate", kBook, "{P}userfile/bookmulu.ls"}, 1,
         "program folder's own"},
        {"generate a title, not a book", {"generate", kBook + "/投标函及投标函附录", "{D}out.docx"}, 1,
         "is not a book"},
        // Packages are refused whole.
        {"import a package whose tree member is garbage", {"package", "import", "{D}bad.zrpx", "资料库"}, 1,
         "该文件不是有效的数据包", After::AsBefore, [](Hostile& t, auto&, const std::string& d) {
             // Starts from a real export and replaces only the first member's bytes. at() throws
             // on an empty package, which fails the preparation.
             auto members = readPackage(t.package("good.zrpx"));
             members.at(0).bytes = "garbage";
             writePackage(d + "bad.zrpx", members);
             return std::any();
         }},
        {"import a package with a garbage document", {"package", "import", "{D}bad.zrpx", "资料库"}, 1,
         "is not a Word document", After::AsBefore, [](Hostile& t, auto&, const std::string& d) {
             auto members = readPackage(t.package("good.zrpx"));
             if (members.empty()) throw std::runtime_error("no package exported");
             for (auto& m : members)
                 if (m.name.rfind("book", 0) == 0 && m.name.size() > 4 && m.name.find(".doc") != std::string::npos)
                     m.bytes = "garbage";
             writePackage(d + "bad.zrpx", members);
             return std::any();
         }},
        {"export a package over the settings file", {"package", "export", kBook, "{P}QmBookini.ini"}, 1,
         "program folder's own"},
        // Imports leave nothing behind when they fail.
        {"import-document of a garbage file", {"import-document", kBook + "/投标函及投标函附录", "{D}junk.docx"}, 1,
         "不是Word文档", After::AsBefore, [](auto&, auto&, const std::string& d) {
             writeBytes(d + "junk.docx", "this is not a document");
             return std::any();
         }},
        {"import-headings of a garbage file", {"import-headings", kBook, "{D}junk.docx"}, 1, "不是Word文档",
         After::AsBefore, [](auto&, auto&, const std::string& d) {
             writeBytes(d + "junk.docx", "PK\x03\x04 not really a package");
             return std::any();
         }},
        // Names and captions are checked.
        {"people add an empty name", {"people", "add", ""}, 1, "用户名不能为空"},
        {"people add a blank name", {"people", "add", "   "}, 1, "用户名不能为空"},
        {"people add a name with a newline", {"people", "add", "a\nb"}, 1, "控制字符"},
        {"people add a 100000-character name", {"people", "add", longName}, 1, "用户名不能超过50个字"},
        {"a person with an empty name logs in", {"people", "check", ""}, 1, "-3", After::AsBefore, {}, "\n0\n",
         "58207419\n"},
        {"a folder without a name", {"library", "add-folder", "资料库", " "}, 1, "is blank"},
        {"a caption with an escape sequence", {"library", "add-folder", "资料库", "\x1b[31mred"}, 1, "\\x1B",
         After::AsBefore, {}, "\x1b"},
        {"a path with an empty caption", {"library", "add-folder", "资料库//x", "y"}, 1, "empty caption"},
        {"a path with #0", {"library", "add-folder", "资料库/2026年投标项目#0", "y"}, 1, "count from 1"},
        {"a path that names nothing", {"macro", "list", "2026年投标项目/没有这本书"}, 1, "has no \"没有这本书\""},
        {"a caption from the data with an escape sequence", {"library", "show"}, 0, "\\x1B]0;pwned\\x07!",
         After::AsBefore, [](auto&, const std::string& p, auto&) {
             // Renames the first child of the first top-level node to a caption containing control
             // bytes, keeping the permissions. library show must still succeed and print them
             // escaped, never raw.
             const std::string tree = p + "userfile/bookmulu.ls";
             auto content = store::readTreeFile(*readFile(tree));
             store::NodeTree t;
             t.replaceAll(std::move(content.nodes));
             t.topLevel(0)->child(0)->setText("evil\x1b]0;pwned\x07!");
             writeBytes(tree, store::writeTreeFile(t, content.permissions));
             return std::any();
         },
         "\x1b"},
        // Deleting is recoverable by default.
        {"delete the library root", {"library", "delete", "资料库"}, 1, "不能删除顶级节点！"},
        {"delete for good without a Yes", {"library", "delete", kBook, "--for-good"}, 1, "nothing deleted"},
        {"delete a book", {"library", "delete", kBook}, 0, "into the recycle bin", After::AsSaid},
        // What an interrupted import leaves is found, and removed only when asked.
        {"files an interrupted import left", {"library", "check"}, 1, "--repair removes", After::AsDamaged,
         [](auto&, const std::string& p, auto&) {
             // A document file that no row names, as an interrupted import might leave. Plain
             // check reports it and exits 1, and check --repair removes it.
             writeBytes(p + "userfile/book/book900.doc", "left by a killed import");
             return std::any();
         }},
        {"library check --repair", {"library", "check", "--repair"}, 0, "removed document file that no row names",
         After::AsSaid, [](auto&, const std::string& p, auto&) {
             writeBytes(p + "userfile/book/book900.doc", "left by a killed import");
             return std::any();
         }},
        // A busy library can be waited for, and is refused when it stays busy.
        {"a library another program holds", {"--wait", "1", "library", "add-folder", "资料库", "x"}, 1,
         "held by another program (waited 1 s)", After::AsBefore, [](auto&, const std::string& p, auto&) {
             // Opens the tree file in Edit share mode and keeps it open until held.reset(), so
             // --wait 1 runs out. A shared_ptr keeps the stored value copyable, which std::any
             // requires.
             return std::any(std::make_shared<std::optional<files::SharedFile>>(
                 files::SharedFile::open(p + "userfile/bookmulu.ls", files::ShareMode::Edit)));
         }},
        {"a tree file that is garbage", {"library", "add-folder", "资料库", "x"}, 1, "目录文件已损坏",
         After::AsDamaged, [](auto&, const std::string& p, auto&) {
             writeBytes(p + "userfile/bookmulu.ls", "garbage");
             return std::any();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy of the seed and a scratch folder emptied of
        // everything but the program folder, so no case sees another's changes.
        fs::remove_all(program);
        fs::copy(*seed_ / "program", program, fs::copy_options::recursive);
        for (auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename() != "program") fs::remove_all(e.path());
        std::any held;
        try {
            // A preparation that throws records a failure and skips the case, rather than running
            // the command on a half-prepared folder.
            if (c.prepare) held = c.prepare(*this, program, dir.path());
        } catch (const std::exception& e) {
            ADD_FAILURE() << "cannot prepare: " << e.what();
            continue;
        }
        // Snapshot taken after preparation, so deliberate damage is part of "before".
        const auto before = filesUnder(program);
        std::vector<std::string> args;
        for (std::string a : c.args) {
            // Replaces the first {P} or {D} in each argument; 3 is the length of both
            // placeholders. For example, with a scratch path of "/t/", "{D}out.docx" becomes
            // "/t/out.docx".
            for (auto [key, value] : {std::pair{"{P}", program}, std::pair{"{D}", dir.path()}})
                if (auto at = a.find(key); at != std::string::npos) a.replace(at, 3, value);
            args.push_back(a);
        }
        // Cases that give their own -P run exactly as written; all others get this test's program
        // folder prepended.
        CliRun r = args.size() > 1 && args[0] == "-P" ? runCli(args, c.input) : cli(args, c.input);
        // Releases whatever preparation held, such as the lock, before the library is checked.
        held.reset();
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
        if (!c.never.empty()) {
            EXPECT_EQ((r.out + r.err).find(c.never), std::string::npos) << r.out << r.err;
        }
        // No case may create the folder that the first case names as missing.
        EXPECT_FALSE(fs::exists(dir / "nowhere"));
        // Everything except the tree file must match byte for byte, and the tree file must still
        // pass tree check.
        if (c.after == After::FlagsNoted) {
            const std::string treeFile = program + "userfile/bookmulu.ls";
            auto now = filesUnder(program);
            now.erase(treeFile);
            auto was = before;
            was.erase(treeFile);
            EXPECT_TRUE(now == was);
            CliRun tree = runCli({"tree", "check", treeFile});
            EXPECT_EQ(tree.status, 0) << tree.out << tree.err;
        } else if (c.after != After::AsSaid) {
            EXPECT_TRUE(filesUnder(program) == before);
        }
        // Cases that leave an intact library must pass tree check, library check and library show.
        if (c.after != After::AsDamaged && c.after != After::FlagsNoted) {
            CliRun tree = runCli({"tree", "check", program + "userfile/bookmulu.ls"});
            EXPECT_EQ(tree.status, 0) << tree.out << tree.err;
            CliRun check = cli({"library", "check"});
            EXPECT_EQ(check.status, 0) << check.out << check.err;
            EXPECT_EQ(cli({"library", "show"}).status, 0);
        }
    }
}

// --wait: a library another program holds is taken once it is let go.
TEST_F(Hostile, ABusyLibraryIsWaitedFor) {
    // The test holds the lock while a thread releases it after one second. With --wait 30 the
    // command must wait, take the library and add the folder.
    fs::copy(*seed_ / "program", program, fs::copy_options::recursive);
    auto held = files::SharedFile::open(program + "userfile/bookmulu.ls", files::ShareMode::Edit);
    ASSERT_TRUE(held);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        held.reset();
    });
    // --wait is given after the command's arguments and is still read as an option.
    CliRun r = cli({"library", "add-folder", "资料库", "等到了", "--wait", "30"});
    release.join();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("added folder 资料库/等到了"), std::string::npos) << r.out << r.err;
}

} // namespace
} // namespace bb::test
