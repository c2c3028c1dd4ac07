// A style set's template edited as the style dialog edits it: heading
// numbering written and read back, a style's font and paragraph through the
// engine's objects, page setup and page-number format, and the sample book
// of the preview.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/file_util.h"
#include "platform/container/document_container.h"
#include "platform/wordproc/package.h"
#include "platform/wordproc/styles.h"
#include "support/temp_dir.h"
#include "word/book_style.h"
#include "word/heading_numbering.h"
#include "word/style_sets.h"
#include "word/style_template.h"

namespace bb::word {
namespace {

// The validator is an executable kept in the test data folder, not a library call, so every check
// goes through a file on disk.
std::string validator() { return test::testDataFolder() + "tools/ooxml-validate"; }

// Runs the validator through the shell with the path in single quotes and its output thrown away;
// a zero status from std::system counts as valid.
bool validates(const std::string& path) {
    return std::system((validator() + " '" + path + "' > /dev/null").c_str()) == 0;
}

// Each test gets a fresh temporary folder, and SetUp writes the style sets into it before the test
// body runs, so set(n) names an existing "style<n>.dot" file.
struct StyleTemplateTest : ::testing::Test {
    test::TempDir dir;
    void SetUp() override { writeStyleSets(dir.path()); }
    std::string set(int n) { return dir.path() + "style" + std::to_string(n) + ".dot"; }
};

// The levels of Heading n as the numbering part holds them.
struct LevelXml {
    // fmt and text are the level's numFmt and lvlText values, pStyle is the style the level names,
    // and legal is true when a w:isLgl element is present.
    std::string fmt, text, pStyle;
    bool legal;
};
// Follows the links a reader would: Heading<level+1>'s numId, then the w:num with that id, then
// its abstractNumId, then the w:lvl whose ilvl is level. Level 0 ends at Heading1 and ilvl 0. A
// broken link gives empty pugixml nodes, so the fields come back as empty strings.
LevelXml levelXml(wp::Package& pkg, int level) {
    pugi::xml_node style = wp::findStyleById(pkg, "Heading" + std::to_string(level + 1));
    const std::string numId = style.child("w:pPr").child("w:numPr").child("w:numId").attribute("w:val").value();
    pugi::xml_node numbering = pkg.xml("word/numbering.xml").child("w:numbering");
    pugi::xml_node num = numbering.find_child_by_attribute("w:num", "w:numId", numId.c_str());
    const std::string abs = num.child("w:abstractNumId").attribute("w:val").value();
    pugi::xml_node lv = numbering.find_child_by_attribute("w:abstractNum", "w:abstractNumId", abs.c_str())
                            .find_child_by_attribute("w:lvl", "w:ilvl", std::to_string(level).c_str());
    return {lv.child("w:numFmt").attribute("w:val").value(), lv.child("w:lvlText").attribute("w:val").value(),
            lv.child("w:pStyle").attribute("w:val").value(), bool(lv.child("w:isLgl"))};
}

// Counters not listed are zero. In the first case, preset 0, level 0 with counter 3 gives "第三章";
// preset 4 shows no number at level 0.
TEST(HeadingNumbering, NumbersAsTheHeadingsShowThem) {
    struct Case {
        int preset;
        int level;
        std::array<int, 9> counters;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {0, 0, {3}, "第三章"},
        {0, 1, {3, 12}, "第十二节"},
        {0, 3, {1, 1, 1, 21}, "（二十一）"},
        {0, 4, {1, 1, 1, 1, 7}, "7."},
        {1, 1, {2, 1}, "2.1"},  // Arabic figures under a Chinese chapter number
        {1, 2, {2, 1, 4}, "2.1.4"},
        {2, 4, {1, 1, 1, 1, 5}, "(5)"},
        {3, 3, {1, 2, 3, 4}, "2.3.4"},
        {4, 0, {1}, ""},
    };
    // Forms kept from a template read as the template writes them.
    HeadingNumberingScheme kept{};
    // The last two strings are the numFmt and lvlText read from a template. "%7" takes counter
    // index 6, so a count of 3 under decimalEnclosedCircle shows as "③".
    kept[6] = {NumberForm::Kept, "", "", 0, NumberSuffix::Space, -1, 1, "decimalEnclosedCircle", "%7"};
    kept[7] = {NumberForm::Kept, "", "", 0, NumberSuffix::Space, -1, 1, "lowerLetter", "%8)"};
    kept[8] = {NumberForm::Kept, "", "", 0, NumberSuffix::Space, -1, 1, "upperRoman", "%9."};
    EXPECT_EQ(sampleNumber(kept, 6, {1, 1, 1, 1, 1, 1, 3}), "③");
    EXPECT_EQ(sampleNumber(kept, 7, {1, 1, 1, 1, 1, 1, 1, 2}), "b)");
    EXPECT_EQ(sampleNumber(kept, 8, {1, 1, 1, 1, 1, 1, 1, 1, 14}), "XIV.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(sampleNumber(numberingPresets()[c.preset].scheme, c.level, c.counters), c.shown);
    }
}

// Odd preset indices go to set 4 and even ones to set 1, so both the set that has a numbering part
// and the one that has none are covered.
TEST_F(StyleTemplateTest, EveryPresetIsWrittenLinkedValidAndReadBack) {
    for (std::size_t p = 0; p < numberingPresets().size(); ++p) {
        SCOPED_TRACE(numberingPresets()[p].name);
        // Set 4 has no numbering part at all: it is made.
        const std::string path = set(p % 2 ? 4 : 1);
        // Called again for each preset, so every preset is written onto the sets as writeStyleSets
        // makes them and not onto the last preset's save.
        writeStyleSets(dir.path(), true);
        {
            TStyleTemplate t(path);
            t.setHeadingNumbering(numberingPresets()[p].scheme);
            t.save();
        }
        EXPECT_TRUE(validates(path));
        TStyleTemplate back(path);
        EXPECT_EQ(back.headingNumbering(), numberingPresets()[p].scheme);
        // Each of the nine levels must point back to its own heading style, Heading1 through
        // Heading9.
        for (int level = 0; level < 9; ++level) {
            const LevelXml x = levelXml(back.package(), level);
            EXPECT_EQ(x.pStyle, "Heading" + std::to_string(level + 1)) << "the level names its style";
        }
    }
    // Once the presets are done, an untouched set 1 shows the chapter form it ships with.
    writeStyleSets(dir.path(), true);
    TStyleTemplate t(set(1));
    const LevelXml chapter = levelXml(t.package(), 0);
    EXPECT_EQ(chapter.fmt, "chineseCounting");
    EXPECT_EQ(chapter.text, "第%1章");
}

// What the reader makes of level texts it did not write: the number forms it
// recognises keep their surrounding text as text before and after; anything
// else is kept exactly.
TEST_F(StyleTemplateTest, LevelTextsOfOtherTemplatesRoundTrip) {
    struct Case {
        std::string fmt, text;
        NumberForm form;
        std::string before, after;
    };
    const std::vector<Case> cases = {
        {"chineseCounting", "第%2部分", NumberForm::CnPlain, "第", "部分"},
        {"chineseCounting", "附件%2、", NumberForm::CnComma, "附件", ""},
        {"decimal", "第%2条", NumberForm::Arabic, "第", "条"},
        {"decimal", "%1.%2", NumberForm::Legal2, "", ""},
        {"upperRoman", "%1.", NumberForm::Kept, "", ""},
        {"decimal", "%1.%2.%3.%4", NumberForm::Kept, "", ""},
        {"none", "附录", NumberForm::None, "附录", ""},
    };
    // Each case starts from freshly written sets, and only level index 1 of the first abstractNum
    // is edited.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeStyleSets(dir.path(), true);
        // Level 2 (index 1) of set 1 rewritten in the XML, as another program would.
        {
            wp::Package pkg = wp::Package::openFile(set(1));
            pugi::xml_node lv = pkg.xml("word/numbering.xml")
                                    .child("w:numbering")
                                    .child("w:abstractNum")
                                    .find_child_by_attribute("w:lvl", "w:ilvl", "1");
            lv.child("w:numFmt").attribute("w:val") = c.fmt.c_str();
            lv.child("w:lvlText").attribute("w:val") = c.text.c_str();
            pkg.saveFile(set(1));
        }
        TStyleTemplate t(set(1));
        HeadingNumberingScheme s = t.headingNumbering();
        EXPECT_EQ(s[1].form, c.form);
        EXPECT_EQ(s[1].before, c.before);
        EXPECT_EQ(s[1].after, c.after);
        // Not saved: levelXml reads t.package() in memory, so this checks that writing the parsed
        // scheme reproduces the foreign lvlText and numFmt exactly. For "附件%2、" the "、" belongs to
        // CnComma, so after is empty yet the text comes back whole.
        t.setHeadingNumbering(s);
        const LevelXml x = levelXml(t.package(), 1);
        EXPECT_EQ(x.text, c.text);
        EXPECT_EQ(x.fmt, c.fmt);
    }
}

TEST_F(StyleTemplateTest, LevelDetailsPersistAndTheStyleTakesTheIndent) {
    HeadingNumberingScheme s = numberingPresets()[0].scheme;
    s[2].before = "【";
    s[2].after = "】";
    // The indent is in twentieths of a point, as the check below divides by 20.
    s[2].indent = 567;
    s[2].suffix = NumberSuffix::Tab;
    s[2].start = 3;
    s[2].restartAfter = 1;
    // Level index 3 gets restartAfter 0 while level index 2 gets 1, so two different restart
    // values must survive the save.
    s[3].restartAfter = 0;
    {
        TStyleTemplate t(set(2));
        t.setHeadingNumbering(s);
        t.save();
    }
    TStyleTemplate t(set(2));
    EXPECT_EQ(t.headingNumbering(), s);
    // before and after wrap preset 0's own "%3、", so the "、" stays inside the brackets.
    EXPECT_EQ(levelXml(t.package(), 2).text, "【%3、】");
    // A style's own indent wins over its list's, so the style carries it.
    EXPECT_NEAR(GetProp(t.paragraphFormat(-4), "LeftIndent").toReal(), 567 / 20.0, 0.01);
    EXPECT_TRUE(validates(set(2)));
}

// Sizes, italic, alignment and the East Asian font are set on three different styles. The reread
// then checks that only those properties moved.
TEST_F(StyleTemplateTest, FontAndParagraphOfOneStyleChangeOnlyWhatWasSet) {
    {
        TStyleTemplate t(set(1));
        EXPECT_EQ(t.styleName(-3), "标题 2");
        SetProp(t.font(-3), "Size", wp::Variant(22.0));
        SetProp(t.font(-3), "Italic", wp::Variant(std::int32_t(1)));
        SetProp(t.paragraphFormat(-67), "Alignment", wp::Variant(std::int32_t(1)));
        SetProp(t.font(-91), "NameFarEast", wp::Variant(std::string("楷体")));
        t.save();
    }
    TStyleTemplate t(set(1));
    EXPECT_EQ(GetProp(t.font(-3), "Size").toReal(), 22.0);
    EXPECT_NE(GetProp(t.font(-3), "Italic").toInt(), 0);
    // NameFarEast and Bold of -3 were never set, so their template values must remain after the
    // save.
    EXPECT_EQ(GetProp(t.font(-3), "NameFarEast").toText(), "黑体") << "untouched properties stay";
    EXPECT_NE(GetProp(t.font(-3), "Bold").toInt(), 0);
    // -2 keeps its 16-point size even though -3 was resized.
    EXPECT_EQ(GetProp(t.font(-2), "Size").toReal(), 16.0) << "another heading level is not touched";
    EXPECT_EQ(GetProp(t.paragraphFormat(-67), "Alignment").toInt(), 1);
    EXPECT_EQ(GetProp(t.font(-91), "NameFarEast").toText(), "楷体");
    EXPECT_TRUE(validates(set(1)));
}

TEST_F(StyleTemplateTest, PageSetupAndPageNumberFormatOfEverySection) {
    // The first value exceeds the second, and the writer marks the section as landscape (checked
    // below).
    PageSetup landscape{16838, 11906, 1134, 1134, 1418, 1418, 567, 567, 284};
    {
        TStyleTemplate t(set(3));
        // Set 3 starts with default page setup and page-number format, so the later equality
        // checks show the save changed them.
        EXPECT_EQ(t.pageSetup(), PageSetup{});
        EXPECT_EQ(t.pageNumberFormat(), PageNumberFormat{});
        t.setPageSetup(landscape);
        t.setPageNumberFormat({"upperRoman", 5});
        t.save();
    }
    TStyleTemplate t(set(3));
    EXPECT_EQ(t.pageSetup(), landscape);
    EXPECT_EQ(t.pageNumberFormat(), (PageNumberFormat{"upperRoman", 5}));
    // Only the body-level sectPr is read, the one that closes the document.
    pugi::xml_node sz = t.package().xml("word/document.xml").child("w:document").child("w:body").child("w:sectPr")
                            .child("w:pgSz");
    EXPECT_STREQ(sz.attribute("w:orient").value(), "landscape");
    EXPECT_TRUE(validates(set(3)));
    // Not saved. A start of 0 reads back as the default format, not as decimal with start 0.
    t.setPageNumberFormat({"decimal", 0});
    EXPECT_EQ(t.pageNumberFormat(), PageNumberFormat{}) << "0 goes on from the section before";
}

TEST_F(StyleTemplateTest, TheSampleBookCarriesTheNumberingContentsAndHeader) {
    {
        TStyleTemplate t(set(4));
        t.setHeadingNumbering(numberingPresets()[1].scheme);  // 第一章 1.1 1.1.1
        t.save();
    }
    TBookStyle style;
    // InitStyle runs before the header fields are set, so that setup is in place before they are
    // changed.
    style.InitStyle();
    style.headerOn = true;
    style.SetHeaderContent("某工程投标文件");
    // The sample is built from set 4 as saved above and returned as package bytes, not as a file.
    const std::string bytes = styleSampleDocument(style, set(4));
    wp::Package pkg = wp::Package::openBytes(bytes, "sample");
    std::string all;
    // Every XML part under word/ is joined into one string, so header, body and field text can all
    // be searched at once; the size check keeps substr in range.
    for (const std::string& part : pkg.partNames())
        if (part.rfind("word/", 0) == 0 && part.size() > 4 && part.substr(part.size() - 4) == ".xml")
            all += pkg.partBytes(part);
    EXPECT_NE(all.find("某工程投标文件"), std::string::npos) << "the header text";
    // In the C++ literal "\\o" is a single backslash, so this matches the TOC field's outline
    // switch.
    EXPECT_NE(all.find("TOC \\o"), std::string::npos) << "the contents";
    EXPECT_NE(all.find("第一章"), std::string::npos) << "a contents entry numbered as the heading";
    EXPECT_NE(all.find("1.1"), std::string::npos);
    EXPECT_NE(all.find("w:tbl>"), std::string::npos) << "the sample table";
    EXPECT_NE(all.find("PAGE"), std::string::npos) << "page numbers";
    // Written to disk only because the validator takes a path.
    test::writeBytes(dir.path() + "sample.docx", bytes);
    EXPECT_TRUE(validates(dir.path() + "sample.docx"));
}

} // namespace
} // namespace bb::word
