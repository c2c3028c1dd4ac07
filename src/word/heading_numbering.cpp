/*
 * Converts between a nine-level heading numbering scheme and the WordprocessingML numbering that
 * the Heading 1–9 styles point to, and renders sample numbers. A level's form maps to a w:numFmt
 * (levelFormat) and a w:lvlText of %n tokens (levelText). readHeadingNumbering follows each
 * heading style's numPr through w:num to its w:abstractNum level and names a form only when
 * writing it back would give the same text, otherwise keeping the level as Kept.
 * writeHeadingNumbering rewrites all nine levels of one list, creating the numbering part and list
 * when absent, and links each heading style to its level. sampleNumber fills counters into
 * levelText for previews.
 */
#include "word/heading_numbering.h"

#include "platform/wordproc/formatting.h"
#include "platform/wordproc/package.h"
#include "platform/wordproc/styles.h"

#include <algorithm>
#include <cstring>

namespace bb::word {

namespace {

// Namespace bound to the w: prefix in a newly created numbering part.
const char* kNsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// Content type given to a numbering part created here.
const char* kTypeNumbering = "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml";

// The fixed text around the number of each single-number form, and whether
// the number is counted in Chinese.
struct FormPattern {
    NumberForm form;
    bool chinese;
    const char* prefix;
    const char* suffix;
};
// Matching takes the first pattern that fits, so CnPlain and Arabic, whose fixed text is empty and
// fits anything, come last and only catch what no other pattern does.
const FormPattern kPatterns[] = {
    {NumberForm::ChapterCn, true, "第", "章"},   {NumberForm::SectionCn, true, "第", "节"},
    {NumberForm::CnComma, true, "", "、"},       {NumberForm::CnParen, true, "（", "）"},
    {NumberForm::ArabicDot, false, "", "."},     {NumberForm::ArabicParen, false, "（", "）"},
    {NumberForm::CnPlain, true, "", ""},         {NumberForm::Arabic, false, "", ""},
};

// Null for None, Kept, Legal2 and Legal3, which have no entry; callers deal with those forms
// before asking.
const FormPattern* patternOf(NumberForm f) {
    for (const FormPattern& p : kPatterns)
        if (p.form == f) return &p;
    return nullptr;
}

// The lvlText token of a 0-based level: level 0 is "%1", level 2 is "%3".
std::string token(int level) { return "%" + std::to_string(level + 1); }

bool startsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
bool endsWith(const std::string& s, const std::string& p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// Chinese counting covers 1–99 only; 0, negatives and 100 or more fall back to Arabic digits.
std::string chineseCount(int n) {
    static const char* digits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    if (n <= 0) return std::to_string(n);
    if (n < 10) return digits[n];
    // The teens drop the leading one: 10 → 十, 12 → 十二, while 35 → 三十五.
    if (n < 20) return std::string("十") + (n % 10 ? digits[n % 10] : "");
    if (n < 100) return std::string(digits[n / 10]) + "十" + (n % 10 ? digits[n % 10] : "");
    return std::to_string(n);
}

// Greedy subtraction over the table, largest value first: 1994 takes m, cm, xc, iv and gives
// "mcmxciv"; upper case shifts each ASCII letter.
std::string roman(int n, bool upper) {
    static const std::pair<int, const char*> parts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                        {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                        {5, "v"},    {4, "iv"},   {1, "i"}};
    std::string out;
    for (auto [value, text] : parts)
        for (; n >= value; n -= value) out += text;
    if (upper)
        for (char& c : out) c = char(c - 'a' + 'A');
    return out;
}

// One counter as a number format writes it (the formats the templates use).
std::string formatCounter(const std::string& fmt, int n) {
    // "none" writes nothing for any count, and counts of 0 or less are always written in Arabic
    // digits.
    if (fmt == "none") return {};
    if (n <= 0) return std::to_string(n);
    if (fmt == "chineseCounting") return chineseCount(n);
    // Letters cover 1–26 only; higher counts, and formats not handled here, fall through to
    // decimal digits.
    if ((fmt == "lowerLetter" || fmt == "upperLetter") && n <= 26)
        return std::string(1, char((fmt == "lowerLetter" ? 'a' : 'A') + n - 1));
    if (fmt == "lowerRoman" || fmt == "upperRoman") return roman(n, fmt == "upperRoman");
    if (fmt == "decimalEnclosedCircle" && n <= 20) {
        // U+2460 … U+2473 in UTF-8.
        const int cp = 0x2460 + n - 1;
        // Three-byte UTF-8 of the code point: n = 1 gives cp 0x2460 and the bytes E2 91 A0.
        return {char(0xE0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
    }
    return std::to_string(n);
}

// Any other field keeps its default: start 1, restartAfter -1, no text around the number.
HeadingLevelNumbering level(NumberForm f, int indent = 0, NumberSuffix s = NumberSuffix::Nothing) {
    HeadingLevelNumbering l;
    l.form = f;
    l.indent = indent;
    l.suffix = s;
    return l;
}

// Empty when the node or its w:val attribute is absent.
std::string val(pugi::xml_node n) { return n.attribute("w:val").value(); }

// Appends <name w:val="value"/>.
void addVal(pugi::xml_node parent, const char* name, const std::string& value) {
    parent.append_child(name).append_attribute("w:val") = value.c_str();
}

// Callers read an empty name as a package without a numbering part.
std::string numberingPartOf(wp::Package& pkg) {
    return pkg.relatedPart(pkg.mainDocumentPart(), wp::rel::kNumbering);
}

} // namespace

// Kept is not offered, so it cannot be chosen; numberFormLabel gives it the template-format label.
const std::vector<NumberFormInfo>& numberForms() {
    static const std::vector<NumberFormInfo> forms = {
        {NumberForm::ChapterCn, "第一章"}, {NumberForm::SectionCn, "第一节"}, {NumberForm::CnComma, "一、"},
        {NumberForm::CnParen, "（一）"},   {NumberForm::ArabicDot, "1."},      {NumberForm::ArabicParen, "（1）"},
        {NumberForm::Legal2, "1.1"},       {NumberForm::Legal3, "1.1.1"},      {NumberForm::CnPlain, "一"},
        {NumberForm::Arabic, "1"},         {NumberForm::None, "无"},
    };
    return forms;
}

const char* numberFormLabel(NumberForm form) {
    for (const NumberFormInfo& i : numberForms())
        if (i.form == form) return i.label;
    return "（模板原有格式）";
}

const std::vector<NumberingPreset>& numberingPresets() {
    static const std::vector<NumberingPreset> presets = [] {
        using F = NumberForm;
        using S = NumberSuffix;
        std::vector<NumberingPreset> p;
        // Levels fill from level 0; unlisted levels keep the default None with no text, so a
        // six-entry list leaves levels 7–9 unnumbered.
        auto make = [](std::initializer_list<HeadingLevelNumbering> levels) {
            HeadingNumberingScheme s{};
            std::size_t i = 0;
            for (const HeadingLevelNumbering& l : levels) s[i++] = l;
            return s;
        };
        p.push_back({"第一章 第一节 一、（一）1.（1）",
                     make({level(F::ChapterCn, 0, S::Space), level(F::SectionCn, 0, S::Space), level(F::CnComma),
                           level(F::CnParen), level(F::ArabicDot, 0, S::Space), level(F::ArabicParen)})});
        p.push_back({"第一章 1.1 1.1.1",
                     make({level(F::ChapterCn, 0, S::Space), level(F::Legal2, 0, S::Space),
                           level(F::Legal3, 0, S::Space), level(F::ArabicParen), level(F::CnPlain, 0, S::Space)})});
        // The last two levels of the Chinese set are plain figures in brackets
        // the preset draws with text around them.
        HeadingLevelNumbering circled = level(F::Arabic);
        // At level 4 this writes the lvlText "(%5)".
        circled.before = "(";
        circled.after = ")";
        p.push_back({"一、（一）1.（1）",
                     make({level(F::CnComma), level(F::CnParen), level(F::ArabicDot, 0, S::Space), level(F::ArabicParen),
                           circled})});
        p.push_back({"1 1.1 1.1.1",
                     make({level(F::Arabic, 0, S::Space), level(F::Legal2, 0, S::Space), level(F::Legal3, 0, S::Space),
                           level(F::Legal3, 0, S::Space)})});
        // The default scheme gives every level None.
        p.push_back({"无编号", HeadingNumberingScheme{}});
        return p;
    }();
    return presets;
}

std::string levelFormat(const HeadingLevelNumbering& l) {
    switch (l.form) {
    case NumberForm::None: return "none";
    // A Kept level with no recorded format is written as decimal.
    case NumberForm::Kept: return l.keptFormat.empty() ? "decimal" : l.keptFormat;
    case NumberForm::Legal2:
    case NumberForm::Legal3: return "decimal";
    // Every form reaching here has a pattern entry, so patternOf is non-null.
    default: return patternOf(l.form)->chinese ? "chineseCounting" : "decimal";
    }
}

std::string levelText(const HeadingLevelNumbering& l, int lvl) {
    std::string core;
    switch (l.form) {
    // Only the surrounding text is written, without a number token.
    case NumberForm::None: return l.before + l.after;
    case NumberForm::Kept: return l.keptText;
    case NumberForm::Legal2:
    case NumberForm::Legal3: {
        const int count = l.form == NumberForm::Legal2 ? 2 : 3;
        // Tokens of up to `count` levels ending at this one, joined by dots: Legal3 at level 1
        // gives "%1.%2" (only two levels exist), at level 4 "%3.%4.%5".
        for (int i = std::max(0, lvl - count + 1); i <= lvl; ++i) core += (core.empty() ? "" : ".") + token(i);
        break;
    }
    default: {
        const FormPattern* p = patternOf(l.form);
        // CnParen at level 3 gives "（%4）" before the before/after text is added.
        core = std::string(p->prefix) + token(lvl) + p->suffix;
    }
    }
    return l.before + core + l.after;
}

// ChapterCn at level 0 with counters[0] = 3 gives lvlText "第%1章" in chinese counting, so "第三章".
std::string sampleNumber(const HeadingNumberingScheme& scheme, int lvl, const std::array<int, 9>& counters) {
    const HeadingLevelNumbering& l = scheme[lvl];
    const std::string text = levelText(l, lvl);
    const bool legal = l.form == NumberForm::Legal2 || l.form == NumberForm::Legal3;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only single-digit tokens %1–%9 are replaced; any other % is copied as it stands.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const int k = text[i + 1] - '1';
            // A token takes the format of the level it names, so a non-legal text with several
            // tokens can mix Chinese and Arabic numbers.
            const std::string fmt = k == lvl ? levelFormat(l) : levelFormat(scheme[k]);
            // A legal level shows every number in Arabic figures.
            out += legal && fmt != "none" ? std::to_string(counters[k]) : formatCounter(fmt, counters[k]);
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

HeadingNumberingScheme readHeadingNumbering(wp::Package& pkg) {
    HeadingNumberingScheme scheme{};
    const std::string part = numberingPartOf(pkg);
    // No numbering part: every level reads as None.
    if (part.empty() || !pkg.hasPart(part)) return scheme;
    pugi::xml_node numbering = pkg.xml(part).child("w:numbering");
    for (int lvl = 0; lvl < 9; ++lvl) {
        // Built-in style id -2 - lvl is Heading lvl + 1.
        pugi::xml_node style = wp::findStyleById(pkg, wp::builtinById(-2 - lvl)->styleId);
        pugi::xml_node numPr = style.child("w:pPr").child("w:numPr");
        const std::string numId = val(numPr.child("w:numId"));
        // A style with no numPr, or with numId 0, which switches numbering off, leaves the level
        // None.
        if (numId.empty() || numId == "0") continue;
        // A numPr without w:ilvl means level 0.
        const std::string ilvl = numPr.child("w:ilvl") ? val(numPr.child("w:ilvl")) : "0";
        pugi::xml_node num = numbering.find_child_by_attribute("w:num", "w:numId", numId.c_str());
        const std::string absId = val(num.child("w:abstractNumId"));
        pugi::xml_node abs = numbering.find_child_by_attribute("w:abstractNum", "w:abstractNumId", absId.c_str());
        pugi::xml_node lv = abs.find_child_by_attribute("w:lvl", "w:ilvl", ilvl.c_str());
        // If the chain from style to num to abstractNum to lvl breaks anywhere, the lookups give
        // null nodes and the level stays None.
        if (!lv) continue;
        HeadingLevelNumbering& l = scheme[lvl];
        const std::string fmt = val(lv.child("w:numFmt"));
        const std::string text = val(lv.child("w:lvlText"));
        // Without w:start the level keeps 1; without w:lvlRestart, -1.
        if (lv.child("w:start")) l.start = lv.child("w:start").attribute("w:val").as_int(1);
        if (pugi::xml_node r = lv.child("w:lvlRestart")) l.restartAfter = r.attribute("w:val").as_int(-1);
        // An absent w:suff means a tab.
        const std::string suff = lv.child("w:suff") ? val(lv.child("w:suff")) : "tab";
        l.suffix = suff == "space" ? NumberSuffix::Space : suff == "nothing" ? NumberSuffix::Nothing : NumberSuffix::Tab;
        l.indent = lv.child("w:pPr").child("w:ind").attribute("w:left").as_int(0);

        // The number tokens of the text: one for the forms with text around
        // the number, a run of "%a.%b" for the legal forms.
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i + 1 < text.size(); ++i)
            if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9') at.push_back(i);
        const std::string own = token(lvl);
        // A level showing no number keeps its whole text in `before`, so its literal text survives
        // a round trip.
        if (fmt == "none" || at.empty()) {
            l.form = NumberForm::None;
            l.before = text;
            continue;
        }
        // Kept exactly unless one of the forms below writes the same text back.
        l.keptFormat = fmt;
        l.keptText = text;
        l.form = NumberForm::Kept;
        auto recognised = [&l](NumberForm f, std::string before, std::string after) {
            l.form = f;
            l.before = std::move(before);
            l.after = std::move(after);
            l.keptFormat.clear();
            l.keptText.clear();
        };
        // head is the text before the first token and tail the text after the last: "第%1章" at
        // level 0 gives head "第" and tail "章".
        const std::string head = text.substr(0, at.front());
        const std::string tail = text.substr(at.back() + 2);
        const bool isOwnLast = text.compare(at.back(), 2, own) == 0;
        // Two tokens try Legal2 and more try Legal3, kept only if levelText rebuilds the exact
        // text, so "%1-%2" or "%1.%3" stays Kept; either way nothing further is tried.
        if (at.size() >= 2 && fmt == "decimal" && isOwnLast) {
            const NumberForm f = at.size() == 2 ? NumberForm::Legal2 : NumberForm::Legal3;
            HeadingLevelNumbering probe = l;
            probe.form = f;
            probe.before = head;
            probe.after = tail;
            if (levelText(probe, lvl) == text) recognised(f, head, tail);
            continue;
        }
        // Single-number forms need exactly one token, this level's own, in decimal or Chinese
        // counting; anything else stays Kept.
        if (at.size() != 1 || !isOwnLast || (fmt != "decimal" && fmt != "chineseCounting")) continue;
        // The most specific pattern whose fixed text surrounds the number.
        for (const FormPattern& p : kPatterns) {
            if (p.chinese != (fmt == "chineseCounting")) continue;
            // The prefix must end head and the suffix must start tail; what is left over becomes
            // before and after: "（%1）" in decimal at level 0 skips ArabicDot and matches
            // ArabicParen with both empty.
            if (!endsWith(head, p.prefix) || !startsWith(tail, p.suffix)) continue;
            recognised(p.form, head.substr(0, head.size() - std::strlen(p.prefix)), tail.substr(std::strlen(p.suffix)));
            break;
        }
    }
    return scheme;
}

void writeHeadingNumbering(wp::Package& pkg, const HeadingNumberingScheme& scheme) {
    const std::string main = pkg.mainDocumentPart();
    std::string part = numberingPartOf(pkg);
    // Without a numbering part a minimal one is created and related from the main part, named
    // word/numbering.xml unless that name is taken.
    if (part.empty() || !pkg.hasPart(part)) {
        part = "word/numbering.xml";
        if (pkg.hasPart(part)) part = pkg.freePartName("word/numbering%d.xml");
        pkg.createXmlPart(part,
                          std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:numbering "
                                      "xmlns:w=\"") + kNsW + "\"/>",
                          kTypeNumbering);
        pkg.addRelationship(main, wp::rel::kNumbering, wp::Package::relativeTarget(main, part));
    }
    pugi::xml_node numbering = pkg.xml(part).child("w:numbering");

    std::string styleIds[9];
    // All nine heading styles are created if absent before any level names them.
    for (int i = 0; i < 9; ++i) styleIds[i] = wp::ensureBuiltinStyle(pkg, -2 - i);

    // The list Heading 1 names, when it exists; a new one otherwise.
    pugi::xml_node abs;
    std::string numId;
    {
        pugi::xml_node numPr = wp::findStyleById(pkg, styleIds[0]).child("w:pPr").child("w:numPr");
        const std::string id = val(numPr.child("w:numId"));
        // An empty numId, or one with no w:num, leaves abs null and leads to a new list.
        pugi::xml_node num = id.empty() ? pugi::xml_node() : numbering.find_child_by_attribute("w:num", "w:numId", id.c_str());
        if (num) {
            const std::string absId = val(num.child("w:abstractNumId"));
            abs = numbering.find_child_by_attribute("w:abstractNum", "w:abstractNumId", absId.c_str());
            if (abs) {
                numId = id;
                // Overrides of the instance would hide what is written here.
                while (pugi::xml_node o = num.child("w:lvlOverride")) num.remove_child(o);
            }
        }
    }
    if (!abs) {
        // New ids are one above the largest present, so abstractNum ids start at 0 and num ids at
        // 1 in an empty part.
        int maxAbs = -1, maxNum = 0;
        for (pugi::xml_node a : numbering.children("w:abstractNum"))
            maxAbs = std::max(maxAbs, a.attribute("w:abstractNumId").as_int());
        for (pugi::xml_node n : numbering.children("w:num")) maxNum = std::max(maxNum, n.attribute("w:numId").as_int());
        pugi::xml_node firstNum = numbering.child("w:num");
        // The new abstractNum goes before the first w:num, since the schema lists every
        // abstractNum before any num.
        abs = firstNum ? numbering.insert_child_before("w:abstractNum", firstNum) : numbering.append_child("w:abstractNum");
        abs.append_attribute("w:abstractNumId") = maxAbs + 1;
        addVal(abs, "w:nsid", "4B1D0A" + std::to_string(10 + (maxAbs + 1) % 90));
        addVal(abs, "w:multiLevelType", "multilevel");
        pugi::xml_node num = numbering.append_child("w:num");
        num.append_attribute("w:numId") = maxNum + 1;
        addVal(num, "w:abstractNumId", std::to_string(maxAbs + 1));
        numId = std::to_string(maxNum + 1);
    }
    while (pugi::xml_node l = abs.child("w:lvl")) abs.remove_child(l);
    // A reused list is forced to multilevel; a new one already is.
    if (pugi::xml_node t = abs.child("w:multiLevelType")) t.attribute("w:val") = "multilevel";

    for (int i = 0; i < 9; ++i) {
        const HeadingLevelNumbering& l = scheme[i];
        pugi::xml_node lv = abs.append_child("w:lvl");
        lv.append_attribute("w:ilvl") = i;
        // A negative start is written as 0.
        addVal(lv, "w:start", std::to_string(std::max(0, l.start)));
        addVal(lv, "w:numFmt", levelFormat(l));
        // restartAfter is capped at the level's own index: restart after level 5 on level 2 writes
        // 2; -1 writes no element.
        if (l.restartAfter >= 0) addVal(lv, "w:lvlRestart", std::to_string(std::min(l.restartAfter, i)));
        addVal(lv, "w:pStyle", styleIds[i]);
        // w:isLgl makes the level show inherited numbers in Arabic, as sampleNumber does for legal
        // forms.
        if (l.form == NumberForm::Legal2 || l.form == NumberForm::Legal3) lv.append_child("w:isLgl");
        addVal(lv, "w:suff", l.suffix == NumberSuffix::Tab ? "tab" : l.suffix == NumberSuffix::Space ? "space" : "nothing");
        addVal(lv, "w:lvlText", levelText(l, i));
        addVal(lv, "w:lvlJc", "left");
        pugi::xml_node ind = lv.append_child("w:pPr").append_child("w:ind");
        ind.append_attribute("w:left") = l.indent;
        // firstLine 0 leaves no first-line or hanging indent on the number.
        ind.append_attribute("w:firstLine") = 0;

        // The style names the level and carries the same indent, since a
        // style's own indent wins over its list's.
        pugi::xml_node pPr = wp::ensureParagraphProperties(wp::findStyleById(pkg, styleIds[i]));
        pugi::xml_node numPr = wp::propertyChild(pPr, "w:numPr");
        // numPr is emptied first so no stale ilvl or numId remains.
        numPr.remove_children();
        addVal(numPr, "w:ilvl", std::to_string(i));
        addVal(numPr, "w:numId", numId);
        pugi::xml_node sind = wp::propertyChild(pPr, "w:ind");
        // Every other left or first-line indent attribute is removed, so only w:left and firstLine
        // 0 decide the indent.
        for (const char* a : {"w:left", "w:start", "w:leftChars", "w:hanging", "w:hangingChars", "w:firstLine",
                              "w:firstLineChars"})
            sind.remove_attribute(a);
        sind.append_attribute("w:left") = l.indent;
        sind.append_attribute("w:firstLine") = 0;
    }
}

} // namespace bb::word
