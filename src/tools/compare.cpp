/*
 * Compares two word-processing packages and writes the differences as tracked revisions into a
 * copy of the newer one. compareStories pairs the body, each header and footer, and the notes. A
 * Comparer then rebuilds each story from a longest common subsequence of block keys, pairing
 * leftover blocks by word likeness, paragraphs word by word, and tables row by row and cell by
 * cell. Every change goes to the Change list and, with markChanges, gets a _BbChange_<n> bookmark
 * that removeChangeMarks later strips. visibleText reads back the text left once deletions, field
 * results and deleted rows are skipped.
 */
#include "tools/compare.h"

#include "common/text.h"

#include "platform/wordproc/docx_import.h"
#include "platform/wordproc/objects.h"
#include "tools/compare_diff.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>

namespace bb::tools {
namespace {

using pugi::xml_node;

// Relationship namespace and relationship type URIs of the Office Open XML standard; the type URIs
// locate the header, footer, footnotes and endnotes parts.
constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kHeaderType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header";
constexpr const char* kFooterType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer";
constexpr const char* kFootnotesType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes";
constexpr const char* kEndnotesType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/endnotes";

// How a picture or an embedded object reads in the change list and the visible text.
constexpr const char* kPicture = "[图片]";

// Compares the qualified name as written, so "w:p" matches only an element whose prefix is
// literally "w".
bool is(xml_node n, const char* name) { return n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0; }

// ---- text pieces ----------------------------------------------------------

std::u16string toU16(const std::string& s) { return utf8ToUtf16(s); }

// Encodes one code point as 1 to 4 UTF-8 bytes by its range. Example: U+4E2D gives E4 B8 AD.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) out.push_back(static_cast<char>(cp));
    else if (cp < 0x800) { out.push_back(static_cast<char>(0xC0 | (cp >> 6))); out.push_back(static_cast<char>(0x80 | (cp & 0x3F))); }
    else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Converts the UTF-16 units [a, b). A high surrogate is joined with the next unit only while that
// unit is inside the range. Example: D83D DE00 gives code point 0x1F600 and then 4 bytes.
std::string toUtf8(const std::u16string& s, std::size_t a, std::size_t b) {
    std::string out;
    for (std::size_t i = a; i < b; ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < b) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        appendUtf8(out, cp);
    }
    return out;
}

// Scripts written without spaces between words, compared per character.
bool perCharacter(char32_t c) {
    // The fullwidth forms block (FF00–FFEF) is included, so fullwidth Latin letters and digits are
    // also compared one character at a time.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// The words of a text: ICU's boundaries (spaces kept with the word before),
// with every character of Chinese, Japanese and Korean text a word of its own.
std::vector<std::string> splitWords(const std::string& utf8) {
    // Within each segment from wp::segmentWords, a stretch of other characters up to the next
    // per-character letter makes one word. Each per-character letter is a word of its own,
    // together with the ASCII spaces, ideographic spaces and no-break spaces after it. Example: a
    // segment "ab中文" gives "ab", "中", "文".
    std::vector<std::string> out;
    const std::u16string text = toU16(utf8);
    for (const wp::Span& span : wp::segmentWords(text)) {
        const std::size_t a = static_cast<std::size_t>(span.start), b = static_cast<std::size_t>(span.end);
        std::size_t i = a;
        while (i < b) {
            // A high surrogate followed by another unit inside the segment is read as one code
            // point of two units.
            std::size_t step = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < b) ? 2 : 1;
            char32_t cp = step == 2 ? 0x10000 + ((char32_t(text[i]) - 0xD800) << 10) + (text[i + 1] - 0xDC00) : text[i];
            if (!perCharacter(cp)) {
                // Up to the next per-character letter: one word.
                std::size_t j = i + step;
                while (j < b) {
                    std::size_t s2 = (text[j] >= 0xD800 && text[j] < 0xDC00 && j + 1 < b) ? 2 : 1;
                    char32_t c2 = s2 == 2 ? 0x10000 + ((char32_t(text[j]) - 0xD800) << 10) + (text[j + 1] - 0xDC00) : text[j];
                    if (perCharacter(c2)) break;
                    j += s2;
                }
                out.push_back(toUtf8(text, i, j));
                i = j;
            } else {
                // One character, with the spaces that follow it.
                std::size_t j = i + step;
                while (j < b && (text[j] == u' ' || text[j] == 0x3000 || text[j] == 0x00A0)) ++j;
                out.push_back(toUtf8(text, i, j));
                i = j;
            }
        }
    }
    return out;
}

// ---- canonical forms of properties ----------------------------------------

std::string serialize(xml_node n) {
    // Raw output has no indentation or line breaks, so equal elements give equal strings;
    // attribute and child order still matter.
    std::ostringstream os;
    n.print(os, "", pugi::format_raw);
    return os.str();
}

// Run properties as compared: their serialisation without a recorded change.
std::string runPropsKey(xml_node rPr) {
    // A missing rPr and an empty one both give "", so a run without properties equals a run with
    // an empty property element.
    if (!rPr) return {};
    std::string key;
    for (xml_node c : rPr.children())
        if (c.type() == pugi::node_element && !is(c, "w:rPrChange")) key += serialize(c);
    return key;
}

// Paragraph properties as compared: list membership is left out (lists are
// copied with new ids, so their numbers say nothing), and so are the mark's
// properties, the section and a recorded change.
std::string paraPropsKey(xml_node pPr) {
    // Only the kept children's serialisations are joined, so two paragraphs that differ only in
    // list numbering or section break compare equal here.
    if (!pPr) return {};
    std::string key;
    for (xml_node c : pPr.children())
        if (c.type() == pugi::node_element && !is(c, "w:numPr") && !is(c, "w:rPr") && !is(c, "w:sectPr") &&
            !is(c, "w:pPrChange"))
            key += serialize(c);
    return key;
}

// ---- the content of a paragraph --------------------------------------------

enum class AtomKind { Text, Element, Marker };

struct Atom {
    AtomKind kind = AtomKind::Text;
    std::string text;     // a word, or the key of an element
    xml_node node;        // the element (Element, Marker)
    xml_node rPr;         // the run's properties (may be empty)
    // The interned key of "t:" or "e:" plus text, set by readParagraph for non-markers; markers
    // keep 0.
    std::int32_t key = 0;
    xml_node wrapper;     // the hyperlink or simple field around its run, if any
};

// Range and proofing markers carry no content: they are kept in position but take no part in the
// word comparison.
bool isMarker(xml_node n) {
    static const std::set<std::string> names = {"w:bookmarkStart", "w:bookmarkEnd", "w:permStart", "w:permEnd",
                                                "w:commentRangeStart", "w:commentRangeEnd", "w:proofErr",
                                                "w:moveFromRangeStart", "w:moveFromRangeEnd", "w:moveToRangeStart",
                                                "w:moveToRangeEnd"};
    return n.type() == pugi::node_element && names.count(n.name());
}

// Gives each non-text run element a key used as its word. Example: a w:br with w:type="page" gives
// "br:page". Pictures and objects add their extent and the first style attribute found, so a
// resized picture compares as different. Any other element compares by name alone.
std::string elementKey(xml_node c) {
    const std::string name = c.name();
    if (name == "w:tab") return "\t";
    if (name == "w:br" || name == "w:cr") return "br:" + std::string(c.attribute("w:type").value());
    if (name == "w:sym") return "sym:" + std::string(c.attribute("w:font").value()) + c.attribute("w:char").value();
    if (name == "w:fldChar") return "fld:" + std::string(c.attribute("w:fldCharType").value());
    if (name == "w:instrText") return "instr:" + std::string(c.text().get());
    if (name == "w:footnoteReference") return "fnref";
    if (name == "w:endnoteReference") return "enref";
    if (name == "w:drawing" || name == "w:pict" || name == "w:object") {
        std::string key = "obj:" + name;
        if (pugi::xpath_node e = c.select_node(".//*[local-name()='extent']"))
            key += ":" + std::string(e.node().attribute("cx").value()) + "x" + e.node().attribute("cy").value();
        if (pugi::xpath_node s = c.select_node(".//*[@style]")) key += ":" + std::string(s.node().attribute("style").value());
        return key;
    }
    return "x:" + name;
}

struct ParaInfo {
    xml_node p;
    bool complex = false;           // holds more than runs and markers: compared whole
    std::vector<Atom> atoms;        // in order, markers included
    std::vector<std::size_t> tokens;  // indexes of the non-marker atoms
    std::vector<std::int32_t> keys;   // their keys
    std::string key;                // the paragraph's key in the story's diff
};

// Existing deletions (w:del, w:moveFrom) are left out. References and objects become \x01-prefixed
// placeholders, and each nested paragraph ends with a newline, so a cell's paragraphs do not run
// together.
void collectText(xml_node n, std::string& out) {
    for (xml_node c : n.children()) {
        if (c.type() != pugi::node_element) continue;
        if (is(c, "w:t")) out += c.text().get();
        else if (is(c, "w:tab")) out += "\t";
        else if (is(c, "w:footnoteReference")) out += "\x01fn";
        else if (is(c, "w:endnoteReference")) out += "\x01en";
        else if (is(c, "w:drawing") || is(c, "w:pict") || is(c, "w:object")) out += "\x01obj";
        else if (is(c, "w:pPr") || is(c, "w:rPr") || is(c, "w:del") || is(c, "w:moveFrom")) continue;
        else if (is(c, "w:p")) { collectText(c, out); out += "\n"; }  // paragraphs of a cell stay apart
        else collectText(c, out);
    }
}

// Reads the runs and markers of a paragraph, or of a hyperlink or simple
// field inside it (`wrapper`); anything else makes the paragraph complex.
void readRuns(xml_node parent, xml_node wrapper, ParaInfo& info) {
    // Only one level of wrapper is read. A hyperlink or simple field inside another falls through
    // to the w:r check and makes the paragraph complex, as does any existing w:ins or w:del around
    // runs.
    for (xml_node c : parent.children()) {
        if (info.complex) return;
        if (c.type() != pugi::node_element || is(c, "w:pPr")) continue;
        if (isMarker(c)) {
            info.atoms.push_back({AtomKind::Marker, {}, c, {}, 0, wrapper});
            continue;
        }
        if (!wrapper && (is(c, "w:hyperlink") || is(c, "w:fldSimple"))) {
            readRuns(c, c, info);
            continue;
        }
        if (!is(c, "w:r")) {
            info.complex = true;
            return;
        }
        xml_node rPr = c.child("w:rPr");
        for (xml_node x : c.children()) {
            // w:lastRenderedPageBreak is skipped, so paragraphs that differ only in where pages
            // last broke compare equal.
            if (x.type() != pugi::node_element || is(x, "w:rPr") || is(x, "w:lastRenderedPageBreak")) continue;
            if (is(x, "w:t")) {
                for (std::string& w : splitWords(x.text().get()))
                    info.atoms.push_back({AtomKind::Text, std::move(w), {}, rPr, 0, wrapper});
            } else if (is(x, "w:delText") || is(x, "w:delInstrText")) {
                info.complex = true;
            } else {
                info.atoms.push_back({AtomKind::Element, elementKey(x), x, rPr, 0, wrapper});
            }
        }
    }
}

// A complex paragraph gets key "pc:" plus its collected text, word keys but no atoms or tokens,
// and is later copied or replaced whole. A simple one gets key "p:" plus each token's key and
// \x1f. Example: a run "Hi" followed by a tab gives "p:t:Hi\x1fe:\t\x1f".
ParaInfo readParagraph(xml_node p, KeyInterner& interner) {
    ParaInfo info;
    info.p = p;
    readRuns(p, {}, info);
    if (info.complex) {
        std::string text;
        collectText(p, text);
        info.key = "pc:" + text;
        info.atoms.clear();
        for (std::string& w : splitWords(text)) {
            info.keys.push_back(interner.key("t:" + w));
        }
        return info;
    }
    info.key = "p:";
    for (std::size_t i = 0; i < info.atoms.size(); ++i) {
        Atom& a = info.atoms[i];
        if (a.kind == AtomKind::Marker) continue;
        const std::string k = (a.kind == AtomKind::Text ? "t:" : "e:") + a.text;
        a.key = interner.key(k);
        info.tokens.push_back(i);
        info.keys.push_back(a.key);
        info.key += k;
        info.key += '\x1f';
    }
    return info;
}

// ---- blocks of a story -----------------------------------------------------

enum class BlockKind { Paragraph, Table, Other };

struct Block {
    BlockKind kind = BlockKind::Other;
    xml_node node;
    std::int32_t key = 0;
    // Block keys are interned ids, so blocks compare by integer, while the sorted word keys feed
    // `similarity` when blocks of a gap are paired.
    std::vector<std::int32_t> words;  // sorted, for likeness
};

std::string plainText(xml_node n) {
    std::string out;
    collectText(n, out);
    return out;
}

// Only properties, grid, rows and markers at table level, and only row properties, cells,
// exceptions and markers in rows. Anything else, such as a revision around a row, makes the table
// an Other block, compared only whole.
bool simpleTable(xml_node tbl) {
    for (xml_node c : tbl.children()) {
        if (c.type() != pugi::node_element) continue;
        if (!is(c, "w:tblPr") && !is(c, "w:tblGrid") && !is(c, "w:tr") && !isMarker(c)) return false;
    }
    for (xml_node tr : tbl.children("w:tr"))
        for (xml_node c : tr.children())
            if (c.type() == pugi::node_element && !is(c, "w:trPr") && !is(c, "w:tc") && !is(c, "w:tblPrEx") && !isMarker(c))
                return false;
    return true;
}

// Joins each cell's plain text with \x1f, so rows with the same text in the same cells get the
// same key whatever their formatting.
std::string rowKey(xml_node tr) {
    std::string key = "tr:";
    for (xml_node tc : tr.children("w:tc")) {
        key += plainText(tc);
        key += '\x1f';
    }
    return key;
}

// The sorted keys of a text's words, for likeness.
std::vector<std::int32_t> wordKeys(const std::string& text, KeyInterner& interner) {
    std::vector<std::int32_t> keys;
    for (const std::string& w : splitWords(text)) keys.push_back(interner.key("t:" + w));
    std::sort(keys.begin(), keys.end());
    return keys;
}

// ---- the comparison ----------------------------------------------------------

struct NotePair {
    bool endnote = false;
    std::string oldId, newId;
};

class Comparer {
public:
    // Without a date in the options, the current UTC time is used, formatted year-month-day "T"
    // hour:minute:second "Z"; every revision of this comparison carries that one date.
    Comparer(wp::Package& result, const CompareOptions& options, std::vector<Change>& changes)
        : result_(result), options_(options), changes_(changes) {
        date_ = options.date;
        if (date_.empty()) {
            std::time_t now = std::time(nullptr);
            std::tm tm{};
            gmtime_r(&now, &tm);
            char buf[32];
            std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
            date_ = buf;
        }
    }

    // Revision and bookmark ids come from this one counter, so it must start above every id the
    // result already uses.
    void setNextId(long id) { nextId_ = id; }
    void setStory(std::string story) { story_ = std::move(story); }
    std::vector<NotePair>& notePairs() { return notePairs_; }

    // Rewrites `container`'s blocks (every child but the ones it keeps:
    // w:tcPr, w:sectPr) as the differences from `oldBlocks`.
    void rebuild(xml_node container, const std::vector<xml_node>& oldBlocks) {
        std::vector<xml_node> newBlocks;
        xml_node sectPr;
        for (xml_node c : container.children()) {
            if (c.type() != pugi::node_element) continue;
            if (is(c, "w:tcPr")) continue;
            if (is(c, "w:sectPr")) { sectPr = c; continue; }
            newBlocks.push_back(c);
        }
        xml_node scratch = container.append_child("w:bbScratch");
        diffBlocks(oldBlocks, newBlocks, scratch);
        fixLastMark(scratch);
        for (xml_node n : newBlocks) container.remove_child(n);
        // Moved before w:sectPr so the section properties stay the container's last child; without
        // one, moving before scratch keeps the order.
        while (xml_node c = scratch.first_child()) {
            if (sectPr) container.insert_move_before(c, sectPr);
            else container.insert_move_before(c, scratch);
        }
        container.remove_child(scratch);
    }

    // Marks a whole block (or note) as inserted or removed.
    void markWhole(xml_node node, bool inserted, bool record) {
        std::vector<xml_node> runs, paras, rows;
        std::function<void(xml_node, bool)> walk = [&](xml_node n, bool inRevision) {
            for (xml_node c : n.children()) {
                if (c.type() != pugi::node_element) continue;
                // Runs inside an existing revision are left as they are, so no revision ends up
                // nested in another.
                const bool revision = is(c, "w:ins") || is(c, "w:del") || is(c, "w:moveFrom") || is(c, "w:moveTo");
                if (is(c, "w:r")) {
                    if (!inRevision) runs.push_back(c);
                    continue;
                }
                if (is(c, "w:p")) paras.push_back(c);
                if (is(c, "w:tr")) rows.push_back(c);
                walk(c, inRevision || revision);
            }
        };
        if (is(node, "w:p")) paras.push_back(node);
        if (is(node, "w:tr")) rows.push_back(node);
        walk(node, false);
        // The change text is taken before the runs are wrapped and their text renamed.
        const long id = record ? recordChange(inserted ? ChangeKind::Inserted : ChangeKind::Deleted, blockText(node)) : -1;
        for (xml_node r : runs) {
            xml_node wrap = r.parent().insert_child_before(inserted ? "w:ins" : "w:del", r);
            stamp(wrap);
            wrap.append_move(r);
            if (!inserted) toDeleted(r);
        }
        for (xml_node p : paras) markParagraph(p, inserted);
        for (xml_node tr : rows) {
            xml_node trPr = tr.child("w:trPr");
            if (!trPr) {
                // After the row's table-level exceptions, before its cells.
                xml_node exceptions = tr.child("w:tblPrEx");
                // Row properties are placed after w:tblPrEx and before the cells, the order the
                // schema gives.
                trPr = exceptions ? tr.insert_child_after("w:trPr", exceptions) : tr.prepend_child("w:trPr");
            }
            // Revision marks in row properties precede a w:trPrChange, as the schema requires.
            xml_node before = trPr.child("w:trPrChange");
            xml_node mark = before ? trPr.insert_child_before(inserted ? "w:ins" : "w:del", before)
                                   : trPr.append_child(inserted ? "w:ins" : "w:del");
            stamp(mark);
        }
        if (id >= 0) {
            // The bookmark spans the block from its first paragraph's start to
            // its last paragraph's end.
            xml_node first = paras.empty() ? xml_node() : paras.front();
            xml_node last = paras.empty() ? xml_node() : paras.back();
            if (first && last) placeMark(id, first, last);
        }
    }

private:
    // ---- revisions

    void stamp(xml_node n) {
        // Each revision gets the next id, so ids never repeat within a comparison; author and date
        // are the same on all.
        n.append_attribute("w:id") = nextId_++;
        n.append_attribute("w:author") = options_.author.c_str();
        n.append_attribute("w:date") = date_.c_str();
    }

    // A deleted run must carry w:delText and w:delInstrText in place of w:t and w:instrText.
    static void toDeleted(xml_node run) {
        for (xml_node x : run.children()) {
            if (is(x, "w:t")) x.set_name("w:delText");
            else if (is(x, "w:instrText")) x.set_name("w:delInstrText");
        }
    }

    // The paragraph mark's revision: the first thing in the mark's properties.
    void markParagraph(xml_node p, bool inserted) {
        xml_node pPr = p.child("w:pPr");
        if (!pPr) pPr = p.prepend_child("w:pPr");
        xml_node rPr = pPr.child("w:rPr");
        if (!rPr) {
            xml_node before = pPr.child("w:sectPr") ? pPr.child("w:sectPr") : pPr.child("w:pPrChange");
            rPr = before ? pPr.insert_child_before("w:rPr", before) : pPr.append_child("w:rPr");
        }
        if (rPr.child("w:ins") || rPr.child("w:del")) return;  // it had one already
        stamp(rPr.prepend_child(inserted ? "w:ins" : "w:del"));
    }

    static bool markRevised(xml_node p) {
        xml_node rPr = p.child("w:pPr").child("w:rPr");
        return rPr.child("w:ins") || rPr.child("w:del");
    }

    // The last paragraph mark of a story or cell cannot go: a word processor
    // keeps it, leaving an empty paragraph behind. When it carries a
    // revision, the revision moves to the mark before it, so accepting or
    // rejecting gives the same text.
    void fixLastMark(xml_node scratch) {
        auto skip = [](xml_node n) {
            while (n && (n.type() != pugi::node_element || isMarker(n))) n = n.previous_sibling();
            return n;
        };
        xml_node last = skip(scratch.last_child());
        if (!last || !is(last, "w:p") || !markRevised(last)) return;
        xml_node prev = skip(last.previous_sibling());
        if (!prev || !is(prev, "w:p") || markRevised(prev)) return;
        xml_node rPr = last.child("w:pPr").child("w:rPr");
        xml_node mark = rPr.child("w:ins") ? rPr.child("w:ins") : rPr.child("w:del");
        const bool inserted = is(mark, "w:ins");
        rPr.remove_child(mark);
        markParagraph(prev, inserted);
    }

    // A row gives its cells' text joined by tabs, each cell with trailing newlines cut and inner
    // ones turned into spaces. Example: cells with paragraphs "a", "b" and "c" give "a b\tc".
    // Other blocks give their text with a newline before each later paragraph and pictures as
    // kPicture.
    std::string blockText(xml_node n) {
        if (is(n, "w:tr")) {
            std::string out;
            bool first = true;
            for (xml_node tc : n.children("w:tc")) {
                if (!first) out += "\t";
                first = false;
                std::string cell = plainText(tc);
                while (!cell.empty() && cell.back() == '\n') cell.pop_back();
                std::replace(cell.begin(), cell.end(), '\n', ' ');
                out += cell;
            }
            return out;
        }
        std::string out;
        std::function<void(xml_node)> walk = [&](xml_node x) {
            for (xml_node c : x.children()) {
                if (c.type() != pugi::node_element) continue;
                if (is(c, "w:t") || is(c, "w:delText")) out += c.text().get();
                else if (is(c, "w:tab")) out += "\t";
                else if (is(c, "w:drawing") || is(c, "w:pict") || is(c, "w:object")) out += kPicture;
                else if (is(c, "w:p") && !out.empty() && out.back() != '\n') { out += "\n"; walk(c); }
                else if (!is(c, "w:pPr") && !is(c, "w:rPr")) walk(c);
            }
        };
        walk(n);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    // The change's index is its position in changes_, and the bookmark name is built from it. -1
    // comes back when markChanges is off, which makes placeMark do nothing.
    long recordChange(ChangeKind kind, std::string text) {
        Change c;
        c.kind = kind;
        c.story = story_;
        c.text = std::move(text);
        const long index = static_cast<long>(changes_.size());
        if (options_.markChanges) c.mark = "_BbChange_" + std::to_string(index);
        changes_.push_back(std::move(c));
        return options_.markChanges ? index : -1;
    }

    // Bookmark of change `index` from before `first` to after `last`
    // (paragraph content nodes, or whole paragraphs).
    void placeMark(long index, xml_node first, xml_node last) {
        if (index < 0) return;
        const long id = nextId_++;
        const std::string name = "_BbChange_" + std::to_string(index);
        xml_node start;
        if (is(first, "w:p")) {
            xml_node pPr = first.child("w:pPr");
            start = pPr ? first.insert_child_after("w:bookmarkStart", pPr) : first.prepend_child("w:bookmarkStart");
        } else {
            start = first.parent().insert_child_before("w:bookmarkStart", first);
        }
        start.append_attribute("w:id") = id;
        start.append_attribute("w:name") = name.c_str();
        xml_node end = is(last, "w:p") ? last.append_child("w:bookmarkEnd")
                                       : last.parent().insert_child_after("w:bookmarkEnd", last);
        end.append_attribute("w:id") = id;
    }

    // ---- stories

    Block readBlock(xml_node n) {
        Block b;
        b.node = n;
        if (is(n, "w:p")) {
            b.kind = BlockKind::Paragraph;
            ParaInfo info = readParagraph(n, interner_);
            b.key = interner_.key(info.key);
            b.words = std::move(info.keys);
            std::sort(b.words.begin(), b.words.end());
        } else if (is(n, "w:tbl") && simpleTable(n)) {
            b.kind = BlockKind::Table;
            std::string key = "tbl:";
            for (xml_node tr : n.children("w:tr")) key += rowKey(tr) + "\x1e";
            b.key = interner_.key(key);
            b.words = wordKeys(plainText(n), interner_);
        } else {
            b.kind = BlockKind::Other;
            const std::string text = plainText(n);
            b.key = interner_.key(std::string("o:") + n.name() + ":" + text);
            b.words = wordKeys(text, interner_);
        }
        return b;
    }

    // Newer markers between blocks go out in their places. Blocks are matched by an LCS of their
    // keys. Each gap between matches is aligned by likeness: paragraphs need at least 0.5, tables
    // 0.3, Other blocks never pair. Unpaired old blocks come out deleted and unpaired new ones
    // inserted.
    void diffBlocks(const std::vector<xml_node>& oldNodes, const std::vector<xml_node>& newNodes, xml_node out) {
        std::vector<Block> olds, news;
        std::vector<std::int32_t> oldKeys, newKeys;
        // Bookmarks and ranges between blocks are not compared: the newer
        // document's stay where they stood, the older one's do not come along.
        std::vector<std::vector<xml_node>> markersBefore(1);  // [k]: the markers before newer block k
        for (xml_node n : oldNodes)
            if (!isMarker(n)) { olds.push_back(readBlock(n)); oldKeys.push_back(olds.back().key); }
        for (xml_node n : newNodes) {
            if (isMarker(n)) { markersBefore.back().push_back(n); continue; }
            news.push_back(readBlock(n));
            newKeys.push_back(news.back().key);
            markersBefore.emplace_back();
        }
        auto markers = [&](std::size_t k) {
            for (xml_node m : markersBefore[k]) out.append_copy(m);
        };
        auto common = longestCommonSubsequence(oldKeys, newKeys);
        // The sentinel pair makes the loop handle the blocks after the last match like any other
        // gap; `ci < olds.size()` keeps it from being emitted as a pair.
        common.emplace_back(olds.size(), news.size());  // the end closes the last gap
        std::size_t i = 0, j = 0;
        for (auto [ci, cj] : common) {
            const std::size_t n = ci - i, m = cj - j;
            // -1 means the two blocks may not be paired; any other value is their likeness.
            auto pairs = alignGap(n, m, [&](std::size_t a, std::size_t b) -> double {
                const Block& o = olds[i + a];
                const Block& w = news[j + b];
                if (o.kind != w.kind || o.kind == BlockKind::Other) return -1;
                const double s = similarity(o.words, w.words);
                return s >= (o.kind == BlockKind::Table ? 0.3 : 0.5) ? s : -1;
            });
            std::size_t a = 0, b = 0;
            // Before each pair, the gap's older blocks ahead of it come out deleted, then its
            // newer blocks inserted, each with its markers.
            for (auto [pa, pb] : pairs) {
                for (; a < pa; ++a) emitRemoved(olds[i + a].node, out);
                for (; b < pb; ++b) { markers(j + b); emitInserted(news[j + b].node, out); }
                markers(j + b);
                emitPair(olds[i + a], news[j + b], out);
                ++a; ++b;
            }
            for (; a < n; ++a) emitRemoved(olds[i + a].node, out);
            for (; b < m; ++b) { markers(j + b); emitInserted(news[j + b].node, out); }
            markers(cj);  // before the common block, or the story's last ones
            if (ci < olds.size()) emitPair(olds[ci], news[cj], out);
            i = ci + 1;
            j = cj + 1;
        }
    }

    // The copy of the older block loses its bookmarks and ranges before being marked deleted, so
    // only the newer document's markers remain.
    void emitRemoved(xml_node oldNode, xml_node out) {
        xml_node copy = out.append_copy(oldNode);
        dropMarkers(copy);
        markWhole(copy, false, true);
    }

    void emitInserted(xml_node newNode, xml_node out) { markWhole(out.append_copy(newNode), true, true); }

    // Bookmarks and ranges of the older document do not come along: the
    // newer document's are the ones kept.
    static void dropMarkers(xml_node n) {
        std::vector<xml_node> gone;
        std::function<void(xml_node)> walk = [&](xml_node x) {
            for (xml_node c : x.children()) {
                if (isMarker(c) && !is(c, "w:proofErr")) gone.push_back(c);
                else walk(c);
            }
        };
        walk(n);
        for (xml_node g : gone) g.parent().remove_child(g);
    }

    // Complex paragraphs are not diffed by words: equal keys copy the newer paragraph, otherwise
    // the old one is deleted whole and the new one inserted whole. Paired simple tables go to
    // emitTable; any other pairing is copied when the keys match and replaced otherwise.
    void emitPair(const Block& o, const Block& w, xml_node out) {
        if (o.kind == BlockKind::Paragraph && w.kind == BlockKind::Paragraph) {
            ParaInfo oi = readParagraph(o.node, interner_);
            ParaInfo wi = readParagraph(w.node, interner_);
            if (oi.complex || wi.complex) {
                if (o.key == w.key) out.append_copy(w.node);
                else { emitRemoved(o.node, out); emitInserted(w.node, out); }
                return;
            }
            emitParagraph(oi, wi, out);
        } else if (o.kind == BlockKind::Table && w.kind == BlockKind::Table) {
            emitTable(o.node, w.node, out);
        } else if (o.key == w.key) {
            out.append_copy(w.node);
        } else {
            emitRemoved(o.node, out);
            emitInserted(w.node, out);
        }
    }

    // ---- paragraphs by words

    enum class Op { Same, Removed, Inserted };

    struct Piece {
        Op op;
        const Atom* atom;
        xml_node rPr;      // the properties the piece is written with
        xml_node oldRPr;   // for Same: the older properties
        bool formatted = false;  // Same text whose properties changed
    };

    // Works on the token keys' LCS. In each gap the removed pieces come first, then the inserted
    // ones, then the common token. Newer markers ride with the next inserted or common piece that
    // follows them, and those after the last token are appended at the end. With no change in
    // words, run formatting or paragraph properties, the newer paragraph is copied as it is.
    void emitParagraph(const ParaInfo& o, const ParaInfo& w, xml_node out) {
        auto common = longestCommonSubsequence(o.keys, w.keys);
        // The pieces in order, with the newer paragraph's markers where they stood.
        std::vector<std::pair<Piece, std::vector<const Atom*>>> pieces;  // piece, markers before it
        std::vector<const Atom*> pendingMarkers;
        std::size_t nextNewAtom = 0;
        // Collects the markers among the newer atoms up to `atomIndex` and then skips past that
        // atom. Example: with atoms [M, T0, M, T1], taking before 1 collects atom 0, and taking
        // before 3 collects atom 2.
        auto takeMarkersBefore = [&](std::size_t atomIndex) {
            for (; nextNewAtom < atomIndex; ++nextNewAtom)
                if (w.atoms[nextNewAtom].kind == AtomKind::Marker) pendingMarkers.push_back(&w.atoms[nextNewAtom]);
            nextNewAtom = atomIndex + 1;
        };
        bool changed = false;
        std::size_t i = 0, j = 0;
        common.emplace_back(o.keys.size(), w.keys.size());
        for (auto [ci, cj] : common) {
            for (; i < ci; ++i) {
                const Atom* a = &o.atoms[o.tokens[i]];
                pieces.push_back({{Op::Removed, a, a->rPr, {}, false}, {}});
                changed = true;
            }
            for (; j < cj; ++j) {
                const Atom* a = &w.atoms[w.tokens[j]];
                takeMarkersBefore(w.tokens[j]);
                pieces.push_back({{Op::Inserted, a, a->rPr, {}, false}, std::move(pendingMarkers)});
                pendingMarkers.clear();
                changed = true;
            }
            if (ci < o.keys.size()) {
                const Atom* oa = &o.atoms[o.tokens[ci]];
                const Atom* wa = &w.atoms[w.tokens[cj]];
                takeMarkersBefore(w.tokens[cj]);
                Piece p{Op::Same, wa, wa->rPr, oa->rPr, false};
                if (runPropsKey(oa->rPr) != runPropsKey(wa->rPr)) {
                    p.formatted = true;
                    changed = true;
                }
                // A note reference kept in common pairs the older and newer note ids, so
                // compareStories can diff the notes themselves afterwards.
                if (wa->key == interner_.key("e:fnref") || wa->key == interner_.key("e:enref"))
                    notePairs_.push_back({wa->key == interner_.key("e:enref"), oa->node.attribute("w:id").value(),
                                          wa->node.attribute("w:id").value()});
                pieces.push_back({p, std::move(pendingMarkers)});
                pendingMarkers.clear();
                i = ci + 1;
                j = cj + 1;
            }
        }
        takeMarkersBefore(w.atoms.size());
        // The property comparison uses paraPropsKey, so list numbering, the mark's properties and
        // the section break never count as a paragraph change.
        const bool propsChanged = paraPropsKey(o.p.child("w:pPr")) != paraPropsKey(w.p.child("w:pPr"));
        if (!changed && !propsChanged) {
            out.append_copy(w.p);
            return;
        }
        // The paragraph: the newer one's element and properties, its content
        // written anew from the pieces.
        xml_node p = out.append_child("w:p");
        for (pugi::xml_attribute a : w.p.attributes()) p.append_attribute(a.name()) = a.value();
        if (xml_node pPr = w.p.child("w:pPr")) p.append_copy(pPr);
        if (propsChanged) {
            xml_node pPr = p.child("w:pPr") ? p.child("w:pPr") : p.append_child("w:pPr");
            xml_node change = pPr.append_child("w:pPrChange");
            stamp(change);
            xml_node before = change.append_child("w:pPr");
            for (xml_node c : o.p.child("w:pPr").children())
                if (c.type() == pugi::node_element && !is(c, "w:rPr") && !is(c, "w:sectPr") && !is(c, "w:pPrChange"))
                    before.append_copy(c);
            recordChange(ChangeKind::Formatted, plainText(w.p));
        }
        writePieces(pieces, p);
        // Markers after the last token close the paragraph.
        for (const Atom* m : pendingMarkers) p.append_copy(m->node);
    }

    // State: container is the paragraph or a copy of the current wrapper; holder is the container,
    // or the w:ins/w:del for changed pieces; run and textNode are reused while op, wrapper and
    // property key stay the same. Consecutive changed pieces of the same op and formatted flag
    // share one change and one bookmark.
    void writePieces(std::vector<std::pair<Piece, std::vector<const Atom*>>>& pieces, xml_node p) {
        // Consecutive pieces of one kind and one set of properties share a run;
        // pieces of a hyperlink or simple field go into a copy of it.
        xml_node holder, run, textNode;
        xml_node container = p, wrapper;
        Op holderOp = Op::Same;
        std::string runKey;
        long change = -1;
        xml_node changeFirst, changeLast;
        Op changeOp = Op::Same;
        bool changeFormatted = false;
        std::string changeText;
        auto closeChange = [&] {
            if (!changeFirst) return;
            ChangeKind kind = changeOp == Op::Inserted ? ChangeKind::Inserted
                              : changeOp == Op::Removed ? ChangeKind::Deleted
                                                        : ChangeKind::Formatted;
            change = recordChange(kind, changeText);
            placeMark(change, changeFirst, changeLast);
            changeFirst = changeLast = xml_node();
            changeText.clear();
        };
        for (auto& [piece, markers] : pieces) {
            const bool formatted = piece.formatted;
            if (!markers.empty()) {
                // Markers break every open run, holder and wrapper, so they land at paragraph
                // level between runs.
                run = textNode = holder = xml_node();
                container = p;
                wrapper = xml_node();
                for (const Atom* m : markers) p.append_copy(m->node);
            }
            // A new wrapper copy starts whenever the wrapper changes, or when markers reset the
            // container while the wrapper stays. A hyperlink split by a marker therefore becomes
            // two hyperlink copies.
            if (piece.atom->wrapper != wrapper || (wrapper && container == p)) {
                wrapper = piece.atom->wrapper;
                if (wrapper) {
                    container = p.append_child(wrapper.name());
                    for (pugi::xml_attribute a : wrapper.attributes()) container.append_attribute(a.name()) = a.value();
                } else {
                    container = p;
                }
                run = textNode = holder = xml_node();
            }
            // Which change the piece belongs to.
            const bool inChange = piece.op != Op::Same || formatted;
            // Example: pieces deleted "a", deleted "b", inserted "c" give two changes, a deletion
            // "ab" and an insertion "c". An unchanged piece or any markers also end the current
            // change.
            if (!inChange || piece.op != changeOp || formatted != changeFormatted || !markers.empty()) closeChange();
            // The holder: a w:ins or w:del for changed text, the paragraph otherwise.
            if (piece.op != holderOp || !holder || !markers.empty()) {
                holder = piece.op == Op::Same ? container
                                              : container.append_child(piece.op == Op::Inserted ? "w:ins" : "w:del");
                if (piece.op != Op::Same) stamp(holder);
                holderOp = piece.op;
                run = textNode = xml_node();
            }
            // The key includes the older properties of a formatted piece, so pieces with different
            // previous formatting get separate runs.
            const std::string key = runPropsKey(piece.rPr) + "|" + (formatted ? runPropsKey(piece.oldRPr) : "");
            // A formatted piece that opens a new change always gets its own run, so that change's
            // bookmark wraps only its own runs.
            if (!run || key != runKey || (formatted && !changeFirst)) {
                run = holder.append_child("w:r");
                if (piece.rPr || formatted) {
                    xml_node rPr = piece.rPr ? run.append_copy(piece.rPr) : run.append_child("w:rPr");
                    // Any copied w:rPrChange is removed, so a run keeps only the change written
                    // here.
                    for (xml_node c = rPr.child("w:rPrChange"); c; c = rPr.child("w:rPrChange")) rPr.remove_child(c);
                    if (formatted) {
                        xml_node ch = rPr.append_child("w:rPrChange");
                        stamp(ch);
                        xml_node old = ch.append_child("w:rPr");
                        for (xml_node c : piece.oldRPr.children())
                            if (c.type() == pugi::node_element && !is(c, "w:rPrChange")) old.append_copy(c);
                    }
                }
                runKey = key;
                textNode = xml_node();
            }
            if (piece.atom->kind == AtomKind::Text) {
                if (!textNode) {
                    // Removed text is written as w:delText. xml:space="preserve" keeps the spaces
                    // that splitWords leaves at the end of words.
                    textNode = run.append_child(piece.op == Op::Removed ? "w:delText" : "w:t");
                    textNode.append_attribute("xml:space") = "preserve";
                }
                std::string t = textNode.text().get();
                textNode.text().set((t + piece.atom->text).c_str());
                if (inChange) changeText += piece.atom->text;
            } else {
                xml_node e = run.append_copy(piece.atom->node);
                // Deleted field instructions must be w:delInstrText, matching what toDeleted does
                // for whole runs.
                if (piece.op == Op::Removed && is(e, "w:instrText")) e.set_name("w:delInstrText");
                textNode = xml_node();
                if (inChange && piece.atom->text == "\t") changeText += "\t";
                if (inChange && piece.atom->text.rfind("obj:", 0) == 0) changeText += kPicture;
            }
            if (inChange) {
                // A formatted unchanged piece is bookmarked by its run; an inserted or removed one
                // by its whole w:ins/w:del holder.
                xml_node unit = piece.op == Op::Same ? run : holder;
                if (!changeFirst) { changeFirst = unit; changeOp = piece.op; changeFormatted = formatted; }
                changeLast = unit;
            }
        }
        closeChange();
    }

    // ---- tables by rows, then cells

    void emitTable(xml_node oldTbl, xml_node newTbl, xml_node out) {
        // Works on a copy of the newer table, whose rows newRows points to. Rows are matched by an
        // LCS of row keys. Gap rows pair only with the same cell count and at least 0.3 likeness.
        // Inserted rows are marked in place, and removed rows go in as marked copies.
        xml_node tbl = out.append_copy(newTbl);
        std::vector<xml_node> newRows, oldRows;
        for (xml_node tr : tbl.children("w:tr")) newRows.push_back(tr);
        for (xml_node tr : oldTbl.children("w:tr")) oldRows.push_back(tr);
        std::vector<std::int32_t> oldKeys, newKeys;
        std::vector<std::vector<std::int32_t>> oldWords, newWords;
        for (xml_node tr : oldRows) { oldKeys.push_back(interner_.key(rowKey(tr))); oldWords.push_back(wordKeys(plainText(tr), interner_)); }
        for (xml_node tr : newRows) { newKeys.push_back(interner_.key(rowKey(tr))); newWords.push_back(wordKeys(plainText(tr), interner_)); }
        auto cells = [](xml_node tr) { return std::distance(tr.children("w:tc").begin(), tr.children("w:tc").end()); };
        auto common = longestCommonSubsequence(oldKeys, newKeys);
        common.emplace_back(oldRows.size(), newRows.size());
        // Rows are written into the copy before the newer row they precede.
        std::size_t i = 0, j = 0;
        for (auto [ci, cj] : common) {
            const std::size_t n = ci - i, m = cj - j;
            auto pairs = alignGap(n, m, [&](std::size_t a, std::size_t b) -> double {
                if (cells(oldRows[i + a]) != cells(newRows[j + b])) return -1;
                const double s = similarity(oldWords[i + a], newWords[j + b]);
                return s >= 0.3 ? s : -1;
            });
            // The gap's closing common row, or none at the table's end, in which case removed rows
            // are appended.
            xml_node anchor = cj < newRows.size() ? newRows[cj] : xml_node();
            auto removedRow = [&](xml_node oldRow) {
                xml_node copy = anchor ? tbl.insert_copy_before(oldRow, anchor) : tbl.append_copy(oldRow);
                dropMarkers(copy);
                markWhole(copy, false, true);
            };
            std::size_t a = 0, b = 0;
            for (auto [pa, pb] : pairs) {
                // Removed rows go before the row the pair makes.
                anchor = newRows[j + pb];
                for (; a < pa; ++a) removedRow(oldRows[i + a]);
                for (; b < pb; ++b) markWhole(newRows[j + b], true, true);
                diffRow(oldRows[i + a], newRows[j + b]);
                ++a; ++b;
            }
            anchor = cj < newRows.size() ? newRows[cj] : xml_node();
            for (; a < n; ++a) removedRow(oldRows[i + a]);
            for (; b < m; ++b) markWhole(newRows[j + b], true, true);
            if (ci < oldRows.size()) diffRow(oldRows[ci], newRows[cj]);
            i = ci + 1;
            j = cj + 1;
        }
    }

    // Cells pair by position up to the shorter row. Each newer cell is rebuilt in place against
    // the older cell's blocks, w:tcPr excluded, and cells beyond the shorter count are left
    // untouched.
    void diffRow(xml_node oldRow, xml_node newRow) {
        std::vector<xml_node> oldCells, newCells;
        for (xml_node tc : oldRow.children("w:tc")) oldCells.push_back(tc);
        for (xml_node tc : newRow.children("w:tc")) newCells.push_back(tc);
        for (std::size_t k = 0; k < newCells.size() && k < oldCells.size(); ++k) {
            std::vector<xml_node> oldBlocks;
            for (xml_node c : oldCells[k].children())
                if (c.type() == pugi::node_element && !is(c, "w:tcPr")) oldBlocks.push_back(c);
            rebuild(newCells[k], oldBlocks);
        }
    }

    wp::Package& result_;
    const CompareOptions& options_;
    std::vector<Change>& changes_;
    std::string date_;
    std::string story_ = "正文";
    // Starts at 1 but compareStories sets it before any rebuild.
    long nextId_ = 1;
    KeyInterner interner_;
    std::vector<NotePair> notePairs_;
};

// ---- packages ---------------------------------------------------------------

long maxId(xml_node n) {
    long best = 0;
    for (pugi::xpath_node x : n.select_nodes("//@w:id")) best = std::max(best, std::atol(x.attribute().value()));
    return best;
}

// A w:sectPr in a paragraph's properties ends that section; the body-level w:sectPr belongs to the
// last section.
std::vector<xml_node> sections(xml_node body) {
    std::vector<xml_node> out;
    for (xml_node c : body.children()) {
        if (is(c, "w:p")) {
            if (xml_node s = c.child("w:pPr").child("w:sectPr")) out.push_back(s);
        } else if (is(c, "w:sectPr")) {
            out.push_back(c);
        }
    }
    return out;
}

// The part each section shows as its header or footer of one kind: its own,
// or the one of the section before (Word carries them on).
std::vector<std::string> effectiveParts(wp::Package& pkg, const std::string& mainPart, xml_node body,
                                        const char* element, const std::string& kind) {
    std::vector<std::string> out;
    std::string current;
    for (xml_node s : sections(body)) {
        for (xml_node ref : s.children(element))
            if (std::string(ref.attribute("w:type").as_string("default")) == kind)
                if (auto rel = pkg.relationship(mainPart, ref.attribute("r:id").value()))
                    current = wp::Package::resolveTarget(mainPart, rel->target);
        out.push_back(current);
    }
    return out;
}

// Gives copied content of `fromPart` (in `from`) the relationships it uses,
// as relationships of `toPart` in `to` (parts copied under new names).
void carryRelationships(xml_node content, wp::Package& from, const std::string& fromPart, wp::Package& to,
                        const std::string& toPart) {
    std::map<std::string, std::string> done;
    std::function<void(xml_node)> walk = [&](xml_node n) {
        for (pugi::xml_attribute a : n.attributes()) {
            const std::string name = a.name();
            if (name.rfind("r:", 0) != 0) continue;
            const std::string id = a.value();
            auto it = done.find(id);
            if (it == done.end()) {
                std::string newId;
                if (auto rel = from.relationship(fromPart, id)) {
                    if (rel->external) {
                        newId = to.addRelationship(toPart, rel->type, rel->target, true);
                    } else {
                        const std::string src = wp::Package::resolveTarget(fromPart, rel->target);
                        if (from.hasPart(src)) {
                            const auto dot = src.rfind('.');
                            const auto slash = src.rfind('/');
                            std::string pattern = src.substr(0, slash + 1) + "bbcompare%d" +
                                                  (dot == std::string::npos ? "" : src.substr(dot));
                            const std::string dst = to.freePartName(pattern);
                            to.setPartBytes(dst, from.partBytes(src), from.contentType(src));
                            newId = to.addRelationship(toPart, rel->type, wp::Package::relativeTarget(toPart, dst));
                        }
                    }
                }
                it = done.emplace(id, newId).first;
            }
            a.set_value(it->second.c_str());
        }
        for (xml_node c : n.children())
            if (c.type() == pugi::node_element) walk(c);
    };
    walk(content);
}

// Adds the older root's prefix declarations that the newer root lacks, so prefixes in the copied
// older content stay declared in the result.
void declareNamespaces(xml_node fromRoot, xml_node toRoot) {
    for (pugi::xml_attribute a : fromRoot.attributes()) {
        const std::string name = a.name();
        if (name.rfind("xmlns:", 0) == 0 && !toRoot.attribute(a.name())) toRoot.append_attribute(a.name()) = a.value();
    }
}

// Note ids are compared as strings, in document order; the first match is returned.
xml_node noteById(xml_node root, const char* element, const std::string& id) {
    for (xml_node n : root.children(element))
        if (id == n.attribute("w:id").value()) return n;
    return {};
}

// Checks every ancestor, not just the parent.
bool insideRevision(xml_node n, const char* revision) {
    for (xml_node p = n.parent(); p; p = p.parent())
        if (is(p, revision)) return true;
    return false;
}

// Order matters: header and footer pairs are read from the section properties before the body is
// rebuilt, own note ids are taken before importBody adds the older notes, and ids are counted
// before any revision is stamped.
void compareStories(wp::Package& result, wp::Package& older, const CompareOptions& options,
                    std::vector<Change>& changes) {
    const std::string mainPart = result.mainDocumentPart();
    const std::string oldMain = older.mainDocumentPart();
    xml_node body = result.xml(mainPart).document_element().child("w:body");
    xml_node oldBody = older.xml(oldMain).document_element().child("w:body");
    if (!body || !oldBody) throw wp::PackageError("the document has no body");

    // Headers and footers by section and kind, before the body changes.
    struct StoryPair { std::string newPart, oldPart; bool header; };
    std::vector<StoryPair> storyPairs;
    std::set<std::string> seen;
    for (const char* element : {"w:headerReference", "w:footerReference"}) {
        for (const char* kind : {"default", "first", "even"}) {
            auto news = effectiveParts(result, mainPart, body, element, kind);
            auto olds = effectiveParts(older, oldMain, oldBody, element, kind);
            for (std::size_t s = 0; s < news.size(); ++s) {
                // A part shown by several sections is compared only once, with the older part of
                // the first section that shows it.
                if (news[s].empty() || !seen.insert(news[s]).second) continue;
                // Sections pair by index; a newer document with more sections pairs its extra ones
                // with the older document's last section. Example: 3 newer sections against 1
                // older all take older section 0's part.
                std::string oldPart = olds.empty() ? "" : olds[std::min(s, olds.size() - 1)];
                storyPairs.push_back({news[s], oldPart, std::string(element) == "w:headerReference"});
            }
        }
    }

    // Notes present before the older document's body comes in.
    auto noteIds = [&](const char* type, const char* element) {
        std::set<std::string> ids;
        const std::string part = result.relatedPart(mainPart, type);
        if (!part.empty())
            for (xml_node n : result.xml(part).document_element().children(element)) ids.insert(n.attribute("w:id").value());
        return ids;
    };
    const std::set<std::string> ownFootnotes = noteIds(kFootnotesType, "w:footnote");
    const std::set<std::string> ownEndnotes = noteIds(kEndnotesType, "w:endnote");

    // The older body in the result's terms: its styles, lists, pictures and notes copied in.
    wp::ImportedBody imported = wp::importBody(result, older);
    std::vector<xml_node> oldBlocks;
    for (xml_node c : imported.fragment.document_element().children())
        if (c.type() == pugi::node_element && !is(c, "w:sectPr")) oldBlocks.push_back(c);

    // Covers the main part and the XML parts under word/ whose names hold header, footer, notes or
    // comments. Comparer ids then start 1000 past that maximum, so every stamped id is above any
    // w:id found in those parts.
    long next = maxId(result.xml(mainPart)) + 1;
    for (const std::string& part : result.partNames())
        if (part.rfind("word/", 0) == 0 && part.size() > 4 && part.compare(part.size() - 4, 4, ".xml") == 0 &&
            (part.find("header") != std::string::npos || part.find("footer") != std::string::npos ||
             part.find("notes") != std::string::npos || part.find("comments") != std::string::npos))
            next = std::max(next, maxId(result.xml(part)) + 1);

    Comparer cmp(result, options, changes);
    cmp.setNextId(next + 1000);
    cmp.setStory("正文");
    cmp.rebuild(body, oldBlocks);

    for (const StoryPair& sp : storyPairs) {
        cmp.setStory(sp.header ? "页眉" : "页脚");
        xml_node root = result.xml(sp.newPart).document_element();
        std::vector<xml_node> olds;
        // The older part is copied into a local document so relationships can be rewritten without
        // changing `older`. The copy only needs to live until rebuild has copied its nodes.
        pugi::xml_document oldCopy;
        if (!sp.oldPart.empty() && older.hasPart(sp.oldPart)) {
            xml_node oldRoot = older.xml(sp.oldPart).document_element();
            declareNamespaces(oldRoot, root);
            xml_node holder = oldCopy.append_copy(oldRoot);
            carryRelationships(holder, older, sp.oldPart, result, sp.newPart);
            for (xml_node c : holder.children())
                if (c.type() == pugi::node_element) olds.push_back(c);
        }
        cmp.rebuild(root, olds);
    }

    // Notes: the references the body kept are compared note by note; a
    // removed reference's note (the older one, copied in) is removed whole,
    // an inserted one's inserted whole.
    for (bool endnote : {false, true}) {
        const char* type = endnote ? kEndnotesType : kFootnotesType;
        const char* element = endnote ? "w:endnote" : "w:footnote";
        const char* reference = endnote ? "w:endnoteReference" : "w:footnoteReference";
        const std::string part = result.relatedPart(mainPart, type);
        if (part.empty()) continue;
        xml_node root = result.xml(part).document_element();
        cmp.setStory(endnote ? "尾注" : "脚注");
        std::set<std::string> referenced;
        // References still in the rebuilt body decide what happens to their notes. A reference
        // inside a deletion has its note marked deleted, one inside an insertion has it marked
        // inserted, in both cases without a change entry of its own.
        for (pugi::xpath_node x : body.select_nodes((std::string(".//") + reference).c_str())) {
            xml_node ref = x.node();
            const std::string id = ref.attribute("w:id").value();
            referenced.insert(id);
            xml_node note = noteById(root, element, id);
            if (!note) continue;
            if (insideRevision(ref, "w:del")) cmp.markWhole(note, false, false);
            else if (insideRevision(ref, "w:ins")) cmp.markWhole(note, true, false);
        }
        // Note pairs found in common text: the newer note is rebuilt against a copy of the older
        // note. The pair is skipped when either is absent or both ids name the same note.
        for (const NotePair& np : cmp.notePairs()) {
            if (np.endnote != endnote) continue;
            xml_node oldNote = noteById(root, element, np.oldId);
            xml_node newNote = noteById(root, element, np.newId);
            if (!oldNote || !newNote || oldNote == newNote) continue;
            pugi::xml_document oldCopy;
            xml_node holder = oldCopy.append_copy(oldNote);
            std::vector<xml_node> olds;
            for (xml_node c : holder.children())
                if (c.type() == pugi::node_element) olds.push_back(c);
            cmp.rebuild(newNote, olds);
        }
        // Notes of the older document that nothing refers to any more.
        const std::set<std::string>& own = endnote ? ownEndnotes : ownFootnotes;
        std::vector<xml_node> orphans;
        for (xml_node n : root.children(element)) {
            const std::string id = n.attribute("w:id").value();
            if (!own.count(id) && !referenced.count(id)) orphans.push_back(n);
        }
        for (xml_node n : orphans) root.remove_child(n);
    }
}

} // namespace

// Both paths are trimmed of bytes at or below the space before the equality test, so " a.docx" and
// "a.docx" count as the same file; the test is otherwise exact text. The error_code overload makes
// filesystem errors read as a missing file. An empty string means no refusal.
std::string comparisonRefusal(const std::string& sourcePath, const std::string& comparedPath) {
    auto trimmed = [](const std::string& s) {
        std::size_t a = 0, b = s.size();
        while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
        while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
        return s.substr(a, b - a);
    };
    if (trimmed(sourcePath) == trimmed(comparedPath)) return messages::kSameFile;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(sourcePath, ec)) return messages::kSourceMissing;
    if (!std::filesystem::is_regular_file(comparedPath, ec)) return messages::kComparedMissing;
    return {};
}

// Looks only at XML parts whose content type mentions wordprocessingml. In each, every bookmark
// start named with the _BbChange_ prefix and every end sharing its id is collected first and
// removed afterwards; revisions stay.
void removeChangeMarks(wp::Package& document) {
    for (const std::string& part : document.partNames()) {
        if (document.contentType(part).find("wordprocessingml") == std::string::npos) continue;
        if (part.size() < 4 || part.compare(part.size() - 4, 4, ".xml") != 0) continue;
        pugi::xml_document& xml = document.xml(part);
        std::set<std::string> ids;
        std::vector<xml_node> gone;
        for (pugi::xpath_node x : xml.select_nodes("//w:bookmarkStart")) {
            if (std::string(x.node().attribute("w:name").value()).rfind("_BbChange_", 0) != 0) continue;
            ids.insert(x.node().attribute("w:id").value());
            gone.push_back(x.node());
        }
        if (ids.empty()) continue;
        for (pugi::xpath_node x : xml.select_nodes("//w:bookmarkEnd"))
            if (ids.count(x.node().attribute("w:id").value())) gone.push_back(x.node());
        for (xml_node n : gone) n.parent().remove_child(n);
    }
}

// The label for each ChangeKind; a value outside the enum gives "".
const char* changeKindName(ChangeKind kind) {
    switch (kind) {
    case ChangeKind::Inserted: return "插入";
    case ChangeKind::Deleted: return "删除";
    case ChangeKind::Formatted: return "格式";
    }
    return "";
}

// Both packages are reopened from their saved bytes, so the comparison edits its own copies and
// the const inputs stay as they were.
Comparison compareDocuments(const wp::Package& older, const wp::Package& newer, const CompareOptions& options) {
    Comparison out{wp::Package::openBytes(newer.saveBytes(), newer.displayName()), {}};
    wp::Package oldCopy = wp::Package::openBytes(older.saveBytes(), older.displayName());
    compareStories(out.document, oldCopy, options, out.changes);
    return out;
}

Comparison compareFiles(const std::string& olderPath, const std::string& newerPath, const CompareOptions& options) {
    wp::Package older = wp::Package::openFile(olderPath);
    wp::Package newer = wp::Package::openFile(newerPath);
    return compareDocuments(older, newer, options);
}

// ---- the text a reader sees -----------------------------------------------

namespace {

// One paragraph's text with removed text and field results left out (a
// word processor computes field results anew).
void paragraphText(xml_node n, std::string& out, int& fieldDepth, std::vector<bool>& inResult) {
    for (xml_node c : n.children()) {
        if (c.type() != pugi::node_element) continue;
        if (is(c, "w:del") || is(c, "w:moveFrom") || is(c, "w:pPr") || is(c, "w:rPr") || is(c, "w:fldSimple") ||
            is(c, "w:txbxContent") || is(c, "mc:Fallback"))
            continue;
        if (is(c, "w:fldChar")) {
            const std::string t = c.attribute("w:fldCharType").value();
            if (t == "begin") { inResult.push_back(false); ++fieldDepth; }
            else if (t == "separate" && !inResult.empty()) inResult.back() = true;
            else if (t == "end" && !inResult.empty()) { inResult.pop_back(); --fieldDepth; }
            continue;
        }
        const bool hidden = !inResult.empty() && inResult.back();
        if (is(c, "w:t")) { if (!hidden) out += c.text().get(); }
        else if (is(c, "w:tab")) { if (!hidden) out += "\t"; }
        else if (is(c, "w:drawing") || is(c, "w:pict")) { if (!hidden) out += kPicture; }
        else paragraphText(c, out, fieldDepth, inResult);
    }
}

// Paragraph text collects in `pending`. A paragraph whose mark is deleted continues into the next
// one's line, rows whose properties carry w:del are skipped, and a paragraph with no visible text
// adds no line.
void storyText(xml_node root, std::vector<std::string>& lines) {
    std::string pending;
    int depth = 0;
    std::vector<bool> inResult;
    std::function<void(xml_node)> walk = [&](xml_node n) {
        for (xml_node c : n.children()) {
            if (c.type() != pugi::node_element || is(c, "w:sectPr")) continue;
            if (is(c, "w:p")) {
                paragraphText(c, pending, depth, inResult);
                xml_node mark = c.child("w:pPr").child("w:rPr");
                if (mark.child("w:del")) continue;  // joined with the next paragraph
                if (!pending.empty()) lines.push_back(pending);
                pending.clear();
            } else if (is(c, "w:tr") && c.child("w:trPr").child("w:del")) {
                continue;
            } else {
                walk(c);
            }
        }
    };
    walk(root);
    if (!pending.empty()) lines.push_back(pending);
}

} // namespace

// Body lines come first, then the text of each footnote and then each endnote whose reference is
// not inside a deletion, in reference order. If any header or footer has text, a "--" line
// follows, then their lines: deduplicated and in std::set order.
std::string visibleText(wp::Package& document) {
    const std::string mainPart = document.mainDocumentPart();
    xml_node body = document.xml(mainPart).document_element().child("w:body");
    std::vector<std::string> lines;
    storyText(body, lines);
    for (bool endnote : {false, true}) {
        const std::string part = document.relatedPart(mainPart, endnote ? kEndnotesType : kFootnotesType);
        if (part.empty()) continue;
        xml_node root = document.xml(part).document_element();
        const char* reference = endnote ? ".//w:endnoteReference" : ".//w:footnoteReference";
        for (pugi::xpath_node x : body.select_nodes(reference)) {
            if (insideRevision(x.node(), "w:del")) continue;
            if (xml_node note = noteById(root, endnote ? "w:endnote" : "w:footnote", x.node().attribute("w:id").value()))
                storyText(note, lines);
        }
    }
    std::set<std::string> headerLines;
    for (const wp::Relationship& rel : document.relationships(mainPart)) {
        if (rel.type != kHeaderType && rel.type != kFooterType) continue;
        const std::string part = wp::Package::resolveTarget(mainPart, rel.target);
        if (!document.hasPart(part)) continue;
        std::vector<std::string> hl;
        storyText(document.xml(part).document_element(), hl);
        headerLines.insert(hl.begin(), hl.end());
    }
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    if (!headerLines.empty()) out += "--\n";
    for (const std::string& l : headerLines) out += l + "\n";
    return out;
}

} // namespace bb::tools
