// The main job as a user runs it: the demonstration program folder, its bid
// generated with options, the macro commands and import from the command line.
#include "common/file_util.h"
#include "platform/wordproc/package.h"
#include "support/temp_dir.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace bb {
namespace {

struct CliRun {
    int status;
    std::string out;
};

CliRun cli(const std::string& args) {
    FILE* pipe = ::popen((test::binFolder() + "bidbook-cli " + args + " 2>&1").c_str(), "r");
    std::string out;
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
    int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

bool validates(const std::string& path) {
    return std::system((test::testDataFolder() + "/tools/ooxml-validate '" + path + "' >/dev/null").c_str()) == 0;
}

std::string mainContentType(const std::string& path) {
    wp::Package pkg = wp::Package::openFile(path);
    return pkg.contentType(pkg.mainDocumentPart());
}

// python-docx (Debian's python3-docx) is a reader no one here wrote; it
// refuses a template's content type under a document name, as Word does.
bool haveDocxReader() { return std::system("/usr/bin/python3 -c 'import docx' >/dev/null 2>&1") == 0; }
CliRun pythonDocx(const std::string& path) {
    FILE* pipe = ::popen(("/usr/bin/python3 -c 'import docx,sys; d=docx.Document(sys.argv[1]); "
                          "print(len(d.paragraphs), len(d.tables))' '" + path + "' 2>&1").c_str(), "r");
    std::string out;
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
    int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

const std::string kBook = "2026年投标项目/滨江新区滨河路道路及排水改造工程投标文件";

TEST(CliGenerate, TheDemonstrationBidWithMacrosOptionsAndImport) {
    test::TempDir dir;
    const std::string P = "-P '" + dir.path() + "' ";
    CliRun init = cli("init --demo '" + dir.path() + "'");
    ASSERT_EQ(init.status, 0) << init.out;
    EXPECT_NE(init.out.find("1 book"), std::string::npos) << init.out;

    const std::string out = dir / "标书.docx";
    CliRun gen = cli(P + "generate '" + kBook + "' '" + out + "' --toc --toc-title 目录 --header 页眉文字 --footer '' " +
                  "--page-numbers top --align right --style 2");
    ASSERT_EQ(gen.status, 0) << gen.out;
    EXPECT_NE(gen.out.find(out), std::string::npos);
    EXPECT_NE(gen.out.find("制作完成！"), std::string::npos);
    ASSERT_TRUE(validates(out));
    // Generation starts from a style set's template; the book is a document.
    EXPECT_EQ(mainContentType(out), wp::ctype::kDocumentMain);
    CliRun text = cli("doc text '" + out + "'");
    EXPECT_NE(text.out.find("目录"), std::string::npos);
    EXPECT_NE(text.out.find("致：滨江新区城市建设投资有限公司"), std::string::npos);
    EXPECT_EQ(text.out.find("【"), std::string::npos) << "a placeholder was left unreplaced";

    // A new value reaches every bound span at the next generation.
    ASSERT_EQ(cli(P + "macro set '" + kBook + "' 投标人 '新名称建设有限公司'").status, 0);
    EXPECT_NE(cli(P + "macro list '" + kBook + "'").out.find("投标人 = 新名称建设有限公司"), std::string::npos);
    ASSERT_EQ(cli(P + "generate '" + kBook + "' '" + out + "' --no-toc").status, 0);
    text = cli("doc text '" + out + "'");
    EXPECT_NE(text.out.find("投标人：新名称建设有限公司"), std::string::npos);
    EXPECT_EQ(text.out.find("江城市政建设集团有限公司（盖单位章）"), std::string::npos);

    // Word XML by the name's extension.
    const std::string xml = dir / "标书.XML";
    ASSERT_EQ(cli(P + "generate '" + kBook + "' '" + xml + "'").status, 0);
    EXPECT_EQ(readFile(xml).value_or("").substr(0, 5), "<?xml");

    // Wrong uses.
    EXPECT_EQ(cli(P + "generate '" + kBook + "/投标保证金' '" + out + "'").status, 1);
    EXPECT_EQ(cli(P + "generate nowhere '" + out + "'").status, 1);
    EXPECT_EQ(cli(P + "generate '" + kBook + "' '" + out + "' --style 7").status, 2);
    EXPECT_EQ(cli(P + "generate '" + kBook + "' '" + out + "' --toc --no-toc").status, 2);

    // The generated bid imported by headings into a new book gives the same titles.
    ASSERT_EQ(cli(P + "library add-book 资料库 重建").status, 0);
    CliRun imported = cli(P + "import-headings 资料库/重建 '" + out + "'");
    ASSERT_EQ(imported.status, 0) << imported.out;
    for (const char* title : {"  投标函及投标函附录  [icon 13]", "    施工部署  [icon 14]", "      施工进度计划  [icon 15]",
                              "  资格审查资料  [icon 13]"})
        EXPECT_NE(imported.out.find(title), std::string::npos) << title << "\n" << imported.out;
}

TEST(CliGenerate, PythonDocxOpensTheDemonstrationBid) {
    if (!haveDocxReader()) GTEST_SKIP() << "python3-docx is not installed";
    test::TempDir dir;
    ASSERT_EQ(cli("init --demo '" + dir.path() + "'").status, 0);
    const std::string out = dir / "标书.docx";
    ASSERT_EQ(cli("-P '" + dir.path() + "' generate '" + kBook + "' '" + out + "' --toc").status, 0);
    CliRun read = pythonDocx(out);
    ASSERT_EQ(read.status, 0) << read.out;
    // Paragraphs and tables, as python-docx counts them.
    int paragraphs = 0, tables = 0;
    ASSERT_EQ(std::sscanf(read.out.c_str(), "%d %d", &paragraphs, &tables), 2) << read.out;
    EXPECT_GT(paragraphs, 100);
    EXPECT_GT(tables, 0);
}

} // namespace
} // namespace bb
