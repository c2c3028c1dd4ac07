/*
 * Keeps the style model of a document package: a fixed table of built-in styles with their
 * identifiers, English and local names, styleIds and types; lookups by name or id in the styles
 * part; and built-in definitions written into that part on first use. ensureBuiltinStyle fills a
 * definition's placeholders by adding the styles it depends on first, so each w:basedOn and w:next
 * it writes names a present style. Property chains follow w:basedOn, nearest first, ending with
 * the document defaults. The Styles and Style objects look their style up by id on each call and
 * report changes through a shared onChange callback.
 */
#include "platform/wordproc/styles.h"

#include "common/text.h"
#include "platform/wordproc/docx_import.h"
#include "platform/wordproc/formatting.h"
#include "platform/wordproc/names.h"

#include <cstring>
#include <functional>
#include <unordered_set>

namespace bb::wp {

namespace {

using names::kNsW;
// Content type given to a styles part that stylesRoot creates.
constexpr const char* kStylesType = "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml";

// Word's default definitions, as a Chinese Word adds them when a style is
// first used: the content of w:style after w:name, in schema order. "{-1}"
// stands for the styleId of the built-in style -1 in the document at hand.
struct Definition {
    int id;
    const char* xml;
};

// Each placeholder, these included, is resolved by ensureBuiltinStyle, which adds the named
// built-in first when the document lacks it.
const std::string kParaBase = "<w:basedOn w:val=\"{-1}\"/>";
const std::string kCharBase = "<w:basedOn w:val=\"{-66}\"/>";

// Each row gives identifier, English name, local name, the styleId used when adding the style, and
// type; builtinById and builtinByName search the table linearly. The three rows with identifier 0
// can be found only by name.
std::vector<BuiltinStyle> makeBuiltins() {
    std::vector<BuiltinStyle> t = {
        {-1, "Normal", "正文", "Normal", "paragraph"},
        {-2, "heading 1", "标题 1", "Heading1", "paragraph"},
        {-3, "heading 2", "标题 2", "Heading2", "paragraph"},
        {-4, "heading 3", "标题 3", "Heading3", "paragraph"},
        {-5, "heading 4", "标题 4", "Heading4", "paragraph"},
        {-6, "heading 5", "标题 5", "Heading5", "paragraph"},
        {-7, "heading 6", "标题 6", "Heading6", "paragraph"},
        {-8, "heading 7", "标题 7", "Heading7", "paragraph"},
        {-9, "heading 8", "标题 8", "Heading8", "paragraph"},
        {-10, "heading 9", "标题 9", "Heading9", "paragraph"},
        {-11, "index 1", "索引 1", "Index1", "paragraph"},
        {-12, "index 2", "索引 2", "Index2", "paragraph"},
        {-13, "index 3", "索引 3", "Index3", "paragraph"},
        {-14, "index 4", "索引 4", "Index4", "paragraph"},
        {-15, "index 5", "索引 5", "Index5", "paragraph"},
        {-16, "index 6", "索引 6", "Index6", "paragraph"},
        {-17, "index 7", "索引 7", "Index7", "paragraph"},
        {-18, "index 8", "索引 8", "Index8", "paragraph"},
        {-19, "index 9", "索引 9", "Index9", "paragraph"},
        {-20, "toc 1", "目录 1", "TOC1", "paragraph"},
        {-21, "toc 2", "目录 2", "TOC2", "paragraph"},
        {-22, "toc 3", "目录 3", "TOC3", "paragraph"},
        {-23, "toc 4", "目录 4", "TOC4", "paragraph"},
        {-24, "toc 5", "目录 5", "TOC5", "paragraph"},
        {-25, "toc 6", "目录 6", "TOC6", "paragraph"},
        {-26, "toc 7", "目录 7", "TOC7", "paragraph"},
        {-27, "toc 8", "目录 8", "TOC8", "paragraph"},
        {-28, "toc 9", "目录 9", "TOC9", "paragraph"},
        {-29, "Normal Indent", "正文缩进", "NormalIndent", "paragraph"},
        {-30, "footnote text", "脚注文本", "FootnoteText", "paragraph"},
        {-31, "annotation text", "批注文字", "CommentText", "paragraph"},
        {-32, "header", "页眉", "Header", "paragraph"},
        {-33, "footer", "页脚", "Footer", "paragraph"},
        {-34, "index heading", "索引标题", "IndexHeading", "paragraph"},
        {-35, "caption", "题注", "Caption", "paragraph"},
        {-36, "table of figures", "图表目录", "TableofFigures", "paragraph"},
        {-37, "envelope address", "信封地址", "EnvelopeAddress", "paragraph"},
        {-38, "envelope return", "寄信人地址", "EnvelopeReturn", "paragraph"},
        {-39, "footnote reference", "脚注引用", "FootnoteReference", "character"},
        {-40, "annotation reference", "批注引用", "CommentReference", "character"},
        {-41, "line number", "行号", "LineNumber", "character"},
        {-42, "page number", "页码", "PageNumber", "character"},
        {-43, "endnote reference", "尾注引用", "EndnoteReference", "character"},
        {-44, "endnote text", "尾注文本", "EndnoteText", "paragraph"},
        {-45, "table of authorities", "引文目录", "TableofAuthorities", "paragraph"},
        {-46, "macro", "宏文本", "MacroText", "paragraph"},
        {-47, "toa heading", "引文目录标题", "TOAHeading", "paragraph"},
        {-48, "List", "列表", "List", "paragraph"},
        {-49, "List Bullet", "列表项目符号", "ListBullet", "paragraph"},
        {-50, "List Number", "列表编号", "ListNumber", "paragraph"},
        {-51, "List 2", "列表 2", "List2", "paragraph"},
        {-52, "List 3", "列表 3", "List3", "paragraph"},
        {-53, "List 4", "列表 4", "List4", "paragraph"},
        {-54, "List 5", "列表 5", "List5", "paragraph"},
        {-55, "List Bullet 2", "列表项目符号 2", "ListBullet2", "paragraph"},
        {-56, "List Bullet 3", "列表项目符号 3", "ListBullet3", "paragraph"},
        {-57, "List Bullet 4", "列表项目符号 4", "ListBullet4", "paragraph"},
        {-58, "List Bullet 5", "列表项目符号 5", "ListBullet5", "paragraph"},
        {-59, "List Number 2", "列表编号 2", "ListNumber2", "paragraph"},
        {-60, "List Number 3", "列表编号 3", "ListNumber3", "paragraph"},
        {-61, "List Number 4", "列表编号 4", "ListNumber4", "paragraph"},
        {-62, "List Number 5", "列表编号 5", "ListNumber5", "paragraph"},
        {-63, "Title", "标题", "Title", "paragraph"},
        {-64, "Closing", "结束语", "Closing", "paragraph"},
        {-65, "Signature", "签名", "Signature", "paragraph"},
        {-66, "Default Paragraph Font", "默认段落字体", "DefaultParagraphFont", "character"},
        {-67, "Body Text", "正文文本", "BodyText", "paragraph"},
        {-68, "Body Text Indent", "正文文本缩进", "BodyTextIndent", "paragraph"},
        {-69, "List Continue", "列表接续", "ListContinue", "paragraph"},
        {-70, "List Continue 2", "列表接续 2", "ListContinue2", "paragraph"},
        {-71, "List Continue 3", "列表接续 3", "ListContinue3", "paragraph"},
        {-72, "List Continue 4", "列表接续 4", "ListContinue4", "paragraph"},
        {-73, "List Continue 5", "列表接续 5", "ListContinue5", "paragraph"},
        {-74, "Message Header", "信息标题", "MessageHeader", "paragraph"},
        {-75, "Subtitle", "副标题", "Subtitle", "paragraph"},
        {-76, "Salutation", "称呼", "Salutation", "paragraph"},
        {-77, "Date", "日期", "Date", "paragraph"},
        {-78, "Body Text First Indent", "正文首行缩进", "BodyTextFirstIndent", "paragraph"},
        {-79, "Body Text First Indent 2", "正文首行缩进 2", "BodyTextFirstIndent2", "paragraph"},
        {-80, "Note Heading", "注释标题", "NoteHeading", "paragraph"},
        {-81, "Body Text 2", "正文文本 2", "BodyText2", "paragraph"},
        {-82, "Body Text 3", "正文文本 3", "BodyText3", "paragraph"},
        {-83, "Body Text Indent 2", "正文文本缩进 2", "BodyTextIndent2", "paragraph"},
        {-84, "Body Text Indent 3", "正文文本缩进 3", "BodyTextIndent3", "paragraph"},
        {-85, "Block Text", "文本块", "BlockText", "paragraph"},
        {-86, "Hyperlink", "超链接", "Hyperlink", "character"},
        {-87, "FollowedHyperlink", "已访问的超链接", "FollowedHyperlink", "character"},
        {-88, "Strong", "要点", "Strong", "character"},
        {-89, "Emphasis", "强调", "Emphasis", "character"},
        {-90, "Document Map", "文档结构图", "DocumentMap", "paragraph"},
        {-91, "Plain Text", "纯文本", "PlainText", "paragraph"},
        {-106, "Normal Table", "普通表格", "TableNormal", "table"},
        {-180, "List Paragraph", "列表段落", "ListParagraph", "paragraph"},
        {-181, "Quote", "引用", "Quote", "paragraph"},
        {-182, "Intense Quote", "明显引用", "IntenseQuote", "paragraph"},
        {-261, "Subtle Emphasis", "不明显强调", "SubtleEmphasis", "character"},
        {-262, "Intense Emphasis", "明显强调", "IntenseEmphasis", "character"},
        {-263, "Subtle Reference", "不明显参考", "SubtleReference", "character"},
        {-264, "Intense Reference", "明显参考", "IntenseReference", "character"},
        {-265, "Book Title", "书籍标题", "BookTitle", "character"},
        {-266, "Bibliography", "书目", "Bibliography", "paragraph"},
        {-267, "TOC Heading", "TOC 标题", "TOCHeading", "paragraph"},
        // Without an identifier in Word's enumeration, found by name.
        {0, "No List", "无列表", "NoList", "numbering"},
        {0, "Table Grid", "网格型", "TableGrid", "table"},
        {0, "Balloon Text", "批注框文本", "BalloonText", "paragraph"},
    };
    return t;
}

// Precondition: level is 1 to 9, indexing h directly; level 1 uses h[0] and writes outline level
// 0.
std::string headingXml(int level) {
    struct H {
        const char* spacing;
        const char* rPr;
    };
    static const H h[9] = {
        {"w:before=\"340\" w:after=\"330\" w:line=\"578\"", "<w:b/><w:bCs/><w:kern w:val=\"44\"/><w:sz w:val=\"44\"/><w:szCs w:val=\"44\"/>"},
        {"w:before=\"260\" w:after=\"260\" w:line=\"416\"", "<w:b/><w:bCs/><w:sz w:val=\"32\"/><w:szCs w:val=\"32\"/>"},
        {"w:before=\"260\" w:after=\"260\" w:line=\"416\"", "<w:b/><w:bCs/><w:sz w:val=\"32\"/><w:szCs w:val=\"32\"/>"},
        {"w:before=\"280\" w:after=\"290\" w:line=\"376\"", "<w:b/><w:bCs/><w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/>"},
        {"w:before=\"280\" w:after=\"290\" w:line=\"376\"", "<w:b/><w:bCs/><w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/>"},
        {"w:before=\"240\" w:after=\"64\" w:line=\"320\"", "<w:b/><w:bCs/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/>"},
        {"w:before=\"240\" w:after=\"64\" w:line=\"320\"", "<w:b/><w:bCs/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/>"},
        {"w:before=\"240\" w:after=\"64\" w:line=\"320\"", "<w:sz w:val=\"21\"/><w:szCs w:val=\"21\"/>"},
        {"w:before=\"240\" w:after=\"64\" w:line=\"320\"", "<w:sz w:val=\"21\"/><w:szCs w:val=\"21\"/>"},
    };
    const H& x = h[level - 1];
    return kParaBase + "<w:next w:val=\"{-1}\"/><w:uiPriority w:val=\"9\"/><w:qFormat/><w:pPr><w:keepNext/><w:keepLines/>"
           "<w:spacing " + x.spacing + " w:lineRule=\"auto\"/><w:outlineLvl w:val=\"" + std::to_string(level - 1) +
           "\"/></w:pPr><w:rPr>" + x.rPr + "</w:rPr>";
}

std::string definitionXml(const BuiltinStyle& b) {
    int id = b.id;
    if (id == -1)
        return "<w:qFormat/><w:pPr><w:widowControl w:val=\"0\"/><w:jc w:val=\"both\"/></w:pPr>"
               "<w:rPr><w:kern w:val=\"2\"/><w:sz w:val=\"21\"/><w:szCs w:val=\"22\"/></w:rPr>";
    // Identifiers -2 to -10 are headings 1 to 9: -2 gives headingXml(1), -10 gives headingXml(9).
    if (id <= -2 && id >= -10) return headingXml(-1 - id);
    // TOC levels, n = -19 - id: -20 is level 1 with no indent, and -22 is level 3 with w:leftChars
    // (3 - 1) * 200 = 400 and w:left (3 - 1) * 420 = 840.
    if (id <= -20 && id >= -28) {
        int n = -19 - id;
        std::string s = kParaBase + "<w:next w:val=\"{-1}\"/><w:autoRedefine/><w:uiPriority w:val=\"39\"/><w:unhideWhenUsed/>";
        if (n > 1)
            s += "<w:pPr><w:ind w:leftChars=\"" + std::to_string((n - 1) * 200) + "\" w:left=\"" +
                 std::to_string((n - 1) * 420) + "\"/></w:pPr>";
        return s;
    }
    const std::string tabs = "<w:tabs><w:tab w:val=\"center\" w:pos=\"4153\"/><w:tab w:val=\"right\" w:pos=\"8306\"/></w:tabs>";
    const std::string small = "<w:rPr><w:sz w:val=\"18\"/><w:szCs w:val=\"18\"/></w:rPr>";
    const std::string hidden = "<w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/>";
    // Built-ins with a definition of their own; all others fall through to the defaults by type
    // after the switch.
    switch (id) {
    case -32:
        return kParaBase + "<w:uiPriority w:val=\"99\"/><w:unhideWhenUsed/><w:pPr><w:pBdr><w:bottom w:val=\"single\" "
               "w:sz=\"6\" w:space=\"1\" w:color=\"auto\"/></w:pBdr>" + tabs +
               "<w:snapToGrid w:val=\"0\"/><w:jc w:val=\"center\"/></w:pPr>" + small;
    case -33:
        return kParaBase + "<w:uiPriority w:val=\"99\"/><w:unhideWhenUsed/><w:pPr>" + tabs +
               "<w:snapToGrid w:val=\"0\"/><w:jc w:val=\"left\"/></w:pPr>" + small;
    case -63:
        return kParaBase + "<w:next w:val=\"{-1}\"/><w:uiPriority w:val=\"10\"/><w:qFormat/><w:pPr><w:spacing "
               "w:before=\"240\" w:after=\"60\"/><w:jc w:val=\"center\"/></w:pPr><w:rPr><w:b/><w:bCs/>"
               "<w:sz w:val=\"32\"/><w:szCs w:val=\"32\"/></w:rPr>";
    case -75:
        return kParaBase + "<w:next w:val=\"{-1}\"/><w:uiPriority w:val=\"11\"/><w:qFormat/><w:pPr><w:spacing "
               "w:before=\"240\" w:after=\"60\" w:line=\"312\" w:lineRule=\"auto\"/><w:jc w:val=\"center\"/></w:pPr>"
               "<w:rPr><w:b/><w:bCs/><w:kern w:val=\"28\"/><w:sz w:val=\"32\"/><w:szCs w:val=\"32\"/></w:rPr>";
    case -67:
        return kParaBase + "<w:uiPriority w:val=\"99\"/><w:unhideWhenUsed/><w:pPr><w:spacing w:after=\"120\"/></w:pPr>";
    case -68:
        return kParaBase + "<w:uiPriority w:val=\"99\"/><w:unhideWhenUsed/><w:pPr><w:spacing w:after=\"120\"/>"
               "<w:ind w:leftChars=\"200\" w:left=\"420\"/></w:pPr>";
    // Body Text First Indent rests on Body Text (-67), which rests on Normal, so adding it can add
    // two styles before it.
    case -78:
        return "<w:basedOn w:val=\"{-67}\"/><w:uiPriority w:val=\"99\"/><w:unhideWhenUsed/><w:pPr>"
               "<w:ind w:firstLineChars=\"100\" w:firstLine=\"420\"/></w:pPr>";
    case -29:
        return kParaBase + "<w:uiPriority w:val=\"99\"/><w:unhideWhenUsed/><w:pPr>"
               "<w:ind w:firstLineChars=\"200\" w:firstLine=\"420\"/></w:pPr>";
    case -180:
        return kParaBase + "<w:uiPriority w:val=\"34\"/><w:qFormat/><w:pPr>"
               "<w:ind w:firstLineChars=\"200\" w:firstLine=\"420\"/></w:pPr>";
    case -91:
        return kParaBase + "<w:uiPriority w:val=\"99\"/><w:unhideWhenUsed/><w:rPr><w:rFonts w:ascii=\"宋体\" "
               "w:eastAsia=\"宋体\" w:hAnsi=\"Courier New\" w:cs=\"Courier New\"/></w:rPr>";
    case -30:
    case -44:
        return kParaBase + hidden + "<w:pPr><w:snapToGrid w:val=\"0\"/><w:jc w:val=\"left\"/></w:pPr>" + small;
    case -31:
        return kParaBase + hidden + "<w:pPr><w:jc w:val=\"left\"/></w:pPr>";
    case -35:
        return kParaBase + "<w:next w:val=\"{-1}\"/><w:uiPriority w:val=\"35\"/><w:unhideWhenUsed/><w:qFormat/>"
               "<w:rPr><w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/></w:rPr>";
    case -39:
    case -43:
        return kCharBase + hidden + "<w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>";
    case -40:
        return kCharBase + hidden + "<w:rPr><w:sz w:val=\"21\"/><w:szCs w:val=\"21\"/></w:rPr>";
    case -41:
    case -42:
        return kCharBase + "<w:uiPriority w:val=\"99\"/><w:unhideWhenUsed/>";
    case -66:
        return "<w:uiPriority w:val=\"1\"/><w:semiHidden/><w:unhideWhenUsed/>";
    case -86:
        return kCharBase + "<w:uiPriority w:val=\"99\"/><w:unhideWhenUsed/><w:rPr><w:color w:val=\"0563C1\"/>"
               "<w:u w:val=\"single\"/></w:rPr>";
    case -87:
        return kCharBase + "<w:uiPriority w:val=\"99\"/><w:semiHidden/><w:unhideWhenUsed/><w:rPr>"
               "<w:color w:val=\"954F72\"/><w:u w:val=\"single\"/></w:rPr>";
    case -88:
        return kCharBase + "<w:uiPriority w:val=\"22\"/><w:qFormat/><w:rPr><w:b/><w:bCs/></w:rPr>";
    case -89:
        return kCharBase + "<w:uiPriority w:val=\"20\"/><w:qFormat/><w:rPr><w:i/><w:iCs/></w:rPr>";
    case -106:
        return hidden + "<w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/>"
               "<w:left w:w=\"108\" w:type=\"dxa\"/><w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" "
               "w:type=\"dxa\"/></w:tblCellMar></w:tblPr>";
    case -267:
        return "<w:basedOn w:val=\"{-2}\"/><w:next w:val=\"{-1}\"/><w:uiPriority w:val=\"39\"/><w:unhideWhenUsed/>"
               "<w:qFormat/><w:pPr><w:widowControl/><w:spacing w:before=\"480\" w:after=\"0\" w:line=\"276\" "
               "w:lineRule=\"auto\"/><w:outlineLvl w:val=\"9\"/></w:pPr>";
    default:
        break;
    }
    // Defaults by type for built-ins not listed above: character styles rest on Default Paragraph
    // Font, No List gets only the UI flags, and table styles rest on Normal Table.
    std::string type = b.type;
    if (type == "character") return kCharBase + "<w:uiPriority w:val=\"99\"/><w:unhideWhenUsed/>";
    if (type == "numbering") return hidden;
    if (type == "table") {
        if (std::strcmp(b.name, "Table Grid") == 0)
            return "<w:basedOn w:val=\"{-106}\"/><w:uiPriority w:val=\"39\"/><w:tblPr><w:tblBorders>"
                   "<w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
                   "<w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
                   "<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
                   "<w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
                   "<w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
                   "<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/></w:tblBorders></w:tblPr>";
        return "<w:basedOn w:val=\"{-106}\"/><w:uiPriority w:val=\"99\"/>";
    }
    // Index 1 to 9 (-11 to -19) arrive only here, as the switch does not list them; every other
    // paragraph style gets a bare definition based on Normal.
    if ((id <= -11 && id >= -19)) return kParaBase + "<w:next w:val=\"{-1}\"/><w:autoRedefine/>" + hidden;
    return kParaBase + "<w:uiPriority w:val=\"99\"/><w:unhideWhenUsed/>";
}

// The three built-ins written with w:default, unless the document already has a default of the
// same type.
bool isDefaultOfItsType(int id) { return id == -1 || id == -66 || id == -106; }

std::string nameOf(pugi::xml_node style) {
    // Falls back to the styleId when the style has no w:name.
    if (auto n = style.child("w:name")) return n.attribute("w:val").value();
    return style.attribute("w:styleId").value();
}

// Maps a local built-in name to its English name, so names are compared and stored in one form;
// other names pass unchanged.
std::string localOrName(const std::string& name) {
    if (const BuiltinStyle* b = builtinByName(name)) return b->name;
    return name;
}

} // namespace

const std::vector<BuiltinStyle>& builtinStyles() {
    // Built once on first call; pointers into it stay valid for the rest of the run.
    static const std::vector<BuiltinStyle> t = makeBuiltins();
    return t;
}

const BuiltinStyle* builtinById(int id) {
    // Identifiers 0 and above have no entry here, so the name-only rows are never returned.
    if (id >= 0) return nullptr;
    for (auto& b : builtinStyles())
        if (b.id == id) return &b;
    return nullptr;
}

// English names match case-insensitively and local names exactly; the alias checks come after the
// table, so a table name wins.
const BuiltinStyle* builtinByName(std::string_view name) {
    for (auto& b : builtinStyles())
        if (equalsNoCase(b.name, name) || name == b.local) return &b;
    // Word writes some names in another case or spelling than it shows.
    if (equalsNoCase(name, "Table Normal")) return builtinById(-106);
    if (equalsNoCase(name, "annotation text") || equalsNoCase(name, "Comment Text")) return builtinById(-31);
    return nullptr;
}

// Follows the main document's styles relationship. With `create`, a missing part is made, named
// word/styles.xml or a free numbered name when that one is taken, and related to the main
// document; without it the result is a null node, which the lookups below treat as no styles.
pugi::xml_node stylesRoot(Package& pkg, bool create) {
    std::string main = pkg.mainDocumentPart();
    std::string part = pkg.relatedPart(main, rel::kStyles);
    if (!part.empty() && pkg.hasPart(part)) return pkg.xml(part).document_element();
    if (!create) return {};
    part = pkg.hasPart("word/styles.xml") ? pkg.freePartName("word/styles%d.xml") : "word/styles.xml";
    pkg.createXmlPart(part,
                      std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:styles xmlns:w=\"") +
                          kNsW + "\"/>",
                      kStylesType);
    pkg.addRelationship(main, rel::kStyles, Package::relativeTarget(main, part));
    return pkg.xml(part).document_element();
}

// Exact, case-sensitive comparison of styleIds; the first match wins, and a null root yields a
// null node.
pugi::xml_node findStyleById(Package& pkg, std::string_view styleId) {
    pugi::xml_node root = stylesRoot(pkg, false);
    for (auto s : root.children("w:style"))
        if (styleId == s.attribute("w:styleId").value()) return s;
    return {};
}

// Tries three ways in turn: w:name case-insensitively after mapping local built-in names to
// English, then a style whose w:name is the built-in's local name, then the text as a styleId. A
// document naming heading 1 by its local name is matched by the second pass.
pugi::xml_node findStyle(Package& pkg, std::string_view nameOrId) {
    pugi::xml_node root = stylesRoot(pkg, false);
    if (!root) return {};
    std::string wanted = localOrName(std::string(nameOrId));
    for (auto s : root.children("w:style"))
        if (equalsNoCase(nameOf(s), wanted)) return s;
    // A document written by a Chinese Word may name a built-in style by its local name.
    if (const BuiltinStyle* b = builtinByName(nameOrId))
        for (auto s : root.children("w:style"))
            if (nameOf(s) == b->local) return s;
    return findStyleById(pkg, nameOrId);
}

// The first paragraph style with w:default set; empty when there is none or no styles part.
std::string defaultParagraphStyleId(Package& pkg) {
    pugi::xml_node root = stylesRoot(pkg, false);
    for (auto s : root.children("w:style"))
        if (std::strcmp(s.attribute("w:type").value(), "paragraph") == 0 && s.attribute("w:default").as_bool())
            return s.attribute("w:styleId").value();
    return {};
}

// Returns the styleId of built-in `id`, adding it when no style answers to its name. Each {-n}
// placeholder is replaced with ensureBuiltinStyle(-n), so dependencies are appended before the
// style itself: adding -78 to a document with no styles appends Normal, Body Text, then Body Text
// First Indent. Throws for identifiers not in the table.
std::string ensureBuiltinStyle(Package& pkg, int id) {
    const BuiltinStyle* b = builtinById(id);
    if (!b) throw AutomationError("no built-in style has the identifier " + std::to_string(id));
    // A present style is found by name, English or local, whatever its styleId.
    if (auto s = findStyle(pkg, b->name)) return s.attribute("w:styleId").value();
    pugi::xml_node root = stylesRoot(pkg, true);
    std::string xml = definitionXml(*b);
    // Resolve "{-n}" to the styleIds of the styles it needs (added first).
    std::string resolved;
    std::size_t pos = 0;
    while (true) {
        auto open = xml.find('{', pos);
        if (open == std::string::npos) {
            resolved += xml.substr(pos);
            break;
        }
        auto close = xml.find('}', open);
        resolved += xml.substr(pos, open - pos);
        // The text between the braces, such as -67, is the dependency's built-in identifier.
        int dep = std::stoi(xml.substr(open + 1, close - open - 1));
        resolved += ensureBuiltinStyle(pkg, dep);
        pos = close + 1;
    }
    std::string sid = b->styleId;
    // A clash with an existing styleId appends a counter to the table's styleId: Heading1 becomes
    // Heading11, then Heading12.
    for (int n = 1; findStyleById(pkg, sid); ++n) sid = std::string(b->styleId) + std::to_string(n);
    std::string text = std::string("<w:style xmlns:w=\"") + kNsW + "\" w:type=\"" + b->type + "\"" +
                       (isDefaultOfItsType(id) ? " w:default=\"1\"" : "") + " w:styleId=\"" + sid + "\"><w:name w:val=\"" +
                       b->name + "\"/>" + resolved + "</w:style>";
    // The element is parsed into a scratch document before it is copied, so a definition that does
    // not parse raises before the styles part is touched.
    pugi::xml_document tmp;
    if (!tmp.load_string(text.c_str())) throw AutomationError("bad built-in definition for " + std::string(b->name));
    auto style = tmp.document_element();
    // Removed so the appended copy carries no namespace declaration of its own.
    style.remove_attribute("xmlns:w");
    // A second default of the same type would be ambiguous: the document's own stays.
    if (isDefaultOfItsType(id))
        for (auto s : root.children("w:style"))
            if (std::strcmp(s.attribute("w:type").value(), b->type) == 0 && s.attribute("w:default").as_bool())
                style.remove_attribute("w:default");
    // The copy goes at the end of the styles root; the scratch document is freed on return.
    root.append_copy(style);
    return sid;
}

// Styles from styleId along w:basedOn, nearest first; an empty id starts at the default paragraph
// style. The walk stops at a missing style or at an id seen before, so A based on B based on A
// yields A, B.
std::vector<pugi::xml_node> styleChain(Package& pkg, std::string_view styleId) {
    std::vector<pugi::xml_node> out;
    std::unordered_set<std::string> seen;
    std::string id(styleId);
    if (id.empty()) id = defaultParagraphStyleId(pkg);
    while (!id.empty() && seen.insert(id).second) {
        pugi::xml_node s = findStyleById(pkg, id);
        if (!s) break;
        out.push_back(s);
        id = s.child("w:basedOn").attribute("w:val").value();
    }
    return out;
}

// Outline level counted from 1: 1 to 9 for heading levels, 10 for body text. The nearest style in
// the chain that is a built-in heading or carries w:outlineLvl decides.
int outlineLevelOfStyle(Package& pkg, std::string_view styleId) {
    for (auto s : styleChain(pkg, styleId)) {
        // Word fixes the level of its heading styles, whatever they say.
        int id = builtinIdOf(s);
        // Heading 3 (-4) gives 3 whatever its definition says.
        if (id <= -2 && id >= -10) return -1 - id;
        if (auto o = s.child("w:pPr").child("w:outlineLvl")) {
            // A w:outlineLvl of 2 gives 3; a missing, out-of-range or 9 value gives 10.
            int v = o.attribute("w:val").as_int(9);
            return v >= 0 && v <= 8 ? v + 1 : 10;
        }
    }
    return 10;
}

std::string localNameOf(pugi::xml_node style) {
    std::string name = nameOf(style);
    if (const BuiltinStyle* b = builtinByName(name)) return b->local;
    return name;
}

// 0 for a style whose name matches no built-in, and also for the name-only rows such as Table
// Grid.
int builtinIdOf(pugi::xml_node style) {
    const BuiltinStyle* b = builtinByName(nameOf(style));
    return b ? b->id : 0;
}

namespace {

// pugixml returns null nodes along a missing path, so no styles part or no defaults yields a null
// node here.
pugi::xml_node docDefaults(Package& pkg, const char* which, const char* inner) {
    return stylesRoot(pkg, false).child("w:docDefaults").child(which).child(inner);
}

} // namespace

// Each style's w:rPr in the chain, nearest first, then the document's run defaults last.
std::vector<pugi::xml_node> styleRunChain(Package& pkg, std::string_view styleId) {
    std::vector<pugi::xml_node> out;
    for (auto s : styleChain(pkg, styleId))
        if (auto r = s.child("w:rPr")) out.push_back(r);
    if (auto d = docDefaults(pkg, "w:rPrDefault", "w:rPr")) out.push_back(d);
    return out;
}

// Same order for w:pPr, ending with the document's paragraph defaults.
std::vector<pugi::xml_node> styleParagraphChain(Package& pkg, std::string_view styleId) {
    std::vector<pugi::xml_node> out;
    for (auto s : styleChain(pkg, styleId))
        if (auto p = s.child("w:pPr")) out.push_back(p);
    if (auto d = docDefaults(pkg, "w:pPrDefault", "w:pPr")) out.push_back(d);
    return out;
}

void organizerCopyStyle(Package& from, Package& to, const std::string& styleName) {
    // Found in the source by name or id, then copied into the target by styleId.
    pugi::xml_node s = findStyle(from, styleName);
    if (!s) throw AutomationError("the style " + styleName + " does not exist in " + from.displayName());
    copyStyleInto(to, from, s.attribute("w:styleId").value());
}

// Opens both files and saves only the target; the source file is left as it was.
void organizerCopy(const std::string& sourcePath, const std::string& targetPath, const std::string& styleName) {
    Package from = Package::openFile(sourcePath);
    Package to = Package::openFile(targetPath);
    organizerCopyStyle(from, to, styleName);
    to.saveFile(targetPath);
}

// ---- automation objects ------------------------------------------------------

namespace {

// A style's w:rPr or w:pPr as a formatting target.
class StyleFormatTarget : public FormatTarget {
public:
    // Reads and writes one style's properties, finding it again by styleId on each write; onChange
    // reports each change.
    StyleFormatTarget(std::shared_ptr<Package> pkg, std::string id, bool font, std::function<void()> onChange)
        : pkg_(std::move(pkg)), id_(std::move(id)), font_(font), onChange_(std::move(onChange)) {}
    std::vector<std::vector<pugi::xml_node>> readChains() override {
        // One chain: the style's own properties, those it inherits along w:basedOn, then the
        // document defaults.
        return {font_ ? styleRunChain(*pkg_, id_) : styleParagraphChain(*pkg_, id_)};
    }
    std::vector<pugi::xml_node> writeNodes() override {
        pugi::xml_node s = findStyleById(*pkg_, id_);
        if (!s) throw AutomationError("the style " + id_ + " no longer exists");
        // The style's w:rPr or w:pPr, created when absent.
        return {font_ ? ensureRunProperties(s) : ensureParagraphProperties(s)};
    }
    void changed() override {
        if (onChange_) onChange_();
    }

private:
    std::shared_ptr<Package> pkg_;
    std::string id_;
    bool font_;
    std::function<void()> onChange_;
};

// Numbers follow the order of the types table in StylesObject::add; any other type reads as 1,
// paragraph.
int wordStyleType(std::string_view t) {
    if (t == "character") return 2;
    if (t == "table") return 3;
    if (t == "numbering") return 4;
    return 1;
}

// A style as an automation object holding only its styleId; each call looks the style up again, so
// a removed style raises.
class StyleObject : public Object {
public:
    StyleObject(std::shared_ptr<Package> pkg, std::string id, std::function<void()> onChange)
        : pkg_(std::move(pkg)), id_(std::move(id)), onChange_(std::move(onChange)) {}
    std::string typeName() const override { return "Style"; }
    const std::string& id() const { return id_; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& args, Variant& result) override {
        pugi::xml_node s = node();
        bool put = kind == CallKind::Put;
        // Gets take no arguments, except linktolisttemplate, which then falls through as
        // unhandled; puts take the value from the last argument.
        if (!put && !args.empty() && n != "linktolisttemplate") throw AutomationError(n + " takes no arguments");
        if (n == "namelocal" || n == "name") {
            if (put) {
                std::string v = args.back().toText();
                if (v.empty()) throw AutomationError("a style name cannot be empty");
                // Taking a name that another style answers to raises; keeping the style's own name
                // passes.
                if (auto other = findStyle(*pkg_, v); other && other != s)
                    throw AutomationError("a style named " + v + " exists already");
                propertyChild(s, "w:name").remove_attribute("w:val");
                // A local built-in name is stored in English: setting 标题 1 writes heading 1.
                propertyChild(s, "w:name").append_attribute("w:val") = localOrName(v).c_str();
                changed();
            } else {
                result = n == "name" ? nameOf(s) : localNameOf(s);
            }
            return true;
        }
        if (n == "basestyle" || n == "nextparagraphstyle" || n == "linkstyle") {
            // One path for the three references, differing only in the element written.
            const char* el = n == "basestyle" ? "w:basedOn" : n == "nextparagraphstyle" ? "w:next" : "w:link";
            if (put) {
                // An empty name removes the element; any other value is resolved, adding a missing
                // built-in, and written as a styleId.
                std::string target = resolveName(args.back());
                if (target.empty()) {
                    s.remove_child(el);
                } else {
                    auto c = propertyChild(s, el);
                    c.remove_attribute("w:val");
                    c.append_attribute("w:val") = target.c_str();
                }
                changed();
            } else {
                std::string ref = s.child(el).attribute("w:val").value();
                // Without w:next a style is followed by itself.
                if (ref.empty() && n == "nextparagraphstyle") ref = id_;
                pugi::xml_node r = ref.empty() ? pugi::xml_node() : findStyleById(*pkg_, ref);
                // A reference to a missing style reads as an empty name.
                result = r ? localNameOf(r) : std::string();
            }
            return true;
        }
        if (n == "type" && !put) {
            result = std::int32_t(wordStyleType(s.attribute("w:type").value()));
            return true;
        }
        if (n == "builtin" && !put) {
            result = builtinIdOf(s) != 0;
            return true;
        }
        if (n == "inuse" && !put) {
            // Every style reads as in use.
            result = true;
            return true;
        }
        if (n == "font" || n == "paragraphformat") {
            // Each get makes a new Font or ParagraphFormat over this style; a put copies every
            // property of the given object into it.
            bool font = n == "font";
            ObjectPtr obj = font ? makeFontObject(std::make_shared<StyleFormatTarget>(pkg_, id_, true, onChange_))
                                 : makeParagraphFormatObject(
                                       std::make_shared<StyleFormatTarget>(pkg_, id_, false, onChange_));
            if (put) copyFormat(*args.back().toObject(), *obj);
            else result = obj;
            return true;
        }
        return false;
    }

private:
    pugi::xml_node node() {
        pugi::xml_node s = findStyleById(*pkg_, id_);
        if (!s) throw AutomationError("the style " + id_ + " no longer exists");
        return s;
    }
    // Same rules as Range.Style values, except that an int goes to ensureBuiltinStyle unchecked,
    // where 0 and above raise, and an empty name means no style.
    std::string resolveName(const Variant& v) {
        if (v.isObject()) {
            std::string id = styleIdOfObject(*v.toObject());
            if (id.empty()) throw AutomationError("not a style");
            return id;
        }
        if (v.isInt()) return ensureBuiltinStyle(*pkg_, v.toInt());
        std::string name = v.toText();
        if (name.empty()) return {};
        if (auto s = findStyle(*pkg_, name)) return s.attribute("w:styleId").value();
        if (const BuiltinStyle* b = builtinByName(name); b && b->id) return ensureBuiltinStyle(*pkg_, b->id);
        throw AutomationError("the style " + name + " does not exist");
    }
    void changed() {
        if (onChange_) onChange_();
    }

    std::shared_ptr<Package> pkg_;
    std::string id_;
    std::function<void()> onChange_;
};

// Document.Styles: count, item and add over the styles part; every put is left unhandled.
class StylesObject : public Object {
public:
    StylesObject(std::shared_ptr<Package> pkg, std::function<void()> onChange)
        : pkg_(std::move(pkg)), onChange_(std::move(onChange)) {}
    std::string typeName() const override { return "Styles"; }

protected:
    bool dispatch(const std::string& n, CallKind kind, const Args& args, Variant& result) override {
        if (kind == CallKind::Put) return false;
        if (n == "count") {
            expectArgs(args, 0, 0, "Count");
            std::int32_t c = 0;
            // Counts each w:style in document order; no styles part counts 0.
            for (auto s : stylesRoot(*pkg_, false).children("w:style")) {
                (void)s;
                ++c;
            }
            result = c;
            return true;
        }
        if (n == "item") {
            expectArgs(args, 1, 1, "Item");
            result = item(args[0]);
            return true;
        }
        if (n == "add") {
            expectArgs(args, 1, 2, "Add");
            std::string name = argText(args, 0);
            int type = argIntOr(args, 1, 1);
            // An empty name and a name any style already answers to raise the same error, before
            // anything is added.
            if (name.empty() || findStyle(*pkg_, name)) throw AutomationError("a style named " + name + " exists already");
            static const char* types[] = {"", "paragraph", "character", "table", "numbering"};
            if (type < 1 || type > 4) throw AutomationError("no style type " + std::to_string(type));
            pugi::xml_node root = stylesRoot(*pkg_, true);
            std::string base;
            // The styleId keeps only the name's ASCII letters and digits, "Style" when none
            // remain, and a counter on a clash: My Style! becomes MyStyle, then MyStyle1.
            for (char c : name)
                if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) base += c;
            if (base.empty()) base = "Style";
            std::string sid = base;
            for (int k = 1; findStyleById(*pkg_, sid); ++k) sid = base + std::to_string(k);
            auto s = root.append_child("w:style");
            s.append_attribute("w:type") = types[type];
            s.append_attribute("w:customStyle") = "1";
            s.append_attribute("w:styleId") = sid.c_str();
            s.append_child("w:name").append_attribute("w:val") = name.c_str();
            // A new paragraph style rests on Normal, added when missing; Normal then lands after
            // the new style, which is already in the part.
            if (type == 1) {
                std::string normal = ensureBuiltinStyle(*pkg_, -1);
                s.append_child("w:basedOn").append_attribute("w:val") = normal.c_str();
            }
            s.append_child("w:qFormat");
            if (onChange_) onChange_();
            result = makeStyleObject(pkg_, sid, onChange_);
            return true;
        }
        return false;
    }

private:
    // Keys by object, number or name. Negative numbers are built-in identifiers; positive ones
    // count styles from 1 in document order, so 0 raises.
    Variant item(const Variant& key) {
        if (key.isObject()) {
            std::string id = styleIdOfObject(*key.toObject());
            if (id.empty()) throw AutomationError("not a style");
            return makeStyleObject(pkg_, id, onChange_);
        }
        if (key.isInt() || key.isReal() || key.isBool()) {
            int k = key.toInt();
            if (k < 0) {
                // Checked before ensureBuiltinStyle so onChange runs only when a style was added.
                bool existed = builtinById(k) && findStyle(*pkg_, builtinById(k)->name);
                std::string id = ensureBuiltinStyle(*pkg_, k);
                if (!existed && onChange_) onChange_();
                return makeStyleObject(pkg_, id, onChange_);
            }
            int i = 0;
            for (auto s : stylesRoot(*pkg_, false).children("w:style"))
                if (++i == k) return makeStyleObject(pkg_, s.attribute("w:styleId").value(), onChange_);
            throw AutomationError("the collection has no item " + std::to_string(k));
        }
        std::string name = key.toText();
        if (auto s = findStyle(*pkg_, name)) return makeStyleObject(pkg_, s.attribute("w:styleId").value(), onChange_);
        // Reached only when no style answers to the name, so the built-in is added and the change
        // reported.
        if (const BuiltinStyle* b = builtinByName(name); b && b->id) {
            std::string id = ensureBuiltinStyle(*pkg_, b->id);
            if (onChange_) onChange_();
            return makeStyleObject(pkg_, id, onChange_);
        }
        throw AutomationError("the style " + name + " does not exist");
    }

    std::shared_ptr<Package> pkg_;
    std::function<void()> onChange_;
};

} // namespace

ObjectPtr makeStylesObject(std::shared_ptr<Package> pkg, std::function<void()> onChange) {
    return std::make_shared<StylesObject>(std::move(pkg), std::move(onChange));
}

ObjectPtr makeStyleObject(std::shared_ptr<Package> pkg, std::string styleId, std::function<void()> onChange) {
    return std::make_shared<StyleObject>(std::move(pkg), std::move(styleId), std::move(onChange));
}

std::string styleIdOfObject(const Object& obj) {
    // Empty for any object that is not a StyleObject; callers turn that into an error.
    if (auto* s = dynamic_cast<const StyleObject*>(&obj)) return s->id();
    return {};
}

} // namespace bb::wp
