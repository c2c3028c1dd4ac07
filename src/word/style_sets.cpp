/*
 * Generates Word packages from hand-built XML strings, and reads or toggles one heading property
 * inside existing packages. buildPackage assembles the document, core properties, styles, settings
 * and font table parts through wp::Package. It adds a numbering part only when headings are
 * numbered, and the heading styles reference numId 1 under that same condition, so the two stay in
 * step. styleSetPackage maps a set number 1 to 4 onto a numbering scheme, startDocumentPackage
 * always uses chapter numbering, and writeStyleSets writes each file named by styleFolderFiles.
 * The chapter functions locate the Heading 1 style and read or change its pageBreakBefore element.
 */
#include "word/style_sets.h"

#include <cctype>
#include <stdexcept>

#include "common/file_util.h"
#include "platform/wordproc/formatting.h"
#include "platform/wordproc/package.h"

namespace bb::word {

namespace {

const char* kXmlDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const char* kNsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* kNsR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

const char* kTypeDocument = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
const char* kTypeTemplate = "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
const char* kTypeStyles = "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml";
const char* kTypeNumbering = "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml";
const char* kTypeSettings = "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml";
const char* kTypeFontTable = "application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml";
const char* kTypeCore = "application/vnd.openxmlformats-package.core-properties+xml";
const char* kRelFontTable = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable";
const char* kRelCore = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";

// A4 in twentieths of a point, with the margins of Word's Chinese default.
constexpr int kPageWidth = 11906, kPageHeight = 16838;
constexpr int kMarginTop = 1440, kMarginBottom = 1440, kMarginLeft = 1800, kMarginRight = 1800;
// The TOC right tab and the header and footer tab stops are all measured against this text width.
constexpr int kTextWidth = kPageWidth - kMarginLeft - kMarginRight;  // 8306

const char* kSong = "宋体";   // body text
const char* kHei = "黑体";    // headings
const char* kLatinSerif = "Times New Roman";
const char* kLatinSans = "Arial";

// The East Asian face covers Chinese text, and the single Latin face fills the ascii, high-ANSI
// and complex-script slots.
std::string fonts(const char* eastAsia, const char* latin) {
    return std::string("<w:rFonts w:ascii=\"") + latin + "\" w:eastAsia=\"" + eastAsia + "\" w:hAnsi=\"" + latin +
           "\" w:cs=\"" + latin + "\"/>";
}

// Sizes are in half points and are written to both the normal and complex-script elements, so
// sz(21) is 10.5 pt and sz(24) is 12 pt.
std::string sz(int halfPoints) {
    return "<w:sz w:val=\"" + std::to_string(halfPoints) + "\"/><w:szCs w:val=\"" + std::to_string(halfPoints) + "\"/>";
}

// An empty string or a negative priority leaves out the matching element. pPr and rPr are pasted
// verbatim inside their wrappers.
struct StyleDef {
    std::string id, name, basedOn, next;
    bool qFormat = false;
    int uiPriority = -1;
    bool semiHidden = false;
    std::string pPr, rPr;  // inner XML
};

// The appends follow the element order the schema's style sequence requires: name, basedOn, next,
// uiPriority, semiHidden, qFormat, pPr, rPr. They should not be reordered.
std::string styleXml(const StyleDef& s, bool isDefault = false) {
    std::string x = "<w:style w:type=\"paragraph\"";
    if (isDefault) x += " w:default=\"1\"";
    x += " w:styleId=\"" + s.id + "\"><w:name w:val=\"" + s.name + "\"/>";
    if (!s.basedOn.empty()) x += "<w:basedOn w:val=\"" + s.basedOn + "\"/>";
    if (!s.next.empty()) x += "<w:next w:val=\"" + s.next + "\"/>";
    if (s.uiPriority >= 0) x += "<w:uiPriority w:val=\"" + std::to_string(s.uiPriority) + "\"/>";
    if (s.semiHidden) x += "<w:semiHidden/><w:unhideWhenUsed/>";
    if (s.qFormat) x += "<w:qFormat/>";
    if (!s.pPr.empty()) x += "<w:pPr>" + s.pPr + "</w:pPr>";
    if (!s.rPr.empty()) x += "<w:rPr>" + s.rPr + "</w:rPr>";
    return x + "</w:style>";
}

// One level of heading numbering.
struct Level {
    const char* fmt;
    const char* text;
    bool spaceAfter;  // a space between number and text; none after "、" and brackets
};

// Level i becomes ilvl i and is tied to Heading i+1. In the level text, %n shows the current
// number of level n. Under Decimal, for example, "%1.%2.%3" at index 2 shows the third heading
// under 2.1 as 2.1.3. None yields no levels.
std::vector<Level> levelsOf(HeadingNumbering n) {
    switch (n) {
    case HeadingNumbering::Chapters:
        return {{"chineseCounting", "第%1章", true},  {"chineseCounting", "第%2节", true},
                {"chineseCounting", "%3、", false},   {"chineseCounting", "（%4）", false},
                {"decimal", "%5.", true},             {"decimal", "（%6）", false},
                {"decimalEnclosedCircle", "%7", true}, {"lowerLetter", "%8)", true},
                {"lowerRoman", "%9)", true}};
    case HeadingNumbering::Decimal:
        return {{"decimal", "%1", true},
                {"decimal", "%1.%2", true},
                {"decimal", "%1.%2.%3", true},
                {"decimal", "%1.%2.%3.%4", true},
                {"decimal", "%1.%2.%3.%4.%5", true},
                {"decimal", "%1.%2.%3.%4.%5.%6", true},
                {"decimal", "%1.%2.%3.%4.%5.%6.%7", true},
                {"decimal", "%1.%2.%3.%4.%5.%6.%7.%8", true},
                {"decimal", "%1.%2.%3.%4.%5.%6.%7.%8.%9", true}};
    case HeadingNumbering::Chinese:
        return {{"chineseCounting", "%1、", false},   {"chineseCounting", "（%2）", false},
                {"decimal", "%3.", true},             {"decimal", "（%4）", false},
                {"decimalEnclosedCircle", "%5", true}, {"lowerLetter", "%6)", true},
                {"lowerRoman", "%7)", true},          {"upperLetter", "%8)", true},
                {"upperRoman", "%9)", true}};
    case HeadingNumbering::None:
        break;
    }
    return {};
}

// One abstract definition (id 0) and one instance (numId 1) serve every heading style. Each level
// starts at 1, has zero indent and is bound back to its heading through pStyle. Decimal levels
// also get isLgl, which displays inherited levels as Arabic numbers.
std::string numberingXml(HeadingNumbering n) {
    std::string x = std::string(kXmlDecl) + "<w:numbering xmlns:w=\"" + kNsW + "\">";
    x += "<w:abstractNum w:abstractNumId=\"0\"><w:nsid w:val=\"5A3C1E01\"/>"
         "<w:multiLevelType w:val=\"multilevel\"/><w:tmpl w:val=\"2D1A7C3E\"/>";
    int i = 0;
    for (const Level& l : levelsOf(n)) {
        x += "<w:lvl w:ilvl=\"" + std::to_string(i) + "\"><w:start w:val=\"1\"/><w:numFmt w:val=\"" + l.fmt +
             "\"/><w:pStyle w:val=\"Heading" + std::to_string(i + 1) + "\"/>";
        if (n == HeadingNumbering::Decimal) x += "<w:isLgl/>";
        x += std::string("<w:suff w:val=\"") + (l.spaceAfter ? "space" : "nothing") + "\"/><w:lvlText w:val=\"" +
             l.text + "\"/><w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"0\" w:firstLine=\"0\"/></w:pPr></w:lvl>";
        ++i;
    }
    x += "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
    return x;
}

// docDefaults give every run the body fonts at 10.5 pt, with Chinese as the East Asian language.
// Each style below only overrides these defaults.
std::string stylesXml(HeadingNumbering numbering) {
    const std::string body = fonts(kSong, kLatinSerif);
    const std::string head = fonts(kHei, kLatinSans);
    std::string x = std::string(kXmlDecl) + "<w:styles xmlns:w=\"" + kNsW + "\">";
    x += "<w:docDefaults><w:rPrDefault><w:rPr>" + body + "<w:kern w:val=\"2\"/>" + sz(21) +
         "<w:lang w:val=\"en-US\" w:eastAsia=\"zh-CN\" w:bidi=\"ar-SA\"/></w:rPr></w:rPrDefault>"
         "<w:pPrDefault/></w:docDefaults>";

    StyleDef normal{"Normal", "Normal", "", "", true, 0};
    normal.pPr = "<w:widowControl w:val=\"0\"/><w:jc w:val=\"both\"/>";
    x += styleXml(normal, true);

    // Heading sizes in half points: 三号, 小三, 四号, then 小四.
    const int headSize[9] = {32, 30, 28, 24, 24, 24, 24, 24, 24};
    // Spacing before and after is in twentieths of a point: 240 is 12 pt for Heading 1, then 9, 6
    // and 3 pt.
    const int before[9] = {240, 180, 120, 60, 60, 60, 60, 60, 60};
    // Trace for i = 1: Heading2 is hidden until used and numbered at ilvl 1 when a scheme exists.
    // It gets 9 pt before and after, 1.5-line spacing, left alignment, outline level 1, and 15 pt
    // bold sans text without kerning. Its next style is BodyText, so the paragraph after a heading
    // continues as body text.
    for (int i = 0; i < 9; ++i) {
        StyleDef h{"Heading" + std::to_string(i + 1), "heading " + std::to_string(i + 1), "Normal", "BodyText",
                   true, 9};
        if (i > 0) h.semiHidden = true;
        h.pPr = "<w:keepNext/><w:keepLines/>";
        if (i == 0) h.pPr += "<w:pageBreakBefore/>";  // chapters start a new page
        // numPr and the zero indent are written only when a scheme exists, because numId 1 is
        // defined only then.
        if (numbering != HeadingNumbering::None)
            h.pPr += "<w:numPr><w:ilvl w:val=\"" + std::to_string(i) + "\"/><w:numId w:val=\"1\"/></w:numPr>";
        h.pPr += "<w:spacing w:before=\"" + std::to_string(before[i]) + "\" w:after=\"" + std::to_string(before[i]) +
                 "\" w:line=\"360\" w:lineRule=\"auto\"/>";
        if (numbering != HeadingNumbering::None) h.pPr += "<w:ind w:left=\"0\" w:firstLine=\"0\"/>";
        // Only the Chapters scheme centres Heading 1; every other heading and scheme combination
        // is left-aligned.
        if (i == 0 && numbering == HeadingNumbering::Chapters) h.pPr += "<w:jc w:val=\"center\"/>";
        else h.pPr += "<w:jc w:val=\"left\"/>";
        h.pPr += "<w:outlineLvl w:val=\"" + std::to_string(i) + "\"/>";
        // The first three levels are bold. Kern 44 on Heading 1 turns on kerning from 22 pt, and 0
        // disables kerning for the other levels.
        h.rPr = head + (i < 3 ? "<w:b/><w:bCs/>" : "") + "<w:kern w:val=\"" + std::string(i == 0 ? "44" : "0") +
                "\"/>" + sz(headSize[i]);
        x += styleXml(h);
    }

    // Title is based on Normal and followed by it, and is set in 22 pt bold sans, centred.
    StyleDef title{"Title", "Title", "Normal", "Normal", true, 10};
    title.pPr = "<w:spacing w:before=\"240\" w:after=\"360\" w:line=\"360\" w:lineRule=\"auto\"/><w:jc w:val=\"center\"/>";
    title.rPr = head + "<w:b/><w:bCs/><w:kern w:val=\"28\"/>" + sz(44);
    x += styleXml(title);

    // The first line is indented by two characters. firstLineChars 200 is in hundredths of a
    // character. The fallback firstLine 480 is 24 pt, which equals two 12 pt characters at this
    // style's size of 24 half points.
    StyleDef bodyText{"BodyText", "Body Text", "Normal", "BodyText", true, 99};
    bodyText.pPr = "<w:spacing w:after=\"0\" w:line=\"360\" w:lineRule=\"auto\"/>"
                   "<w:ind w:firstLineChars=\"200\" w:firstLine=\"480\"/><w:jc w:val=\"both\"/>";
    bodyText.rPr = sz(24);
    x += styleXml(bodyText);

    // Word's Plain Text is the built-in style the system forces table text into.
    StyleDef plain{"PlainText", "Plain Text", "Normal", "PlainText", false, 99};
    // Table text gets single spacing, no space around paragraphs, no indent and left alignment. It
    // is not snapped to the document grid and uses the body fonts at 10.5 pt.
    plain.pPr = "<w:snapToGrid w:val=\"0\"/><w:spacing w:before=\"0\" w:after=\"0\" w:line=\"240\" "
                "w:lineRule=\"auto\"/><w:ind w:firstLine=\"0\"/><w:jc w:val=\"left\"/>";
    plain.rPr = body + sz(21);
    x += styleXml(plain);

    // Every TOC level gets a right dot-leader tab 10 twentieths inside the text width, at 8296.
    // Only TOC 1 gets 6 pt before and the heading fonts. Level i indents by i*200 hundredths of a
    // character, so TOC 3 (i = 2) gets leftChars 400 with a fallback left of 960.
    for (int i = 0; i < 9; ++i) {
        StyleDef t{"TOC" + std::to_string(i + 1), "toc " + std::to_string(i + 1), "Normal", "Normal", false, 39};
        t.semiHidden = true;
        t.pPr = "<w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"" + std::to_string(kTextWidth - 10) +
                "\"/></w:tabs><w:spacing w:before=\"" + std::string(i == 0 ? "120" : "0") +
                "\" w:after=\"0\" w:line=\"360\" w:lineRule=\"auto\"/>";
        if (i > 0)
            t.pPr += "<w:ind w:leftChars=\"" + std::to_string(i * 200) + "\" w:left=\"" + std::to_string(i * 480) + "\"/>";
        t.rPr = (i == 0 ? head : body) + sz(24);
        x += styleXml(t);
    }

    // A centre tab at half the text width (4153) and a right tab at its edge (8306) are shared by
    // header and footer, so text can sit left, centre and right.
    const std::string tabs = "<w:tabs><w:tab w:val=\"center\" w:pos=\"" + std::to_string(kTextWidth / 2) +
                             "\"/><w:tab w:val=\"right\" w:pos=\"" + std::to_string(kTextWidth) + "\"/></w:tabs>";
    StyleDef header{"Header", "header", "Normal", "Header", false, 99};
    header.semiHidden = true;
    // The header's bottom rule is 6 eighths of a point (0.75 pt), one point below the text. Header
    // and footer are both 9 pt and centred.
    header.pPr = "<w:pBdr><w:bottom w:val=\"single\" w:sz=\"6\" w:space=\"1\" w:color=\"auto\"/></w:pBdr>" + tabs +
                 "<w:snapToGrid w:val=\"0\"/><w:jc w:val=\"center\"/>";
    header.rPr = sz(18);
    x += styleXml(header);
    StyleDef footer{"Footer", "footer", "Normal", "Footer", false, 99};
    footer.semiHidden = true;
    footer.pPr = tabs + "<w:snapToGrid w:val=\"0\"/><w:jc w:val=\"center\"/>";
    footer.rPr = sz(18);
    x += styleXml(footer);

    // Adds the non-paragraph styles: the default paragraph font, Hyperlink, Normal Table with
    // 108-twip side cell margins, the bordered Table Grid, and No List.
    x += "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\"><w:name "
         "w:val=\"Default Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/><w:unhideWhenUsed/></w:style>"
         "<w:style w:type=\"character\" w:styleId=\"Hyperlink\"><w:name w:val=\"Hyperlink\"/><w:basedOn "
         "w:val=\"DefaultParagraphFont\"/><w:uiPriority w:val=\"99\"/><w:unhideWhenUsed/><w:rPr><w:color "
         "w:val=\"0563C1\"/><w:u w:val=\"single\"/></w:rPr></w:style>"
         "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/>"
         "<w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/><w:tblPr><w:tblInd w:w=\"0\" "
         "w:type=\"dxa\"/><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/><w:left w:w=\"108\" w:type=\"dxa\"/>"
         "<w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr>"
         "</w:style>"
         "<w:style w:type=\"table\" w:styleId=\"TableGrid\"><w:name w:val=\"Table Grid\"/><w:basedOn "
         "w:val=\"TableNormal\"/><w:uiPriority w:val=\"59\"/><w:tblPr><w:tblBorders>"
         "<w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
         "<w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
         "<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
         "<w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
         "<w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
         "<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
         "</w:tblBorders></w:tblPr></w:style>"
         "<w:style w:type=\"numbering\" w:default=\"1\" w:styleId=\"NoList\"><w:name w:val=\"No List\"/>"
         "<w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/></w:style>";
    return x + "</w:styles>";
}

// Header and footer sit 851 and 992 twentieths of a point from the page edge. Pages are numbered
// in decimal, and the document grid has a line pitch of 312.
std::string sectPr() {
    return "<w:sectPr><w:pgSz w:w=\"" + std::to_string(kPageWidth) + "\" w:h=\"" + std::to_string(kPageHeight) +
           "\"/><w:pgMar w:top=\"" + std::to_string(kMarginTop) + "\" w:right=\"" + std::to_string(kMarginRight) +
           "\" w:bottom=\"" + std::to_string(kMarginBottom) + "\" w:left=\"" + std::to_string(kMarginLeft) +
           "\" w:header=\"851\" w:footer=\"992\" w:gutter=\"0\"/><w:pgNumType w:fmt=\"decimal\"/>"
           "<w:cols w:space=\"425\"/><w:docGrid w:linePitch=\"312\"/></w:sectPr>";
}

// The body holds one empty Body Text paragraph, and the section properties follow it as the body's
// last child.
std::string documentXml() {
    return std::string(kXmlDecl) + "<w:document xmlns:w=\"" + kNsW + "\" xmlns:r=\"" + kNsR +
           "\"><w:body><w:p><w:pPr><w:pStyle w:val=\"BodyText\"/></w:pPr></w:p>" + sectPr() + "</w:body></w:document>";
}

std::string settingsXml() {
    return std::string(kXmlDecl) + "<w:settings xmlns:w=\"" + kNsW +
           "\"><w:zoom w:percent=\"100\"/><w:bordersDoNotSurroundHeader/><w:bordersDoNotSurroundFooter/>"
           "<w:defaultTabStop w:val=\"420\"/><w:drawingGridVerticalSpacing w:val=\"156\"/>"
           "<w:characterSpacingControl w:val=\"compressPunctuation\"/><w:compat><w:spaceForUL/>"
           "<w:balanceSingleByteDoubleByteWidth/><w:doNotLeaveBackslashAlone/><w:ulTrailSpace/>"
           "<w:doNotExpandShiftReturn/><w:adjustLineHeightInTable/><w:useFELayout/>"
           "<w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
           "w:val=\"15\"/></w:compat><w:themeFontLang w:val=\"en-US\" w:eastAsia=\"zh-CN\"/>"
           "<w:decimalSymbol w:val=\".\"/><w:listSeparator w:val=\",\"/></w:settings>";
}

// The fonts with the hints Word and LibreOffice use to pick a stand-in where
// the font is missing (the Latin name, the GB2312 character set, the family).
std::string fontTableXml() {
    return std::string(kXmlDecl) + "<w:fonts xmlns:w=\"" + kNsW + "\">" +
           "<w:font w:name=\"宋体\"><w:altName w:val=\"SimSun\"/><w:panose1 w:val=\"02010600030101010101\"/>"
           "<w:charset w:val=\"86\"/><w:family w:val=\"roman\"/><w:pitch w:val=\"variable\"/></w:font>"
           "<w:font w:name=\"黑体\"><w:altName w:val=\"SimHei\"/><w:panose1 w:val=\"02010609060101010101\"/>"
           "<w:charset w:val=\"86\"/><w:family w:val=\"modern\"/><w:pitch w:val=\"fixed\"/></w:font>"
           "<w:font w:name=\"Times New Roman\"><w:panose1 w:val=\"02020603050405020304\"/><w:charset w:val=\"00\"/>"
           "<w:family w:val=\"roman\"/><w:pitch w:val=\"variable\"/></w:font>"
           "<w:font w:name=\"Arial\"><w:panose1 w:val=\"020B0604020202020204\"/><w:charset w:val=\"00\"/>"
           "<w:family w:val=\"swiss\"/><w:pitch w:val=\"variable\"/></w:font></w:fonts>";
}

std::string coreXml(const std::string& title) {
    return std::string(kXmlDecl) +
           "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>" +
           title + "</dc:title><dc:creator>BidBook</dc:creator></cp:coreProperties>";
}

// Root relationships (source "") point to the main part and to the core properties. The main
// part's relationship targets are relative to its word/ folder, so "styles.xml" resolves to
// word/styles.xml. asTemplate only changes the main part's content type.
std::string buildPackage(HeadingNumbering numbering, bool asTemplate, const std::string& title) {
    wp::Package pkg;
    pkg.setDefaultContentType("rels", "application/vnd.openxmlformats-package.relationships+xml");
    pkg.setDefaultContentType("xml", "application/xml");
    const std::string main = "word/document.xml";
    pkg.createXmlPart(main, documentXml(), asTemplate ? kTypeTemplate : kTypeDocument);
    pkg.addRelationship("", wp::rel::kOfficeDocument, main);
    pkg.createXmlPart("docProps/core.xml", coreXml(title), kTypeCore);
    pkg.addRelationship("", kRelCore, "docProps/core.xml");
    pkg.createXmlPart("word/styles.xml", stylesXml(numbering), kTypeStyles);
    pkg.addRelationship(main, wp::rel::kStyles, "styles.xml");
    if (numbering != HeadingNumbering::None) {
        pkg.createXmlPart("word/numbering.xml", numberingXml(numbering), kTypeNumbering);
        pkg.addRelationship(main, wp::rel::kNumbering, "numbering.xml");
    }
    pkg.createXmlPart("word/settings.xml", settingsXml(), kTypeSettings);
    pkg.addRelationship(main, wp::rel::kSettings, "settings.xml");
    pkg.createXmlPart("word/fontTable.xml", fontTableXml(), kTypeFontTable);
    pkg.addRelationship(main, kRelFontTable, "fontTable.xml");
    return pkg.saveBytes();
}

// The Heading 1 paragraph style of a package's styles part (by Word's id or
// its built-in name), or none.
pugi::xml_node headingOneStyle(wp::Package& pkg) {
    // The styles part is found through the main part's relationship, not a fixed path. A missing
    // relationship or part yields an empty node.
    const std::string part = pkg.relatedPart(pkg.mainDocumentPart(), wp::rel::kStyles);
    if (part.empty() || !pkg.hasPart(part)) return {};
    for (pugi::xml_node st : pkg.xml(part).document_element().children("w:style")) {
        if (std::string_view(st.attribute("w:type").value()) != "paragraph") continue;
        std::string name = st.child("w:name").attribute("w:val").value();
        // Names are lowercased byte by byte in ASCII, so "Heading 1" matches. The first paragraph
        // style passing either test wins.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (std::string_view(st.attribute("w:styleId").value()) == "Heading1" || name == "heading 1") return st;
    }
    return {};
}

// An absent element counts as off, as does a w:val of "0", "false" or "off". Any other value,
// including a missing w:val, counts as on.
bool onOff(pugi::xml_node n) {
    if (!n) return false;
    std::string_view v = n.attribute("w:val").value();
    return !(v == "0" || v == "false" || v == "off");
}

// Any number outside 1 to 4 throws invalid_argument.
HeadingNumbering numberingOfSet(int set) {
    switch (set) {
    case 1: return HeadingNumbering::Chapters;
    case 2: return HeadingNumbering::Decimal;
    case 3: return HeadingNumbering::Chinese;
    case 4: return HeadingNumbering::None;
    default: throw std::invalid_argument("style set " + std::to_string(set) + " does not exist");
    }
}

} // namespace

// Style sets are always built as templates. numberingOfSet runs before the lookup, so titles[set -
// 1] is only read for sets 1 to 4.
std::string styleSetPackage(int set) {
    static const char* titles[] = {"常用格式一", "常用格式二", "常用格式三", "常用格式四"};
    HeadingNumbering n = numberingOfSet(set);
    return buildPackage(n, true, titles[set - 1]);
}

std::string startDocumentPackage(bool asTemplate) {
    return buildPackage(HeadingNumbering::Chapters, asTemplate, "标书");
}

// Errors from openBytes propagate. With no Heading 1 style, the chain of child lookups ends on an
// empty pugixml node, and the result is false.
bool chapterStartsNewPageIn(const std::string& packageBytes) {
    wp::Package pkg = wp::Package::openBytes(packageBytes, "style set");
    return onOff(headingOneStyle(pkg).child("w:pPr").child("w:pageBreakBefore"));
}

// Turning on writes pageBreakBefore with no w:val, which onOff reads as on. Turning off removes
// the element, and a style without pPr is left as it is. Throws when there is no Heading 1 style.
std::string withChapterStartsNewPage(const std::string& packageBytes, bool on) {
    wp::Package pkg = wp::Package::openBytes(packageBytes, "style set");
    pugi::xml_node h1 = headingOneStyle(pkg);
    if (!h1) throw std::runtime_error("the style set has no Heading 1 style");
    if (on) {
        pugi::xml_node b = wp::propertyChild(wp::ensureParagraphProperties(h1), "w:pageBreakBefore");
        b.remove_attribute("w:val");
    } else if (pugi::xml_node pPr = h1.child("w:pPr")) {
        pPr.remove_child("w:pageBreakBefore");
    }
    return pkg.saveBytes();
}

// Never throws: an unreadable file or a package that fails to open reports false, the same result
// as a Heading 1 with no page break.
bool chapterStartsNewPage(const std::string& templatePath) {
    auto bytes = readFile(templatePath);
    if (!bytes) return false;
    try {
        return chapterStartsNewPageIn(*bytes);
    } catch (const std::exception&) {
        return false;
    }
}

// Unlike the reader, this throws when the file cannot be read or has no Heading 1 style. The
// rewritten bytes replace the file through writeFileAtomic.
void setChapterStartsNewPage(const std::string& templatePath, bool on) {
    auto bytes = readFile(templatePath);
    if (!bytes) throw std::runtime_error("cannot read the style set " + templatePath);
    writeFileAtomic(templatePath, withChapterStartsNewPage(*bytes, on));
}

// The folder and name are joined directly, so folder must end with a separator. Existing files are
// kept unless overwrite is set. The result lists only the files written, so it is empty when every
// file exists and overwrite is false.
std::vector<std::string> writeStyleSets(const std::string& folder, bool overwrite) {
    makeFolders(folder);
    std::vector<std::string> written;
    for (const std::string& name : styleFolderFiles()) {
        const std::string path = folder + name;
        if (!overwrite && fileExists(path)) continue;
        std::string bytes;
        // The two start names get the start document, as a template and as a plain document. Any
        // other name's sixth character is read as the set digit: '3' there gives set 3 with
        // Chinese numbering, and a non-digit makes numberingOfSet throw.
        if (name == "startdot.dot") bytes = startDocumentPackage(true);
        else if (name == "startdot2007.docx") bytes = startDocumentPackage(false);
        else bytes = styleSetPackage(name[5] - '0');
        writeFileAtomic(path, bytes);
        written.push_back(name);
    }
    return written;
}

} // namespace bb::word
