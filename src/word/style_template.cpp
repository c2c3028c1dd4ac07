/*
 * Backs the style dialog's editing of a style-set template. The template package is opened once
 * into a shared package object. Style Font and ParagraphFormat objects are handed out as
 * automation variants over that same package. Section page size, margins and page-number types are
 * read and written directly in the main document's w:sectPr elements. Nothing reaches the file
 * until save() writes the package back to its path. The preview sample is built apart from that
 * package: the template is opened in a document container, headings are added, a body and table
 * from a scratch copy of the template's own package are inserted, and generation's header,
 * contents and page-number steps run.
 */
#include "word/style_template.h"

#include "common/file_util.h"
#include "platform/container/document_container.h"
#include "platform/wordproc/package.h"
#include "platform/wordproc/sections.h"
#include "platform/wordproc/styles.h"
#include "word/book_style.h"
#include "word/make_book.h"
#include "word/ole_word_command.h"

#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace bb::word {

namespace {

// The w:body of the main document part; when the part has no root or no body this is an empty
// node, and lookups on it return empty nodes in turn.
pugi::xml_node bodyOf(wp::Package& pkg) {
    return pkg.xml(pkg.mainDocumentPart()).document_element().child("w:body");
}

// The child `name` of a w:sectPr, created at its place in the schema's order.
pugi::xml_node sectChild(pugi::xml_node sectPr, const char* name) {
    // The order the schema gives the children of w:sectPr. A new child must go before the first
    // existing child ranked later, or the section properties would be out of order.
    static const char* order[] = {"w:headerReference", "w:footerReference", "w:footnotePr", "w:endnotePr",
                                  "w:type", "w:pgSz", "w:pgMar", "w:paperSrc", "w:pgBorders", "w:lnNumType",
                                  "w:pgNumType", "w:cols", "w:formProt", "w:vAlign", "w:noEndnote", "w:titlePg",
                                  "w:textDirection", "w:bidi", "w:rtlGutter", "w:docGrid", "w:printerSettings",
                                  "w:sectPrChange"};
    if (pugi::xml_node n = sectPr.child(name)) return n;
    // rank is the index of `name` in order. A name not in the list gets size(order), so it goes
    // after every known child.
    int rank = 0;
    while (rank < int(std::size(order)) && std::string(order[rank]) != name) ++rank;
    // Existing children are ranked the same way, and an unknown child ranks past every known one.
    // Example: adding w:pgMar (rank 6) to a sectPr holding w:pgSz (rank 5) then w:cols (rank 11):
    // pgSz is not later, cols is, so pgMar is inserted before cols.
    for (pugi::xml_node c = sectPr.first_child(); c; c = c.next_sibling()) {
        int r = 0;
        while (r < int(std::size(order)) && std::string(order[r]) != c.name()) ++r;
        if (r > rank) return sectPr.insert_child_before(name, c);
    }
    return sectPr.append_child(name);
}

// Sets an integer attribute, appending it first only when missing, so an existing attribute keeps
// its place and is just overwritten.
void setAttr(pugi::xml_node n, const char* name, int value) {
    pugi::xml_attribute a = n.attribute(name);
    if (!a) a = n.append_attribute(name);
    a = value;
}

// The container's automation document object, or an empty variant when OleObject throws a
// std::exception.
TQmVariant docOf(container::DocumentContainer& c) {
    try {
        return TQmVariant(c.OleObject());
    } catch (const std::exception&) {
        return {};
    }
}

// The body of the sample: two paragraphs of body text and a small table in
// the template's own package, so every style it names is the template's.
std::string sampleBodyPackage(const std::string& templatePath) {
    // A second, independent copy of the template is opened here. Its body is stripped down to the
    // final w:sectPr and refilled, so the page setup stays and only the sample content is new.
    wp::Package pkg = wp::Package::openFile(templatePath);
    pugi::xml_node body = bodyOf(pkg);
    pugi::xml_node sect = body.child("w:sectPr");
    // The next sibling is taken before c is removed, because removal detaches c from the list.
    // Every child except the section properties goes.
    for (pugi::xml_node c = body.first_child(); c;) {
        pugi::xml_node next = c.next_sibling();
        if (c != sect) body.remove_child(c);
        c = next;
    }
    // Each paragraph is inserted before the sectPr, which therefore stays the body's last child,
    // where the final section's properties must sit.
    auto para = [&](const char* text) {
        pugi::xml_node p = body.insert_child_before("w:p", sect);
        p.append_child("w:r").append_child("w:t").text() = text;
        return p;
    };
    para("本章说明投标人对招标文件的响应情况。正文按所选格式的正文样式排版：字体、字号、首行缩进与行距均取自样式。");
    para("下表为示例表格，表格文字按表格样式排版。");
    // A three-column TableGrid table with automatic width and each column and cell 2760 twips
    // wide. With PageSetup's default width 11906 and margins of 1800 on each side, the text width
    // is 8306, which 3 × 2760 = 8280 just fits.
    pugi::xml_node tbl = body.insert_child_before("w:tbl", sect);
    pugi::xml_node tblPr = tbl.append_child("w:tblPr");
    tblPr.append_child("w:tblStyle").append_attribute("w:val") = "TableGrid";
    pugi::xml_node tw = tblPr.append_child("w:tblW");
    tw.append_attribute("w:w") = 0;
    tw.append_attribute("w:type") = "auto";
    pugi::xml_node grid = tbl.append_child("w:tblGrid");
    for (int i = 0; i < 3; ++i) grid.append_child("w:gridCol").append_attribute("w:w") = 2760;
    const char* cells[2][3] = {{"序号", "项目", "金额（元）"}, {"1", "设备采购", "1,280,000.00"}};
    for (auto& row : cells) {
        pugi::xml_node tr = tbl.append_child("w:tr");
        for (const char* cell : row) {
            pugi::xml_node tc = tr.append_child("w:tc");
            pugi::xml_node w = tc.append_child("w:tcPr").append_child("w:tcW");
            w.append_attribute("w:w") = 2760;
            w.append_attribute("w:type") = "dxa";
            tc.append_child("w:p").append_child("w:r").append_child("w:t").text() = cell;
        }
    }
    // An empty paragraph after the table, so a paragraph rather than the table ends the body
    // content before the section properties.
    para("");
    return pkg.saveBytes();
}

// A file of its own in the system's temporary folder, removed on leaving.
struct ScratchFile {
    // Path of the file mkstemp created; the destructor removes it.
    std::string path;
    explicit ScratchFile(const std::string& bytes) {
        // TMPDIR when set, else /tmp. mkstemp replaces the six trailing X characters with a unique
        // suffix and creates the file, so the name is reserved before anything is written.
        std::string pattern = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : std::string("/tmp")) +
                              "/bidbook-sample-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0) throw std::runtime_error("no temporary file for the sample");
        // Only the name is needed: the descriptor is closed, and the bytes are then written by
        // path.
        close(fd);
        path = pattern;
        writeFileAtomic(path, bytes);
    }
    // Runs when the scope ends, including when an exception leaves styleSampleDocument after the
    // sample file was written.
    ~ScratchFile() { removeFile(path); }
};

} // namespace

// The package is opened once here. Every later call works on pkg_, so edits made through style
// objects and the section setters collect in one in-memory package.
TStyleTemplate::TStyleTemplate(std::string path)
    : path_(std::move(path)), pkg_(std::make_shared<wp::Package>(wp::Package::openFile(path_))) {}

TStyleTemplate::~TStyleTemplate() = default;

TQmVariant TStyleTemplate::style(int styleId) {
    // The built-in style is added first when missing, so Item(styleId) finds it. The Styles object
    // is made over the same shared package, so its writes land in pkg_.
    wp::ensureBuiltinStyle(*pkg_, styleId);
    return GetPropAt(TQmVariant(wp::makeStylesObject(pkg_)), "Item", styleId);
}

TQmVariant TStyleTemplate::font(int styleId) { return GetProp(style(styleId), "Font"); }
TQmVariant TStyleTemplate::paragraphFormat(int styleId) { return GetProp(style(styleId), "ParagraphFormat"); }
std::string TStyleTemplate::styleName(int styleId) { return GetProp(style(styleId), "NameLocal").toText(); }

PageSetup TStyleTemplate::pageSetup() {
    // Page size and margins come from the last section's properties, so the body needs at least
    // one w:sectPr. Each missing attribute keeps PageSetup's default; for example, no w:gutter
    // reads as 0.
    const std::vector<pugi::xml_node> sections = wp::sectionProperties(bodyOf(*pkg_));
    const pugi::xml_node s = sections.back();
    PageSetup p;
    const pugi::xml_node sz = s.child("w:pgSz"), mar = s.child("w:pgMar");
    p.width = sz.attribute("w:w").as_int(p.width);
    p.height = sz.attribute("w:h").as_int(p.height);
    p.top = mar.attribute("w:top").as_int(p.top);
    p.bottom = mar.attribute("w:bottom").as_int(p.bottom);
    p.left = mar.attribute("w:left").as_int(p.left);
    p.right = mar.attribute("w:right").as_int(p.right);
    p.header = mar.attribute("w:header").as_int(p.header);
    p.footer = mar.attribute("w:footer").as_int(p.footer);
    p.gutter = mar.attribute("w:gutter").as_int(p.gutter);
    return p;
}

void TStyleTemplate::setPageSetup(const PageSetup& p) {
    // Writes to every section, creating w:pgSz and w:pgMar in schema order where missing, so
    // pageSetup() afterwards reads back these values from the last section.
    for (pugi::xml_node s : wp::sectionProperties(bodyOf(*pkg_))) {
        pugi::xml_node sz = sectChild(s, "w:pgSz");
        setAttr(sz, "w:w", p.width);
        setAttr(sz, "w:h", p.height);
        // Orientation follows from the sizes: width 16838 over height 11906 is marked landscape,
        // and any other shape has w:orient removed.
        if (p.landscape()) {
            if (!sz.attribute("w:orient")) sz.append_attribute("w:orient");
            sz.attribute("w:orient") = "landscape";
        } else {
            sz.remove_attribute("w:orient");
        }
        pugi::xml_node mar = sectChild(s, "w:pgMar");
        setAttr(mar, "w:top", p.top);
        setAttr(mar, "w:right", p.right);
        setAttr(mar, "w:bottom", p.bottom);
        setAttr(mar, "w:left", p.left);
        setAttr(mar, "w:header", p.header);
        setAttr(mar, "w:footer", p.footer);
        setAttr(mar, "w:gutter", p.gutter);
    }
}

PageNumberFormat TStyleTemplate::pageNumberFormat() {
    // Read from the first section, unlike pageSetup, which reads the last. A missing w:pgNumType
    // or w:fmt leaves "decimal", and a missing w:start reads as 0.
    const pugi::xml_node n = wp::sectionProperties(bodyOf(*pkg_)).front().child("w:pgNumType");
    PageNumberFormat f;
    if (const char* fmt = n.attribute("w:fmt").value(); *fmt) f.format = fmt;
    f.start = n.attribute("w:start").as_int(0);
    return f;
}

void TStyleTemplate::setPageNumberFormat(const PageNumberFormat& f) {
    for (pugi::xml_node s : wp::sectionProperties(bodyOf(*pkg_))) {
        pugi::xml_node n = sectChild(s, "w:pgNumType");
        // Both attributes are dropped and re-added, so w:fmt is always written and w:start only
        // when positive. Start 0 therefore leaves numbering to continue from the section before.
        n.remove_attribute("w:fmt");
        n.remove_attribute("w:start");
        n.append_attribute("w:fmt") = f.format.c_str();
        if (f.start > 0) n.append_attribute("w:start") = f.start;
    }
}

HeadingNumberingScheme TStyleTemplate::headingNumbering() { return readHeadingNumbering(*pkg_); }
void TStyleTemplate::setHeadingNumbering(const HeadingNumberingScheme& scheme) { writeHeadingNumbering(*pkg_, scheme); }

// Writes the shared package to path_, including edits made through the Font and ParagraphFormat
// objects.
void TStyleTemplate::save() { pkg_->saveFile(path_); }

std::string styleSampleDocument(const TBookStyle& style, const std::string& templatePath) {
    container::DocumentContainer box;
    TOleWordCommand cmd;
    // Any non-zero result from opening the template is an error and raises.
    if (cmd.OpenDocumentFile(templatePath, box) != 0) throw std::runtime_error("cannot open " + templatePath);
    // One heading at each of levels 1–4 with the heading style ids, so the template's heading
    // numbering shows at every level.
    static const char* headings[] = {"投标函", "投标报价", "报价说明", "分项报价"};
    for (int level = 0; level < 4; ++level)
        InsertTitle(box, headings[level], TBookStyle::HeadingStyleId(level));

    // The sample body goes to a file so InsertFile can take it by path. The file lives until the
    // function returns.
    ScratchFile body(sampleBodyPackage(templatePath));
    TQmVariant doc = docOf(box);
    // The content range is collapsed and its start recorded. After InsertFile, the range is reset
    // from that start to the content's new end, so it covers just the inserted text and table.
    TQmVariant r = GetProp(doc, "Content");
    Exec(r, "Collapse", wp::Variant(std::int32_t(0)));
    const TQmVariant start = GetProp(r, "Start");
    ExecRaising(r, "InsertFile", {wp::Variant(body.path)});
    SetProp(r, "Start", start.value());
    SetProp(r, "End", GetProp(GetProp(doc, "Content"), "End").value());
    // Body and table styles are applied only to that range, so the headings above keep their
    // heading styles.
    style.ApplyBodyAndTableStyles(r);
    // A chapter and a section heading after the body show how the next chapter begins.
    InsertTitle(box, "技术方案", TBookStyle::HeadingStyleId(0));
    InsertTitle(box, "总体设计", TBookStyle::HeadingStyleId(1));

    // The preview always shows the contents, whose styles the dialog sets too.
    WriteHeadersAndFooters(style, box);
    // Headers and footers are written first, then the contents with style.tocTitle, then page
    // numbers.
    cmd.InsertToc(box, style.tocTitle);
    AddPageNumbers(style, box);
    return box.SaveToBytes();
}

} // namespace bb::word
