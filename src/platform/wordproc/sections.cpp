/*
 * Reads and edits the section properties of a document's body and the header and footer parts they
 * point to. sectionProperties lists each w:sectPr held by a body-level paragraph, then the body's
 * own, and creates that last one when it is missing. The exported functions fetch the list again
 * from doc.sectionProperties() on each call, so a section index is a place in that list. New
 * header and footer parts come from newPart, which registers the part, links it from the main part
 * and puts a default reference first in the section; dropIfUnused removes the relationship and the
 * part again once no w:sectPr uses its id.
 */
#include "platform/wordproc/sections.h"
#include "platform/wordproc/names.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace bb::wp {

namespace {

using names::kNsR;
using names::kNsW;
// Content types given to the header and footer parts that newPart creates.
const char* kHeaderType = "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml";
const char* kFooterType = "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml";

// A null node gives false, so callers can pass the result of a child() lookup that may have found
// nothing.
bool is(pugi::xml_node n, const char* name) { return n && std::strcmp(n.name(), name) == 0; }

// Children of w:sectPr in the schema's order; anything else goes last.
int sectRank(const char* name) {
    // rankIn gives a negative value for a name not in the list; such names get the list's size,
    // which ranks them after every known child.
    const int r = names::rankIn(names::kSectPrOrder, name);
    return r < 0 ? static_cast<int>(std::size(names::kSectPrOrder)) : r;
}

// Returns the existing child wherever it sits. With `create`, the new child goes before the first
// element child of higher rank, so it lands after children of equal rank and before unknown ones,
// which always rank last; it is appended when no such child exists.
pugi::xml_node sectChild(pugi::xml_node sect, const char* name, bool create) {
    if (auto c = sect.child(name)) return c;
    if (!create) return {};
    int rank = sectRank(name);
    for (auto c = sect.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && sectRank(c.name()) > rank) return sect.insert_child_before(name, c);
    return sect.append_child(name);
}

const char* refName(HeaderFooterKind kind) {
    return kind == HeaderFooterKind::Header ? "w:headerReference" : "w:footerReference";
}

// The first reference of the kind whose w:type is "default" or absent; "first" and "even"
// references are skipped.
pugi::xml_node defaultRef(pugi::xml_node sect, HeaderFooterKind kind) {
    for (auto r : sect.children(refName(kind))) {
        std::string_view type = r.attribute("w:type").value();
        if (type.empty() || type == "default") return r;
    }
    return {};
}

pugi::xml_node bodyOf(DocumentModel& doc) { return doc.story().body(); }

// "" for a null reference, an id the main part does not know, an external target, or a resolved
// target that is not a part of the package.
std::string partOfRef(DocumentModel& doc, pugi::xml_node ref) {
    if (!ref) return "";
    Package& pkg = doc.package();
    const std::string main = pkg.mainDocumentPart();
    auto rel = pkg.relationship(main, ref.attribute("r:id").value());
    if (!rel || rel->external) return "";
    std::string part = Package::resolveTarget(main, rel->target);
    return pkg.hasPart(part) ? part : "";
}

// New references carry r:id, so the main part's root must declare the r prefix; the declaration is
// added only when absent.
void ensureRelationshipNamespace(DocumentModel& doc) {
    pugi::xml_node root = doc.package().xml(doc.package().mainDocumentPart()).document_element();
    if (!root.attribute("xmlns:r")) root.append_attribute("xmlns:r") = kNsR;
}

// A new header or footer part holding a copy of `from`'s content (or one
// empty paragraph), referenced from `sect`.
std::string newPart(DocumentModel& doc, pugi::xml_node sect, HeaderFooterKind kind, const std::string& from) {
    Package& pkg = doc.package();
    const bool header = kind == HeaderFooterKind::Header;
    // The pattern's %d is filled to give a part name the package does not use yet.
    const std::string name = pkg.freePartName(header ? "word/header%d.xml" : "word/footer%d.xml");
    const char* root = header ? "w:hdr" : "w:ftr";
    // The root is written empty and self-closing; content is appended to it below, and it already
    // declares the w and r prefixes.
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<") + root +
                      " xmlns:w=\"" + kNsW + "\" xmlns:r=\"" + kNsR + "\"/>";
    pugi::xml_document& d = pkg.createXmlPart(name, xml, header ? kHeaderType : kFooterType);
    pugi::xml_node r = d.document_element();
    if (!from.empty()) {
        pugi::xml_node src = pkg.xml(from).document_element();
        // Namespaces the copied content may use.
        for (auto a : src.attributes())
            if (std::strncmp(a.name(), "xmlns", 5) == 0 && !r.attribute(a.name())) r.append_copy(a);
        // Attributes in the mc: namespace are carried over as well, once each.
        for (auto a : src.attributes())
            if (std::strncmp(a.name(), "mc:", 3) == 0 && !r.attribute(a.name())) r.append_copy(a);
        for (auto c : src.children()) r.append_copy(c);
        // Relationships of the copied content (pictures) come along.
        for (const auto& rel : pkg.relationships(from)) {
            std::string id = pkg.addRelationship(name, rel.type, rel.target, rel.external);
            if (id != rel.id) {
                for (auto n : r.select_nodes((std::string("//@*[.='") + rel.id + "']").c_str()))
                    n.attribute().set_value(id.c_str());
            }
        }
    }
    // A part with no copied content, or an empty source, gets one empty paragraph.
    if (!r.first_child()) r.append_child("w:p");
    // The target is the bare file name: "word/header3.xml" gives "header3.xml".
    std::string target = name.substr(name.rfind('/') + 1);
    std::string id = pkg.addRelationship(pkg.mainDocumentPart(), header ? rel::kHeader : rel::kFooter, target);
    ensureRelationshipNamespace(doc);
    pugi::xml_node ref;
    // The reference becomes the first child of the section, ahead of any other property.
    if (auto first = sect.first_child(); first) ref = sect.insert_child_before(refName(kind), first);
    else ref = sect.append_child(refName(kind));
    ref.append_attribute("w:type") = "default";
    ref.append_attribute("r:id") = id.c_str();
    return name;
}

// Drops a header or footer part nothing refers to any more.
void dropIfUnused(DocumentModel& doc, const std::string& relId) {
    for (auto sect : doc.sectionProperties())
        for (auto c : sect.children())
            if (std::string_view(c.attribute("r:id").value()) == relId) return;
    Package& pkg = doc.package();
    const std::string main = pkg.mainDocumentPart();
    auto rel = pkg.relationship(main, relId);
    if (!rel) return;
    std::string part = Package::resolveTarget(main, rel->target);
    pkg.removeRelationship(main, relId);
    if (pkg.hasPart(part)) pkg.removePart(part);
}

// Only w:t text and w:tab (as a tab) are collected, from every descendant; field codes live in
// w:instrText and so do not appear, and breaks and other elements add nothing.
std::string paragraphText(pugi::xml_node p) {
    std::string out;
    struct Walker : pugi::xml_tree_walker {
        std::string* out;
        bool for_each(pugi::xml_node& n) override {
            if (is(n, "w:t")) *out += n.text().get();
            else if (is(n, "w:tab")) *out += "\t";
            return true;
        }
    } w;
    w.out = &out;
    p.traverse(w);
    return out;
}

// Both w:instrText text and the w:instr of w:fldSimple are checked. After leading spaces the code
// must be "PAGE" followed by its end, a space or a backslash: " PAGE \* MERGEFORMAT" matches,
// "PAGEREF x" does not.
bool isPageField(pugi::xml_node p) {
    for (auto n : p.select_nodes(".//w:instrText | .//w:fldSimple")) {
        std::string code = is(n.node(), "w:fldSimple") ? n.node().attribute("w:instr").value() : n.node().text().get();
        auto b = code.find_first_not_of(' ');
        if (b != std::string::npos && code.compare(b, 4, "PAGE") == 0 &&
            (code.size() == b + 4 || code[b + 4] == ' ' || code[b + 4] == '\\'))
            return true;
    }
    return false;
}

pugi::xml_node ensurePPr(pugi::xml_node p) {
    if (auto pPr = p.child("w:pPr")) return pPr;
    // Prepending keeps w:pPr the paragraph's first child.
    return p.prepend_child("w:pPr");
}

// An empty styleId removes w:pStyle; otherwise w:pStyle is created as the first child of w:pPr and
// its w:val set.
void setParagraphStyle(pugi::xml_node p, const std::string& styleId) {
    pugi::xml_node pPr = ensurePPr(p);
    pugi::xml_node ps = pPr.child("w:pStyle");
    if (styleId.empty()) {
        if (ps) pPr.remove_child(ps);
        return;
    }
    if (!ps) ps = pPr.prepend_child("w:pStyle");
    if (!ps.attribute("w:val")) ps.append_attribute("w:val");
    ps.attribute("w:val") = styleId.c_str();
}

void setJustification(pugi::xml_node p, const char* jc) {
    pugi::xml_node pPr = ensurePPr(p);
    pugi::xml_node j = pPr.child("w:jc");
    if (!j) {
        // w:jc follows the indentation and spacing, precedes the rest.
        static const char* after[] = {"w:textDirection", "w:textAlignment", "w:textboxTightWrap", "w:outlineLvl",
                                      "w:divId", "w:cnfStyle", "w:rPr", "w:sectPr", "w:pPrChange"};
        // The new w:jc goes before the first child of w:pPr named in `after`, or at the end when
        // none is present.
        pugi::xml_node before;
        for (auto c : pPr.children()) {
            for (const char* a : after)
                if (is(c, a)) { before = c; break; }
            if (before) break;
        }
        j = before ? pPr.insert_child_before("w:jc", before) : pPr.append_child("w:jc");
        j.append_attribute("w:val");
    }
    if (!j.attribute("w:val")) j.append_attribute("w:val");
    j.attribute("w:val") = jc;
}

// Builds one w:r holding an optional w:fldChar, w:instrText and w:t, in that order;
// xml:space="preserve" keeps spaces such as those around " PAGE ".
void appendRun(pugi::xml_node p, const char* fldCharType, const char* instr, const char* text) {
    pugi::xml_node r = p.append_child("w:r");
    if (fldCharType) r.append_child("w:fldChar").append_attribute("w:fldCharType") = fldCharType;
    if (instr) {
        auto t = r.append_child("w:instrText");
        t.append_attribute("xml:space") = "preserve";
        t.text() = instr;
    }
    if (text) {
        auto t = r.append_child("w:t");
        t.append_attribute("xml:space") = "preserve";
        t.text() = text;
    }
}

} // namespace

// Only paragraphs that are direct children of the body are searched; one inside a table or content
// control is not. `last` is the last body-level w:sectPr. When there is none, one is appended to
// the body, so the result is never empty and the document may change.
std::vector<pugi::xml_node> sectionProperties(pugi::xml_node body) {
    std::vector<pugi::xml_node> out;
    pugi::xml_node last;
    for (auto c = body.first_child(); c; c = c.next_sibling()) {
        if (is(c, "w:p")) {
            if (auto s = c.child("w:pPr").child("w:sectPr")) out.push_back(s);
        } else if (is(c, "w:sectPr")) {
            last = c;
        }
    }
    if (!last) last = body.append_child("w:sectPr");
    out.push_back(last);
    return out;
}

// Each section but the last ends where the paragraph holding its w:sectPr (sectPr, then pPr, then
// p) ends. Example: a w:sectPr in a paragraph spanning [10, 20) gives a first span [0, 20), and
// the next section starts at 20. The last runs to the story's length.
std::vector<Span> sectionSpans(Story& story) {
    std::vector<Span> out;
    Pos from = 0;
    auto sects = sectionProperties(story.body());
    for (std::size_t i = 0; i + 1 < sects.size(); ++i) {
        Pos end = story.spanOf(sects[i].parent().parent()).end;
        out.push_back({from, end});
        from = end;
    }
    out.push_back({from, story.length()});
    return out;
}

// 0x0C is the character Story::insertText writes as a w:br of type page.
void insertPageBreak(DocumentModel& doc, LiveRange& r) { doc.insertText(r, "\x0C"); }

// The range is emptied and a paragraph mark inserted at its start, so `para` is the paragraph
// whose mark sits at the old start.
void insertSectionBreak(DocumentModel& doc, LiveRange& r) {
    doc.remove(r);
    Pos at = r.start;
    doc.insertText(r, "\r");
    pugi::xml_node para = doc.story().locate(at).para;
    // Word keeps section breaks out of tables; there the mark stays a mark.
    if (!para || para.parent() != bodyOf(doc)) return;
    DocumentModel::Edit edit(doc);
    edit.changed(para);
    edit.keepsIds();
    pugi::xml_node pPr = ensurePPr(para);
    // The next element sibling, skipping comments and other non-element nodes.
    pugi::xml_node next = para.next_sibling();
    while (next && next.type() != pugi::node_element) next = next.next_sibling();
    pugi::xml_node governing;
    // When the paragraph already ends a section, that end moves to the following paragraph (kept
    // if it has its own, copied if not), and the paragraph's own w:sectPr becomes the first
    // part's. When a table or the body's w:sectPr follows, nothing changes.
    if (pugi::xml_node own = pPr.child("w:sectPr")) {
        // The split paragraph ended a section: the later half keeps that end.
        if (is(next, "w:p") && next.child("w:pPr").child("w:sectPr")) {
            governing = next.child("w:pPr").child("w:sectPr");
        } else if (is(next, "w:p")) {
            governing = ensurePPr(next).append_copy(own);
        } else {
            governing = own;  // nothing after it to carry the end: no new section
            return;
        }
    } else {
        // Otherwise the properties of the enclosing section are found as the first paragraph-held
        // or body-level w:sectPr after the paragraph.
        for (auto c = next; c; c = c.next_sibling()) {
            if (is(c, "w:p") && c.child("w:pPr").child("w:sectPr")) { governing = c.child("w:pPr").child("w:sectPr"); break; }
            if (is(c, "w:sectPr")) { governing = c; break; }
        }
        // No later w:sectPr: the body's own, which sectionProperties creates if missing.
        if (!governing) governing = sectionProperties(bodyOf(doc)).back();
        // The copy is placed before w:pPrChange, which stays the last child of w:pPr. The
        // paragraph now ends a section with the copied properties, while `governing` goes on
        // governing the part after it.
        pugi::xml_node change = pPr.child("w:pPrChange");
        if (change) pPr.insert_copy_before(governing, change);
        else pPr.append_copy(governing);
    }
    // The part after the break starts on a new page, shows the same headers
    // and footers through its link, and does not restart numbering.
    while (auto h = governing.child("w:headerReference")) governing.remove_child(h);
    while (auto f = governing.child("w:footerReference")) governing.remove_child(f);
    if (auto t = governing.child("w:type")) governing.remove_child(t);
    if (auto pn = governing.child("w:pgNumType")) pn.remove_attribute("w:start");
}

void insertLeadingSection(DocumentModel& doc) {
    // A copy of the first section's properties is taken before the break changes them, to be
    // restored on the later section below.
    pugi::xml_document first;
    first.append_copy(doc.sectionProperties().front());
    auto r = doc.track(0, 0);
    insertSectionBreak(doc, *r);
    auto sects = doc.sectionProperties();
    pugi::xml_node mark = doc.story().locate(0).para;
    // When the break did not become a section at the start (the document opens with a table, for
    // example), the document is left as the break made it.
    if (sects.size() < 2 || !mark || sects[0].parent().parent() != mark) return;  // in a table: no section
    DocumentModel::Edit edit(doc);
    edit.changed(mark);
    edit.keepsIds();
    // The break's paragraph took the first paragraph's properties (a heading's
    // style and numbering among them): it keeps only the section's.
    pugi::xml_node pPr = mark.child("w:pPr");
    // The next sibling is saved before each removal so iteration survives it.
    for (pugi::xml_node c = pPr.first_child(); c;) {
        pugi::xml_node next = c.next_sibling();
        if (!is(c, "w:sectPr")) pPr.remove_child(c);
        c = next;
    }
    // `cover` is the new section's w:sectPr in the break's paragraph; `rest` governs everything
    // after it, stripped by insertSectionBreak of references, type and start.
    pugi::xml_node cover = sects[0], rest = sects[1];
    while (rest.first_child()) rest.remove_child(rest.first_child());
    // `rest` gets back every setting the first section had, references and w:titlePg among them.
    for (pugi::xml_node c : first.document_element().children()) rest.append_copy(c);
    if (auto t = rest.child("w:type")) rest.remove_child(t);  // starts on the page after the cover
    // A start value already present in the restored copy is kept; only a missing one becomes 1.
    if (pugi::xml_node pn = sectChild(rest, "w:pgNumType", true); !pn.attribute("w:start"))
        pn.append_attribute("w:start") = 1;
    // With no references of its own and no previous section to link to, the cover shows no header
    // or footer.
    for (const char* name : {"w:headerReference", "w:footerReference", "w:titlePg"})
        while (auto c = cover.child(name)) cover.remove_child(c);
    if (auto pn = cover.child("w:pgNumType")) pn.remove_attribute("w:start");
}

namespace {

bool onOff(pugi::xml_node n) {
    std::string_view v = n.attribute("w:val").value();
    // A missing w:val reads as "" and so counts as on; only "0", "false" and "off" turn it off.
    return !(v == "0" || v == "false" || v == "off");
}

// The paragraph starts a new page by itself: w:pageBreakBefore on it or on its
// style or a style that one is based on.
bool breaksBefore(DocumentModel& doc, pugi::xml_node p) {
    // A setting on the paragraph decides before any style. Up the w:basedOn chain the first style
    // with the setting decides; at most 20 styles are checked, so a cycle of styles ends the
    // search.
    if (auto b = p.child("w:pPr").child("w:pageBreakBefore")) return onOff(b);
    pugi::xml_node style = doc.styleById(p.child("w:pPr").child("w:pStyle").attribute("w:val").value());
    for (int guard = 0; style && guard < 20; ++guard) {
        if (auto b = style.child("w:pPr").child("w:pageBreakBefore")) return onOff(b);
        style = doc.styleById(style.child("w:basedOn").attribute("w:val").value());
    }
    return false;
}

pugi::xml_node nextElement(pugi::xml_node n) {
    n = n.next_sibling();
    while (n && n.type() != pugi::node_element) n = n.next_sibling();
    return n;
}

} // namespace

// The list is read once; removed paragraphs never hold a w:sectPr, so the other nodes in it stay
// valid. The loop covers each section boundary held by a paragraph and never the body's own
// w:sectPr.
int dropBlankLeadParagraphs(DocumentModel& doc) {
    auto sects = doc.sectionProperties();
    int dropped = 0;
    for (std::size_t i = 0; i + 1 < sects.size(); ++i) {
        // The later section's w:type says how it starts; continuous and next-column starts keep
        // their leading paragraph, and any other or a missing type counts as a new page.
        std::string_view type = sects[i + 1].child("w:type").attribute("w:val").value();
        if (type == "continuous" || type == "nextColumn") continue;
        pugi::xml_node lead = nextElement(sects[i].parent().parent());
        if (!is(lead, "w:p")) continue;
        // A paragraph counts as empty when its only element is w:pPr; a bookmark or any run keeps
        // it.
        bool empty = true;
        for (pugi::xml_node c : lead.children())
            if (c.type() == pugi::node_element && !is(c, "w:pPr")) empty = false;
        if (!empty || lead.child("w:pPr").child("w:sectPr")) continue;
        pugi::xml_node after = nextElement(lead);
        if (!is(after, "w:p") || !breaksBefore(doc, after)) continue;
        DocumentModel::Edit edit(doc);
        edit.changed(lead);
        edit.keepsIds();
        lead.parent().remove_child(lead);
        ++dropped;
    }
    return dropped;
}

bool linkedToPrevious(DocumentModel& doc, std::size_t index, HeaderFooterKind kind) {
    auto sects = doc.sectionProperties();
    // An index past the end, like the first section, reads as not linked.
    if (index == 0 || index >= sects.size()) return false;
    return !defaultRef(sects[index], kind);
}

std::string shownPart(DocumentModel& doc, std::size_t index, HeaderFooterKind kind, bool create) {
    auto sects = doc.sectionProperties();
    if (sects.empty()) return "";
    // An index past the end is treated as the last section.
    index = std::min(index, sects.size() - 1);
    // Counts i down from index to 0. Example: with references only on section 1, index 3 checks 3,
    // then 2, then 1, and returns section 1's part.
    for (std::size_t i = index + 1; i-- > 0;) {
        if (auto ref = defaultRef(sects[i], kind)) {
            std::string part = partOfRef(doc, ref);
            // The nearest reference decides even when its part is missing: without `create` that
            // gives "".
            if (!part.empty() || !create) return part;
            // A reference to a missing part: replace it.
            sects[i].remove_child(ref);
            return newPart(doc, sects[i], kind, "");
        }
    }
    // No section in the chain has a reference: with `create`, the new part is referenced from the
    // first section.
    return create ? newPart(doc, sects[0], kind, "") : "";
}

// Linking removes the section's own reference and, if nothing else uses it, its part. Unlinking
// copies what the previous section shows, which is what this section showed while linked; when
// that is "", newPart gives an empty paragraph.
void setLinkedToPrevious(DocumentModel& doc, std::size_t index, HeaderFooterKind kind, bool linked) {
    auto sects = doc.sectionProperties();
    if (index == 0 || index >= sects.size()) return;
    pugi::xml_node ref = defaultRef(sects[index], kind);
    if (linked) {
        if (!ref) return;
        std::string relId = ref.attribute("r:id").value();
        sects[index].remove_child(ref);
        dropIfUnused(doc, relId);
    } else {
        if (ref) return;
        newPart(doc, sects[index], kind, shownPart(doc, index - 1, kind, false));
    }
}

std::string headerFooterText(DocumentModel& doc, const std::string& part) {
    if (part.empty() || !doc.package().hasPart(part)) return "";
    std::string out;
    // Every w:p in the part contributes, including those inside tables.
    for (auto p : doc.package().xml(part).document_element().select_nodes(".//w:p"))
        out += paragraphText(p.node()) + "\r";
    return out;
}

// All existing content is replaced. Lines split at "\r", "\n" or "\r\n", and each line's text goes
// into one w:t as it stands. Empty text gives one empty paragraph, and a final separator adds
// none: "a\r\nb" gives "a" and "b"; "a\r" gives only "a"; "a\r\r" gives "a" and an empty
// paragraph.
void setHeaderFooterText(DocumentModel& doc, const std::string& part, const std::string& text,
                         const std::string& styleId) {
    pugi::xml_node root = doc.package().xml(part).document_element();
    while (root.first_child()) root.remove_child(root.first_child());
    std::size_t from = 0;
    do {
        std::size_t cut = text.find_first_of("\r\n", from);
        std::string line = text.substr(from, cut == std::string::npos ? std::string::npos : cut - from);
        pugi::xml_node p = root.append_child("w:p");
        if (!styleId.empty()) setParagraphStyle(p, styleId);
        if (!line.empty()) appendRun(p, nullptr, nullptr, line.c_str());
        if (cut == std::string::npos) break;
        from = cut + 1;
        if (text[cut] == '\r' && from < text.size() && text[from] == '\n') ++from;
    } while (from < text.size());
}

void setHeaderFooterStyle(DocumentModel& doc, const std::string& part, const std::string& styleId) {
    // Every w:p in the part, nested ones included; an empty styleId removes their w:pStyle.
    for (auto p : doc.package().xml(part).document_element().select_nodes(".//w:p"))
        setParagraphStyle(p.node(), styleId);
}

int pageNumberCount(DocumentModel& doc, const std::string& part) {
    if (part.empty() || !doc.package().hasPart(part)) return 0;
    int n = 0;
    // Counts paragraphs holding a PAGE field, so two fields in one paragraph count once.
    for (auto p : doc.package().xml(part).document_element().select_nodes(".//w:p"))
        if (isPageField(p.node())) ++n;
    return n;
}

void addPageNumber(DocumentModel& doc, const std::string& part, int alignment, const std::string& styleId) {
    // Any alignment other than 0 or 2 is centred.
    const char* jc = alignment == 0 ? "left" : alignment == 2 ? "right" : "center";
    pugi::xml_node root = doc.package().xml(part).document_element();
    // The first paragraph that already holds a PAGE field only gets its justification changed.
    for (auto p : root.select_nodes(".//w:p"))
        if (isPageField(p.node())) {
            setJustification(p.node(), jc);
            return;
        }
    // An empty part's only paragraph takes the number; otherwise a paragraph
    // of its own keeps the text there as it was.
    pugi::xml_node p;
    // Only direct w:p children count here. The sole paragraph is reused when it has no text,
    // drawing, picture or field char.
    auto paras = root.select_nodes("w:p");
    if (paras.size() == 1 && paragraphText(paras.first().node()).empty() &&
        !paras.first().node().select_node(".//w:drawing | .//w:pict | .//w:fldChar"))
        p = paras.first().node();
    else
        p = root.append_child("w:p");
    // An existing paragraph style is kept; `styleId` applies only when there is none.
    if (!styleId.empty() && !p.child("w:pPr").child("w:pStyle")) setParagraphStyle(p, styleId);
    setJustification(p, jc);
    // The field is five runs: begin, the " PAGE " code, separate, a placeholder result "1", end.
    appendRun(p, "begin", nullptr, nullptr);
    appendRun(p, nullptr, " PAGE ", nullptr);
    appendRun(p, "separate", nullptr, nullptr);
    appendRun(p, nullptr, nullptr, "1");
    appendRun(p, "end", nullptr, nullptr);
}

bool restartsNumbering(DocumentModel& doc, std::size_t index) {
    auto sects = doc.sectionProperties();
    if (index >= sects.size()) return false;
    // Any w:start value counts, not only 1.
    return static_cast<bool>(sects[index].child("w:pgNumType").attribute("w:start"));
}

void setRestartNumbering(DocumentModel& doc, std::size_t index, bool restart) {
    auto sects = doc.sectionProperties();
    if (index >= sects.size()) return;
    // Turning a restart off never creates w:pgNumType; one left without attributes stays.
    pugi::xml_node pn = sectChild(sects[index], "w:pgNumType", restart);
    if (!pn) return;
    if (restart) {
        // A start value already present is kept; only a missing one becomes 1.
        if (!pn.attribute("w:start")) pn.append_attribute("w:start") = 1;
    } else {
        pn.remove_attribute("w:start");
    }
}

} // namespace bb::wp
