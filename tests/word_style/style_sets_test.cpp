// The generated style sets and start documents: valid packages with the
// built-in styles, the page setup and the heading numbering of each set.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/file_util.h"
#include "platform/wordproc/package.h"
#include "support/temp_dir.h"
#include "word/style_sets.h"

namespace bb::word {
namespace {

// The validator is an executable in the test data folder, run through the shell with the files to
// check as arguments.
std::string validator() { return test::testDataFolder() + "tools/ooxml-validate"; }

// An empty node is returned when no style has the id, and it tests false in the EXPECT_TRUE checks
// below.
pugi::xml_node styleById(pugi::xml_document& styles, const char* id) {
    for (auto s : styles.document_element().children("w:style"))
        if (std::string_view(s.attribute("w:styleId").value()) == id) return s;
    return {};
}

// On an empty folder every file in styleFolderFiles is written and must validate. A second call
// writes only the missing style3.dot and leaves the user's style2.dot untouched.
TEST(StyleSets, WrittenOnceValidAndNeverOverwritten) {
    test::TempDir dir;
    auto written = writeStyleSets(dir.path());
    EXPECT_EQ(written, styleFolderFiles());
    std::string cmd = validator();
    // Each path is wrapped in single quotes so a temporary path with spaces stays one argument.
    for (const auto& name : written) cmd += " '" + dir.path() + name + "'";
    EXPECT_EQ(std::system((cmd + " > /dev/null").c_str()), 0) << cmd;

    test::writeBytes(dir.path() + "style2.dot", "the user's own");
    removeFile(dir.path() + "style3.dot");
    written = writeStyleSets(dir.path());
    EXPECT_EQ(written, std::vector<std::string>{"style3.dot"});
    EXPECT_EQ(readFile(dir.path() + "style2.dot").value_or(""), "the user's own");
}

TEST(StyleSets, BuiltInStylesPageAndNumbering) {
    struct Case {
        int set;
        // Only the listed levels are checked for format and text; the remaining levels are checked
        // for their link to a heading style. Set 4 has no numbering.
        std::vector<std::pair<const char*, const char*>> levels;  // numFmt, lvlText of the first levels
    } cases[] = {
        {1, {{"chineseCounting", "第%1章"}, {"chineseCounting", "第%2节"}, {"chineseCounting", "%3、"},
             {"chineseCounting", "（%4）"}, {"decimal", "%5."}, {"decimal", "（%6）"}}},
        {2, {{"decimal", "%1"}, {"decimal", "%1.%2"}, {"decimal", "%1.%2.%3"}}},
        {3, {{"chineseCounting", "%1、"}, {"chineseCounting", "（%2）"}, {"decimal", "%3."}, {"decimal", "（%4）"}}},
        {4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        auto pkg = wp::Package::openBytes(styleSetPackage(c.set), "style set");
        EXPECT_EQ(pkg.contentType("word/document.xml"),
                  "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml");
        auto& styles = pkg.xml("word/styles.xml");
        for (const char* id : {"Normal", "Heading1", "Heading9", "TOC1", "TOC9", "Header", "Footer", "Title",
                               "BodyText", "PlainText"})
            EXPECT_TRUE(styleById(styles, id)) << id;
        EXPECT_STREQ(styleById(styles, "Heading1").child("w:name").attribute("w:val").value(), "heading 1");
        EXPECT_STREQ(styleById(styles, "TOC3").child("w:name").attribute("w:val").value(), "toc 3");

        // 宋体 body, 黑体 headings, Latin fonts a Linux desktop maps.
        auto defaults = styles.document_element().child("w:docDefaults").child("w:rPrDefault").child("w:rPr");
        EXPECT_STREQ(defaults.child("w:rFonts").attribute("w:eastAsia").value(), "宋体");
        EXPECT_STREQ(defaults.child("w:rFonts").attribute("w:ascii").value(), "Times New Roman");
        auto h2 = styleById(styles, "Heading2");
        EXPECT_STREQ(h2.child("w:rPr").child("w:rFonts").attribute("w:eastAsia").value(), "黑体");
        // outlineLvl is zero-based, so Heading2 sits at outline level 1.
        EXPECT_EQ(h2.child("w:pPr").child("w:outlineLvl").attribute("w:val").as_int(), 1);

        // Body text: two characters of first-line indent, 1.5 lines.
        auto bodyPPr = styleById(styles, "BodyText").child("w:pPr");
        // firstLineChars is in hundredths of a character, so 200 is two characters; an auto line
        // of 360 is 360 / 240 = 1.5 lines.
        EXPECT_EQ(bodyPPr.child("w:ind").attribute("w:firstLineChars").as_int(), 200);
        EXPECT_EQ(bodyPPr.child("w:spacing").attribute("w:line").as_int(), 360);
        EXPECT_STREQ(bodyPPr.child("w:spacing").attribute("w:lineRule").value(), "auto");
        // Table text single-spaced, no indent.
        EXPECT_EQ(styleById(styles, "PlainText").child("w:pPr").child("w:spacing").attribute("w:line").as_int(), 240);

        // TOC entries: a right tab with dot leader at the text's right edge.
        auto tab = styleById(styles, "TOC2").child("w:pPr").child("w:tabs").child("w:tab");
        EXPECT_STREQ(tab.attribute("w:val").value(), "right");
        EXPECT_STREQ(tab.attribute("w:leader").value(), "dot");
        // The tab position is in twentieths of a point; over 8000 keeps it near the right edge of
        // the A4 text width.
        EXPECT_GT(tab.attribute("w:pos").as_int(), 8000);

        // A4 portrait.
        auto sect = pkg.xml("word/document.xml").document_element().child("w:body").child("w:sectPr");
        // Page size in twentieths of a point: 11906 × 16838 is A4, with the width smaller for
        // portrait.
        EXPECT_EQ(sect.child("w:pgSz").attribute("w:w").as_int(), 11906);
        EXPECT_EQ(sect.child("w:pgSz").attribute("w:h").as_int(), 16838);

        // Numbering: each level linked to its heading style and back.
        if (c.levels.empty()) {
            EXPECT_FALSE(pkg.hasPart("word/numbering.xml"));
            EXPECT_FALSE(styleById(styles, "Heading1").child("w:pPr").child("w:numPr"));
            continue;
        }
        ASSERT_TRUE(pkg.hasPart("word/numbering.xml"));
        auto abs = pkg.xml("word/numbering.xml").document_element().child("w:abstractNum");
        int i = 0;
        // Each of the nine levels names Heading(i+1) as its style, and that style points back with
        // ilvl i and numId 1; the loop must see exactly nine levels.
        for (auto lvl : abs.children("w:lvl")) {
            std::string heading = "Heading" + std::to_string(i + 1);
            EXPECT_EQ(lvl.child("w:pStyle").attribute("w:val").value(), heading);
            auto numPr = styleById(styles, heading.c_str()).child("w:pPr").child("w:numPr");
            EXPECT_EQ(numPr.child("w:ilvl").attribute("w:val").as_int(), i);
            EXPECT_EQ(numPr.child("w:numId").attribute("w:val").as_int(), 1);
            if (static_cast<std::size_t>(i) < c.levels.size()) {
                EXPECT_STREQ(lvl.child("w:numFmt").attribute("w:val").value(), c.levels[i].first);
                EXPECT_STREQ(lvl.child("w:lvlText").attribute("w:val").value(), c.levels[i].second);
            }
            ++i;
        }
        EXPECT_EQ(i, 9);
    }
    // Only sets 1 to 4 exist, and 5 is rejected with invalid_argument.
    EXPECT_THROW(styleSetPackage(5), std::invalid_argument);
}

// false gives a document content type and true a template, and the package has its own styles part
// either way.
TEST(StyleSets, StartDocumentsAreADocumentAndATemplate) {
    auto doc = wp::Package::openBytes(startDocumentPackage(false), "start");
    EXPECT_EQ(doc.contentType("word/document.xml"),
              "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
    auto dot = wp::Package::openBytes(startDocumentPackage(true), "start");
    EXPECT_EQ(dot.contentType("word/document.xml"),
              "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml");
    EXPECT_TRUE(doc.hasPart("word/styles.xml"));
}

// "章标题另起一页" lives in Heading 1 of the template: on in every built-in set,
// switched in the file at its schema place (the file still validates), and a
// template it cannot be set in is left as it was.
TEST(StyleSets, ChapterStartsNewPageSwitch) {
    test::TempDir dir;
    writeStyleSets(dir.path());
    for (int set = 1; set <= 4; ++set) EXPECT_TRUE(chapterStartsNewPageIn(styleSetPackage(set))) << set;

    const std::string path = dir.path() + "style1.dot";
    setChapterStartsNewPage(path, false);
    EXPECT_FALSE(chapterStartsNewPage(path));
    setChapterStartsNewPage(path, true);
    EXPECT_TRUE(chapterStartsNewPage(path));
    auto pkg = wp::Package::openFile(path);
    pugi::xml_node pPr = styleById(pkg.xml("word/styles.xml"), "Heading1").child("w:pPr");
    // pageBreakBefore must sit between keepLines and numPr, the place the schema requires, which
    // the validator run then confirms.
    EXPECT_STREQ(pPr.child("w:pageBreakBefore").previous_sibling().name(), "w:keepLines");
    EXPECT_STREQ(pPr.child("w:pageBreakBefore").next_sibling().name(), "w:numPr");
    EXPECT_EQ(std::system((validator() + " '" + path + "' > /dev/null").c_str()), 0);

    // Written by another program as w:val="0": reads as off, and on again.
    std::string off = readFile(path).value();
    auto p2 = wp::Package::openBytes(off, "x");
    styleById(p2.xml("word/styles.xml"), "Heading1").child("w:pPr").child("w:pageBreakBefore").append_attribute(
        "w:val") = "0";
    EXPECT_FALSE(chapterStartsNewPageIn(p2.saveBytes()));
    EXPECT_TRUE(chapterStartsNewPageIn(withChapterStartsNewPage(p2.saveBytes(), true)));

    // No Heading 1: refused, the file untouched; a missing file reads as off.
    auto p3 = wp::Package::openBytes(off, "x");
    auto& styles = p3.xml("word/styles.xml");
    styles.document_element().remove_child(styleById(styles, "Heading1"));
    const std::string bare = p3.saveBytes();
    test::writeBytes(path, bare);
    // With Heading1 removed the setter throws runtime_error and the file keeps its exact bytes; a
    // file that does not exist reads as off.
    EXPECT_THROW(setChapterStartsNewPage(path, true), std::runtime_error);
    EXPECT_EQ(readFile(path).value(), bare);
    EXPECT_FALSE(chapterStartsNewPage(dir.path() + "nothing.dot"));
}

} // namespace
} // namespace bb::word
