// The book style model: defaults, "BookStyle.ini", template files, identifiers.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/file_util.h"
#include "common/ini.h"
#include "common/program_folder.h"
#include "support/temp_dir.h"
#include "word/book_style.h"

namespace bb::word {
namespace {

using test::writeBytes;

// Each test gets a fresh temporary program folder with an empty "style" subfolder, so every
// TBookStyle reads and writes its files there. TearDown puts the word version back to 11 so that a
// test which changes it does not carry the change into later tests.
class BookStyleTest : public ::testing::Test {
protected:
    void SetUp() override {
        setProgramFolder(dir.path());
        makeFolders(dir.path() + "style");
    }
    void TearDown() override { setWordVersion(11); }
    // Builds the full path of a file inside the style folder, joining with kSep, which is how the
    // expected paths in these tests are spelled.
    std::string style(const std::string& name) const { return dir.path() + "style" + kSep + name; }

    test::TempDir dir;
};

// Before InitStyle the object holds empty or zero values; InitStyle alone supplies the four
// template names, their backup names, the first template as current and the display defaults.
TEST_F(BookStyleTest, FreshInstallationHasTheDefaults) {
    TBookStyle s;
    EXPECT_EQ(s.currentTemplate, "");
    EXPECT_EQ(s.bodyStyle, 0);
    s.InitStyle();
    EXPECT_EQ(s.templates, (std::vector<std::string>{"style1.dot", "style2.dot", "style3.dot", "style4.dot"}));
    EXPECT_EQ(s.backups,
              (std::vector<std::string>{"bakstyle1.dot", "bakstyle2.dot", "bakstyle3.dot", "bakstyle4.dot"}));
    EXPECT_EQ(s.currentTemplate, "style1.dot");
    EXPECT_EQ(s.tocTitle, "目      录");
    EXPECT_EQ(s.headerText, "");
    EXPECT_EQ(s.footerText, "");
    EXPECT_FALSE(s.tocOn);
    EXPECT_FALSE(s.headerOn);
    EXPECT_FALSE(s.footerOn);
    EXPECT_TRUE(s.pageNumbersOn);
    EXPECT_EQ(s.pageNumberPosition, 0);
    EXPECT_EQ(s.pageNumberAlignment, 1);
    EXPECT_TRUE(s.numberingAfterToc);
    EXPECT_EQ(s.BodyStyleId(), -67);
    EXPECT_EQ(s.TableStyleId(), -91);
    EXPECT_FALSE(s.KeepBodyStyle());
    EXPECT_FALSE(s.KeepTableStyle());
    EXPECT_FALSE(fileExists(style("BookStyle.ini")));  // loading never creates it
}

// The file is seeded before InitStyle, so these values override the defaults. "PagenumberptRow"
// feeds pageNumberAlignment and "PagenumberptCol" feeds pageNumberPosition, and the padded " 1 "
// still parses as 1.
TEST_F(BookStyleTest, SettingsFileReadAndWritten) {
    writeIniString(style("BookStyle.ini"), "BookStyle", "blZwKeepStyle", "1");
    writeIniString(style("BookStyle.ini"), "BookStyle", "blTableKeepStyle", "0");
    writeIniString(style("BookStyle.ini"), "BookStyle", "blmulu", "5");         // any non-zero is true
    writeIniString(style("BookStyle.ini"), "BookStyle", "PagenumberptRow", "x");  // not a number: default stays
    writeIniString(style("BookStyle.ini"), "BookStyle", "PagenumberptCol", " 1 ");
    TBookStyle s;
    s.InitStyle();
    // Keeping the body style makes BodyStyleId report 0 instead of -67, while the table style, not
    // kept, keeps -91.
    EXPECT_EQ(s.BodyStyleId(), 0);
    EXPECT_EQ(s.TableStyleId(), -91);
    EXPECT_TRUE(s.KeepBodyStyle());
    EXPECT_TRUE(s.tocOn);
    EXPECT_EQ(s.pageNumberAlignment, 1);
    EXPECT_EQ(s.pageNumberPosition, 1);

    // Texts set in the dialog live only in memory; the switches survive.
    s.SetTocTitle("目录");
    s.SetHeaderContent("某某项目投标文件");
    s.SetFooterContent("某公司");
    s.headerOn = true;
    s.pageNumberAlignment = 2;
    s.SetKeepTableStyle(true);
    s.SaveSettings();
    auto bytes = readFile(style("BookStyle.ini"));
    ASSERT_TRUE(bytes);
    // The five seeded keys keep their order in the file and the four new ones follow, with CRLF
    // line endings; blmulu is written back as 1, not 5, and none of the three texts set above
    // appear.
    EXPECT_EQ(*bytes,
              "[BookStyle]\r\nblZwKeepStyle=1\r\nblTableKeepStyle=1\r\nblmulu=1\r\nPagenumberptRow=2\r\n"
              "PagenumberptCol=1\r\nblYemei=1\r\nblYejiao=0\r\nblPagenumber=1\r\nblYemaStartofmuluend=1\r\n");

    // A second object loading the same file shows the round trip: the texts are back to their
    // defaults while the switches persist, and the kept table style now also reports id 0.
    TBookStyle again;
    again.InitStyle();
    EXPECT_EQ(again.tocTitle, "目      录");
    EXPECT_EQ(again.headerText, "");
    EXPECT_EQ(again.footerText, "");
    EXPECT_TRUE(again.headerOn);
    EXPECT_EQ(again.pageNumberAlignment, 2);
    EXPECT_EQ(again.BodyStyleId(), 0);
    EXPECT_EQ(again.TableStyleId(), 0);
}

// With the whole style folder removed, SaveSettings must create the folder and the file. A new
// file gets the nine keys in this fixed order, which differs from the order kept for an existing
// file above.
TEST_F(BookStyleTest, SaveCreatesTheFileWithAllNineKeys) {
    std::error_code ec;
    std::filesystem::remove_all(dir.path() + "style", ec);
    TBookStyle s;
    s.InitStyle();
    s.SaveSettings();
    IniFile ini = IniFile::load(style("BookStyle.ini"));
    auto entries = ini.entries("BookStyle");
    ASSERT_EQ(entries.size(), 9u);
    const char* keys[] = {"blmulu", "blYemei", "blYejiao", "blPagenumber", "PagenumberptCol", "PagenumberptRow",
                          "blYemaStartofmuluend", "blZwKeepStyle", "blTableKeepStyle"};
    const char* values[] = {"0", "0", "0", "1", "0", "1", "1", "0", "0"};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(entries[static_cast<std::size_t>(i)].first, keys[i]);
        EXPECT_EQ(entries[static_cast<std::size_t>(i)].second, values[i]);
    }
}

// Indexes outside 0..3 in TemplatePath fall back to the first template, while SelectTemplate with
// such an index leaves the previous choice (style4.dot) in place.
TEST_F(BookStyleTest, TemplatePathsAndIdentifiers) {
    TBookStyle s;
    s.InitStyle();
    EXPECT_EQ(s.TemplatePath(2), style("style3.dot"));
    EXPECT_EQ(s.TemplatePath(7), style("style1.dot"));
    EXPECT_EQ(s.TemplatePath(-1), style("style1.dot"));
    s.SelectTemplate(3);
    EXPECT_EQ(s.CurrentTemplatePath(), style("style4.dot"));
    s.SelectTemplate(7);
    EXPECT_EQ(s.currentTemplate, "style4.dot");

    struct Case {
        int index, heading, toc;
    } cases[] = {{0, -2, -20}, {4, -6, -24}, {8, -10, -28}, {9, 0, 0}, {-1, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(TBookStyle::HeadingStyleId(c.index), c.heading) << c.index;
        EXPECT_EQ(TBookStyle::TocStyleId(c.index), c.toc) << c.index;
    }
    EXPECT_EQ(TBookStyle::HeaderStyleId(), -32);
    EXPECT_EQ(TBookStyle::FooterStyleId(), -33);
}

// Version 11 looks only for startdot.dot and a newer version only for startdot2007.docx; when the
// file for the current version is absent, the current template is used instead.
TEST_F(BookStyleTest, StartDocumentByWordVersion) {
    TBookStyle s;
    s.InitStyle();
    writeBytes(style("startdot.dot"), "old");
    setWordVersion(11);
    EXPECT_EQ(s.StartDocumentPath(), style("startdot.dot"));
    setWordVersion(14);  // stored as 12
    EXPECT_EQ(s.StartDocumentPath(), style("style1.dot"));
    writeBytes(style("startdot2007.docx"), "new");
    EXPECT_EQ(s.StartDocumentPath(), style("startdot2007.docx"));
    removeFile(style("startdot.dot"));
    // Back at 11 with startdot.dot gone, the existing .docx is ignored and the template is
    // returned, so each version checks only its own file.
    setWordVersion(11);
    EXPECT_EQ(s.StartDocumentPath(), style("style1.dot"));
}

// BackupTemplates copies only the templates that exist and overwrites a stale backup, so no backup
// is made for the missing style2.dot.
TEST_F(BookStyleTest, BackupAndRestoreUndoEverythingTheDialogChanged) {
    TBookStyle s;
    s.InitStyle();
    writeBytes(style("style1.dot"), "one");
    writeBytes(style("style3.dot"), "three");
    writeBytes(style("style4.dot"), "four");
    writeBytes(style("bakstyle4.dot"), "stale backup");
    s.BackupTemplates();
    EXPECT_EQ(readFile(style("bakstyle1.dot")).value_or(""), "one");
    EXPECT_FALSE(fileExists(style("bakstyle2.dot")));
    EXPECT_EQ(readFile(style("bakstyle4.dot")).value_or(""), "four");

    // The dialog edits templates on disk, and one appears that was missing.
    writeBytes(style("style1.dot"), "edited");
    writeBytes(style("style2.dot"), "made in the dialog");
    removeFile(style("style3.dot"));
    // Restore copies every backup back, deletes a template that had no backup, recreates one that
    // was removed, and then removes all four backup files.
    s.RestoreTemplates();
    EXPECT_EQ(readFile(style("style1.dot")).value_or(""), "one");
    EXPECT_FALSE(fileExists(style("style2.dot")));
    EXPECT_EQ(readFile(style("style3.dot")).value_or(""), "three");
    EXPECT_EQ(readFile(style("style4.dot")).value_or(""), "four");
    for (const char* b : {"bakstyle1.dot", "bakstyle2.dot", "bakstyle3.dot", "bakstyle4.dot"})
        EXPECT_FALSE(fileExists(style(b))) << b;
}

} // namespace
} // namespace bb::word
