// The README's examples of bidbook-cli, run as written against a fresh
// demonstration program folder, and the paths the commands print, given back
// to the other commands.
#include "cli_run.h"

#include "common/file_util.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace bb::test {
namespace {

const std::string kBook = "2026年投标项目/滨江新区滨河路道路及排水改造工程投标文件";

// The words of a command line as a shell splits them (double quotes only,
// which is all the README uses); "# ..." ends the line.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::string word;
    bool quoted = false, inWord = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && c == '#' && !inWord) {
            break;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) out.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) out.push_back(word);
    return out;
}

TEST(Readme, EveryExampleOfTheCommandLineToolRuns) {
    TempDir dir;
    const std::string program = dir / "program";
    ASSERT_EQ(runCli({"init", "--quiet", "--demo", program}).status, 0);
    const auto readme = readFile(testDataFolder() + "../../README.md");
    ASSERT_TRUE(readme);
    // The Word 97-2003 file the conversion example starts from.
    ASSERT_EQ(runCli({"doc", "convert", testDataFolder() + "corpus/python-docx/par-hlink-frags.docx", dir / "OLD.doc"}).status, 0);
    // The older document of the comparison example (the newer one is the conversion's result).
    ASSERT_EQ(runCli({"doc", "convert", testDataFolder() + "corpus/python-docx/par-hyperlinks.docx", dir / "OLD.docx"}).status, 0);
    std::istringstream lines(*readme);
    int examples = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("    ", 0) != 0) continue;
        std::vector<std::string> w = words(line);
        std::string input;
        // "echo TEXT | bidbook-cli ...": TEXT on standard input.
        if (w.size() > 3 && w[0] == "echo" && w[2] == "|") {
            input = w[1] + "\n";
            w.erase(w.begin(), w.begin() + 3);
        }
        if (w.empty() || w[0] != "bidbook-cli") continue;
        w.erase(w.begin());
        for (std::string& a : w) {
            if (a == "DIR") a = program;
            else if (a == "FOLDER/BOOK") a = kBook;
            else if (a == "FILE.docx") a = testDataFolder() + "corpus/python-docx/par-hlink-frags.docx";
            // Any other bare file name is a file of the scratch folder.
            else if (a.find('/') == std::string::npos && a.find('.') != std::string::npos && a.find(' ') == std::string::npos &&
                     a[0] != '-' && a.rfind("bidbook", 0) != 0)
                a = dir / a;
        }
        SCOPED_TRACE(line);
        CliRun r = runCli(w, input);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        ++examples;
    }
    EXPECT_GE(examples, 8);
    EXPECT_TRUE(fileExists(dir / "out.docx"));
    EXPECT_TRUE(fileExists(dir / "out.XML"));
    EXPECT_TRUE(fileExists(dir / "backup.zrpx"));
}

// The path `package import` prints is taken by generate, macro, export and
// delete; captions with "/", "#" and characters outside code page 936 are
// named through their escapes and come back as typed.
TEST(Readme, ThePathsCommandsPrintAreTakenBackByEveryCommand) {
    TempDir dir;
    const std::string program = dir / "program";
    ASSERT_EQ(runCli({"init", "--quiet", "--demo", program}).status, 0);
    auto cli = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"-P", program});
        return runCli(args);
    };
    ASSERT_EQ(cli({"package", "export", kBook, dir / "b.zrpx"}).status, 0);
    for (const char* caption : {"a/b#2", "项目😀", "Ünïcödé"}) {
        CliRun made = cli({"library", "add-folder", "资料库", caption});
        ASSERT_EQ(made.status, 0) << made.err;
        const std::string said = made.out.substr(std::string("added folder ").size());
        const std::string path = said.substr(0, said.size() - 1);
        CliRun imported = cli({"package", "import", dir / "b.zrpx", path});
        ASSERT_EQ(imported.status, 0) << path << imported.err;
        const std::string rest = imported.out.substr(std::string("imported ").size());
        const std::string book = rest.substr(0, rest.find(" ("));
        EXPECT_EQ(cli({"macro", "set", book, "项目名称", caption}).status, 0) << book;
        CliRun list = cli({"macro", "list", book});
        EXPECT_NE(list.out.find(std::string("项目名称 = ") + caption), std::string::npos) << list.out;
        EXPECT_EQ(cli({"generate", book, dir / "g.docx"}).status, 0) << book;
        EXPECT_EQ(cli({"package", "export", book, dir / "again.zrpx"}).status, 0) << book;
        CliRun deleted = cli({"library", "delete", book});
        ASSERT_EQ(deleted.status, 0) << deleted.err;
        // The caption is kept exactly: the tree file reads it back as typed.
        CliRun shown = cli({"library", "show", "--json"});
        EXPECT_NE(shown.out.find(std::string("\"caption\":\"") + caption + "\""), std::string::npos);
    }
    // The tree file holds the characters outside code page 936 as GB18030.
    const auto tree = readFile(program + "/userfile/bookmulu.ls");
    ASSERT_TRUE(tree);
    EXPECT_NE(tree->find("\xCF\xEE\xC4\xBF\x94\x39\xFC\x36"), std::string::npos); // 项目😀
}

} // namespace
} // namespace bb::test
