// Word 2003 XML of real and bid-shaped documents: well-formed with every
// namespace declared, the body text kept in order, pictures carried as
// binary data, sections with their headers and footers, and LibreOffice's
// "MS Word 2003 XML" filter reading the text back.
#include <gtest/gtest.h>

#include "platform/wordproc/objects.h"
#include "platform/wordproc/styles.h"
#include "platform/wordproc/wordml2003.h"
#include "support/temp_dir.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace bb {
namespace {

namespace fs = std::filesystem;

// Collects the .docx files of both corpus folders, sorted so that every run checks them in the
// same order.
std::vector<std::string> corpusFiles() {
    std::vector<std::string> out;
    for (const char* sub : {"corpus/python-docx", "corpus/docxcompose"})
        for (auto& e : fs::directory_iterator(test::testDataFolder() + sub))
            if (e.path().extension() == ".docx") out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string slurp(const std::string& path) {
    auto bytes = readFile(path);
    // A missing or unreadable file throws with its path, so the failure names the file.
    if (!bytes) throw std::runtime_error("cannot read " + path);
    return *bytes;
}

// The search starts at the parent, so the node itself never counts as its own ancestor.
bool hasAncestor(pugi::xml_node n, std::initializer_list<const char*> names) {
    for (n = n.parent(); n; n = n.parent())
        for (const char* name : names)
            if (std::string_view(n.name()) == name) return true;
    return false;
}

// Every prefix used by an element or attribute is declared on the root (the
// writer declares all of them there).
std::vector<std::string> undeclaredPrefixes(const pugi::xml_document& doc) {
    // The "xml" prefix is bound by the XML standard and needs no declaration.
    std::set<std::string> declared{"xml"};
    for (auto a : doc.document_element().attributes()) {
        std::string_view n = a.name();
        // Only prefixed declarations are gathered; a default xmlns attribute has no colon in its
        // name and binds no prefix.
        if (n.substr(0, 6) == "xmlns:") declared.insert(std::string(n.substr(6)));
    }
    std::set<std::string> missing;
    auto check = [&](std::string_view n) {
        auto c = n.find(':');
        if (c == std::string_view::npos) return;
        std::string p(n.substr(0, c));
        // Unprefixed names are skipped, and so is "xmlns" itself, which is the prefix of the
        // declaration attributes.
        if (p != "xmlns" && !declared.count(p)) missing.insert(p);
    };
    for (pugi::xpath_node x : doc.select_nodes("//*")) {
        check(x.node().name());
        for (auto a : x.node().attributes()) check(a.name());
    }
    // The result comes out sorted because it is built from a std::set, so an empty vector means
    // every prefix is declared.
    return {missing.begin(), missing.end()};
}

// The text of the w:t elements of the main story, in order.
std::string sourceBodyText(wp::Package& pkg) {
    std::string out;
    for (pugi::xpath_node x : pkg.xml(pkg.mainDocumentPart()).select_nodes("//w:body//w:t"))
        if (!hasAncestor(x.node(), {"w:del", "w:moveFrom", "mc:Choice"})) out += x.node().text().get();
    return out;
}
// Header and footer text, which the written form places inside w:body within w:sectPr (as the bid
// test shows), is left out along with note text, so only the main story is compared.
std::string writtenBodyText(const pugi::xml_document& doc) {
    std::string out;
    for (pugi::xpath_node x : doc.select_nodes("//w:body//w:t"))
        if (!hasAncestor(x.node(), {"w:footnote", "w:endnote", "w:hdr", "w:ftr"})) out += x.node().text().get();
    return out;
}

pugi::xml_document parse(const std::string& xml) {
    pugi::xml_document doc;
    // parse_ws_pcdata keeps text nodes that hold only whitespace; without it a w:t holding a
    // single space would vanish and the text comparison would fail.
    auto r = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    // EXPECT rather than ASSERT, so a parse failure is reported with its offset and the caller
    // still receives the document, possibly partly parsed.
    EXPECT_TRUE(r) << r.description() << " at " << r.offset;
    return doc;
}

TEST(WordMl2003, EveryCorpusDocumentIsWellFormedAndKeepsItsText) {
    auto files = corpusFiles();
    // More than 50 files shows that the corpus folders were found; an empty list would otherwise
    // pass every check in the loop.
    ASSERT_GT(files.size(), 50u);
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        wp::Package pkg = wp::Package::openFile(f);
        std::string xml = wp::wordMl2003(pkg);
        pugi::xml_document doc = parse(xml);
        pugi::xml_node root = doc.document_element();
        EXPECT_STREQ(root.name(), "w:wordDocument");
        EXPECT_STREQ(root.attribute("xmlns:w").value(), "http://schemas.microsoft.com/office/word/2003/wordml");
        // The mso-application processing instruction marks the file as a Word document for
        // programs that open it.
        EXPECT_NE(xml.find("<?mso-application progid=\"Word.Document\"?>"), std::string::npos);
        EXPECT_EQ(undeclaredPrefixes(doc), std::vector<std::string>{});
        EXPECT_EQ(writtenBodyText(doc), sourceBodyText(pkg));
        EXPECT_TRUE(root.child("w:body").child("wx:sect")) << "the body is in sections";
        // Every picture points at binary data written in the file.
        std::set<std::string> bins;
        for (pugi::xpath_node b : doc.select_nodes("//w:binData")) {
            EXPECT_TRUE(bins.insert(b.node().attribute("w:name").value()).second) << "one binData per image";
            // More than 16 characters of base64 rules out an empty or token binData element.
            EXPECT_GT(std::string_view(b.node().text().get()).size(), 16u);
        }
        // Each VML image's src must equal the w:name of a binData element in the file.
        for (pugi::xpath_node i : doc.select_nodes("//v:imagedata"))
            EXPECT_TRUE(bins.count(i.node().attribute("src").value())) << i.node().attribute("src").value();
        // Section breaks in the source give one wx:sect each.
        std::size_t breaks = pkg.xml(pkg.mainDocumentPart()).select_nodes("/w:document/w:body/w:p/w:pPr/w:sectPr").size();
        EXPECT_EQ(doc.select_nodes("/w:wordDocument/w:body/wx:sect").size(), breaks + 1);
    }
}

// ---- a document shaped like a bid ------------------------------------------

constexpr const char* kMainNs =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";

// xml:space="preserve" keeps the leading and trailing spaces of the run text, such as in "Page ".
std::string run(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }
// A w:pPr is written only when a style or extra properties are given, so a plain paragraph carries
// no empty w:pPr.
std::string para(const std::string& text, const std::string& style = {}, const std::string& extraPPr = {}) {
    std::string ppr = style.empty() ? std::string() : "<w:pStyle w:val=\"" + style + "\"/>";
    ppr += extraPPr;
    return "<w:p>" + (ppr.empty() ? std::string() : "<w:pPr>" + ppr + "</w:pPr>") + run(text) + "</w:p>";
}
// Header and footer parts are separate XML documents, so each one has to declare the namespaces
// itself.
std::string headerPart(const char* root, const std::string& body) {
    return std::string("<w:") + root + " " + kMainNs + ">" + body + "</w:" + root + ">";
}

// Keeps the image bytes next to the package so the test can compare them with the decoded binData.
struct BidDocument {
    wp::Package pkg;
    std::string image;  // the picture's bytes
};

// Builds the package piece by piece: content types, a jpg copied from the corpus, the main part
// and its relationships, two header and footer pairs, a two-level numbering definition and
// built-in styles. The body holds a TOC field, numbered headings with bookmarks, a table, a
// picture and two sections. The relationship ids returned by addRelationship are spliced into the
// XML, so parts and references always match.
BidDocument makeBidDocument() {
    using namespace wp;
    BidDocument b;
    Package& p = b.pkg;
    p.setDefaultContentType("rels", "application/vnd.openxmlformats-package.relationships+xml");
    p.setDefaultContentType("xml", "application/xml");
    p.setDefaultContentType("jpg", "image/jpeg");
    // The picture's bytes are taken from a corpus document so that the image data is real.
    Package source = Package::openFile(test::testDataFolder() + "corpus/docxcompose/image.docx");
    b.image = source.partBytes("word/media/image1.jpg");
    p.setPartBytes("word/media/image1.jpg", b.image, "image/jpeg");

    const std::string main = "word/document.xml";
    p.createXmlPart(main, std::string("<w:document ") + kMainNs + "><w:body/></w:document>",
                    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
    p.addRelationship("", rel::kOfficeDocument, main);
    std::string pic = p.addRelationship(main, rel::kImage, "media/image1.jpg");
    std::string h1 = p.addRelationship(main, rel::kHeader, "header1.xml");
    std::string f1 = p.addRelationship(main, rel::kFooter, "footer1.xml");
    std::string h2 = p.addRelationship(main, rel::kHeader, "header2.xml");
    std::string f2 = p.addRelationship(main, rel::kFooter, "footer2.xml");
    const char* hdrType = "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml";
    const char* ftrType = "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml";
    p.createXmlPart("word/header1.xml", headerPart("hdr", para("Header of the offer", "Header")), hdrType);
    p.createXmlPart("word/header2.xml", headerPart("hdr", para("Header of the technical part", "Header")), hdrType);
    // The first footer uses a complex PAGE field (begin, instruction, separate, result, end); the
    // second footer uses w:fldSimple, so both field forms get written.
    std::string pageField = "<w:p><w:pPr><w:pStyle w:val=\"Footer\"/><w:jc w:val=\"center\"/></w:pPr>" + run("Page ") +
                            "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
                            "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + run("1") +
                            "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
    p.createXmlPart("word/footer1.xml", headerPart("ftr", pageField), ftrType);
    p.createXmlPart("word/footer2.xml", headerPart("ftr", "<w:p><w:fldSimple w:instr=\" PAGE \">" + run("2") + "</w:fldSimple></w:p>"), ftrType);

    p.createXmlPart("word/numbering.xml",
                    std::string("<w:numbering ") + kMainNs +
                        "><w:abstractNum w:abstractNumId=\"0\"><w:multiLevelType w:val=\"multilevel\"/>"
                        "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"chineseCounting\"/><w:pStyle w:val=\"Heading1\"/>"
                        "<w:lvlText w:val=\"第%1章\"/><w:lvlJc w:val=\"left\"/></w:lvl>"
                        "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:pStyle w:val=\"Heading2\"/>"
                        "<w:lvlText w:val=\"%1.%2\"/><w:lvlJc w:val=\"left\"/></w:lvl></w:abstractNum>"
                        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>",
                    "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml");
    p.addRelationship(main, rel::kNumbering, "numbering.xml");
    // The built-in styles are added by identifier so that the paragraph styles used in the body
    // exist in the package.
    for (int id : {-1, -2, -3, -20, -21, -32, -33}) ensureBuiltinStyle(p, id);

    auto numbered = [](int level) {
        return "<w:numPr><w:ilvl w:val=\"" + std::to_string(level) + "\"/><w:numId w:val=\"1\"/></w:numPr>";
    };
    // Each entry is a hyperlink to its bookmark with a PAGEREF field. The TOC field itself opens
    // in the first entry's `before` runs and closes in the last entry's `after` runs, so it spans
    // all three paragraphs.
    auto tocEntry = [](const std::string& style, const std::string& anchor, const std::string& text,
                       const std::string& page, const std::string& before, const std::string& after) {
        return "<w:p><w:pPr><w:pStyle w:val=\"" + style + "\"/><w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"8296\"/></w:tabs></w:pPr>" +
               before + "<w:hyperlink w:anchor=\"" + anchor + "\">" + run(text) + "<w:r><w:tab/></w:r>" +
               "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGEREF " + anchor +
               " \\h </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + run(page) +
               "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:hyperlink>" + after + "</w:p>";
    };
    // The extent is 1828800 by 914400 EMU, which at 12700 EMU per point is 144 by 72 points, as
    // checked against the VML style later.
    std::string drawing =
        "<w:r><w:drawing><wp:inline><wp:extent cx=\"1828800\" cy=\"914400\"/><wp:docPr id=\"1\" name=\"Picture 1\" descr=\"site plan\"/>"
        "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
        "<pic:nvPicPr><pic:cNvPr id=\"0\" name=\"image1.jpg\"/><pic:cNvPicPr/></pic:nvPicPr>"
        "<pic:blipFill><a:blip r:embed=\"" + pic + "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
        "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1828800\" cy=\"914400\"/></a:xfrm><a:prstGeom prst=\"rect\"/></pic:spPr>"
        "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
    auto tc = [](const std::string& text) {
        return "<w:tc><w:tcPr><w:tcW w:w=\"4148\" w:type=\"dxa\"/></w:tcPr>" + para(text) + "</w:tc>";
    };
    // The first row is marked as a repeating header row. The borders use the start and end side
    // names, which the test expects to come out as left and right.
    std::string table =
        "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
        "<w:start w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/><w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
        "<w:end w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/><w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
        "<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/></w:tblBorders><w:tblLook w:firstRow=\"1\" w:noVBand=\"1\"/></w:tblPr>"
        "<w:tblGrid><w:gridCol w:w=\"4148\"/><w:gridCol w:w=\"4148\"/></w:tblGrid>"
        "<w:tr><w:trPr><w:tblHeader/></w:trPr>" + tc("Item") + tc("Quantity") + "</w:tr>"
        "<w:tr>" + tc("Steel frame") + tc("120 t") + "</w:tr></w:tbl>";
    // The first section's properties go inside the last paragraph's w:pPr, which makes a section
    // break. The second section's properties are the body's final w:sectPr.
    std::string sect1 = "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"" + h1 +
                        "\"/><w:footerReference w:type=\"default\" r:id=\"" + f1 +
                        "\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" "
                        "w:left=\"1800\" w:header=\"851\" w:footer=\"992\" w:gutter=\"0\"/><w:pgNumType w:fmt=\"upperRoman\"/></w:sectPr>";
    std::string sect2 = "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"" + h2 +
                        "\"/><w:footerReference w:type=\"default\" r:id=\"" + f2 +
                        "\"/><w:type w:val=\"nextPage\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1800\" "
                        "w:bottom=\"1440\" w:left=\"1800\" w:header=\"851\" w:footer=\"992\" w:gutter=\"0\"/><w:pgNumType w:start=\"1\"/></w:sectPr>";
    std::string body =
        para("Contents") +
        tocEntry("TOC1", "_Toc1", "Project overview", "1",
                 "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> TOC \\o \"1-3\" \\h \\z \\u </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>", "") +
        tocEntry("TOC2", "_Toc2", "Scope of works", "1", "", "") +
        tocEntry("TOC1", "_Toc3", "Technical proposal", "2", "", "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>") +
        "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/>" + numbered(0) + "</w:pPr><w:bookmarkStart w:id=\"1\" w:name=\"_Toc1\"/>" +
        run("Project overview") + "<w:bookmarkEnd w:id=\"1\"/></w:p>" +
        para("The works comprise the steel structure of the exhibition hall.") +
        "<w:p><w:pPr><w:pStyle w:val=\"Heading2\"/>" + numbered(1) + "</w:pPr><w:bookmarkStart w:id=\"2\" w:name=\"_Toc2\"/>" +
        run("Scope of works") + "<w:bookmarkEnd w:id=\"2\"/></w:p>" + table + para("Site plan:") + "<w:p>" + drawing + "</w:p>" +
        "<w:p><w:pPr>" + sect1 + "</w:pPr>" + run("End of the offer part.") + "</w:p>" +
        "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/>" + numbered(0) + "</w:pPr><w:bookmarkStart w:id=\"3\" w:name=\"_Toc3\"/>" +
        run("Technical proposal") + "<w:bookmarkEnd w:id=\"3\"/></w:p>" +
        para("We propose a bolted connection for every joint.") + sect2;
    // The body is parsed inside a wrapper element that declares the namespaces so its prefixes
    // resolve. Its children are then copied into w:body, and an ill-formed body stops the test
    // with an exception.
    pugi::xml_document frag;
    if (!frag.load_string(("<x " + std::string(kMainNs) + ">" + body + "</x>").c_str()))
        throw std::runtime_error("bad test body");
    pugi::xml_node target = p.xml(main).document_element().child("w:body");
    for (auto c : frag.document_element().children()) target.append_copy(c);
    return b;
}

// Decodes base64 while skipping every character outside the alphabet, including "=" padding and
// the line breaks inside binData. Six bits are added per character and a byte is emitted once
// eight are available. For example, "TW" gives T=19 and W=22, that is 12 bits, whose top eight are
// 0x4D, "M".
std::string base64Decode(std::string_view in) {
    auto val = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    int bits = 0, acc = 0;
    for (char c : in) {
        int v = val(c);
        if (v < 0) continue;
        acc = (acc << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

TEST(WordMl2003, BidDocumentKeepsSectionsHeadingsTablePictureAndContents) {
    BidDocument b = makeBidDocument();
    std::string xml = wp::wordMl2003(b.pkg);
    pugi::xml_document doc = parse(xml);
    EXPECT_EQ(undeclaredPrefixes(doc), std::vector<std::string>{});
    pugi::xml_node body = doc.document_element().child("w:body");

    // Two sections: the first ends with a paragraph carrying its properties.
    auto sects = doc.select_nodes("/w:wordDocument/w:body/wx:sect");
    ASSERT_EQ(sects.size(), 2u);
    // The first section's last child is the paragraph whose w:pPr carries the section properties.
    pugi::xml_node first = sects[0].node().last_child().child("w:pPr").child("w:sectPr");
    ASSERT_TRUE(first);
    // The source's "default" header type is written as "odd", and upperRoman becomes
    // "upper-roman".
    EXPECT_STREQ(first.child("w:hdr").attribute("w:type").value(), "odd");
    EXPECT_STREQ(first.child("w:hdr").child("w:p").child("w:r").child("w:t").text().get(), "Header of the offer");
    EXPECT_STREQ(first.child("w:ftr").select_node(".//w:instrText").node().text().get(), " PAGE ");
    EXPECT_STREQ(first.child("w:pgNumType").attribute("w:fmt").value(), "upper-roman");
    pugi::xml_node last = sects[1].node().last_child();
    ASSERT_STREQ(last.name(), "w:sectPr");
    // The section type nextPage becomes "next-page" in the written form.
    EXPECT_STREQ(last.child("w:type").attribute("w:val").value(), "next-page");
    EXPECT_STREQ(last.child("w:hdr").child("w:p").child("w:r").child("w:t").text().get(), "Header of the technical part");
    EXPECT_STREQ(last.child("w:ftr").child("w:p").child("w:fldSimple").attribute("w:instr").value(), " PAGE ");
    // hdr and ftr come first in w:sectPr.
    EXPECT_STREQ(last.first_child().name(), "w:hdr");

    // Headings keep style and numbering; the styles and lists are there.
    pugi::xml_node heading = body.select_node(".//w:p[w:pPr/w:pStyle/@w:val='Heading1']").node();
    // The heading's numId of 1 becomes w:listPr/w:ilfo with the same value.
    EXPECT_STREQ(heading.child("w:pPr").child("w:listPr").child("w:ilfo").attribute("w:val").value(), "1");
    pugi::xml_node h1 = doc.select_node("//w:styles/w:style[@w:styleId='Heading1']").node();
    EXPECT_STREQ(h1.child("w:name").attribute("w:val").value(), "heading 1");
    EXPECT_STREQ(h1.child("wx:uiName").attribute("wx:val").value(), "标题 1");
    EXPECT_TRUE(h1.child("w:pPr").child("w:outlineLvl"));
    pugi::xml_node lvl = doc.select_node("//w:lists/w:listDef[@w:listDefId='0']/w:lvl[@w:ilvl='0']").node();
    // The chineseCounting level is expected to come out as nfc value 37, and the level text is
    // copied unchanged.
    EXPECT_STREQ(lvl.child("w:nfc").attribute("w:val").value(), "37");
    EXPECT_STREQ(lvl.child("w:lvlText").attribute("w:val").value(), "第%1章");
    // List 1 points through w:ilst to list definition 0, just as num 1 pointed to abstractNum 0.
    EXPECT_STREQ(doc.select_node("//w:lists/w:list[@w:ilfo='1']/w:ilst").node().attribute("w:val").value(), "0");
    EXPECT_STREQ(doc.select_node("//w:style[@w:default='on'][@w:type='paragraph']/w:name").node().attribute("w:val").value(), "Normal");

    // The contents field with its cached entries, hyperlinked to bookmarks.
    EXPECT_NE(std::string(body.select_node(".//w:instrText").node().text().get()).find("TOC \\o"), std::string::npos);
    // Each of the three TOC hyperlinks becomes a w:hlink whose w:bookmark names its target.
    EXPECT_EQ(body.select_nodes(".//w:hlink[@w:bookmark]").size(), 3u);
    // Bookmarks become pairs of aml:annotation elements; a start and its end share one aml:id, and
    // different bookmarks get different ids.
    auto starts = body.select_nodes(".//aml:annotation[@w:type='Word.Bookmark.Start']");
    auto ends = body.select_nodes(".//aml:annotation[@w:type='Word.Bookmark.End']");
    ASSERT_EQ(starts.size(), 3u);
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_STREQ(starts[0].node().attribute("w:name").value(), "_Toc1");
    EXPECT_STREQ(starts[0].node().attribute("aml:id").value(), ends[0].node().attribute("aml:id").value());
    EXPECT_STRNE(starts[0].node().attribute("aml:id").value(), starts[1].node().attribute("aml:id").value());
    EXPECT_STREQ(body.select_node(".//w:tabs/w:tab").node().attribute("w:leader").value(), "dot");

    // The table, its borders with 2003's side names and its look.
    pugi::xml_node tbl = body.select_node(".//w:tbl").node();
    ASSERT_TRUE(tbl);
    // The start and end borders are written as left and right, the side names the 2003 form uses.
    EXPECT_TRUE(tbl.child("w:tblPr").child("w:tblBorders").child("w:left"));
    EXPECT_TRUE(tbl.child("w:tblPr").child("w:tblBorders").child("w:right"));
    // The flags of the source's w:tblLook are written as a single w:val.
    EXPECT_STREQ(tbl.child("w:tblPr").child("w:tblLook").attribute("w:val").value(), "0420");
    EXPECT_EQ(tbl.select_nodes("w:tr").size(), 2u);
    EXPECT_STREQ(tbl.select_node("w:tr[2]/w:tc[1]//w:t").node().text().get(), "Steel frame");

    // The picture: VML shape of the drawing's size over the image's bytes.
    pugi::xml_node pict = body.select_node(".//w:pict").node();
    ASSERT_TRUE(pict);
    pugi::xml_node bin = pict.child("w:binData");
    pugi::xml_node shape = pict.child("v:shape");
    ASSERT_TRUE(bin && shape);
    // The binData element has to come before the shape that refers to it within w:pict.
    EXPECT_LT(std::distance(pict.begin(), std::find(pict.begin(), pict.end(), bin)),
              std::distance(pict.begin(), std::find(pict.begin(), pict.end(), shape)));
    EXPECT_EQ(base64Decode(bin.text().get()), b.image);
    // The drawing's 1828800 by 914400 EMU divided by 12700 gives 144 by 72 points.
    EXPECT_STREQ(shape.attribute("style").value(), "width:144.00pt;height:72.00pt");
    EXPECT_STREQ(shape.child("v:imagedata").attribute("src").value(), bin.attribute("w:name").value());
    // The picture's description from wp:docPr becomes the o:title of the image data.
    EXPECT_STREQ(shape.child("v:imagedata").attribute("o:title").value(), "site plan");
}

// A centred table as wide as the text loses its centring (LibreOffice's reader
// of this form collapses the columns of centred tables); a narrower one keeps it.
TEST(WordMl2003, CentringIsKeptOnlyWhereItMovesTheTable) {
    // Each table's grid width is compared with the text width. The page is 11906 twips wide with
    // 1800 twips of margin on each side, leaving 8306 of text; the wide table's two columns add up
    // to 8296, and the copy's two columns add up to 3000.
    BidDocument b = makeBidDocument();
    pugi::xml_node body = b.pkg.xml("word/document.xml").document_element().child("w:body");
    pugi::xml_node wide = body.child("w:tbl");
    ASSERT_TRUE(wide);
    wide.child("w:tblPr").append_child("w:jc").append_attribute("w:val") = "center";
    // Inserting the table as a copy after itself gives a second, identical table, which is then
    // narrowed.
    pugi::xml_node narrow = body.insert_copy_after(wide, wide);
    for (auto g = narrow.child("w:tblGrid").child("w:gridCol"); g; g = g.next_sibling("w:gridCol"))
        g.attribute("w:w") = "1500";

    pugi::xml_document doc = parse(wp::wordMl2003(b.pkg));
    auto tables = doc.select_nodes("//w:tbl");
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_FALSE(tables[0].node().child("w:tblPr").child("w:jc"));
    EXPECT_STREQ(tables[1].node().child("w:tblPr").child("w:jc").attribute("w:val").value(), "center");
}

TEST(WordMl2003, SaveAsFormat11WritesWord2003AndFormat19FlatOpc) {
    test::TempDir dir;
    BidDocument b = makeBidDocument();
    auto app = wp::Application::create();
    // The package is moved into the model, so b.pkg must not be used after this.
    auto doc = app->adopt(std::make_shared<wp::DocumentModel>(std::move(b.pkg), "bid"));
    // Format 11 writes Word 2003 XML, marks the document as saved and points FullName at the new
    // file.
    doc->call("SaveAs", {dir / "book.XML", 11});
    std::string bytes = slurp(dir / "book.XML");
    EXPECT_NE(bytes.find("<w:wordDocument "), std::string::npos);
    EXPECT_TRUE(doc->get("Saved").toBool());
    EXPECT_EQ(doc->get("FullName").toText(), dir / "book.XML");
    // Format 19 writes a flat package. Reopening it and converting it gives the same 2003 bytes,
    // which shows that the flat form keeps the whole package.
    doc->call("SaveAs", {dir / "flat.xml", 19});
    EXPECT_NE(slurp(dir / "flat.xml").find("pkg:package"), std::string::npos);
    auto reopened = wp::Application::create()->openDocument(dir / "flat.xml");
    EXPECT_EQ(wp::wordMl2003(reopened->model().package()), bytes);
    // The engine keeps .docx packages: a Word 2003 file is refused by name, not misread.
    try {
        // Opening the 2003 file has to fail with an error that names the file, instead of reading
        // it as a package.
        wp::Application::create()->openDocument(dir / "book.XML");
        ADD_FAILURE() << "a Word 2003 XML file opened as a package";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("book.XML"), std::string::npos) << e.what();
    }
    // Saving into a folder that does not exist is reported as an AutomationError.
    EXPECT_THROW(doc->call("SaveAs", {dir / "missing/x.XML", 11}), wp::AutomationError);
}

// ---- LibreOffice -------------------------------------------------------------

bool haveSoffice() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

// Converts the files with one LibreOffice run; returns false when it failed.
bool soffice(const test::TempDir& dir, const std::string& to, const std::vector<std::string>& files) {
    // A private LibreOffice profile inside the temp folder keeps the run apart from any other
    // profile or running instance. --infilter forces the Word 2003 XML reader, and timeout limits
    // the whole conversion to 600 seconds.
    std::string cmd = "cd '" + dir.path() + "' && timeout 600 soffice -env:UserInstallation=file://" + dir.path() +
                      "profile --headless --norestore --infilter=\"MS Word 2003 XML\" --convert-to " + to +
                      " --outdir '" + dir.path() + "out'";
    for (auto& f : files) cmd += " '" + f + "'";
    cmd += " >/dev/null 2>&1";
    // Only a zero exit status counts as success; the output files are checked separately by the
    // caller.
    return std::system(cmd.c_str()) == 0;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // A UTF-8 byte order mark is removed from the start of a line, in practice from the first
        // line of the exported text.
        if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        out.push_back(line);
    }
    return out;
}

// The paragraphs of the main story as the engine reads them, empty ones left out.
std::vector<std::string> storyParagraphs(wp::Package pkg) {
    // Paragraph, cell-end, page and line break characters all split the text. Lines holding only
    // spaces or tabs are dropped, as are blank ones in the LibreOffice output when matching.
    wp::DocumentModel m(std::move(pkg), "x");
    std::string text = m.story().text(0, m.story().length());
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == '\r' || c == '\a' || c == '\f' || c == '\v') {
            if (cur.find_first_not_of(" \t") != std::string::npos) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return out;
}

// Letters only: LibreOffice's text puts list numbers, tabs and footnote
// numbers into the lines, and the engine counts an object character for a
// picture.
std::string letters(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (s.compare(i, 3, "\xEF\xBF\xBC") == 0) {
            i += 2;
            continue;
        }
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80) out += s[i];
    }
    return out;
}

// Each paragraph's text appears in a line of LibreOffice's text, in order.
void expectInOrder(const std::vector<std::string>& paragraphs, const std::vector<std::string>& got) {
    std::size_t at = 0;
    for (const std::string& p : paragraphs) {
        std::string want = letters(p);
        // A paragraph with no letters, such as one holding only digits, cannot be matched and is
        // skipped.
        if (want.empty()) continue;
        std::size_t k = at;
        while (k < got.size() && letters(got[k]).find(want) == std::string::npos) ++k;
        if (k == got.size()) {
            ADD_FAILURE() << "paragraph not found in order: \"" << p << "\"";
            return;
        }
        at = k + 1;
    }
}

TEST(WordMl2003, LibreOfficeReadsTheParagraphsInOrder) {
    // The test is skipped rather than failed when LibreOffice is not on the PATH.
    if (!haveSoffice()) GTEST_SKIP() << "soffice is not installed";
    test::TempDir dir;
    std::vector<std::string> names = {"table", "footnote", "numberings", "header_footer_sections", "hyperlinks",
                                      "images", "next_page_section_break", "styles_en"};
    std::vector<std::string> files;
    std::vector<std::vector<std::string>> expected;
    for (const auto& n : names) {
        wp::Package pkg = wp::Package::openFile(test::testDataFolder() + "corpus/docxcompose/" + n + ".docx");
        wp::saveWordMl2003File(pkg, dir / (n + ".xml"));
        files.push_back(dir / (n + ".xml"));
        // The expected paragraphs come from the engine reading the original .docx, not from the
        // written XML.
        expected.push_back(storyParagraphs(wp::Package::openFile(test::testDataFolder() + "corpus/docxcompose/" + n + ".docx")));
    }
    BidDocument b = makeBidDocument();
    wp::saveWordMl2003File(b.pkg, dir / "bid.xml");
    files.push_back(dir / "bid.xml");
    // The bid's list is written out by hand: the three TOC entries first, then the body in order,
    // with the table's cells as separate paragraphs.
    expected.push_back({"Contents", "Project overview", "Scope of works", "Technical proposal", "Project overview",
                        "The works comprise the steel structure of the exhibition hall.", "Scope of works", "Item",
                        "Quantity", "Steel frame", "120 t", "Site plan:", "End of the offer part.",
                        "Technical proposal", "We propose a bolted connection for every joint."});
    // All files are converted in one LibreOffice run; each output is named after its input's stem.
    ASSERT_TRUE(soffice(dir, "txt:Text", files));
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string stem = fs::path(files[i]).stem().string();
        SCOPED_TRACE(stem);
        std::string txt = dir / ("out/" + stem + ".txt");
        ASSERT_TRUE(fileExists(txt));
        expectInOrder(expected[i], lines(slurp(txt)));
    }
    // The bid also lays out: LibreOffice makes a PDF of it with its picture.
    ASSERT_TRUE(soffice(dir, "pdf", {dir / "bid.xml"}));
    std::string pdf = slurp(dir / "out/bid.pdf");
    EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
    EXPECT_NE(pdf.find("/Subtype/Image"), std::string::npos);
}

} // namespace
} // namespace bb
