/*
 * Estimates page breaks by walking the body of the main document part once, in order, and keeping
 * a running height on the current page. Styles resolves each paragraph's font size, spacing and
 * indents from docDefaults, its style chain and its direct formatting. Layout turns text widths
 * into line counts, places paragraphs and table rows, and starts pages at explicit breaks and
 * section ends. It records each paragraph's physical and displayed page under its pugixml node
 * pointer, and Pagination copies those records. All lengths are in points.
 */
#include "platform/wordproc/pagination.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace bb::wp {

namespace {

// Compares the full qualified name, prefix included, so an element written with a prefix other
// than the one given never matches. A null node never matches.
bool is(pugi::xml_node n, const char* name) { return n && std::strcmp(n.name(), name) == 0; }

// An empty attribute counts as absent, so an empty value leaves the inherited value in place
// instead of setting zero.
std::optional<double> attrNum(pugi::xml_node n, const char* attr) {
    if (!n) return std::nullopt;
    pugi::xml_attribute a = n.attribute(attr);
    if (!a || !*a.value()) return std::nullopt;
    return a.as_double();
}

// An element without w:val counts as on, as in <w:pageBreakBefore/>. Only "0", "false" and "off"
// turn it off, and a missing element is off.
bool onOff(pugi::xml_node n) {
    if (!n) return false;
    std::string_view v = n.attribute("w:val").value();
    return !(v == "0" || v == "false" || v == "off");
}

// What the estimate needs of a paragraph's formatting, in points.
struct ParaProps {
    // Font size in points (w:sz holds half-points). It stays 10.5 when neither docDefaults nor any
    // style gives one.
    double size = 10.5;
    double before = 0, after = 0;
    // Kept as written: 240ths of a line for auto, twentieths of a point for exact and atLeast.
    // lineHeight reads it by the rule.
    double line = 240;
    std::string lineRule = "auto";
    double left = 0, right = 0, firstLine = 0;  // firstLine negative for hanging
    bool pageBreakBefore = false;
};

// Indexes the paragraph styles of the styles part the main document points to. The nodes live
// inside the package's parsed styles part, so the package must outlive this object. With no styles
// part, each paragraph gets the ParaProps defaults plus its own direct formatting.
class Styles {
public:
    explicit Styles(Package& pkg) {
        std::string part = pkg.relatedPart(pkg.mainDocumentPart(), rel::kStyles);
        if (part.empty() || !pkg.hasPart(part)) return;
        // pkg.xml raises PackageError for a damaged styles part, and the constructor lets it pass.
        root_ = pkg.xml(part).document_element();
        for (auto s : root_.children("w:style")) {
            std::string_view type = s.attribute("w:type").value();
            if (type != "paragraph") continue;
            byId_[s.attribute("w:styleId").value()] = s;
            // Paragraphs without w:pStyle take defaultPara_. When several styles pass this test,
            // the last one read wins.
            if (onOff(s) || std::string_view(s.attribute("w:default").value()) == "1") defaultPara_ = s;
        }
    }

    ParaProps resolve(pugi::xml_node para) const {
        ParaProps p;
        // Defaults first, then the style chain from its root, then direct formatting.
        if (root_) {
            auto dd = root_.child("w:docDefaults");
            apply(p, dd.child("w:pPrDefault").child("w:pPr"), dd.child("w:rPrDefault").child("w:rPr"));
        }
        pugi::xml_node pPr = para.child("w:pPr");
        std::string id = pPr.child("w:pStyle").attribute("w:val").value();
        pugi::xml_node style = id.empty() ? defaultPara_ : find(id);
        std::vector<pugi::xml_node> chain;
        // The guard stops after 20 styles, so a basedOn cycle ends instead of looping. An id that
        // is not indexed ends the chain.
        for (int guard = 0; style && guard < 20; ++guard) {
            chain.push_back(style);
            style = find(style.child("w:basedOn").attribute("w:val").value());
        }
        // The chain is applied from its root: for Heading1 basedOn Normal the chain is [Heading1,
        // Normal], so Normal is applied first and Heading1 overrides it.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) apply(p, it->child("w:pPr"), it->child("w:rPr"));
        // Direct formatting passes no run properties, so the paragraph mark's w:rPr leaves the
        // size alone. paragraph() takes the larger run sizes itself.
        apply(p, pPr, pugi::xml_node());
        return p;
    }

private:
    pugi::xml_node find(const std::string& id) const {
        auto it = byId_.find(id);
        return it == byId_.end() ? pugi::xml_node() : it->second;
    }

    // Each level overwrites only what it states. Within one level the later lines win: beforeLines
    // over before, start over left, hanging over firstLine, firstLineChars over both. Units: w:sz
    // 24 gives 12 pt, spacing and indents of 240 give 12 pt. The *Lines forms are hundredths of a
    // 15.6 pt line, and the *Chars forms are hundredths of this level's size, so leftChars 200 at
    // 12 pt gives 24 pt.
    static void apply(ParaProps& p, pugi::xml_node pPr, pugi::xml_node rPr) {
        if (auto v = attrNum(rPr.child("w:sz"), "w:val")) p.size = *v / 2;
        if (!pPr) return;
        pugi::xml_node sp = pPr.child("w:spacing");
        if (auto v = attrNum(sp, "w:before")) p.before = *v / 20;
        if (auto v = attrNum(sp, "w:after")) p.after = *v / 20;
        if (auto v = attrNum(sp, "w:beforeLines")) p.before = *v / 100 * 15.6;
        if (auto v = attrNum(sp, "w:afterLines")) p.after = *v / 100 * 15.6;
        if (auto v = attrNum(sp, "w:line")) {
            p.line = *v;
            // A w:line without w:lineRule means auto, even when an outer level set another rule.
            p.lineRule = sp.attribute("w:lineRule") ? sp.attribute("w:lineRule").value() : "auto";
        }
        pugi::xml_node ind = pPr.child("w:ind");
        if (auto v = attrNum(ind, "w:left")) p.left = *v / 20;
        if (auto v = attrNum(ind, "w:start")) p.left = *v / 20;
        if (auto v = attrNum(ind, "w:right")) p.right = *v / 20;
        if (auto v = attrNum(ind, "w:end")) p.right = *v / 20;
        if (auto v = attrNum(ind, "w:firstLine")) p.firstLine = *v / 20;
        if (auto v = attrNum(ind, "w:hanging")) p.firstLine = -*v / 20;
        if (auto v = attrNum(ind, "w:firstLineChars")) p.firstLine = *v / 100 * p.size;
        if (auto v = attrNum(ind, "w:leftChars")) p.left = *v / 100 * p.size;
        // Changed only when the element is present, so a style's page break is inherited unless
        // direct formatting states otherwise.
        if (pPr.child("w:pageBreakBefore")) p.pageBreakBefore = onOff(pPr.child("w:pageBreakBefore"));
    }

    pugi::xml_node root_;
    pugi::xml_node defaultPara_;
    std::unordered_map<std::string, pugi::xml_node> byId_;
};

// type is the kind of break that starts the section; start is the page number the section restarts
// at, if any.
struct Geometry {
    double textWidth = 451.3;   // A4 with 2.54 cm margins: 595.3 - 144
    double textHeight = 697.9;  // 841.9 - 144
    std::string type = "nextPage";
    std::optional<int> start;
};

// Missing values fall back to an A4 page (11906 x 16838 twentieths) with 1440 top and bottom and
// 1800 left and right, so a null sect gives 415.3 x 697.9 pt. Negative top and bottom margins
// count by their size, and both text dimensions are at least 72 pt. Example: 12240 x 15840 with
// 1440 on every side gives 468 x 648.
Geometry geometryOf(pugi::xml_node sect) {
    Geometry g;
    pugi::xml_node sz = sect.child("w:pgSz"), mar = sect.child("w:pgMar");
    double w = attrNum(sz, "w:w").value_or(11906) / 20, h = attrNum(sz, "w:h").value_or(16838) / 20;
    double top = std::abs(attrNum(mar, "w:top").value_or(1440)) / 20;
    double bottom = std::abs(attrNum(mar, "w:bottom").value_or(1440)) / 20;
    double left = attrNum(mar, "w:left").value_or(1800) / 20, right = attrNum(mar, "w:right").value_or(1800) / 20;
    double gutter = attrNum(mar, "w:gutter").value_or(0) / 20;
    g.textWidth = std::max(72.0, w - left - right - gutter);
    g.textHeight = std::max(72.0, h - top - bottom);
    if (auto t = sect.child("w:type")) g.type = t.attribute("w:val").value();
    // Truncated toward zero. It is applied when the section begins, in the constructor or in
    // endSection.
    if (auto s = attrNum(sect.child("w:pgNumType"), "w:start")) g.start = static_cast<int>(*s);
    return g;
}

// True for code points in East Asian blocks and in the planes from U+20000 on; textWidth counts
// these as one font size wide.
bool wide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
}

// Width of UTF-8 text at a font size.
double textWidth(std::string_view s, double size) {
    double w = 0;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        char32_t c;
        // The lead byte sets the sequence length: below 0x80 one byte, below 0xE0 two, below 0xF0
        // three, otherwise four. A sequence cut off at the end is decoded from the bytes present.
        int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (n == 1) c = b;
        else {
            // Keeps the payload bits of the lead byte: mask 0x1F for two bytes, 0x0F for three,
            // 0x07 for four.
            c = b & (0xFF >> (n + 1));
            for (int k = 1; k < n && i + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        i += static_cast<std::size_t>(n);
        // Example at 12 pt: each wide character adds 12 and every other one adds 6, so "ab" is 12
        // pt wide.
        w += wide(c) ? size : size * 0.5;
    }
    return w;
}

// Does the whole layout in its constructor and writes into the caller's map; afterwards only the
// page count is read from it.
class Layout {
public:
    Layout(Package& pkg, std::unordered_map<const void*, std::pair<int, int>>& out) : styles_(pkg), out_(out) {
        pugi::xml_node body = pkg.xml(pkg.mainDocumentPart()).document_element().child("w:body");
        // First pass collects the section properties in order. A paragraph's w:sectPr ends its
        // section, and the body's own w:sectPr describes the last one. Only direct children of
        // w:body are looked at.
        for (auto c = body.first_child(); c; c = c.next_sibling()) {
            if (is(c, "w:p")) {
                if (auto s = c.child("w:pPr").child("w:sectPr")) sects_.push_back(s);
            } else if (is(c, "w:sectPr")) {
                sects_.push_back(c);
            }
        }
        // A null node makes geometryOf use its defaults.
        if (sects_.empty()) sects_.push_back(pugi::xml_node());
        geo_ = geometryOf(sects_[0]);
        shown_ = geo_.start.value_or(1);
        // Second pass lays out each body child at the first section's text width. endSection
        // switches the geometry as section-ending paragraphs are reached.
        for (auto c = body.first_child(); c; c = c.next_sibling()) block(c, geo_.textWidth);
    }
    int pages() const { return page_; }

private:
    // The displayed number advances with the physical page; endSection overrides it on a restart.
    void newPage() {
        ++page_;
        ++shown_;
        y_ = 0;
    }

    // Moves a block that does not fit to a new page unless the page is still empty. For a block
    // taller than a page, the loop starts one more page and sets y_ to 0. Whatever the block's
    // height, y_ ends at 0 on the page after the one the block started on.
    void place(double h) {
        if (y_ > 0 && y_ + h > geo_.textHeight) newPage();
        y_ += h;
        while (y_ > geo_.textHeight) {  // taller than a page
            newPage();
            y_ = 0;
        }
    }

    double lineHeight(const ParaProps& p, double size) const {
        double natural = size * 1.3;
        if (p.lineRule == "exact") return p.line / 20;
        if (p.lineRule == "atLeast") return std::max(p.line / 20, natural);
        return natural * p.line / 240;
    }

    // Outside tables, it moves y_ and records the paragraph's starting page. Inside a table it
    // only adds its height to *height and records the page current while the row's cells are
    // measured; table() places the row.
    void paragraph(pugi::xml_node para, double width, bool inTable, double* height) {
        ParaProps p = styles_.resolve(para);
        // Page-break-before is honoured only outside tables, and only when the page already has
        // content.
        if (!inTable && p.pageBreakBefore && y_ > 0) newPage();
        double maxSize = p.size;
        // The largest run size in the paragraph sets one line height for all of its lines.
        for (auto sz : para.select_nodes(".//w:r/w:rPr/w:sz")) maxSize = std::max(maxSize, sz.node().attribute("w:val").as_double() / 2);
        const double lh = lineHeight(p, maxSize);
        // At least 36 pt, so narrow cells or large indents still leave room on each line.
        const double avail = std::max(36.0, width - p.left - p.right);
        double segment = 0;  // width of the text since the last page break
        double total = p.before;
        bool first = true;
        bool recorded = false;
        auto record = [&] {
            if (recorded) return;
            out_[para.internal_object()] = {page_, shown_};
            recorded = true;
        };
        // Turns the text gathered since the last page break into lines; the first line is narrower
        // by firstLine, and a hanging indent widens it. Example: avail 400, firstLine 20, segment
        // 900 gives firstWidth 380 and 1 + ceil(520 / 400) = 3 lines. An empty segment still gives
        // one line. Spacing before counts only for the first chunk.
        auto flush = [&](double extraHeight) {
            double firstWidth = avail - p.firstLine;
            int lines = segment <= firstWidth ? 1 : 1 + static_cast<int>(std::ceil((segment - firstWidth) / avail));
            double h = lines * lh + extraHeight + (first ? p.before : 0);
            // In a table the height is only gathered; total already began with the spacing before.
            if (inTable) {
                total += lines * lh + extraHeight;
            } else {
                // Checked before record, so a paragraph whose first line cannot fit on this page
                // is recorded on the next one.
                if (y_ > 0 && y_ + (first ? p.before : 0) + lh > geo_.textHeight) newPage();
                record();
                place(h);
            }
            first = false;
            segment = 0;
        };
        double pictures = 0;
        // Nodes come in document order. A tab counts as two font sizes and a symbol as one. A
        // picture counts its extent in EMUs divided by 12700, so cx 914400 is 72 pt.
        for (auto n : para.select_nodes(".//w:t | .//w:tab | .//w:br | .//wp:extent | .//w:sym")) {
            pugi::xml_node x = n.node();
            double size = p.size;
            // A run's own w:sz overrides the paragraph size for its text. A picture's extent has
            // no w:rPr beside it and uses the paragraph size.
            if (auto sz = attrNum(x.parent().child("w:rPr").child("w:sz"), "w:val")) size = *sz / 2;
            if (is(x, "w:t")) {
                // Field codes are not shown; w:t inside deleted text neither.
                if (is(x.parent().parent(), "w:del")) continue;
                segment += textWidth(x.text().get(), size);
            } else if (is(x, "w:tab")) {
                // A w:tab inside w:tabs is a tab stop in the paragraph properties, not a
                // character.
                if (!is(x.parent(), "w:tabs")) segment += size * 2;
            } else if (is(x, "w:sym")) {
                segment += size;
            } else if (is(x, "wp:extent")) {
                pictures += x.attribute("cy").as_double() / 12700;
                segment += x.attribute("cx").as_double() / 12700;
            } else if (is(x, "w:br")) {
                std::string_view type = x.attribute("w:type").value();
                // Outside tables, a page break closes the lines gathered so far, with their
                // pictures, and starts a page. Inside a table a page break, like a column break,
                // changes nothing.
                if (type == "page" && !inTable) {
                    flush(pictures);
                    pictures = 0;
                    newPage();
                } else if (type.empty() || type == "textWrapping") {
                    // A line break rounds the text up to whole lines plus a little, so what
                    // follows starts a new line. With avail 400 and firstLine 0, segment 250
                    // becomes 400.01 and flushes as two lines; at segment 0 it adds only 0.01.
                    segment = std::ceil(segment / avail) * avail + 0.01;
                }
            }
        }
        flush(pictures);
        // Spacing after is added without a page check outside tables; in a table it joins the cell
        // height.
        if (inTable) {
            record();
            *height += total + p.after;
        } else {
            y_ += p.after;
        }
        // A paragraph carrying w:sectPr ends its section after it is laid out, but only outside
        // tables.
        if (!inTable && para.child("w:pPr").child("w:sectPr")) endSection();
    }

    // Moves to the next collected section and does nothing after the last one. Every type but
    // continuous starts a page. evenPage and oddPage add a blank page when the new page has the
    // wrong parity: oddPage reached on page 4 goes on to 5. Without a restart the displayed number
    // keeps counting.
    void endSection() {
        if (sectIndex_ + 1 >= sects_.size()) return;
        ++sectIndex_;
        Geometry next = geometryOf(sects_[sectIndex_]);
        if (next.type != "continuous") {
            newPage();
            if ((next.type == "evenPage" && page_ % 2 == 1) || (next.type == "oddPage" && page_ % 2 == 0)) newPage();
        }
        geo_ = next;
        if (geo_.start) shown_ = *geo_.start;
    }

    // Each row is measured cell by cell first and then placed as one block.
    void table(pugi::xml_node tbl, double width) {
        for (auto tr : tbl.children("w:tr")) {
            int cells = 0;
            for (auto tc : tr.children("w:tc")) { (void)tc; ++cells; }
            // w:trHeight acts as a minimum height whatever its rule, in twentieths of a point.
            double rowHeight = attrNum(tr.child("w:trPr").child("w:trHeight"), "w:val").value_or(0) / 20;
            double height = 0;
            // Cells are laid out as if the row started here; their paragraphs get this page.
            for (auto tc : tr.children("w:tc")) {
                double cw = attrNum(tc.child("w:tcPr").child("w:tcW"), "w:w").value_or(0) / 20;
                std::string_view type = tc.child("w:tcPr").child("w:tcW").attribute("w:type").value();
                // Only a width in twentieths is taken. pct, auto or a missing width shares the
                // table width equally among the row's cells.
                if (type != "dxa" || cw <= 0) cw = width / std::max(1, cells);
                double h = 0;
                for (auto c : tc.children()) {
                    if (is(c, "w:p")) paragraph(c, cw - 10.8, true, &h);
                    else if (is(c, "w:tbl")) h += nestedHeight(c, cw);
                }
                height = std::max(height, h);
            }
            // Each row adds 2 pt beyond its tallest cell or its minimum height.
            height = std::max(height, rowHeight) + 2;
            // A row that does not fit goes whole to a new page. The pages recorded for its
            // paragraphs, nested tables included, are rewritten to that page.
            if (y_ > 0 && y_ + height > geo_.textHeight) {
                newPage();
                for (auto p : tr.select_nodes(".//w:p")) out_[p.node().internal_object()] = {page_, shown_};
            }
            place(height);
        }
    }

    // Height of a table inside a cell. Cells share the width equally and w:trHeight is not read.
    // Only paragraphs directly in each cell count, so a table nested one level deeper adds
    // nothing. Its paragraphs are recorded with the current page.
    double nestedHeight(pugi::xml_node tbl, double width) {
        double total = 0;
        for (auto tr : tbl.children("w:tr")) {
            int cells = 0;
            for (auto tc : tr.children("w:tc")) { (void)tc; ++cells; }
            double height = 0;
            for (auto tc : tr.children("w:tc")) {
                double h = 0;
                for (auto p : tc.children("w:p")) paragraph(p, width / std::max(1, cells), true, &h);
                height = std::max(height, h);
            }
            total += height + 2;
        }
        return total;
    }

    // Content controls are unwrapped through w:sdtContent, and w:customXml through its children.
    // Other body children, such as the body's w:sectPr, take no space.
    void block(pugi::xml_node c, double width) {
        if (is(c, "w:p")) paragraph(c, width, false, nullptr);
        else if (is(c, "w:tbl")) table(c, width);
        else if (is(c, "w:sdt") || is(c, "w:customXml"))
            for (auto k = c.child("w:sdtContent") ? c.child("w:sdtContent").first_child() : c.first_child(); k;
                 k = k.next_sibling())
                block(k, width);
    }

    Styles styles_;
    // The map belongs to Pagination's constructor and is keyed by each paragraph's pugixml object.
    std::unordered_map<const void*, std::pair<int, int>>& out_;
    std::vector<pugi::xml_node> sects_;
    // Index in sects_ of the section being laid out.
    std::size_t sectIndex_ = 0;
    Geometry geo_;
    // Physical pages, counted from 1; shown_ beside it is the number a PAGE field would show.
    int page_ = 1;
    int shown_ = 1;
    // Points already used on the current page.
    double y_ = 0;
};

} // namespace

// The layout runs once, here. where_ holds node pointers, so a lookup matches only nodes of the
// main document as the package had it parsed at this point.
Pagination::Pagination(Package& package) {
    std::unordered_map<const void*, std::pair<int, int>> out;
    Layout layout(package, out);
    pages_ = layout.pages();
    for (auto& [k, v] : out) where_[k] = {v.first, v.second};
}

int Pagination::physicalPage(pugi::xml_node para) const {
    auto it = where_.find(para.internal_object());
    return it == where_.end() ? 0 : it->second.page;
}

int Pagination::displayedPage(pugi::xml_node para) const {
    auto it = where_.find(para.internal_object());
    return it == where_.end() ? 0 : it->second.shown;
}

} // namespace bb::wp
