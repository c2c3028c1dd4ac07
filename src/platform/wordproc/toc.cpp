/*
 * Finds, builds and refreshes table-of-contents fields in a document model. tablesOfContents walks
 * the body in document order and pairs complex-field begin and end marks with a stack, so nested
 * PAGEREF fields close before their TOC does. insertTableOfContents first numbers and collects the
 * heading paragraphs. It then bookmarks each heading, makes sure the TOC1… paragraph styles exist,
 * and inserts the field as a small package. Last, it asks Word to update fields on open and fills
 * in the page numbers. setTocPageNumbers writes a page number, taken from a callback, into each
 * PAGEREF result; updateTocPageNumbers supplies that callback from pagination.
 */
#include "platform/wordproc/toc.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <set>

#include "common/text.h"
#include "platform/wordproc/pagination.h"
#include "platform/wordproc/protection.h"
#include "platform/wordproc/sections.h"
#include "platform/wordproc/names.h"

namespace bb::wp {

namespace {

using names::kNsR;
using names::kNsW;

// A null node never matches, so callers can test parents and siblings without checking them first.
bool is(pugi::xml_node n, const char* name) { return n && std::strcmp(n.name(), name) == 0; }

// The node after `n` in document order, not descending into `n` when `skip`.
pugi::xml_node following(pugi::xml_node n, bool skip = false) {
    // With `skip` set, the children of `n` are passed over; the walk climbs through ancestors to
    // their next sibling and yields a null node past the end of the document, so callers must stop
    // at the body or at their own end node.
    if (!skip && n.first_child()) return n.first_child();
    while (n) {
        if (n.next_sibling()) return n.next_sibling();
        n = n.parent();
    }
    return {};
}

// Only spaces and tabs are stripped; line breaks stay.
std::string trim(std::string_view s) { return std::string(trimAny(s, " \t")); }

// The keyword ends at a space or a backslash, so both " toc \o" and "TOC\o" yield "TOC"; it is
// upper-cased for comparison.
std::string firstWord(const std::string& instr) {
    std::string t = trim(instr);
    auto sp = t.find_first_of(" \\");
    std::string w = t.substr(0, sp);
    for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return w;
}

// Joins the w:t text of the paragraph, including text inside hyperlinks and field results, but
// leaves out any w:t that has a w:del between it and the paragraph.
std::string paragraphText(pugi::xml_node p) {
    std::string out;
    for (auto t : p.select_nodes(".//w:t")) {
        pugi::xml_node n = t.node();
        bool deleted = false;
        for (auto a = n.parent(); a && a != p; a = a.parent())
            if (is(a, "w:del")) deleted = true;
        if (!deleted) out += n.text().get();
    }
    return out;
}

// Escapes the four characters that matter for element text and double-quoted attribute values,
// which is how the built XML below uses the result.
std::string escapeXml(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// ---- list numbers ----

std::string chineseNumber(int n) {
    // Worked values: 15 gives 十五, 20 gives 二十, 105 gives 一百〇五 and 110 gives 一百一十; zero, negatives
    // and 1000 or more fall back to decimal digits.
    static const char* digit[] = {"〇", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    if (n <= 0) return std::to_string(n);
    if (n < 10) return digit[n];
    if (n < 20) return std::string("十") + (n % 10 ? digit[n % 10] : "");
    if (n < 100) return std::string(digit[n / 10]) + "十" + (n % 10 ? digit[n % 10] : "");
    if (n < 1000) {
        std::string s = std::string(digit[n / 100]) + "百";
        int r = n % 100;
        if (r == 0) return s;
        if (r < 10) return s + "〇" + digit[r];
        return s + digit[r / 10] + "十" + (r % 10 ? digit[r % 10] : "");
    }
    return std::to_string(n);
}

// The letter cycles every 26 and repeats once more per cycle: 1 gives "a", 27 gives "aa" and 28
// gives "bb".
std::string letters(int n, bool upper) {
    if (n <= 0) return std::to_string(n);
    char c = static_cast<char>((upper ? 'A' : 'a') + (n - 1) % 26);
    return std::string(static_cast<std::size_t>((n - 1) / 26 + 1), c);
}

// Uses greedy subtraction over the table, so 1994 becomes "mcmxciv"; values outside 1–3999 stay
// decimal.
std::string roman(int n, bool upper) {
    if (n <= 0 || n >= 4000) return std::to_string(n);
    static const std::pair<int, const char*> table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                        {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                        {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                        {1, "i"}};
    std::string s;
    for (auto [v, t] : table)
        while (n >= v) { s += t; n -= v; }
    if (upper)
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Maps a w:numFmt value to text, and any format not listed here is shown as decimal.
std::string formatNumber(int n, std::string_view fmt) {
    if (fmt == "chineseCounting" || fmt == "chineseCountingThousand" || fmt == "chineseLegalSimplified" ||
        fmt == "ideographTraditional" || fmt == "taiwaneseCounting" || fmt == "taiwaneseCountingThousand")
        return chineseNumber(n);
    if (fmt == "lowerLetter") return letters(n, false);
    if (fmt == "upperLetter") return letters(n, true);
    if (fmt == "lowerRoman") return roman(n, false);
    if (fmt == "upperRoman") return roman(n, true);
    // Pads only values below ten, so 7 gives "07" and 12 gives "12".
    if (fmt == "decimalZero") return n < 10 ? "0" + std::to_string(n) : std::to_string(n);
    // Circled numbers start at U+2460 and are encoded by hand as three UTF-8 bytes; n = 1 gives E2
    // 91 A0. Values outside 1–20 fall through to decimal.
    if ((fmt == "decimalEnclosedCircle" || fmt == "decimalEnclosedCircleChinese") && n >= 1 && n <= 20) {
        char32_t c = 0x2460 + static_cast<char32_t>(n - 1);
        std::string s;
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
        return s;
    }
    // These formats add nothing for a placeholder, while the literal text of the level pattern is
    // kept.
    if (fmt == "none" || fmt == "bullet") return "";
    return std::to_string(n);
}

// ---- TOC field building ----

std::string nextTocName(pugi::xml_node body, std::set<std::string>& taken) {
    // The generator is shared by every call and seeded once; names have nine digits
    // (100000000–999999999) and are retried until unused, and inserting into `taken` keeps later
    // calls from reusing them.
    static std::mt19937 rng(std::random_device{}());
    for (;;) {
        std::string name = "_Toc" + std::to_string(100000000 + rng() % 900000000);
        if (taken.insert(name).second) return name;
    }
    (void)body;
}

// One more than the largest w:id in use, or 0 when there are none; ids 0 and 3 give 4.
int nextBookmarkId(pugi::xml_node body) {
    int next = 0;
    for (auto b : body.select_nodes(".//w:bookmarkStart"))
        next = std::max(next, b.node().attribute("w:id").as_int() + 1);
    return next;
}

// Twips of page width minus the left and right margins and the gutter. The defaults 11906, 1800
// and 1800 give 8306, and the result never drops below 1440.
double textWidthOf(pugi::xml_node sect) {
    pugi::xml_node sz = sect.child("w:pgSz"), mar = sect.child("w:pgMar");
    int w = sz.attribute("w:w").as_int(11906);
    int l = mar.attribute("w:left").as_int(1800), r = mar.attribute("w:right").as_int(1800);
    return std::max(1440, w - l - r - mar.attribute("w:gutter").as_int(0));
}

// Adds paragraph styles TOC1 up to TOC`lower` that match no existing style by id or by lower-cased
// name; it does nothing when the document has no styles part. Level 3, for example, is indented
// 400 leftChars and 840 twips, with a dotted right tab at `tabPos`.
void ensureTocStyles(Package& pkg, int lower, int tabPos) {
    std::string part = pkg.relatedPart(pkg.mainDocumentPart(), rel::kStyles);
    if (part.empty() || !pkg.hasPart(part)) return;
    pugi::xml_node root = pkg.xml(part).document_element();
    std::set<std::string> ids, names;
    for (auto s : root.children("w:style")) {
        ids.insert(s.attribute("w:styleId").value());
        std::string n = s.child("w:name").attribute("w:val").value();
        for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        names.insert(n);
    }
    for (int i = 1; i <= lower; ++i) {
        std::string id = "TOC" + std::to_string(i), name = "toc " + std::to_string(i);
        if (ids.count(id) || names.count(name)) continue;
        pugi::xml_node s = root.append_child("w:style");
        s.append_attribute("w:type") = "paragraph";
        s.append_attribute("w:styleId") = id.c_str();
        s.append_child("w:name").append_attribute("w:val") = name.c_str();
        // basedOn and next point at Normal only when a style with that id exists.
        if (ids.count("Normal")) s.append_child("w:basedOn").append_attribute("w:val") = "Normal";
        if (ids.count("Normal")) s.append_child("w:next").append_attribute("w:val") = "Normal";
        s.append_child("w:uiPriority").append_attribute("w:val") = 39;
        s.append_child("w:unhideWhenUsed");
        pugi::xml_node pPr = s.append_child("w:pPr");
        pugi::xml_node tab = pPr.append_child("w:tabs").append_child("w:tab");
        tab.append_attribute("w:val") = "right";
        tab.append_attribute("w:leader") = "dot";
        tab.append_attribute("w:pos") = tabPos;
        if (i > 1) {
            auto ind = pPr.append_child("w:ind");
            ind.append_attribute("w:leftChars") = (i - 1) * 200;
            ind.append_attribute("w:left") = (i - 1) * 420;
        }
    }
}

// One heading to list: its paragraph, outline level, shown text (list number plus heading text)
// and the _Toc bookmark it links to.
struct Entry {
    pugi::xml_node para;
    int level = 1;
    std::string text;
    std::string bookmark;
};

// Gives the heading a "_Toc" bookmark over its text (or finds the one it has).
std::string bookmarkHeading(pugi::xml_node para, std::set<std::string>& taken, int& nextId) {
    // Reuses the first _Toc bookmark that is a direct child of the paragraph, so rebuilding a TOC
    // does not pile up bookmarks.
    for (auto b : para.children("w:bookmarkStart")) {
        std::string name = b.attribute("w:name").value();
        if (name.rfind("_Toc", 0) == 0) return name;
    }
    std::string name = nextTocName(para, taken);
    pugi::xml_node start;
    // The start goes after w:pPr so the properties stay the first child. The end is appended last,
    // so the bookmark covers the whole paragraph content.
    if (auto pPr = para.child("w:pPr")) start = para.insert_child_after("w:bookmarkStart", pPr);
    else start = para.prepend_child("w:bookmarkStart");
    // `nextId` is advanced here so headings bookmarked in one batch get distinct ids.
    std::string id = std::to_string(nextId++);
    start.append_attribute("w:id") = id.c_str();
    start.append_attribute("w:name") = name.c_str();
    para.append_child("w:bookmarkEnd").append_attribute("w:id") = id.c_str();
    return name;
}

} // namespace

// `numbering_` stays null when there is no numbering part, and then every paragraph gets an empty
// number.
ListNumbers::ListNumbers(DocumentModel& doc) : doc_(doc) {
    Package& pkg = doc.package();
    std::string part = pkg.relatedPart(pkg.mainDocumentPart(), rel::kNumbering);
    if (!part.empty() && pkg.hasPart(part)) numbering_ = pkg.xml(part).document_element();
}

// Counters persist between calls, so this must be called once per paragraph in document order to
// reproduce the numbers Word shows.
std::string ListNumbers::next(pugi::xml_node para) {
    if (!numbering_) return "";
    // The paragraph's numbering, directly or through its style chain.
    pugi::xml_node numPr = para.child("w:pPr").child("w:numPr");
    std::string ilvlText = numPr.child("w:ilvl").attribute("w:val").value();
    std::string numIdText = numPr.child("w:numId").attribute("w:val").value();
    pugi::xml_node style = doc_.styleById(para.child("w:pPr").child("w:pStyle").attribute("w:val").value());
    // numId and ilvl set on the paragraph win; only the missing ones are filled from pStyle and
    // then its basedOn chain. The guard stops after 20 styles so a basedOn cycle cannot loop.
    for (int guard = 0; style && guard < 20 && (numIdText.empty() || ilvlText.empty()); ++guard) {
        pugi::xml_node snum = style.child("w:pPr").child("w:numPr");
        if (numIdText.empty()) numIdText = snum.child("w:numId").attribute("w:val").value();
        if (ilvlText.empty()) ilvlText = snum.child("w:ilvl").attribute("w:val").value();
        style = doc_.styleById(style.child("w:basedOn").attribute("w:val").value());
    }
    // numId 0 means numbering is switched off.
    if (numIdText.empty() || numIdText == "0") return "";
    int ilvl = ilvlText.empty() ? 0 : std::clamp(std::atoi(ilvlText.c_str()), 0, 8);
    pugi::xml_node num;
    for (auto n : numbering_.children("w:num"))
        if (numIdText == n.attribute("w:numId").value()) { num = n; break; }
    if (!num) return "";
    std::string absId = num.child("w:abstractNumId").attribute("w:val").value();
    pugi::xml_node abs;
    for (auto a : numbering_.children("w:abstractNum"))
        if (absId == a.attribute("w:abstractNumId").value()) { abs = a; break; }
    if (!abs) return "";
    pugi::xml_node lvls[9];
    for (auto l : abs.children("w:lvl")) {
        int i = l.attribute("w:ilvl").as_int();
        if (i >= 0 && i < 9) lvls[i] = l;
    }
    if (!lvls[ilvl]) return "";
    // Counters are keyed by the abstract definition, so w:num entries that share one abstractNum
    // continue a single count.
    Counters& c = counters_[std::atoi(absId.c_str())];
    auto startOf = [&](int i) { return lvls[i] ? lvls[i].child("w:start").attribute("w:val").as_int(1) : 1; };
    // A level's first use starts at its w:start (default 1), and later uses add one. Deeper levels
    // are marked unseen, so after 1, 1.1, 1.2, 2 the next level-2 item restarts as 2.1.
    c.value[ilvl] = c.seen[ilvl] ? c.value[ilvl] + 1 : startOf(ilvl);
    c.seen[ilvl] = true;
    for (int k = ilvl + 1; k < 9; ++k) c.seen[k] = false;
    bool legal = static_cast<bool>(lvls[ilvl].child("w:isLgl"));
    std::string pattern = lvls[ilvl].child("w:lvlText").attribute("w:val").value();
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // %1–%9 take level k's current value, or its start when that level has not appeared yet:
        // "%1.%2." with counters 2 and 1 in decimal gives "2.1.".
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            int k = pattern[i + 1] - '1';
            int v = c.seen[k] ? c.value[k] : startOf(k);
            std::string fmt = lvls[k] ? lvls[k].child("w:numFmt").attribute("w:val").value() : "decimal";
            // With w:isLgl every placeholder is shown in decimal, whatever its level's format.
            out += formatNumber(v, legal && k < ilvl ? "decimal" : (legal ? "decimal" : fmt));
            ++i;
        } else {
            out += pattern[i];
        }
    }
    std::string_view suff = lvls[ilvl].child("w:suff").attribute("w:val").value();
    // The suffix defaults to a tab, is a space for "space" and is absent for "nothing", and it is
    // added only when there is number text.
    if (!out.empty() && suff != "nothing") out += suff == "space" ? " " : "\t";
    return out;
}

// Each fldChar begin opens an entry holding the run that contains it; instrText is added to the
// innermost open field. A closing field whose keyword is TOC is recorded with its begin and end
// runs.
std::vector<TocField> tablesOfContents(DocumentModel& doc) {
    std::vector<TocField> out;
    Story& story = doc.story();
    struct Open {
        pugi::xml_node begin;
        std::string instr;
    };
    std::vector<Open> stack;
    pugi::xml_node body = story.body();
    for (pugi::xml_node n = body.first_child(); n && n != body;) {
        bool skip = false;
        if (is(n, "w:fldChar")) {
            std::string_view type = n.attribute("w:fldCharType").value();
            if (type == "begin") stack.push_back({n.parent(), ""});
            else if (type == "end" && !stack.empty()) {
                Open o = stack.back();
                stack.pop_back();
                if (firstWord(o.instr) == "TOC") {
                    TocField f{o.begin, n.parent(), trim(o.instr), {}};
                    // From the begin run to one past the end run.
                    f.span = {story.positionOf(o.begin), story.positionOf(n.parent()) + 1};
                    // A field ending its paragraph takes the paragraph mark along, so a
                    // break put before the range's last character leaves the whole
                    // field in front of it.
                    pugi::xml_node para = n.parent().parent();
                    if (is(para, "w:p")) {
                        Span ps = story.spanOf(para);
                        if (ps.end == f.span.end + 1) f.span.end = ps.end;
                    }
                    out.push_back(f);
                }
            }
        } else if (is(n, "w:instrText") && !stack.empty()) {
            stack.back().instr += n.text().get();
        } else if (is(n, "w:fldSimple") && firstWord(n.attribute("w:instr").value()) == "TOC") {
            // For a simple field, the one w:fldSimple element is both begin and end.
            TocField f{n, n, trim(n.attribute("w:instr").value()), {}};
            Span s = {story.positionOf(n), story.positionOf(n)};
            // The simple field spans its content.
            pugi::xml_node after = following(n, true);
            // The span ends where the next node outside the field starts; when that is missing or
            // comes earlier, the span is left empty at the field's start.
            Pos e = after ? story.positionOf(after) : -1;
            s.end = e >= s.start ? e : s.start;
            f.span = s;
            out.push_back(f);
        } else if (is(n, "w:sectPr") || is(n, "w:pPr") || is(n, "w:rPr")) {
            // Property elements are not searched for fields.
            skip = true;
        }
        n = following(n, skip);
    }
    return out;
}

// Sets w:updateFields so Word refreshes the fields when the file is opened. A settings part is
// created and related when the main part has none, under a free name if word/settings.xml already
// exists unrelated.
void requestFieldUpdate(Package& pkg) {
    const std::string main = pkg.mainDocumentPart();
    std::string part = pkg.relatedPart(main, rel::kSettings);
    if (part.empty() || !pkg.hasPart(part)) {
        part = "word/settings.xml";
        if (pkg.hasPart(part)) part = pkg.freePartName("word/settings%d.xml");
        pkg.createXmlPart(part,
                          std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:settings "
                                      "xmlns:w=\"") + kNsW + "\"/>",
                          "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml");
        // The relationship target is the bare file name, relative to the folder of the main part.
        pkg.addRelationship(main, rel::kSettings, part.substr(part.rfind('/') + 1));
    }
    pugi::xml_node u = settingsChild(pkg.xml(part).document_element(), "updateFields", true);
    // A missing attribute is added first; an existing value is overwritten with "true".
    if (!u.attribute("w:val")) u.append_attribute("w:val");
    u.attribute("w:val") = "true";
}

void insertTableOfContents(DocumentModel& doc, LiveRange& r, int upper, int lower) {
    // The levels are clamped to 1–9 with lower ≥ upper, so (0, 12) becomes 1–9 and (5, 3) becomes
    // 5–5.
    upper = std::clamp(upper, 1, 9);
    lower = std::clamp(lower, upper, 9);
    doc.clip(r.start, r.end);
    Story& story = doc.story();
    pugi::xml_node body = story.body();

    // The headings, numbered as their lists show them, before anything moves.
    std::vector<Entry> entries;
    {
        ListNumbers numbers(doc);
        auto existing = tablesOfContents(doc);
        for (pugi::xml_node p : story.paragraphsIn(0, story.length())) {
            // Numbers are taken for every paragraph before any filtering, because skipping one
            // would throw off the list counters of later paragraphs.
            std::string number = numbers.next(p);
            Pos at = story.positionOf(p);
            bool inToc = false;
            for (const auto& t : existing)
                if (at >= t.span.start && at < t.span.end) inToc = true;
            // Headings already inside a TOC, or inside the range being replaced, are not listed
            // again.
            if (inToc || (at >= r.start && at < r.end)) continue;
            int level = doc.outlineLevel(p);
            // Body text has outline level 10, so it always falls outside the clamped range.
            if (level < upper || level > lower) continue;
            std::string text = trim(paragraphText(p));
            if (text.empty()) continue;
            // The list number keeps its suffix, so "1" with a tab suffix followed by "Intro" is
            // listed as "1\tIntro".
            entries.push_back({p, level, number + text, ""});
        }
    }
    std::set<std::string> taken;
    // Every bookmark name in the body is reserved, so new _Toc names cannot collide with them.
    for (auto b : body.select_nodes(".//w:bookmarkStart")) taken.insert(b.node().attribute("w:name").value());
    int nextId = nextBookmarkId(body);
    {
        DocumentModel::Edit edit(doc);
        edit.keepsPositions();  // bookmarks take no positions
        for (Entry& e : entries) e.bookmark = bookmarkHeading(e.para, taken, nextId);
    }

    auto sects = sectionProperties(body);
    // The right tab sits 10 twips inside the text width of the last section; the default page
    // gives 8296.
    int tabPos = static_cast<int>(textWidthOf(sects.back())) - 10;
    ensureTocStyles(doc.package(), lower, tabPos);

    // The field, as a small package the engine inserts like a file.
    const std::string tabs =
        "<w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"" + std::to_string(tabPos) + "\"/></w:tabs>";
    // For levels 1–3 this gives ' TOC \o "1-3" \h \z ': heading levels, hyperlinked entries, and
    // page numbers hidden in web layout.
    const std::string instr = " TOC \\o \"" + std::to_string(upper) + "-" + std::to_string(lower) + "\" \\h \\z ";
    const std::string begin = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">" +
                              escapeXml(instr) + "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:document xmlns:w=\"") +
                      kNsW + "\" xmlns:r=\"" + kNsR + "\"><w:body>";
    // With no headings, one paragraph holds the whole field, and its result is a placeholder
    // message.
    if (entries.empty()) {
        xml += "<w:p>" + begin + "<w:r><w:t>未找到目录项。</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
    } else {
        bool first = true;
        // The first entry paragraph also carries the field's begin, instruction and separate runs,
        // and the end mark gets a paragraph of its own. Each entry links to its bookmark and ends
        // in a tab and a PAGEREF field whose result "1" is a placeholder until page numbers are
        // set.
        for (const Entry& e : entries) {
            xml += "<w:p><w:pPr><w:pStyle w:val=\"TOC" + std::to_string(e.level) + "\"/>" + tabs + "</w:pPr>";
            if (first) xml += begin;
            first = false;
            xml += "<w:hyperlink w:anchor=\"" + e.bookmark + "\" w:history=\"1\"><w:r><w:t xml:space=\"preserve\">" +
                   escapeXml(e.text) +
                   "</w:t></w:r><w:r><w:tab/></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
                   "<w:r><w:instrText xml:space=\"preserve\"> PAGEREF " + e.bookmark +
                   " \\h </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
                   "<w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:hyperlink></w:p>";
        }
        xml += "<w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
    }
    xml += "</w:body></w:document>";
    // The package is given the content types and officeDocument relationship that insertPackage
    // expects of a file.
    Package field;
    field.setDefaultContentType("rels", "application/vnd.openxmlformats-package.relationships+xml");
    field.setDefaultContentType("xml", "application/xml");
    field.createXmlPart("word/document.xml", xml,
                        "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
    field.addRelationship("", rel::kOfficeDocument, "word/document.xml");
    doc.insertPackage(r, field);

    requestFieldUpdate(doc.package());
    // The new field is the one starting at r.
    auto tocs = tablesOfContents(doc);
    // The inserted field is taken to be the first TOC starting within r. Its page numbers are
    // computed, and r is widened to the field's span.
    for (std::size_t i = 0; i < tocs.size(); ++i)
        if (tocs[i].span.start >= r.start && tocs[i].span.start <= r.end) {
            updateTocPageNumbers(doc, i);
            r.start = tocs[i].span.start;
            r.end = tocs[i].span.end;
            break;
        }
}

namespace {

// The PAGEREF fields between a TOC's begin and end: the bookmark each names
// and the w:t nodes of its result.
struct PageRef {
    std::string bookmark;
    std::vector<pugi::xml_node> texts;
};

// Walks from just past the TOC's begin run, without entering it, up to its end run, using a stack
// so that w:t nodes are collected only in the result (after separate) of the innermost open field.
std::vector<PageRef> pageRefsOf(const TocField& toc) {
    struct Open {
        std::string instr;
        bool inResult = false;
        std::vector<pugi::xml_node> texts;
    };
    std::vector<Open> stack;
    std::vector<PageRef> out;
    for (pugi::xml_node n = following(toc.begin, true); n && n != toc.end; n = following(n)) {
        if (is(n, "w:fldChar")) {
            std::string_view type = n.attribute("w:fldCharType").value();
            if (type == "begin") stack.push_back({});
            else if (type == "separate" && !stack.empty()) stack.back().inResult = true;
            else if (type == "end" && !stack.empty()) {
                Open ref = stack.back();
                stack.pop_back();
                if (firstWord(ref.instr) != "PAGEREF") continue;
                // Drops the 7-character keyword and keeps the first token, so " PAGEREF _Toc123 \h
                // " gives "_Toc123".
                std::string t = trim(trim(ref.instr).substr(7));
                out.push_back({t.substr(0, t.find_first_of(" \\")), std::move(ref.texts)});
            }
        } else if (is(n, "w:instrText") && !stack.empty()) {
            stack.back().instr += n.text().get();
        } else if (is(n, "w:t") && !stack.empty() && stack.back().inResult) {
            stack.back().texts.push_back(n);
        }
    }
    return out;
}

} // namespace

// Indexes follow the order of tablesOfContents; an index out of range gives an empty list.
std::vector<std::string> tocPageRefBookmarks(DocumentModel& doc, std::size_t index) {
    auto tocs = tablesOfContents(doc);
    std::vector<std::string> names;
    if (index >= tocs.size()) return names;
    for (const PageRef& r : pageRefsOf(tocs[index])) names.push_back(r.bookmark);
    return names;
}

// Returns how many PAGEREF results were rewritten, or 0 for an index out of range. A callback
// result of 0 or less leaves that reference as it is.
int setTocPageNumbers(DocumentModel& doc, std::size_t index,
                      const std::function<int(const std::string& bookmark)>& pageOf) {
    auto tocs = tablesOfContents(doc);
    if (index >= tocs.size()) return 0;
    const TocField& toc = tocs[index];
    // Page numbers are text of the field's result: the story recounts from the field.
    DocumentModel::Edit edit(doc);
    edit.changed(toc.begin);
    edit.keepsIds();
    int changed = 0;
    for (PageRef& ref : pageRefsOf(toc)) {
        const int shown = pageOf(ref.bookmark);
        if (shown <= 0 || ref.texts.empty()) continue;
        const std::string number = std::to_string(shown);
        // A result already showing the number, with any further pieces empty, is skipped and not
        // counted.
        bool same = number == ref.texts[0].text().get();
        for (std::size_t k = 1; k < ref.texts.size(); ++k) same = same && *ref.texts[k].text().get() == 0;
        if (same) continue;
        // The number goes into the first text piece and the others are emptied, so a result split
        // over several runs shows it once.
        ref.texts[0].text() = number.c_str();
        for (std::size_t k = 1; k < ref.texts.size(); ++k) ref.texts[k].text() = "";
        ++changed;
    }
    return changed;
}

// When bookmark names repeat, the last bookmarkStart in document order is used.
void updateTocPageNumbers(DocumentModel& doc, std::size_t index) {
    Pagination pages(doc.package());
    pugi::xml_node body = doc.story().body();
    std::unordered_map<std::string, pugi::xml_node> marks;
    for (auto b : body.select_nodes(".//w:bookmarkStart")) marks[b.node().attribute("w:name").value()] = b.node();
    setTocPageNumbers(doc, index, [&](const std::string& name) {
        auto it = marks.find(name);
        if (it == marks.end()) return 0;
        pugi::xml_node para = it->second.parent();
        while (para && !is(para, "w:p")) para = is(para, "w:body") ? pugi::xml_node() : para.parent();
        if (!para) para = it->second.next_sibling("w:p");
        return para ? pages.displayedPage(para) : 0;
    });
}

} // namespace bb::wp
