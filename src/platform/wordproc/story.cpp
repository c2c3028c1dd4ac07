/*
 * Maps the body of a main document part to a run of positions in the manner of Word character
 * positions, and edits it by position. walk gives the count: text in UTF-16 units, one position
 * for each break, tab, field char or picture, and one after each paragraph and each table row.
 * Story keeps an entry, with its length and paragraph count, for every element child of the body,
 * and builds prefix sums of both lazily up to valid_, so the entry for a position or a paragraph
 * ordinal is found by binary search. Readers walk from the entry holding the start; writers split
 * runs with splitPoint, change the XML and then call reindex on the touched entries, which
 * re-measures them and drops the prefix sums from there on.
 */
#include "platform/wordproc/story.h"

#include "common/text.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace bb::wp {
namespace {

// Zero takes no position and is not descended into (bookmarks, properties, w:sectPr); Text takes
// its length; One takes one position; the other kinds are descended into, and Para and Row add one
// position after their children.
enum class Kind { Zero, Para, Table, Row, Cell, Container, Text, One };

Kind kindOf(pugi::xml_node n) {
    static const std::unordered_map<std::string_view, Kind> kinds = {
        {"w:p", Kind::Para},
        {"w:tbl", Kind::Table},
        {"w:tr", Kind::Row},
        {"w:tc", Kind::Cell},
        // Inline and block wrappers whose content belongs to the story.
        {"w:r", Kind::Container},
        {"w:hyperlink", Kind::Container},
        {"w:ins", Kind::Container},
        {"w:del", Kind::Container},
        {"w:moveFrom", Kind::Container},
        {"w:moveTo", Kind::Container},
        {"w:smartTag", Kind::Container},
        {"w:sdt", Kind::Container},
        {"w:sdtContent", Kind::Container},
        {"w:customXml", Kind::Container},
        {"w:fldSimple", Kind::Container},
        {"w:dir", Kind::Container},
        {"w:bdo", Kind::Container},
        {"w:body", Kind::Container},
        // Text.
        {"w:t", Kind::Text},
        {"w:delText", Kind::Text},
        {"w:instrText", Kind::Text},
        {"w:delInstrText", Kind::Text},
        // One position each. Pictures, objects and text boxes are one
        // character here; their inner text belongs to other stories.
        {"w:tab", Kind::One},
        {"w:ptab", Kind::One},
        {"w:br", Kind::One},
        {"w:cr", Kind::One},
        {"w:sym", Kind::One},
        {"w:noBreakHyphen", Kind::One},
        {"w:softHyphen", Kind::One},
        {"w:fldChar", Kind::One},
        {"w:footnoteReference", Kind::One},
        {"w:endnoteReference", Kind::One},
        {"w:commentReference", Kind::One},
        {"w:footnoteRef", Kind::One},
        {"w:endnoteRef", Kind::One},
        {"w:annotationRef", Kind::One},
        {"w:separator", Kind::One},
        {"w:continuationSeparator", Kind::One},
        {"w:pgNum", Kind::One},
        {"w:dayShort", Kind::One},
        {"w:dayLong", Kind::One},
        {"w:monthShort", Kind::One},
        {"w:monthLong", Kind::One},
        {"w:yearShort", Kind::One},
        {"w:yearLong", Kind::One},
        {"w:drawing", Kind::One},
        {"w:pict", Kind::One},
        {"w:object", Kind::One},
        {"w:contentPart", Kind::One},
        {"w:ruby", Kind::One},
        {"mc:AlternateContent", Kind::One},
        {"m:oMath", Kind::One},
        {"m:oMathPara", Kind::One},
    };
    // Names are matched as written, so elements are recognised only under the w:, m: and mc:
    // prefixes; any other element is Zero.
    auto it = kinds.find(n.name());
    return it == kinds.end() ? Kind::Zero : it->second;
}

bool isName(pugi::xml_node n, const char* name) { return std::strcmp(n.name(), name) == 0; }

// Counts lead bytes only; a four-byte sequence counts two, as a surrogate pair. Example: "aé" is
// 2, and a character of four UTF-8 bytes is 2.
Pos utf16Length(const char* s) {
    Pos n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p)
        if ((*p & 0xC0) != 0x80) n += *p >= 0xF0 ? 2 : 1;
    return n;
}

// Byte offset in UTF-8 text after `units` UTF-16 code units.
std::size_t byteOffset(std::string_view s, Pos units) {
    // Steps one UTF-8 sequence at a time, counting two units for four-byte leads. Example: in "a"
    // followed by a four-byte character and "b", 3 units give byte 5. One unit into the four-byte
    // character gives the offset after it, never inside it, and a sequence cut short by the
    // string's end stops at that end.
    std::size_t i = 0;
    while (i < s.size() && units > 0) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        units -= c >= 0xF0 ? 2 : 1;
        i = std::min(s.size(), i + len);
    }
    return i;
}

// The character a one-position element stands for in Range.Text.
char32_t charOf(pugi::xml_node n) {
    std::string_view name = n.name();
    if (name == "w:tab" || name == "w:ptab") return U'\t';
    if (name == "w:br") {
        std::string_view type = n.attribute("w:type").value();
        if (type == "page") return 0x0C;
        if (type == "column") return 0x0E;
        return 0x0B;
    }
    if (name == "w:cr") return 0x0B;
    if (name == "w:noBreakHyphen") return 0x1E;
    if (name == "w:softHyphen") return 0x1F;
    if (name == "w:footnoteReference" || name == "w:endnoteReference" || name == "w:footnoteRef" ||
        name == "w:endnoteRef")
        return 0x02;
    if (name == "w:commentReference" || name == "w:annotationRef") return 0x05;
    if (name == "w:fldChar") {
        std::string_view type = n.attribute("w:fldCharType").value();
        // Any fldCharType other than begin and separate is treated as end.
        return type == "begin" ? 0x13 : type == "separate" ? 0x14 : 0x15;
    }
    if (name == "w:sym") {
        // w:char is hexadecimal. A code from 0x20 to 0xFFF is shifted by 0xF000: "41" gives
        // 0xF041, "F0E0" stays 0xF0E0. Zero, a value that does not parse, or one past 0x10FFFF
        // gives '?'.
        unsigned long code = std::strtoul(n.attribute("w:char").value(), nullptr, 16);
        if (code > 0 && code < 0x110000) {
            if (code < 0x1000 && code >= 0x20) code += 0xF000;  // symbol fonts use the private area
            return static_cast<char32_t>(code);
        }
        return U'?';
    }
    if (name == "w:pgNum") return U'#';
    return 0x01;  // pictures, objects, shapes, math
}

// Walks an element in document order, counting positions. The visitor's
// methods return false to stop the walk.
template <class V>
bool walk(pugi::xml_node n, Pos& pos, V& v) {
    // enter sees every element, Zero ones included, so markers are reported at the position of the
    // content that follows them. A false return from any visitor call stops the whole walk.
    // Example: a paragraph with w:t "ab" and a w:tab has text at 0, the tab at 2 and its mark at
    // 3, for a length of 4.
    Kind k = kindOf(n);
    if (!v.enter(n, k, pos)) return false;
    switch (k) {
    case Kind::Zero:
        return true;
    case Kind::Text: {
        Pos len = utf16Length(n.child_value());
        if (!v.leaf(n, k, pos, len)) return false;
        pos += len;
        return true;
    }
    case Kind::One:
        if (!v.leaf(n, k, pos, 1)) return false;
        pos += 1;
        return true;
    default:
        break;
    }
    for (auto c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && !walk(c, pos, v)) return false;
    if (k == Kind::Para) {
        if (!v.mark(n, pos)) return false;
        pos += 1;
    } else if (k == Kind::Row) {
        if (!v.rowEnd(n, pos)) return false;
        pos += 1;
    }
    return true;
}

// The visitors are not virtual: walk is a template, so a derived struct's methods hide these
// defaults and are called directly.
struct Visitor {
    bool enter(pugi::xml_node, Kind, Pos) { return true; }
    bool leaf(pugi::xml_node, Kind, Pos, Pos) { return true; }
    bool mark(pugi::xml_node, Pos) { return true; }
    bool rowEnd(pugi::xml_node, Pos) { return true; }
};

struct MeasureVisitor : Visitor {
    std::int64_t paras = 0;
    bool enter(pugi::xml_node, Kind k, Pos) {
        // Paragraphs in tables count; those in text boxes do not, since pictures are One and not
        // descended into.
        if (k == Kind::Para) ++paras;
        return true;
    }
};

Pos lengthOf(pugi::xml_node n) {
    Pos pos = 0;
    Visitor v;
    walk(n, pos, v);
    return pos;
}

// The paragraph's mark ends a table cell when nothing but markup follows it in the cell.
bool endsCell(pugi::xml_node para) {
    pugi::xml_node parent = para.parent();
    if (!isName(parent, "w:tc")) return false;
    for (auto s = para.next_sibling(); s; s = s.next_sibling())
        if (s.type() == pugi::node_element && kindOf(s) != Kind::Zero) return false;
    return true;
}

// A leaf of a paragraph with its offset inside the paragraph.
struct Leaf {
    pugi::xml_node node;
    Kind kind;
    Pos start;
    Pos len;
};

// Offsets start at 0 for the paragraph's first content, and leaves inside hyperlinks, content
// controls and revisions are included. The paragraph mark is not a leaf, since only the children
// are walked.
std::vector<Leaf> leavesOf(pugi::xml_node para) {
    struct V : Visitor {
        std::vector<Leaf> out;
        bool leaf(pugi::xml_node n, Kind k, Pos pos, Pos len) {
            out.push_back({n, k, pos, len});
            return true;
        }
    } v;
    Pos pos = 0;
    for (auto c = para.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) walk(c, pos, v);
    return std::move(v.out);
}

void setText(pugi::xml_node t, std::string_view text) {
    t.text().set(std::string(text).c_str());
    // Leading and trailing spaces left by a split survive only with xml:space="preserve".
    if (!t.attribute("xml:space")) t.append_attribute("xml:space") = "preserve";
}

// The first child after the paragraph properties.
pugi::xml_node afterProps(pugi::xml_node para) {
    pugi::xml_node c = para.first_child();
    while (c && (c.type() != pugi::node_element || isName(c, "w:pPr"))) c = c.next_sibling();
    return c;
}

// Next sibling that holds story content (skips markers such as bookmarks).
pugi::xml_node nextContentSibling(pugi::xml_node n) {
    // A w:sectPr is also returned, though it is Zero, so callers can tell a paragraph that sits
    // just before the body's section properties.
    for (auto s = n.next_sibling(); s; s = s.next_sibling())
        if (s.type() == pugi::node_element && (kindOf(s) != Kind::Zero || isName(s, "w:sectPr"))) return s;
    return {};
}

// Names ending in "Pr", such as w:rPr or w:sdtPr; a name of two characters or fewer never matches.
bool isPropertyElement(pugi::xml_node n) {
    std::string_view name = n.name();
    return name.size() > 2 && name.substr(name.size() - 2) == "Pr";
}

// Run properties for new text: those of a run, or of the paragraph mark
// without its revision marks (which a run's properties may not hold).
void copyRunProps(pugi::xml_node run, pugi::xml_node formatRun, pugi::xml_node para) {
    // A run's w:rPr is copied whole. Otherwise the mark's w:rPr is copied without its revision
    // marks, and a copy left empty is removed.
    if (formatRun) {
        if (auto rpr = formatRun.child("w:rPr")) run.append_copy(rpr);
        return;
    }
    pugi::xml_node markProps = para.child("w:pPr").child("w:rPr");
    if (!markProps) return;
    pugi::xml_node rpr = run.append_copy(markProps);
    for (const char* drop : {"w:ins", "w:del", "w:moveFrom", "w:moveTo", "w:rPrChange"})
        while (auto d = rpr.child(drop)) rpr.remove_child(d);
    if (!rpr.first_child()) run.remove_child(rpr);
}

struct Point {
    pugi::xml_node parent;
    pugi::xml_node before;     // insert before this (null: append)
    pugi::xml_node formatRun;  // whose properties new text takes
};

pugi::xml_node insertAt(Point p, const char* name) {
    return p.before ? p.parent.insert_child_before(name, p.before) : p.parent.append_child(name);
}

// Splits the inline container `c` so that `before` starts a second copy of
// it; returns the point between the two copies (in c's parent).
Point splitContainer(pugi::xml_node c, pugi::xml_node before, pugi::xml_node formatRun) {
    bool headHasContent = false;
    for (auto k = c.first_child(); k && k != before; k = k.next_sibling())
        if (k.type() == pugi::node_element && !isPropertyElement(k)) headHasContent = true;
    if (!headHasContent) return {c.parent(), c, formatRun};
    if (!before) return {c.parent(), c.next_sibling(), formatRun};
    pugi::xml_node target = c;  // the element that gets a twin before it
    // Content control content cannot be split alone, so the whole w:sdt is twinned. The twin gets
    // a copy of w:sdtPr without its w:id, and the head goes into a new w:sdtContent.
    if (isName(c, "w:sdtContent")) target = c.parent();
    pugi::xml_node twin = target.parent().insert_child_before(target.name(), target);
    for (auto a = target.first_attribute(); a; a = a.next_attribute()) twin.append_copy(a);
    pugi::xml_node headHolder = twin;
    if (target != c) {
        if (auto pr = target.child("w:sdtPr")) {
            pugi::xml_node copy = twin.append_copy(pr);
            if (auto id = copy.child("w:id")) copy.remove_child(id);
        }
        headHolder = twin.append_child("w:sdtContent");
    } else {
        for (auto k = c.first_child(); k; k = k.next_sibling())
            if (k.type() == pugi::node_element && isPropertyElement(k)) headHolder.append_copy(k);
    }
    std::vector<pugi::xml_node> head;
    for (auto k = c.first_child(); k && k != before; k = k.next_sibling())
        if (!(k.type() == pugi::node_element && isPropertyElement(k))) head.push_back(k);
    for (auto k : head) headHolder.append_move(k);
    return {target.parent(), target, formatRun};
}

// The place in a paragraph's XML where content at `offset` goes; splits a
// text or run there. Content typed at a bookmark's end stays outside it;
// content typed at its start stays outside it as well.
Point splitPoint(pugi::xml_node para, Pos offset, bool toParagraph, bool skipEnds = true) {
    // At offset 0 or in a paragraph with no leaves, the point is after w:pPr. New text there takes
    // the format of the first leaf's run.
    std::vector<Leaf> leaves = leavesOf(para);
    Point p;
    if (offset <= 0 || leaves.empty()) {
        p.parent = para;
        p.before = afterProps(para);
        while (skipEnds && p.before && isName(p.before, "w:bookmarkEnd")) p.before = p.before.next_sibling();
        for (const Leaf& l : leaves)
            if (isName(l.node.parent(), "w:r")) { p.formatRun = l.node.parent(); break; }
        return p;
    }
    const Leaf* hit = nullptr;
    // The leaf taken is the one whose range (start, start+len] holds the offset. An offset at a
    // leaf's end belongs to that leaf, so new text follows it and takes its run's format. An
    // offset past every leaf takes the last leaf.
    for (const Leaf& l : leaves)
        if (l.len > 0 && l.start < offset && offset <= l.start + l.len) { hit = &l; break; }
    if (!hit) hit = &leaves.back();
    pugi::xml_node leaf = hit->node;
    // A text leaf cut inside is copied and both halves trimmed. Example: "hello" at offset 2
    // becomes "he" and "llo".
    if (offset < hit->start + hit->len && hit->kind == Kind::Text) {
        std::string text = leaf.child_value();
        std::size_t cut = byteOffset(text, offset - hit->start);
        pugi::xml_node rest = leaf.parent().insert_copy_after(leaf, leaf);
        setText(leaf, std::string_view(text).substr(0, cut));
        setText(rest, std::string_view(text).substr(cut));
    }
    // A leaf not inside a w:r (such as math placed in the paragraph itself) is treated as its own
    // run and gives no formatRun.
    pugi::xml_node run = isName(leaf.parent(), "w:r") ? leaf.parent() : leaf;
    if (run != leaf) {
        bool more = false;
        for (auto s = leaf.next_sibling(); s; s = s.next_sibling())
            if (s.type() == pugi::node_element) more = true;
        // Everything after the leaf in its run, including the "llo" half, moves to a new run with
        // the same attributes and w:rPr, so the point falls between the two runs.
        if (more) {
            pugi::xml_node twin = run.parent().insert_child_after("w:r", run);
            for (auto a = run.first_attribute(); a; a = a.next_attribute()) twin.append_copy(a);
            if (auto rpr = run.child("w:rPr")) twin.append_copy(rpr);
            std::vector<pugi::xml_node> tail;
            for (auto s = leaf.next_sibling(); s; s = s.next_sibling()) tail.push_back(s);
            for (auto s : tail) twin.append_move(s);
        }
        p.formatRun = run;
    }
    p.parent = run.parent();
    p.before = run.next_sibling();
    while (skipEnds && p.before && isName(p.before, "w:bookmarkEnd")) p.before = p.before.next_sibling();
    // With `toParagraph`, each container between the run and the paragraph is split, so the point
    // becomes a direct child of the paragraph, as a paragraph split needs.
    if (toParagraph)
        while (p.parent != para) p = splitContainer(p.parent, p.before, p.formatRun);
    return p;
}

// Only ancestors below `body` are checked.
bool isInsideCell(pugi::xml_node n, pugi::xml_node body) {
    for (auto p = n.parent(); p && p != body; p = p.parent())
        if (isName(p, "w:tc")) return true;
    return false;
}

// A run is removed when w:rPr is its only element; other elements are left alone.
void removeEmptyRun(pugi::xml_node run) {
    if (!isName(run, "w:r")) return;
    for (auto c = run.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && !isName(c, "w:rPr")) return;
    run.parent().remove_child(run);
}

// An empty piece is ignored, and a piece that starts where the last one ends extends it: (0,3)
// then (3,5) gives (0,5). Only the last piece is joined, so callers sort first for a full merge.
void addPiece(std::vector<Piece>& pieces, Pos a, Pos b) {
    if (a >= b) return;
    if (!pieces.empty() && pieces.back().second == a) pieces.back().second = b;
    else pieces.emplace_back(a, b);
}

} // namespace

Story::Story(pugi::xml_node body) : body_(body) {
    // A null body throws. The constructor then makes sure the story ends in a paragraph before
    // building the index.
    if (!body_) throw std::runtime_error("the document has no body");
    ensureFinalParagraph();
    rebuild();
}

// The last content element of the body decides. A paragraph, or a container such as a content
// control, is left; a table or no content at all gets an empty paragraph before the body's first
// w:sectPr, or at the end.
void Story::ensureFinalParagraph() {
    pugi::xml_node last;
    for (auto c = body_.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && kindOf(c) != Kind::Zero) last = c;
    if (last && isName(last, "w:p")) return;
    if (last && !isName(last, "w:tbl")) return;  // a content control or similar holding the last paragraph
    pugi::xml_node sect = body_.child("w:sectPr");
    if (sect) body_.insert_child_before("w:p", sect);
    else body_.append_child("w:p");
}

void Story::measure(Entry& e) {
    MeasureVisitor v;
    Pos pos = 0;
    walk(e.node, pos, v);
    e.len = pos;
    e.paras = v.paras;
}

// Every element child of the body gets an entry, Zero ones such as w:sectPr with length 0.
// indexOf_ maps each node's internal object to its entry. The prefix arrays hold n+1 values, with
// valid_ = 0 meaning only the leading 0 is known.
void Story::rebuild() {
    entries_.clear();
    indexOf_.clear();
    totalLen_ = 0;
    totalParas_ = 0;
    for (auto c = body_.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        Entry e{c};
        measure(e);
        totalLen_ += e.len;
        totalParas_ += e.paras;
        indexOf_[c.internal_object()] = entries_.size();
        entries_.push_back(e);
    }
    prefixLen_.assign(entries_.size() + 1, 0);
    prefixParas_.assign(entries_.size() + 1, 0);
    valid_ = 0;
}

std::size_t Story::recountIndexFor(pugi::xml_node node) {
    // Returns the entry to recount from: 0 for the body, npos for a node outside it.
    if (node == body_) return 0;
    pugi::xml_node top = node;
    while (top && top.parent() != body_) top = top.parent();
    if (!top) return npos;
    // A top-level element not yet indexed resolves to the nearest indexed sibling before it. An
    // index is used only while its entry still holds the same node. With no such sibling, 0 leads
    // to a full rebuild.
    for (pugi::xml_node c = top; c; c = c.previous_sibling()) {
        auto it = indexOf_.find(c.internal_object());
        if (it != indexOf_.end() && it->second < entries_.size() && entries_[it->second].node == c) return it->second;
    }
    return 0;
}

void Story::recountFrom(std::size_t first) {
    // first is clamped to the last entry, and reindex runs from there to the end.
    if (entries_.empty() || first == 0) rebuild();
    else reindex(std::min(first, entries_.size() - 1), entries_.size() - 1);
}

void Story::invalidateFrom(std::size_t i) { valid_ = std::min(valid_, i); }

// Fills prefix sums up to index upTo, clamped to the entry count. Example: with valid_ 2 and upTo
// 4, prefix values 3 and 4 are computed.
void Story::ensurePrefix(std::size_t upTo) {
    upTo = std::min(upTo, entries_.size());
    while (valid_ < upTo) {
        prefixLen_[valid_ + 1] = prefixLen_[valid_] + entries_[valid_].len;
        prefixParas_[valid_ + 1] = prefixParas_[valid_] + entries_[valid_].paras;
        ++valid_;
    }
}

Pos Story::entryStart(std::size_t i) {
    ensurePrefix(i);
    return prefixLen_[i];
}

std::int64_t Story::entryParas(std::size_t i) {
    ensurePrefix(i);
    return prefixParas_[i];
}

std::size_t Story::entryAtPos(Pos pos) {
    if (entries_.empty()) throw std::runtime_error("empty story");
    // A position outside the story gives the last entry with length, skipping trailing zero-length
    // entries such as w:sectPr, or 0.
    if (pos >= totalLen_ || pos < 0) {
        std::size_t i = entries_.size();
        while (i > 0 && entries_[i - 1].len == 0) --i;
        return i == 0 ? 0 : i - 1;
    }
    while (valid_ < entries_.size() && prefixLen_[valid_] <= pos) ensurePrefix(valid_ + 1);
    auto begin = prefixLen_.begin();
    auto it = std::upper_bound(begin, begin + static_cast<std::ptrdiff_t>(valid_) + 1, pos);
    return static_cast<std::size_t>(it - begin) - 1;
}

std::size_t Story::entryAtParagraph(std::int64_t ordinal) {
    while (valid_ < entries_.size() && prefixParas_[valid_] <= ordinal) ensurePrefix(valid_ + 1);
    auto begin = prefixParas_.begin();
    auto it = std::upper_bound(begin, begin + static_cast<std::ptrdiff_t>(valid_) + 1, ordinal);
    return static_cast<std::size_t>(it - begin) - 1;
}

std::size_t Story::topIndex(pugi::xml_node node) {
    pugi::xml_node n = node;
    while (n && n.parent() != body_) n = n.parent();
    // Throws when the node is outside the body, or when its top element has no entry because the
    // index has not been updated since it was added.
    if (!n) throw std::runtime_error("node outside the story");
    auto it = indexOf_.find(n.internal_object());
    if (it == indexOf_.end()) throw std::runtime_error("story index out of date");
    return it->second;
}

// Replaces entries first..last with fresh ones for every element now lying in the XML between the
// entries on either side. Top-level elements added or removed in that stretch are picked up,
// provided those neighbours are still in the body. Totals are corrected by the difference, and the
// indexes of every later entry are renumbered.
void Story::reindex(std::size_t first, std::size_t last) {
    last = std::min(last, entries_.size() - 1);
    pugi::xml_node prev = first > 0 ? entries_[first - 1].node : pugi::xml_node();
    pugi::xml_node next = last + 1 < entries_.size() ? entries_[last + 1].node : pugi::xml_node();
    for (std::size_t i = first; i <= last; ++i) {
        totalLen_ -= entries_[i].len;
        totalParas_ -= entries_[i].paras;
        indexOf_.erase(entries_[i].node.internal_object());
    }
    std::vector<Entry> fresh;
    for (auto c = prev ? prev.next_sibling() : body_.first_child(); c && c != next; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        Entry e{c};
        measure(e);
        totalLen_ += e.len;
        totalParas_ += e.paras;
        fresh.push_back(e);
    }
    auto at = entries_.begin() + static_cast<std::ptrdiff_t>(first);
    entries_.erase(at, entries_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(first), fresh.begin(), fresh.end());
    for (std::size_t i = first; i < entries_.size(); ++i) indexOf_[entries_[i].node.internal_object()] = i;
    prefixLen_.resize(entries_.size() + 1);
    prefixParas_.resize(entries_.size() + 1);
    invalidateFrom(first);
}

Pos Story::length() { return totalLen_; }
std::int64_t Story::paragraphCount() { return totalParas_; }

// UTF-8 text of [a, b), with field codes left out, as Range.Text gives it.
std::string Story::text(Pos a, Pos b) {
    b = std::min(b, totalLen_);
    std::string out;
    if (a >= b) return out;
    struct V : Visitor {
        Pos a, b;
        std::string& out;
        // inCode is a stack with one entry per open field: begin pushes true (in the code),
        // separate sets it false (in the result), end pops. Nested fields each keep their own
        // state.
        int fieldDepth = 0;       // inside field codes (between begin and separate)
        std::vector<bool> inCode;
        V(Pos a_, Pos b_, std::string& o) : a(a_), b(b_), out(o) {}
        bool enter(pugi::xml_node, Kind, Pos pos) { return pos < b; }
        bool leaf(pugi::xml_node n, Kind k, Pos pos, Pos len) {
            if (k == Kind::One && isName(n, "w:fldChar")) {
                std::string_view type = n.attribute("w:fldCharType").value();
                if (type == "begin") inCode.push_back(true);
                else if (type == "separate" && !inCode.empty()) inCode.back() = false;
                else if (type == "end" && !inCode.empty()) inCode.pop_back();
                // Field chars take a position but add no text, so the result can be shorter than b
                // - a.
                return true;
            }
            bool code = !inCode.empty() && inCode.back();
            if (pos + len <= a || pos >= b) return pos < b;
            if (k == Kind::Text) {
                // Text is sliced by UTF-16 units when a leaf straddles a or b; one-position
                // elements inside a field code are dropped as well.
                if (code || isName(n, "w:instrText") || isName(n, "w:delInstrText")) return true;
                std::string_view s = n.child_value();
                std::size_t from = byteOffset(s, std::max<Pos>(0, a - pos));
                std::size_t to = byteOffset(s, std::min(len, b - pos));
                out.append(s.substr(from, to - from));
            } else if (!code) {
                char32_t c = charOf(n);
                out += utf16ToUtf8(std::u16string(1, c > 0xFFFF ? u'?' : static_cast<char16_t>(c)));
            }
            return true;
        }
        bool mark(pugi::xml_node p, Pos pos) {
            // A paragraph mark reads "\r", the mark that ends a cell "\r\a", and a row end "\r\a".
            if (pos >= a && pos < b) out += endsCell(p) ? "\r\a" : "\r";
            return pos < b;
        }
        bool rowEnd(pugi::xml_node, Pos pos) {
            if (pos >= a && pos < b) out += "\r\a";
            return pos < b;
        }
    } v(a, b, out);
    for (std::size_t i = entryAtPos(a); i < entries_.size(); ++i) {
        Pos pos = entryStart(i);
        if (pos >= b) break;
        if (!walk(entries_[i].node, pos, v)) break;
    }
    return out;
}

// One UTF-16 unit per position, with field chars included, so for valid UTF-8 text index k of the
// result is position a + k.
std::u16string Story::positionText(Pos a, Pos b) {
    b = std::min(b, totalLen_);
    std::u16string out;
    if (a >= b) return out;
    struct V : Visitor {
        Pos a, b;
        std::u16string& out;
        V(Pos a_, Pos b_, std::u16string& o) : a(a_), b(b_), out(o) {}
        bool enter(pugi::xml_node, Kind, Pos pos) { return pos < b; }
        bool leaf(pugi::xml_node n, Kind k, Pos pos, Pos len) {
            if (pos + len <= a || pos >= b) return pos < b;
            if (k == Kind::Text) {
                std::u16string s = utf8ToUtf16(n.child_value());
                Pos from = std::max<Pos>(0, a - pos), to = std::min(len, b - pos);
                out.append(s, static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
            } else {
                char32_t c = charOf(n);
                out.push_back(c > 0xFFFF ? u'?' : static_cast<char16_t>(c));
            }
            return true;
        }
        bool mark(pugi::xml_node p, Pos pos) {
            // Here a cell-ending mark and a row end are each a single '\a'.
            if (pos >= a && pos < b) out.push_back(endsCell(p) ? u'\a' : u'\r');
            return pos < b;
        }
        bool rowEnd(pugi::xml_node, Pos pos) {
            if (pos >= a && pos < b) out.push_back(u'\a');
            return pos < b;
        }
    } v(a, b, out);
    for (std::size_t i = entryAtPos(a); i < entries_.size(); ++i) {
        Pos pos = entryStart(i);
        if (pos >= b) break;
        if (!walk(entries_[i].node, pos, v)) break;
    }
    return out;
}

// The position is clamped to [0, length - 1]. The first paragraph whose mark is at or after it is
// returned. Example: a paragraph starting at 10 with "abc" has its mark at 13; position 12 gives
// offset 2 and content length 3. A row-end position gives offset 0 of the next paragraph. With no
// mark at or after the position, it throws.
ParagraphSpot Story::locate(Pos pos) {
    if (pos >= totalLen_) pos = totalLen_ - 1;
    if (pos < 0) pos = 0;
    struct V : Visitor {
        Pos target;
        Pos paraStart = 0;
        ParagraphSpot spot;
        bool enter(pugi::xml_node, Kind k, Pos pos) {
            if (k == Kind::Para) paraStart = pos;
            return true;
        }
        bool mark(pugi::xml_node p, Pos pos) {
            if (pos < target) return true;
            spot.para = p;
            spot.start = paraStart;
            spot.contentLength = pos - paraStart;
            spot.offset = std::max<Pos>(0, target - paraStart);
            return false;
        }
    } v;
    v.target = pos;
    for (std::size_t i = entryAtPos(pos); i < entries_.size(); ++i) {
        Pos p = entryStart(i);
        if (!walk(entries_[i].node, p, v)) return v.spot;
    }
    throw std::runtime_error("position outside the story");
}

// -1 when the node's top element is not indexed, or when the node lies inside an element the walk
// does not enter, such as a picture or a bookmark. A marker's position is that of the content
// after it.
Pos Story::positionOf(pugi::xml_node node) {
    std::size_t i;
    try {
        i = topIndex(node);
    } catch (const std::runtime_error&) {
        return -1;
    }
    struct V : Visitor {
        pugi::xml_node target;
        Pos found = -1;
        bool enter(pugi::xml_node n, Kind, Pos pos) {
            if (n != target) return true;
            found = pos;
            return false;
        }
    } v;
    v.target = node;
    Pos pos = entryStart(i);
    walk(entries_[i].node, pos, v);
    return v.found;
}

Span Story::spanOf(pugi::xml_node block) {
    Pos start = positionOf(block);
    if (start < 0) return {-1, -1};
    // For a paragraph the span includes its mark.
    return {start, start + lengthOf(block)};
}

pugi::xml_node Story::paragraphAt(std::int64_t ordinal) {
    if (ordinal < 0 || ordinal >= totalParas_) return {};
    std::size_t i = entryAtParagraph(ordinal);
    // Counts paragraphs down from the entry's first, in document order with table cells included;
    // positions are not needed, so the walk starts at 0.
    struct V : Visitor {
        std::int64_t left;
        pugi::xml_node found;
        bool enter(pugi::xml_node n, Kind k, Pos) {
            if (k != Kind::Para) return true;
            if (left-- == 0) {
                found = n;
                return false;
            }
            return true;
        }
    } v;
    v.left = ordinal - entryParas(i);
    Pos pos = 0;
    walk(entries_[i].node, pos, v);
    return v.found;
}

std::int64_t Story::paragraphOrdinal(Pos pos) {
    pugi::xml_node para = locate(pos).para;
    std::size_t i = topIndex(para);
    struct V : Visitor {
        pugi::xml_node target;
        std::int64_t count = 0;
        bool enter(pugi::xml_node n, Kind k, Pos) {
            // The target stops the walk before it is counted, so count is the number of paragraphs
            // before it in the entry.
            if (n == target) return false;
            if (k == Kind::Para) ++count;
            return true;
        }
    } v;
    v.target = para;
    Pos p = 0;
    walk(entries_[i].node, p, v);
    return entryParas(i) + v.count;
}

std::vector<pugi::xml_node> Story::paragraphsIn(Pos a, Pos b) {
    std::vector<pugi::xml_node> out;
    std::int64_t first = paragraphOrdinal(a);
    // b is exclusive: with paragraphs [0, 4) and [4, 9), a = 2 and b = 4 give only the first. An
    // empty range gives the paragraph at a.
    std::int64_t last = b > a ? paragraphOrdinal(b - 1) : first;
    for (std::int64_t k = first; k <= last; ++k) out.push_back(paragraphAt(k));
    return out;
}

// Only tables that are body children are returned; nested ones are part of their outer table's
// entry.
std::vector<pugi::xml_node> Story::tablesIn(Pos a, Pos b) {
    std::vector<pugi::xml_node> out;
    if (totalLen_ == 0) return out;
    for (std::size_t i = entryAtPos(a); i < entries_.size(); ++i) {
        Pos s = entryStart(i), e = s + entries_[i].len;
        // A table that starts at b is left out unless the range is empty, so a collapsed range at
        // a table's start returns that table.
        if (s > b || (s == b && b > a)) break;
        if (isName(entries_[i].node, "w:tbl") && e > a) out.push_back(entries_[i].node);
    }
    return out;
}

bool Story::inTable(Pos pos) { return isInsideCell(locate(pos).para, body_); }

std::string Story::paragraphStyleId(pugi::xml_node para) {
    return para.child("w:pPr").child("w:pStyle").attribute("w:val").value();
}

void Story::setParagraphStyleId(pugi::xml_node para, const std::string& styleId) {
    pugi::xml_node ppr = para.child("w:pPr");
    if (!ppr) ppr = para.prepend_child("w:pPr");
    pugi::xml_node ps = ppr.child("w:pStyle");
    if (styleId.empty()) {
        if (ps) ppr.remove_child(ps);
        return;
    }
    if (!ps) ps = ppr.prepend_child("w:pStyle");
    if (!ps.attribute("w:val")) ps.append_attribute("w:val");
    ps.attribute("w:val") = styleId.c_str();
}

Pos Story::contentLength(pugi::xml_node para) { return lengthOf(para) - 1; }

// A new paragraph is inserted before this one and takes the content before the split, plus a copy
// of w:pPr without w:sectPr. The original keeps the rest, its node and any section end. The
// returned position is the new mark's. Example: "abcd" split at 2 gives "ab" and "cd".
Pos Story::insertParagraphMark(Pos pos) {
    ParagraphSpot spot = locate(pos);
    std::size_t i = topIndex(spot.para);
    Point pt = splitPoint(spot.para, spot.offset, true);
    pugi::xml_node para = spot.para;
    pugi::xml_node q = para.parent().insert_child_before("w:p", para);
    if (auto ppr = para.child("w:pPr")) {
        pugi::xml_node copy = q.append_copy(ppr);
        if (auto sect = copy.child("w:sectPr")) copy.remove_child(sect);
    }
    std::vector<pugi::xml_node> head;
    for (auto c = afterProps(para); c && c != pt.before; c = c.next_sibling()) head.push_back(c);
    for (auto c : head) q.append_move(c);
    // A split at the end of a non-empty paragraph leaves the original as the new empty paragraph
    // after it, and that paragraph takes the next style.
    if (spot.offset > 0 && spot.offset == spot.contentLength && nextStyle_) {
        std::string next = nextStyle_(nextStyleContext_, paragraphStyleId(para));
        if (!next.empty()) setParagraphStyleId(para, next);
    }
    // When the paragraph is a body child, the paragraph inserted before it lies within the stretch
    // reindex re-reads.
    reindex(i, i);
    return spot.start + spot.offset;
}

// Each "\r", "\n" or "\r\n" becomes a paragraph mark, and each piece between becomes one new run
// at the point, inside any hyperlink or content control there. Tabs, 0x0B and 0x0C become w:tab,
// w:br and a page w:br; other control characters are dropped and take no position. Returns the
// positions added. Example: "x\r\ny" gives 3, and "a\r" ends in a new mark.
Pos Story::insertText(Pos pos, std::string_view utf8, bool insideEndingBookmarks) {
    Pos cur = pos;
    std::size_t i = 0;
    bool firstPiece = true;
    while (i <= utf8.size()) {
        std::size_t j = utf8.find_first_of("\r\n", i);
        if (j == std::string_view::npos) j = utf8.size();
        if (!firstPiece) {
            insertParagraphMark(cur);
            ++cur;
        }
        firstPiece = false;
        std::string_view piece = utf8.substr(i, j - i);
        if (!piece.empty()) {
            ParagraphSpot spot = locate(cur);
            std::size_t top = topIndex(spot.para);
            // With `insideEndingBookmarks`, text goes before the bookmark ends at the point and so
            // inside those bookmarks.
            Point pt = splitPoint(spot.para, spot.offset, false, !insideEndingBookmarks);
            pugi::xml_node run = insertAt(pt, "w:r");
            copyRunProps(run, pt.formatRun, spot.para);
            std::string buf;
            Pos units = 0;
            auto flush = [&]() {
                if (buf.empty()) return;
                setText(run.append_child("w:t"), buf);
                buf.clear();
            };
            for (std::size_t k = 0; k < piece.size(); ++k) {
                unsigned char c = static_cast<unsigned char>(piece[k]);
                if (c == '\t') {
                    flush();
                    run.append_child("w:tab");
                    ++units;
                } else if (c == 0x0B || c == 0x0C) {
                    flush();
                    pugi::xml_node br = run.append_child("w:br");
                    if (c == 0x0C) br.append_attribute("w:type") = "page";
                    ++units;
                } else if (c < 0x20) {
                    // control characters other than these cannot stand in XML
                } else {
                    buf.push_back(static_cast<char>(c));
                    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
                }
            }
            flush();
            reindex(top, top);
            cur += units;
        }
        if (j >= utf8.size()) break;
        i = j + 1;
        if (utf8[j] == '\r' && i < utf8.size() && utf8[i] == '\n') ++i;
    }
    return cur - pos;
}

// Start and end are paired by w:id, walking only entries ia..ib, so a bookmark that starts earlier
// stays. A pair goes when both lie in [a, b] and it covers content, or is collapsed strictly
// inside. Example, a=5, b=10: [6,8] goes, [4,8] stays, a collapsed one at 7 goes, one at 5 stays.
void Story::removeBookmarksWithin(Pos a, Pos b) {
    b = std::min(b, totalLen_);
    if (a >= b) return;
    std::size_t ia = entryAtPos(a), ib = entryAtPos(b - 1);
    {
        struct V : Visitor {
            std::unordered_map<std::string, std::pair<pugi::xml_node, Pos>> starts;
            std::vector<std::pair<pugi::xml_node, pugi::xml_node>> doomed;
            Pos a, b;
            bool enter(pugi::xml_node n, Kind, Pos pos) {
                if (isName(n, "w:bookmarkStart")) {
                    starts[n.attribute("w:id").value()] = {n, pos};
                } else if (isName(n, "w:bookmarkEnd")) {
                    auto it = starts.find(n.attribute("w:id").value());
                    if (it != starts.end()) {
                        Pos s = it->second.second, e = pos;
                        if (s >= a && e <= b && (s < e || (a < s && s < b)))
                            doomed.emplace_back(it->second.first, n);
                    }
                }
                return true;
            }
        } v;
        v.a = a;
        v.b = b;
        for (std::size_t i = ia; i <= ib; ++i) {
            Pos pos = entryStart(i);
            walk(entries_[i].node, pos, v);
        }
        for (auto& [s, e] : v.doomed) {
            s.parent().remove_child(s);
            e.parent().remove_child(e);
        }
    }

}

// Returns the ranges actually removed, sorted and merged, in positions from before the removal.
// Bookmarks go first, while positions still hold.
std::vector<Piece> Story::remove(Pos a, Pos b) {
    std::vector<Piece> pieces;
    a = std::max<Pos>(0, a);
    b = std::min(b, totalLen_);
    if (a >= b) return pieces;
    std::size_t ia = entryAtPos(a), ib = entryAtPos(b - 1);

    removeBookmarksWithin(a, b);

    std::vector<std::pair<pugi::xml_node, Pos>> merges;
    std::vector<pugi::xml_node> doomedTables;
    // The last entry to re-measure, extended when a merge reaches a later top-level paragraph.
    std::size_t lastTouched = ib;

    // Removes text of paragraph `para` starting at `start`, within [a, b).
    auto removeInline = [&](pugi::xml_node para, Pos start) {
        // A leaf cut by a or b is trimmed; one covered whole is removed, and its parent is kept
        // for an empty-run check.
        std::vector<Leaf> leaves = leavesOf(para);
        std::vector<pugi::xml_node> runs;
        for (const Leaf& l : leaves) {
            Pos ls = start + l.start, le = ls + l.len;
            Pos x = std::max(ls, a), y = std::min(le, b);
            if (x >= y) continue;
            pugi::xml_node parent = l.node.parent();
            if (l.kind == Kind::Text && (x > ls || y < le)) {
                std::string s = l.node.child_value();
                std::size_t from = byteOffset(s, x - ls), to = byteOffset(s, y - ls);
                s.erase(from, to - from);
                setText(l.node, s);
            } else {
                parent.remove_child(l.node);
                runs.push_back(parent);
            }
            addPiece(pieces, x, y);
        }
        // A run can be listed once for each of its leaves; after its first removal it has no
        // parent and is skipped.
        for (auto r : runs)
            if (r.parent()) removeEmptyRun(r);
    };

    // Walks block-level children of a container.
    std::function<void(pugi::xml_node, Pos&)> blocks;
    auto block = [&](pugi::xml_node n, Pos& pos) {
        Kind k = kindOf(n);
        // Length is taken before anything changes, and `pos` advances by it, so every position in
        // the walk is a pre-removal position even as earlier content goes.
        Pos len = lengthOf(n);
        Pos s = pos, e = pos + len;
        pos = e;
        if (e <= a || s >= b) return;
        switch (k) {
        case Kind::Para: {
            removeInline(n, s);
            Pos markPos = e - 1;
            pugi::xml_node next = nextContentSibling(n);
            // A covered mark is only noted here. A mark followed by nothing or by the body's
            // w:sectPr stays, as does the last paragraph of a cell or of the story.
            if (markPos >= a && markPos < b && next && !isName(next, "w:sectPr")) merges.emplace_back(n, markPos);
            break;
        }
        case Kind::Table:
            // A table covered whole goes as one piece. A partly covered one is entered row by row
            // and cell by cell, and row ends never go.
            if (a <= s && e <= b) {
                doomedTables.push_back(n);
                addPiece(pieces, s, e);
                break;
            }
            [[fallthrough]];
        case Kind::Row:
        case Kind::Cell:
        case Kind::Container: {
            Pos inner = s;
            blocks(n, inner);
            break;
        }
        default:
            break;
        }
    };
    blocks = [&](pugi::xml_node container, Pos& pos) {
        std::vector<pugi::xml_node> kids;
        for (auto c = container.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element) kids.push_back(c);
        for (auto c : kids) block(c, pos);
    };
    std::vector<pugi::xml_node> tops;
    for (std::size_t i = ia; i <= ib; ++i) tops.push_back(entries_[i].node);
    Pos pos = entryStart(ia);
    for (auto n : tops) block(n, pos);

    // Tables are removed before merging, so a paragraph just before a removed table merges with
    // the paragraph after it.
    for (auto t : doomedTables) {
        // Bookmark ends that reach outside the table stay in the story.
        std::vector<pugi::xml_node> markers;
        for (auto d : t.select_nodes(".//w:bookmarkStart | .//w:bookmarkEnd")) markers.push_back(d.node());
        for (auto m : markers) t.parent().insert_move_before(m, t);
        t.parent().remove_child(t);
    }
    // Merges run last to first, so consecutive covered marks fold every paragraph into the one
    // after the last of them. A mark whose next content is a table is not removed or reported. The
    // joined paragraph keeps the next one's w:pPr; the earlier paragraph's properties, and any
    // w:sectPr in them, are discarded.
    for (auto it = merges.rbegin(); it != merges.rend(); ++it) {
        pugi::xml_node p = it->first;
        pugi::xml_node next = nextContentSibling(p);
        if (!next || !isName(next, "w:p")) continue;
        addPiece(pieces, it->second, it->second + 1);
        if (next.parent() == body_) lastTouched = std::max(lastTouched, topIndex(next));
        std::vector<pugi::xml_node> moving;
        for (auto c = afterProps(p); c; c = c.next_sibling()) moving.push_back(c);
        // Markers between the two paragraphs, such as bookmarks moved out of a removed table, go
        // with the content.
        for (auto c = p.next_sibling(); c && c != next; c = c.next_sibling()) moving.push_back(c);
        pugi::xml_node before = afterProps(next);
        for (auto c : moving) {
            if (before) next.insert_move_before(c, before);
            else next.append_move(c);
        }
        p.parent().remove_child(p);
    }
    std::sort(pieces.begin(), pieces.end());
    std::vector<Piece> merged;
    for (auto& pc : pieces) addPiece(merged, pc.first, pc.second);
    reindex(ia, lastTouched);
    return merged;
}

// Copies the source's element children, except w:sectPr, into the story as blocks. Returns where
// they start and how many positions the story grew by.
std::pair<Pos, Pos> Story::insertBlocks(Pos pos, pugi::xml_node source) {
    std::vector<pugi::xml_node> kids;
    for (auto c = source.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && !isName(c, "w:sectPr")) kids.push_back(c);
    ParagraphSpot spot = locate(pos);
    // A position inside a paragraph's content splits it first, and the blocks go before the later
    // half. That split's mark is not counted in the returned growth.
    if (spot.offset > 0 && spot.offset < spot.contentLength) {
        insertParagraphMark(pos);
        spot = locate(pos + 1);
    }
    // With nothing to insert, the split (if any) remains.
    if (kids.empty()) return {spot.start + spot.offset, 0};
    pugi::xml_node para = spot.para;
    std::size_t i = topIndex(para);
    Pos before = totalLen_;
    Pos at;
    pugi::xml_node parent = para.parent();
    pugi::xml_node last;
    // At offset 0 the blocks go before the paragraph; at its end (a non-empty paragraph) they go
    // after it, in the same container, so inside a cell when the paragraph is in one.
    if (spot.offset == 0) {
        at = spot.start;
        for (auto k : kids) last = parent.insert_copy_before(k, para);
    } else {
        at = spot.start + spot.contentLength + 1;
        pugi::xml_node after = para;
        for (auto k : kids) after = last = parent.insert_copy_after(k, after);
        // A table left last in its container, or just before the body's w:sectPr, gets an empty
        // paragraph after it.
        if (!isName(last, "w:p")) {
            pugi::xml_node follow = nextContentSibling(last);
            if (!follow || isName(follow, "w:sectPr")) parent.insert_child_after("w:p", last);
        }
    }
    // Blocks added next to a top-level paragraph fall between its neighbouring entries, so reindex
    // picks them up.
    reindex(i, i);
    return {at, totalLen_ - before};
}

pugi::xml_node Story::insertMarker(Pos pos, const char* name) {
    // At or past the end, the marker becomes a body child before the last w:sectPr. Re-reading the
    // last entry's stretch adds it as an entry.
    if (pos >= totalLen_) {
        pugi::xml_node sect;
        for (auto c = body_.last_child(); c; c = c.previous_sibling())
            if (isName(c, "w:sectPr")) { sect = c; break; }
        pugi::xml_node m = sect ? body_.insert_child_before(name, sect) : body_.append_child(name);
        reindex(entries_.size() - 1, entries_.size() - 1);
        return m;
    }
    ParagraphSpot spot = locate(pos);
    // Inside a paragraph only runs are split, which keeps lengths, and a marker of a Zero kind
    // takes no position, so no reindex follows.
    Point pt = splitPoint(spot.para, spot.offset, false);
    return insertAt(pt, name);
}

std::vector<Story::BookmarkSpot> Story::bookmarksIn(Pos a, Pos b) {
    struct V : Visitor {
        Pos a, b;
        std::unordered_map<std::string, std::pair<pugi::xml_node, Pos>> starts;
        std::vector<BookmarkSpot> out;
        bool enter(pugi::xml_node n, Kind, Pos pos) {
            // The walk stops past b; starts count only at or after a. The result therefore holds
            // bookmarks starting in [a, b] and ending at or before b.
            if (pos > b) return false;
            if (isName(n, "w:bookmarkStart")) {
                if (pos >= a) starts[n.attribute("w:id").value()] = {n, pos};
            } else if (isName(n, "w:bookmarkEnd")) {
                auto it = starts.find(n.attribute("w:id").value());
                if (it != starts.end()) out.push_back({it->second.first, n, it->second.second, pos});
            }
            return true;
        }
    } v;
    v.a = a;
    v.b = b;
    if (entries_.empty()) return {};
    std::size_t i = entryAtPos(a);
    while (i > 0 && entries_[i - 1].len == 0) --i;  // markers between blocks
    for (; i < entries_.size(); ++i) {
        Pos pos = entryStart(i);
        if (pos > b) break;
        if (!walk(entries_[i].node, pos, v)) break;
    }
    return std::move(v.out);
}

void Story::removeMarker(pugi::xml_node marker) {
    // A null or detached marker is ignored.
    if (!marker || !marker.parent()) return;
    // A body-level marker is an entry of its own, so its stretch is re-read; the neighbouring
    // entries are still in place.
    if (marker.parent() == body_) {
        std::size_t i = topIndex(marker);
        body_.remove_child(marker);
        reindex(i, i);
    } else {
        marker.parent().remove_child(marker);
    }
}

std::vector<pugi::xml_node> Story::runsIn(Pos a, Pos b) {
    std::vector<pugi::xml_node> runs;
    b = std::min(b, totalLen_);
    if (a >= b) return runs;
    // Split at the end first so the start's split does not move it.
    for (Pos cut : {b, a}) {
        ParagraphSpot spot = locate(cut);
        // Only a boundary inside a paragraph's content needs a split; a boundary at either end of
        // a paragraph already falls between runs.
        if (spot.offset > 0 && spot.offset < spot.contentLength) splitPoint(spot.para, spot.offset, false);
    }
    for (pugi::xml_node para : paragraphsIn(a, b)) {
        Pos start = positionOf(para);
        for (const Leaf& l : leavesOf(para)) {
            Pos ls = start + l.start;
            // A run is listed when one of its leaves lies wholly in [a, b). Empty leaves and
            // leaves not held by a w:r are skipped, and a run is listed once when its leaves come
            // together.
            if (ls < a || ls + l.len > b || l.len == 0) continue;
            pugi::xml_node r = l.node.parent();
            if (isName(r, "w:r") && (runs.empty() || runs.back() != r)) runs.push_back(r);
        }
    }
    return runs;
}

} // namespace bb::wp
