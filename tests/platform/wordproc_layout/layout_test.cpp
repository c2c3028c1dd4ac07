// Sections, headers and footers, page numbers, tables of contents and the
// pagination estimate, over documents made here and read back independently.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/wordproc/pagination.h"
#include "platform/wordproc/sections.h"
#include "platform/wordproc/toc.h"
#include "support/temp_dir.h"

namespace bb::wp {
namespace {

// Namespace bound to the w: prefix in every part makeDocument and the helper fixtures write, so
// the tags built here resolve to WordprocessingML.
const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// An empty style leaves out w:pPr and empty text leaves out the run, so para("", "") gives a bare
// paragraph. Text goes in unescaped, so callers pass no XML-special characters.
std::string para(const std::string& style, const std::string& text) {
    std::string p = "<w:p>";
    if (!style.empty()) p += "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>";
    if (!text.empty()) p += "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
    return p + "</w:p>";
}

// A document with numbered headings (第一章 / 1.1) and body text.
std::shared_ptr<DocumentModel> makeDocument(const std::string& bodyXml) {
    // The package is built in memory, saved to bytes and reopened with openBytes, so the
    // DocumentModel is built from serialized bytes rather than from this Package object.
    Package pkg;
    pkg.setDefaultContentType("rels", "application/vnd.openxmlformats-package.relationships+xml");
    pkg.setDefaultContentType("xml", "application/xml");
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
    const std::string ns = std::string(" xmlns:w=\"") + kW + "\"";
    // Page size and margins are in twips. 11906 wide less two 1800 margins leaves 8306 twips,
    // about 415.3 pt of line. 16838 high less two 1440 margins leaves 13958 twips, about 698 pt of
    // text height. The Pagination test relies on both.
    pkg.createXmlPart("word/document.xml",
                      decl + "<w:document" + ns + "><w:body>" + bodyXml +
                          "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1800\" "
                          "w:bottom=\"1440\" w:left=\"1800\" w:header=\"851\" w:footer=\"992\" w:gutter=\"0\"/>"
                          "</w:sectPr></w:body></w:document>",
                      "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
    pkg.addRelationship("", rel::kOfficeDocument, "word/document.xml");
    std::string heading;
    // Style i uses ilvl and outlineLvl i-1 on numId 1, so Heading1 is level 0 and Heading2 level 1
    // of the same list. Both keep with the next paragraph and use sz 32 half-points, which is 16
    // pt.
    for (int i = 1; i <= 2; ++i)
        heading += "<w:style w:type=\"paragraph\" w:styleId=\"Heading" + std::to_string(i) +
                   "\"><w:name w:val=\"heading " + std::to_string(i) +
                   "\"/><w:basedOn w:val=\"Normal\"/><w:pPr><w:keepNext/><w:numPr><w:ilvl w:val=\"" +
                   std::to_string(i - 1) + "\"/><w:numId w:val=\"1\"/></w:numPr><w:outlineLvl w:val=\"" +
                   std::to_string(i - 1) + "\"/></w:pPr><w:rPr><w:sz w:val=\"32\"/></w:rPr></w:style>";
    // sz 21 half-points makes body text 10.5 pt. The Header and Footer styles exist so that
    // setHeaderFooterText and addPageNumber can name them.
    pkg.createXmlPart("word/styles.xml",
                      decl + "<w:styles" + ns +
                          "><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"21\"/></w:rPr></w:rPrDefault>"
                          "</w:docDefaults><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
                          "<w:name w:val=\"Normal\"/></w:style>" +
                          heading +
                          "<w:style w:type=\"paragraph\" w:styleId=\"Header\"><w:name w:val=\"header\"/></w:style>"
                          "<w:style w:type=\"paragraph\" w:styleId=\"Footer\"><w:name w:val=\"footer\"/></w:style>"
                          "</w:styles>",
                      "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
    pkg.addRelationship("word/document.xml", rel::kStyles, "styles.xml");
    // isLgl on level 1 shows the level-0 counter as Arabic digits inside "%1.%2". The first
    // section of the second chapter therefore reads "2.1" while the chapter itself reads 第二章.
    pkg.createXmlPart("word/numbering.xml",
                      decl + "<w:numbering" + ns +
                          "><w:abstractNum w:abstractNumId=\"0\"><w:multiLevelType w:val=\"multilevel\"/>"
                          "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"chineseCounting\"/>"
                          "<w:pStyle w:val=\"Heading1\"/><w:suff w:val=\"space\"/><w:lvlText w:val=\"第%1章\"/>"
                          "<w:lvlJc w:val=\"left\"/></w:lvl><w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/>"
                          "<w:numFmt w:val=\"decimal\"/><w:pStyle w:val=\"Heading2\"/><w:isLgl/>"
                          "<w:suff w:val=\"space\"/><w:lvlText w:val=\"%1.%2\"/><w:lvlJc w:val=\"left\"/></w:lvl>"
                          "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>",
                      "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml");
    pkg.addRelationship("word/document.xml", rel::kNumbering, "numbering.xml");
    // The settings part must exist because insertTableOfContents writes w:updateFields into it.
    pkg.createXmlPart("word/settings.xml", decl + "<w:settings" + ns + "><w:zoom w:percent=\"100\"/></w:settings>",
                      "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml");
    pkg.addRelationship("word/document.xml", rel::kSettings, "settings.xml");
    return std::make_shared<DocumentModel>(Package::openBytes(pkg.saveBytes(), "test.docx"), "test.docx");
}

// Two chapters, each with one Heading2. The expected numbers are 第一章, 1.1, 第二章 and 2.1.
std::string bookBody() {
    std::string body = para("Heading1", "总则") + para("", "本章说明投标文件的组成。") + para("Heading2", "适用范围") +
                       para("", "适用于本项目。") + para("Heading1", "技术要求") + para("Heading2", "设备") +
                       para("", "设备应满足下列要求。");
    return body;
}

// Joins every w:t under each paragraph and returns the first exact match, or a null node. List
// numbers are not in w:t, so a heading matches on its own text only.
pugi::xml_node paragraphWithText(DocumentModel& doc, const std::string& text) {
    for (auto p : doc.story().paragraphsIn(0, doc.story().length())) {
        std::string t;
        for (auto n : p.select_nodes(".//w:t")) t += n.node().text().get();
        if (t == text) return p;
    }
    return {};
}

// Returns the raw std::system status, so 0 means the validator exited with 0. Its output is
// discarded.
int validate(const std::string& path) {
    return std::system(("'" + test::testDataFolder() + "tools/ooxml-validate' '" + path + "' > /dev/null").c_str());
}

TEST(TableOfContents, ListsTheHeadingsWithNumbersLevelsAndLinks) {
    auto doc = makeDocument(bookBody());
    // A collapsed range at the start. insertTableOfContents widens it to the span of the inserted
    // field, as checked below.
    LiveRange r{0, 0};
    insertTableOfContents(*doc, r);
    auto tocs = tablesOfContents(*doc);
    ASSERT_EQ(tocs.size(), 1u);
    // The default field takes outline levels 1 to 9, makes entries hyperlinks (\h) and hides page
    // numbers in web view (\z).
    EXPECT_EQ(tocs[0].instruction, "TOC \\o \"1-9\" \\h \\z");
    EXPECT_EQ(r.start, tocs[0].span.start);
    EXPECT_EQ(r.end, tocs[0].span.end);
    EXPECT_EQ(r.start, 0);

    struct Expect {
        const char* style;
        const char* text;
    } expected[] = {{"TOC1", "第一章 总则"}, {"TOC2", "1.1 适用范围"}, {"TOC1", "第二章 技术要求"}, {"TOC2", "2.1 设备"}};
    // The first four paragraphs of the span are the entries in heading order. ASSERT_GE leaves
    // room for the paragraph that closes the field.
    auto paras = doc->story().paragraphsIn(r.start, r.end);
    ASSERT_GE(paras.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        pugi::xml_node p = paras[i];
        EXPECT_STREQ(p.child("w:pPr").child("w:pStyle").attribute("w:val").value(), expected[i].style);
        pugi::xml_node link = p.child("w:hyperlink");
        ASSERT_TRUE(link);
        EXPECT_STREQ(link.child("w:r").child("w:t").text().get(), expected[i].text);
        // The link goes to a bookmark on the heading itself.
        std::string anchor = link.attribute("w:anchor").value();
        auto mark = doc->story().body().find_node([&](pugi::xml_node n) {
            return std::string_view(n.name()) == "w:bookmarkStart" && anchor == n.attribute("w:name").value();
        });
        ASSERT_TRUE(mark) << anchor;
        std::string headingText = expected[i].text;
        // Drops everything up to the first space, so "第一章 总则" becomes "总则", the text of the
        // heading paragraph itself.
        headingText = headingText.substr(headingText.find(' ') + 1);
        EXPECT_EQ(mark.parent(), paragraphWithText(*doc, headingText));
    }
    // Word and WPS are asked to update the fields.
    EXPECT_STREQ(doc->package().xml("word/settings.xml").document_element().child("w:updateFields").attribute("w:val").value(),
                 "true");

    // A second TOC at the end is the last one; its entries reuse the bookmarks.
    LiveRange end{doc->story().length() - 1, doc->story().length() - 1};
    // Levels 1 to 1 take only the two Heading1 paragraphs.
    insertTableOfContents(*doc, end, 1, 1);
    tocs = tablesOfContents(*doc);
    ASSERT_EQ(tocs.size(), 2u);
    EXPECT_EQ(tocs[1].instruction, "TOC \\o \"1-1\" \\h \\z");
    EXPECT_GT(tocs[1].span.start, tocs[0].span.end);
    // Three paragraphs: two TOC1 entries and the one that closes the field.
    EXPECT_EQ(doc->story().paragraphsIn(tocs[1].span.start, tocs[1].span.end).size(), 3u);  // two entries, the end
}

TEST(TableOfContents, WithoutHeadingsSaysSo) {
    auto doc = makeDocument(para("", "正文"));
    LiveRange r{0, 0};
    insertTableOfContents(*doc, r);
    // With no headings, the field result is a single placeholder paragraph, and r covers its text
    // and its mark.
    EXPECT_EQ(doc->story().text(r.start, r.end), "未找到目录项。\r");  // with its paragraph
}

TEST(Sections, BreaksHeadersFootersAndPageNumbersReadBackIndependently) {
    test::TempDir dir;
    auto doc = makeDocument(bookBody());
    // TOC first, then a section break after it and one before chapter two.
    LiveRange toc{0, 0};
    insertTableOfContents(*doc, toc);
    // The first break goes at the chapter-two heading, so chapter two begins the last section.
    Pos chapter2 = doc->story().positionOf(paragraphWithText(*doc, "技术要求"));
    LiveRange brk{chapter2, chapter2};
    insertSectionBreak(*doc, brk);
    auto tocs = tablesOfContents(*doc);
    // Read again after the first break. end-1 is the last position inside the TOC, so this break
    // closes the first section there. That leaves three sections: the TOC, chapter one and chapter
    // two.
    LiveRange afterToc{tocs[0].span.end - 1, tocs[0].span.end - 1};
    insertSectionBreak(*doc, afterToc);
    ASSERT_EQ(sectionProperties(doc->story().body()).size(), 3u);
    auto spans = sectionSpans(doc->story());
    // The spans run from 0 to the story length with nothing left over at either end.
    EXPECT_EQ(spans.front().start, 0);
    EXPECT_EQ(spans.back().end, doc->story().length());

    // Headers on every section through the links; section 2 gets its own footer.
    std::string header = shownPart(*doc, 0, HeaderFooterKind::Header, true);
    setHeaderFooterText(*doc, header, "某某项目投标文件", "Header");
    for (std::size_t i = 0; i < 3; ++i) {
        // Only section 0 holds the header part. Sections 1 and 2 link back and resolve to the same
        // part name.
        EXPECT_EQ(linkedToPrevious(*doc, i, HeaderFooterKind::Header), i > 0);
        EXPECT_EQ(shownPart(*doc, i, HeaderFooterKind::Header, false), header);
    }
    std::string footer1 = shownPart(*doc, 0, HeaderFooterKind::Footer, true);
    setHeaderFooterText(*doc, footer1, "某公司", "Footer");
    // Section 2 is still linked, so from now on it shows section 1's new footer2 rather than
    // footer1.
    setLinkedToPrevious(*doc, 1, HeaderFooterKind::Footer, false);
    std::string footer2 = shownPart(*doc, 1, HeaderFooterKind::Footer, false);
    EXPECT_NE(footer2, footer1);
    EXPECT_EQ(headerFooterText(*doc, footer2), "某公司\r");  // unlinking keeps what it showed
    // Restarting at section 1 writes pgNumType start 1, which the script below reads.
    setRestartNumbering(*doc, 1, true);
    addPageNumber(*doc, footer2, 1, "Footer");
    // addPageNumber reaches footer2 a second time through section 2's link. The count of 1 below
    // shows that the second call added no further field.
    addPageNumber(*doc, shownPart(*doc, 2, HeaderFooterKind::Footer, false), 2, "Footer");  // linked: same part
    EXPECT_EQ(pageNumberCount(*doc, footer2), 1);
    EXPECT_EQ(pageNumberCount(*doc, footer1), 0);
    EXPECT_TRUE(restartsNumbering(*doc, 1));
    EXPECT_FALSE(restartsNumbering(*doc, 2));

    // Linking again drops the section's own footer part.
    setLinkedToPrevious(*doc, 2, HeaderFooterKind::Footer, true);  // already linked: nothing
    // The page numbers filled in here are the displayed ones. The script sees them appended to
    // each entry's text, as in "第一章 总则1".
    updateTocPageNumbers(*doc, 0);
    Pagination pages(doc->package());
    // The TOC fills physical page 1, and chapter one starts section 1 on physical page 2. The
    // restart shows that page as 1, and chapter two's section on physical page 3 shows as 2.
    EXPECT_EQ(pages.physicalPage(paragraphWithText(*doc, "总则")), 2);
    EXPECT_EQ(pages.displayedPage(paragraphWithText(*doc, "总则")), 1);
    EXPECT_EQ(pages.physicalPage(paragraphWithText(*doc, "技术要求")), 3);
    EXPECT_EQ(pages.displayedPage(paragraphWithText(*doc, "技术要求")), 2);
    EXPECT_EQ(pages.pageCount(), 3);

    const std::string path = dir / "book.docx";
    doc->package().saveFile(path);
    EXPECT_EQ(validate(path), 0);

    // An independent reader: Python's zipfile and ElementTree.
    const std::string script = dir / "check.py";
    // Uses only the standard library. It checks three sectPr, a header reference on the first
    // section only, and section 2's own footer holding both a PAGE instruction and the footer
    // text. It also checks the restart value and the TOC entries with their page numbers. Any
    // failed assert gives a nonzero exit status.
    std::ofstream(script) << R"PY(
import sys, zipfile, xml.etree.ElementTree as ET
W = '{http://schemas.openxmlformats.org/wordprocessingml/2006/main}'
R = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}'
z = zipfile.ZipFile(sys.argv[1])
doc = ET.fromstring(z.read('word/document.xml'))
rels = {r.get('Id'): r.get('Target') for r in ET.fromstring(z.read('word/_rels/document.xml.rels'))}
sects = doc.findall('.//' + W + 'sectPr')
assert len(sects) == 3, len(sects)
def text(part):
    return ''.join(t.text or '' for t in ET.fromstring(z.read('word/' + part)).iter(W + 't'))
def instr(part):
    return ''.join(t.text or '' for t in ET.fromstring(z.read('word/' + part)).iter(W + 'instrText'))
h = [r for r in sects[0] if r.tag == W + 'headerReference']
assert len(h) == 1 and text(rels[h[0].get(R + 'id')]) == '某某项目投标文件'
assert not [r for r in sects[1] if r.tag == W + 'headerReference']
f2 = [r for r in sects[1] if r.tag == W + 'footerReference']
assert len(f2) == 1 and 'PAGE' in instr(rels[f2[0].get(R + 'id')]) and '某公司' in text(rels[f2[0].get(R + 'id')])
assert sects[1].find(W + 'pgNumType').get(W + 'start') == '1'
entries = []
for p in doc.iter(W + 'p'):
    s = p.find(W + 'pPr/' + W + 'pStyle')
    if s is not None and s.get(W + 'val').startswith('TOC'):
        entries.append((s.get(W + 'val'), ''.join(t.text or '' for t in p.find(W + 'hyperlink').iter(W + 't'))))
assert entries == [('TOC1', '第一章 总则1'), ('TOC2', '1.1 适用范围1'), ('TOC1', '第二章 技术要求2'), ('TOC2', '2.1 设备2')], entries
)PY";
    // std::system returns 0 only when the script ran to the end without an assertion error.
    EXPECT_EQ(std::system(("python3 '" + script + "' '" + path + "'").c_str()), 0);
}

TEST(Pagination, BreaksSizesAndSections) {
    // Each of the three paragraphs ends with a page break, so "最后一页" opens physical page 4.
    std::string body;
    for (int i = 0; i < 3; ++i)
        body += "<w:p><w:r><w:t>第" + std::to_string(i + 1) + "页</w:t></w:r><w:r><w:br w:type=\"page\"/></w:r></w:p>";
    body += para("", "最后一页");
    // 60 paragraphs of 100 Chinese characters at 10.5 pt on a 415 pt line:
    // 3 lines of 13.65 pt each, about 17 paragraphs a page.
    std::string line;
    // 100 characters at 10.5 pt is 1050 pt, which is 3 lines of 415.3 pt. 3 × 13.65 = 40.95 pt per
    // paragraph, and 698 / 40.95 ≈ 17 paragraphs a page. The 60 paragraphs therefore run about 3.5
    // pages past page 4.
    for (int i = 0; i < 100; ++i) line += "标";
    for (int i = 0; i < 60; ++i) body += para("", line);
    // pageBreakBefore forces this paragraph onto a fresh page, which is also the last one.
    body += "<w:p><w:pPr><w:pageBreakBefore/></w:pPr><w:r><w:t>另起一页</w:t></w:r></w:p>";
    auto doc = makeDocument(body);
    Pagination pages(doc->package());
    EXPECT_EQ(pages.physicalPage(paragraphWithText(*doc, "最后一页")), 4);
    int last = pages.physicalPage(paragraphWithText(*doc, "另起一页"));
    EXPECT_EQ(last, pages.pageCount());
    // The bounds accept an estimate of 3 to 5 pages for the long block, plus the forced page.
    EXPECT_GE(last, 4 + 3 + 1);
    EXPECT_LE(last, 4 + 5 + 1);
    // A null node is given page 0 rather than a page of the document.
    EXPECT_EQ(pages.physicalPage(pugi::xml_node()), 0);
}

TEST(Sections, PageBreakAndBreakInsideASectionEnd) {
    auto doc = makeDocument(para("", "一二三四") + para("", "五六"));
    // Position 2 falls between 二 and 三. The break adds one position, shown as \x0C in the text,
    // and the collapsed range moves past it to 3.
    LiveRange r{2, 2};
    insertPageBreak(*doc, r);
    EXPECT_EQ(r.start, 3);
    EXPECT_EQ(doc->story().text(0, doc->story().length()), "一二\x0C三四\r五六\r");
    Pagination pages(doc->package());
    // One page break in a two-paragraph story gives two pages.
    EXPECT_EQ(pages.pageCount(), 2);

    // A break inside the last paragraph of a section keeps that section's end
    // on the later half.
    LiveRange one{0, 0};
    // A break at position 0 puts the new section's mark in a paragraph of its own ahead of the
    // text.
    insertSectionBreak(*doc, one);  // an empty first section
    ASSERT_EQ(sectionProperties(doc->story().body()).size(), 2u);
    // That empty paragraph takes position 0, so 一 is now at 1, 二 at 2, and 3 falls just after 二
    // inside the original first paragraph.
    Pos inFirst = 3;
    LiveRange two{inFirst, inFirst};
    insertSectionBreak(*doc, two);
    auto sects = sectionProperties(doc->story().body());
    EXPECT_EQ(sects.size(), 3u);
    // "一二" still starts at 1, so the empty section's paragraph and the front of the split text
    // stay where they were.
    EXPECT_EQ(doc->story().text(0, doc->story().length()).find("一二"), 1u);
}

} // namespace
} // namespace bb::wp
