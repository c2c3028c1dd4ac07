/*
 * Tests IniFile and the readIniString/writeIniString helpers. It covers Chinese text stored in
 * code page 936 with CRLF lines, section and key lookup that ignores case, and edits that keep
 * untouched lines in order. It also covers Windows-like parsing and defaults for a missing file.
 */
#include "common/ini.h"
#include "common/text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace bb {
namespace {

TEST(IniFile, ChineseSectionsKeysAndValuesRoundTripInCodePage936) {
    test::TempDir dir;
    const std::string path = dir / "bsMarco1.ini";
    writeIniString(path, "替换", "项目名称", "某市政道路改造工程");
    writeIniString(path, "替换", "招标人", "某市建设局");
    writeIniString(path, "MobanDbcFilename", "MobanDbcFilename", "/库/模板库.mdb");

    auto bytes = readFile(path);
    ASSERT_TRUE(bytes);
    // The file holds narrow bytes, so the expected text goes through toNarrow before searching.
    EXPECT_NE(bytes->find(toNarrow("[替换]\r\n项目名称=某市政道路改造工程\r\n")), std::string::npos);

    IniFile ini = IniFile::load(path);
    EXPECT_EQ(ini.get("替换", "项目名称", ""), "某市政道路改造工程");
    EXPECT_EQ(ini.get("替换", "招标人", ""), "某市建设局");
    // Lookup ignores the case of both section and key, so the default -1 does not come back.
    EXPECT_EQ(ini.get("mobandbcfilename", "MOBANDBCFILENAME", "-1"), "/库/模板库.mdb");
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"替换", "MobanDbcFilename"}));
}

TEST(IniFile, WritingOneKeyKeepsEverythingElseInOrder) {
    const std::string original =
        "; kept comment\r\n[B]\r\nz=1\r\nY=2\r\n\r\n[a]\r\nk = v \r\nnot a key line\r\n";
    IniFile ini = IniFile::parse(original);
    ini.set("b", "y", "20");         // existing key, other case
    ini.set("A", "new", "x");        // appended to its section
    ini.set("C", "k", "c");          // new section at the end
    // The comment, blank line and non-key line survive, the changed value keeps its stored key
    // case Y, and "k = v " is written back as k=v.
    EXPECT_EQ(ini.serialize(),
              "; kept comment\r\n[B]\r\nz=1\r\nY=20\r\n\r\n[a]\r\nk=v\r\nnot a key line\r\nnew=x\r\n[C]\r\nk=c\r\n");
    EXPECT_TRUE(ini.removeKey("B", "Z"));
    EXPECT_TRUE(ini.removeSection("c"));
    // After the removals only Y is left in B, listed under its stored case.
    EXPECT_EQ(ini.entries("b"), (std::vector<std::pair<std::string, std::string>>{{"Y", "20"}}));
}

TEST(IniFile, ReadsLikeWindows) {
    struct Case { const char* text; const char* key; const char* expected; };
    const Case cases[] = {
        {"[s]\nk=\"quoted\"\n", "k", "quoted"},     // one pair of quotes dropped
        {"[s]\r\n  k  =  spaced  \r\n", "k", "spaced"},
        {"[s]\nk=a=b\n", "k", "a=b"},               // first equals sign splits
        {"[s]\nk=first\nk=second\n", "k", "first"}, // first key wins
        {"[s]\n=nokey\n", "", "missing"},
        {"\xEF\xBB\xBF[s]\nk=bom\n", "k", "bom"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IniFile::parse(c.text).get("S", c.key, "missing"), c.expected) << c.text;
}

TEST(IniFile, MissingFileReadsDefaultsAndSaveLeavesNoScratchFiles) {
    test::TempDir dir;
    EXPECT_EQ(readIniString(dir / "none.ini", "s", "k", "-1"), "-1");
    writeIniString(dir / "x.ini", "s", "k", "v");
    int count = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++count;
    }
    // A single entry shows the save left no scratch copy beside x.ini.
    EXPECT_EQ(count, 1);
}

} // namespace
} // namespace bb
