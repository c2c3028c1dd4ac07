/*
 * Maps Word automation Font and ParagraphFormat properties onto WordprocessingML run and paragraph
 * property elements. Each property is a Property entry with a read function and a write function.
 * The read function takes a chain of property containers, where the first container that holds a
 * value wins. The write function changes one w:rPr or w:pPr. Two static tables hold these entries,
 * built on first use. FormatObject looks a property up by name without regard to case: a Put
 * writes to every node of its FormatTarget and then calls changed, while a Get reads every chain
 * and, if they differ, answers empty text or kUndefined. propertyChild adds missing elements in
 * schema order, and copyFormat reads all properties of one object before writing them to another.
 */
#include "platform/wordproc/formatting.h"

#include "common/text.h"
#include "platform/wordproc/names.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <span>

namespace bb::wp {

namespace {

// The schema's order of children, for the containers where it is kept.
std::span<const std::string_view> orderOf(std::string_view container) {
    // Any other container gets an empty span, which makes propertyChild append new children at the
    // end.
    if (container == "w:rPr") return names::kRPrOrder;
    if (container == "w:pPr") return names::kPPrOrder;
    if (container == "w:style") return names::kStyleOrder;
    return {};
}

// Answers -1 for a name not in the order; propertyChild never stops before such a child, and
// appends such a name at the end.
int rank(std::span<const std::string_view> order, std::string_view name) {
    auto it = std::find(order.begin(), order.end(), name);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

// The chain is searched front to back, so an element in an earlier container shadows the same
// element in any later one.
pugi::xml_node findIn(const std::vector<pugi::xml_node>& chain, const char* child) {
    for (auto n : chain)
        if (auto c = n.child(child)) return c;
    return {};
}
// Unlike findIn, a container whose element lacks the attribute is passed over. For example, a w:u
// with only w:color in the first container and a w:u with w:val in the second yields the second
// one's w:val.
pugi::xml_attribute findAttr(const std::vector<pugi::xml_node>& chain, const char* child, const char* attr) {
    for (auto n : chain)
        if (auto a = n.child(child).attribute(attr)) return a;
    return {};
}

// An element without w:val means on. Only 0, false and off (in any case) mean off, so any other
// text, such as 1 or true, counts as on.
bool onOffValue(pugi::xml_node n) {
    auto v = n.attribute("w:val");
    if (!v) return true;
    std::string s = asciiLower(v.value());
    return !(s == "0" || s == "false" || s == "off");
}

// Word's Long convention: True is -1 and False is 0.
std::int32_t wordBool(bool b) { return b ? -1 : 0; }

// Removes every child of that name, not only the first.
void removeChild(pugi::xml_node container, const char* name) {
    while (auto c = container.child(name)) container.remove_child(c);
}

// Finds or creates the child in schema order, then sets or adds only the named attribute, leaving
// any others as they were.
void setVal(pugi::xml_node container, const char* child, const std::string& value, const char* attr = "w:val") {
    auto c = propertyChild(container, child);
    auto a = c.attribute(attr);
    if (!a) a = c.append_attribute(attr);
    a.set_value(value.c_str());
}

// On is written as the bare element and off as w:val="0". Any old w:val is removed first so the
// element never holds two.
void setOnOff(pugi::xml_node container, const char* child, bool on) {
    auto c = propertyChild(container, child);
    c.remove_attribute("w:val");
    if (!on) c.append_attribute("w:val") = "0";
}

// An empty Variant, empty text or the number kUndefined means leave the property as it is. These
// are the values dispatch answers for a mixed selection, so they can be assigned back without
// effect; an object throws.
bool skipValue(const Variant& v) {
    if (v.isEmpty()) return true;
    if (v.isText()) return v.toText().empty();
    if (v.isObject()) throw AutomationError("a formatting value cannot be an object");
    double d = v.toReal();
    return d == kUndefined;
}

// Word's color number holds red in the low byte. For example, FF8000 gives r=255, g=128, b=0, and
// 255 | 128<<8 = 33023. Text that is not exactly six hex digits gives kColorAutomatic.
std::int32_t colorFromHex(std::string_view hex) {
    if (hex.size() != 6 || asciiLower(hex) == "auto") return kColorAutomatic;
    unsigned v = 0;
    for (char c : hex) {
        v <<= 4;
        if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
        else return kColorAutomatic;
    }
    unsigned r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
    return static_cast<std::int32_t>(r | (g << 8) | (b << 16));
}
// The reverse conversion, low byte first, so 33023 prints FF8000; kColorAutomatic or any negative
// number gives auto.
std::string hexFromColor(std::int32_t c) {
    if (c == kColorAutomatic || c < 0) return "auto";
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return buf;
}

// Pairs an XML enumeration value with Word's number for it; the tables below are searched in both
// directions.
struct Named {
    const char* xml;
    int word;
};
// Word's underline numbers here are not consecutive; xmlOf throws for a number that is not listed.
const Named kUnderlines[] = {{"none", 0},         {"single", 1},         {"words", 2},          {"double", 3},
                             {"dotted", 4},       {"thick", 6},          {"dash", 7},           {"dotDash", 9},
                             {"dotDotDash", 10},  {"wave", 11},          {"dottedHeavy", 20},   {"dashedHeavy", 23},
                             {"dashDotHeavy", 25}, {"dashDotDotHeavy", 26}, {"wavyHeavy", 27}, {"dashLong", 39},
                             {"wavyDouble", 43},  {"dashLongHeavy", 55}};
const Named kEffects[] = {{"none", 0},      {"lights", 1},   {"blinkBackground", 2}, {"sparkle", 3},
                          {"antsBlack", 4}, {"antsRed", 5}, {"shimmer", 6}};
const Named kEmphasis[] = {{"none", 0}, {"dot", 1}, {"comma", 2}, {"circle", 3}, {"underDot", 4}};
// left/start and right/end share a number, so xmlOf writes the first of each pair: alignment 0
// gives left and 2 gives right.
const Named kJustify[] = {{"left", 0}, {"start", 0}, {"center", 1}, {"right", 2},
                          {"end", 2},  {"both", 3},  {"distribute", 4}};

// Linear search. An XML value not in the table answers the caller's fallback, so Underline reads
// an unknown w:u style as 1.
template <std::size_t N>
int wordOf(const Named (&table)[N], std::string_view xml, int fallback) {
    for (auto& e : table)
        if (xml == e.xml) return e.word;
    return fallback;
}
// The first entry with that number wins; a number absent from the table throws an AutomationError
// naming what.
template <std::size_t N>
const char* xmlOf(const Named (&table)[N], int word, std::string_view what) {
    for (auto& e : table)
        if (e.word == word) return e.xml;
    throw AutomationError("no " + std::string(what) + " has the value " + std::to_string(word));
}

using Chain = std::vector<pugi::xml_node>;
// name is matched without regard to case; read takes a chain of containers, and write takes the
// one container to change.
struct Property {
    const char* name;
    std::function<Variant(const Chain&)> read;
    std::function<void(pugi::xml_node, const Variant&)> write;
};

// An on/off element answered as Word's Long (True = -1), or as a boolean.
Property onOff(const char* name, const char* element, const char* alsoComplex = nullptr, bool asBool = false) {
    // alsoComplex names a twin element, such as w:iCs, that is written with the same value but
    // never read. Any nonzero Variant writes on.
    return {name,
            [element, asBool](const Chain& c) -> Variant {
                auto n = findIn(c, element);
                bool on = n && onOffValue(n);
                return asBool ? Variant(on) : Variant(wordBool(on));
            },
            [element, alsoComplex](pugi::xml_node rPr, const Variant& v) {
                bool on = v.toInt() != 0;
                setOnOff(rPr, element, on);
                if (alsoComplex) setOnOff(rPr, alsoComplex, on);
            }};
}

// w:rFonts attributes; a name written replaces the theme font there.
Property fontName(const char* name, std::vector<const char*> attrs) {
    // Reads only the first listed attribute, so Name reports w:ascii, while writing sets the same
    // text on every listed attribute. The matching Theme attribute (e.g. w:asciiTheme) is removed
    // only for the three names tested.
    return {name,
            [attrs](const Chain& c) -> Variant {
                auto a = findAttr(c, "w:rFonts", attrs.front());
                return std::string(a ? a.value() : "");
            },
            [attrs](pugi::xml_node rPr, const Variant& v) {
                std::string s = v.toText();
                auto f = propertyChild(rPr, "w:rFonts");
                for (const char* a : attrs) {
                    std::string theme = std::string(a) + "Theme";
                    if (theme == "w:hAnsiTheme" || theme == "w:asciiTheme" || theme == "w:eastAsiaTheme")
                        f.remove_attribute(theme.c_str());
                    auto at = f.attribute(a);
                    if (!at) at = f.append_attribute(a);
                    at.set_value(s.c_str());
                }
            }};
}

// A measure held as an integer of `unit` per point (half-points, twips).
Property measure(const char* name, const char* element, double perPoint, bool asInt, const char* alsoComplex = nullptr,
                 double fallback = 0) {
    // Reading divides by perPoint and, when no container has the element, answers the fallback.
    // Writing rounds to whole units: Size 10.3 gives lround(20.6) = 21 half-points in both w:sz
    // and w:szCs.
    return {name,
            [=](const Chain& c) -> Variant {
                auto a = findAttr(c, element, "w:val");
                double pts = a ? a.as_double() / perPoint : fallback;
                return asInt ? Variant(static_cast<std::int32_t>(std::lround(pts))) : Variant(pts);
            },
            [=](pugi::xml_node rPr, const Variant& v) {
                std::string val = std::to_string(std::lround(v.toReal() * perPoint));
                setVal(rPr, element, val);
                if (alsoComplex) setVal(rPr, alsoComplex, val);
            }};
}

// Table order is the order copyFormat reads and writes. Name comes after NameAscii and NameOther,
// so a copy ends with w:ascii and w:hAnsi both holding Name's value, which is the source's
// w:ascii.
std::vector<Property> makeFontProperties() {
    std::vector<Property> p;
    p.push_back(onOff("Italic", "w:i", "w:iCs", true));
    p.push_back(onOff("Bold", "w:b", "w:bCs", true));
    p.push_back(fontName("NameFarEast", {"w:eastAsia"}));
    p.push_back(fontName("NameAscii", {"w:ascii"}));
    p.push_back(fontName("NameOther", {"w:hAnsi"}));
    p.push_back(fontName("Name", {"w:ascii", "w:hAnsi"}));
    // Size answers 10.5 points when no container sets w:sz.
    p.push_back(measure("Size", "w:sz", 2, false, "w:szCs", 10.5));
    p.push_back({"Underline",
                 [](const Chain& c) -> Variant {
                     auto a = findAttr(c, "w:u", "w:val");
                     // No w:u anywhere reads 0 (none).
                     return std::int32_t(a ? wordOf(kUnderlines, a.value(), 1) : 0);
                 },
                 [](pugi::xml_node rPr, const Variant& v) {
                     setVal(rPr, "w:u", xmlOf(kUnderlines, v.toInt(), "underline"));
                 }});
    p.push_back({"UnderlineColor",
                 [](const Chain& c) -> Variant {
                     auto a = findAttr(c, "w:u", "w:color");
                     return colorFromHex(a ? a.value() : "auto");
                 },
                 [](pugi::xml_node rPr, const Variant& v) {
                     auto u = propertyChild(rPr, "w:u");
                     // A w:u created only to hold a color gets w:val none, so setting the color
                     // does not turn underlining on.
                     if (!u.attribute("w:val")) u.append_attribute("w:val") = "none";
                     setVal(rPr, "w:u", hexFromColor(v.toInt()), "w:color");
                 }});
    p.push_back(onOff("StrikeThrough", "w:strike"));
    p.push_back(onOff("DoubleStrikeThrough", "w:dstrike"));
    p.push_back(onOff("Outline", "w:outline"));
    p.push_back(onOff("Emboss", "w:emboss"));
    p.push_back(onOff("Shadow", "w:shadow"));
    p.push_back(onOff("Hidden", "w:vanish"));
    p.push_back(onOff("SmallCaps", "w:smallCaps"));
    p.push_back(onOff("AllCaps", "w:caps"));
    p.push_back({"Color",
                 [](const Chain& c) -> Variant {
                     auto a = findAttr(c, "w:color", "w:val");
                     return colorFromHex(a ? a.value() : "auto");
                 },
                 [](pugi::xml_node rPr, const Variant& v) { setVal(rPr, "w:color", hexFromColor(v.toInt())); }});
    p.push_back(onOff("Engrave", "w:imprint"));
    // Both properties share w:vertAlign, so turning one on replaces the other. Turning one off
    // writes baseline only when it is the current value here, so clearing Superscript leaves a
    // subscript alone.
    for (auto [name, value] : {std::pair{"Superscript", "superscript"}, std::pair{"Subscript", "subscript"}}) {
        std::string val = value;
        p.push_back({name,
                     [val](const Chain& c) -> Variant {
                         auto a = findAttr(c, "w:vertAlign", "w:val");
                         return wordBool(a && val == a.value());
                     },
                     [val](pugi::xml_node rPr, const Variant& v) {
                         if (v.toInt() != 0) setVal(rPr, "w:vertAlign", val);
                         else if (val == rPr.child("w:vertAlign").attribute("w:val").value())
                             setVal(rPr, "w:vertAlign", "baseline");
                     }});
    }
    // Character spacing in twips, 20 per point: 1.5 points writes 30.
    p.push_back(measure("Spacing", "w:spacing", 20, false));
    p.push_back({"Scaling",
                 [](const Chain& c) -> Variant {
                     // w:w is a percentage, and an absent element reads 100.
                     auto a = findAttr(c, "w:w", "w:val");
                     return std::int32_t(a ? a.as_int() : 100);
                 },
                 [](pugi::xml_node rPr, const Variant& v) {
                     int s = v.toInt();
                     // The range is checked before anything is written, so a rejected value leaves
                     // the node unchanged.
                     if (s < 1 || s > 600) throw AutomationError("Scaling must lie between 1 and 600");
                     setVal(rPr, "w:w", std::to_string(s));
                 }});
    // Half-points, read back rounded to whole points.
    p.push_back(measure("Position", "w:position", 2, true));
    p.push_back(measure("Kerning", "w:kern", 2, false));
    p.push_back({"Animation",
                 [](const Chain& c) -> Variant {
                     auto a = findAttr(c, "w:effect", "w:val");
                     return std::int32_t(a ? wordOf(kEffects, a.value(), 0) : 0);
                 },
                 [](pugi::xml_node rPr, const Variant& v) {
                     setVal(rPr, "w:effect", xmlOf(kEffects, v.toInt(), "animation"));
                 }});
    // Answers a boolean, true only when a w:snapToGrid explicitly turns snapping off. Writing
    // false removes the element from this container rather than writing it as on.
    p.push_back({"DisableCharacterSpaceGrid",
                 [](const Chain& c) -> Variant {
                     auto n = findIn(c, "w:snapToGrid");
                     return Variant(n && !onOffValue(n));
                 },
                 [](pugi::xml_node rPr, const Variant& v) {
                     if (v.toInt() != 0) setOnOff(rPr, "w:snapToGrid", false);
                     else removeChild(rPr, "w:snapToGrid");
                 }});
    p.push_back({"EmphasisMark",
                 [](const Chain& c) -> Variant {
                     auto a = findAttr(c, "w:em", "w:val");
                     return std::int32_t(a ? wordOf(kEmphasis, a.value(), 0) : 0);
                 },
                 [](pugi::xml_node rPr, const Variant& v) {
                     setVal(rPr, "w:em", xmlOf(kEmphasis, v.toInt(), "emphasis mark"));
                 }});
    return p;
}

// ---- paragraphs -------------------------------------------------------------

void setIndAttr(pugi::xml_node pPr, const char* attr, const std::string& value, std::vector<const char*> remove = {}) {
    // Attributes named in remove go first, so only the form just written stays in w:ind.
    auto ind = propertyChild(pPr, "w:ind");
    for (const char* r : remove) ind.remove_attribute(r);
    auto a = ind.attribute(attr);
    if (!a) a = ind.append_attribute(attr);
    a.set_value(value.c_str());
}

// attr is looked for in every container before alt, so a w:left further down the chain beats a
// w:start nearer the front. Values are twips: 720 reads 36 points.
Property indent(const char* name, const char* attr, const char* alt, const char* chars) {
    return {name,
            [=](const Chain& c) -> Variant {
                auto a = findAttr(c, "w:ind", attr);
                if (!a) a = findAttr(c, "w:ind", alt);
                return a ? a.as_double() / 20.0 : 0.0;
            },
            [=](pugi::xml_node pPr, const Variant& v) {
                // A measure in points replaces one in characters.
                setIndAttr(pPr, attr, std::to_string(std::lround(v.toReal() * 20)), {alt, chars});
            }};
}

// Hundredths of a character: w:leftChars=150 reads 1.5. A value that rounds to 0 removes the
// attribute instead of writing 0, and the point measure is left in place.
Property charIndent(const char* name, const char* chars) {
    return {name,
            [=](const Chain& c) -> Variant {
                auto a = findAttr(c, "w:ind", chars);
                return a ? a.as_double() / 100.0 : 0.0;
            },
            [=](pugi::xml_node pPr, const Variant& v) {
                long n = std::lround(v.toReal() * 100);
                if (n == 0) {
                    if (auto ind = pPr.child("w:ind")) ind.remove_attribute(chars);
                    return;
                }
                setIndAttr(pPr, chars, std::to_string(n));
            }};
}

// perPoint is 20 for twips (SpaceBefore/After) and 100 for hundredths of a line
// (LineUnitBefore/After). Only the line form is removed when written as zero, and clears drops the
// line form whenever a point measure is written.
Property spacingMeasure(const char* name, const char* attr, double perPoint, const char* clears) {
    return {name,
            [=](const Chain& c) -> Variant {
                auto a = findAttr(c, "w:spacing", attr);
                return a ? a.as_double() / perPoint : 0.0;
            },
            [=](pugi::xml_node pPr, const Variant& v) {
                long n = std::lround(v.toReal() * perPoint);
                auto s = propertyChild(pPr, "w:spacing");
                if (clears) s.remove_attribute(clears);
                if (perPoint == 100 && n == 0) {
                    s.remove_attribute(attr);
                    return;
                }
                auto a = s.attribute(attr);
                if (!a) a = s.append_attribute(attr);
                a.set_value(std::to_string(n).c_str());
            }};
}

// Line spacing: Word answers a rule (single 0, 1.5 lines 1, double 2, at
// least 3, exactly 4, multiple 5) and a measure in points (12 per line).
void lineOf(const Chain& c, int& rule, double& points) {
    // w:line and w:lineRule are searched separately, so they may come from different containers.
    // With no w:line the answer is single, 12 points. Under auto, w:line is in 240ths of a line at
    // 12 points per line: 360 gives 18 points, rule 1, and 300 gives 15 points, rule 5. atLeast
    // and exact hold twips, so 300 gives 15 points.
    auto line = findAttr(c, "w:spacing", "w:line");
    auto lr = findAttr(c, "w:spacing", "w:lineRule");
    std::string r = lr ? lr.value() : "auto";
    if (!line) {
        rule = 0;
        points = 12;
        return;
    }
    double v = line.as_double();
    if (r == "atLeast") {
        rule = 3;
        points = v / 20;
    } else if (r == "exact") {
        rule = 4;
        points = v / 20;
    } else {
        points = v / 240 * 12;
        rule = v == 240 ? 0 : v == 360 ? 1 : v == 480 ? 2 : 5;
    }
}

// LineSpacingRule comes before LineSpacing, so copyFormat sets the rule first and then stores the
// points in the unit that rule needs.
std::vector<Property> makeParagraphProperties() {
    std::vector<Property> p;
    p.push_back(indent("LeftIndent", "w:left", "w:start", "w:leftChars"));
    p.push_back(indent("RightIndent", "w:right", "w:end", "w:rightChars"));
    // Within each container w:hanging is checked before w:firstLine and reads negative
    // (w:hanging=360 reads -18); the first container holding either wins.
    p.push_back({"FirstLineIndent",
                 [](const Chain& c) -> Variant {
                     for (auto n : c) {
                         auto ind = n.child("w:ind");
                         if (auto h = ind.attribute("w:hanging")) return -h.as_double() / 20.0;
                         if (auto f = ind.attribute("w:firstLine")) return f.as_double() / 20.0;
                     }
                     return 0.0;
                 },
                 [](pugi::xml_node pPr, const Variant& v) {
                     // A negative value writes w:hanging, and zero or more writes w:firstLine;
                     // each removes the other form and both character forms.
                     long tw = std::lround(v.toReal() * 20);
                     if (tw < 0)
                         setIndAttr(pPr, "w:hanging", std::to_string(-tw),
                                    {"w:firstLine", "w:firstLineChars", "w:hangingChars"});
                     else
                         setIndAttr(pPr, "w:firstLine", std::to_string(tw),
                                    {"w:hanging", "w:firstLineChars", "w:hangingChars"});
                 }});
    p.push_back(charIndent("CharacterUnitLeftIndent", "w:leftChars"));
    p.push_back(charIndent("CharacterUnitRightIndent", "w:rightChars"));
    p.push_back({"CharacterUnitFirstLineIndent",
                 [](const Chain& c) -> Variant {
                     for (auto n : c) {
                         auto ind = n.child("w:ind");
                         if (auto h = ind.attribute("w:hangingChars")) return -h.as_double() / 100.0;
                         if (auto f = ind.attribute("w:firstLineChars")) return f.as_double() / 100.0;
                     }
                     return 0.0;
                 },
                 [](pugi::xml_node pPr, const Variant& v) {
                     long n = std::lround(v.toReal() * 100);
                     // Zero removes both character forms but leaves any w:firstLine or w:hanging.
                     if (n == 0) {
                         if (auto ind = pPr.child("w:ind")) {
                             ind.remove_attribute("w:firstLineChars");
                             ind.remove_attribute("w:hangingChars");
                         }
                         return;
                     }
                     if (n < 0) setIndAttr(pPr, "w:hangingChars", std::to_string(-n), {"w:firstLineChars"});
                     else setIndAttr(pPr, "w:firstLineChars", std::to_string(n), {"w:hangingChars"});
                 }});
    p.push_back(spacingMeasure("SpaceBefore", "w:before", 20, "w:beforeLines"));
    p.push_back(spacingMeasure("SpaceAfter", "w:after", 20, "w:afterLines"));
    p.push_back(spacingMeasure("LineUnitBefore", "w:beforeLines", 100, nullptr));
    p.push_back(spacingMeasure("LineUnitAfter", "w:afterLines", 100, nullptr));
    p.push_back({"LineSpacingRule",
                 [](const Chain& c) -> Variant {
                     int rule;
                     double pts;
                     lineOf(c, rule, pts);
                     return std::int32_t(rule);
                 },
                 [](pugi::xml_node pPr, const Variant& v) {
                     int rule = v.toInt();
                     int cur;
                     double pts;
                     // The current state is read from this container alone, not from inherited
                     // ones, so spacing that comes only from a style starts again at 12 points.
                     lineOf({pPr}, cur, pts);
                     std::string line, lr = "auto";
                     switch (rule) {
                     case 0: line = "240"; break;
                     case 1: line = "360"; break;
                     case 2: line = "480"; break;
                     // The points are kept when this container already has atLeast or exact
                     // spacing, so switching exact 15 to at least keeps w:line=300; otherwise 12
                     // points is used.
                     case 3: lr = "atLeast"; line = std::to_string(std::lround((cur >= 3 && cur <= 4 ? pts : 12) * 20)); break;
                     case 4: lr = "exact"; line = std::to_string(std::lround((cur >= 3 && cur <= 4 ? pts : 12) * 20)); break;
                     // The points are kept when the current rule is auto-based, so double (24
                     // points) changed to multiple writes 480.
                     case 5: line = std::to_string(std::lround((cur <= 2 || cur == 5 ? pts : 12) / 12 * 240)); break;
                     default: throw AutomationError("no line spacing rule has the value " + std::to_string(rule));
                     }
                     setVal(pPr, "w:spacing", line, "w:line");
                     setVal(pPr, "w:spacing", lr, "w:lineRule");
                 }});
    p.push_back({"LineSpacing",
                 [](const Chain& c) -> Variant {
                     int rule;
                     double pts;
                     lineOf(c, rule, pts);
                     return pts;
                 },
                 [](pugi::xml_node pPr, const Variant& v) {
                     // Under atLeast or exact in this container the points are stored as twips (15
                     // gives 300). Otherwise they are stored as 240ths of a line with the rule
                     // forced to auto, so 18 points becomes 360.
                     double pts = v.toReal();
                     if (pts <= 0 || pts > 1584) throw AutomationError("LineSpacing must lie between 0 and 1584");
                     std::string lr = pPr.child("w:spacing").attribute("w:lineRule").value();
                     if (lr == "atLeast" || lr == "exact") {
                         setVal(pPr, "w:spacing", std::to_string(std::lround(pts * 20)), "w:line");
                     } else {
                         setVal(pPr, "w:spacing", std::to_string(std::lround(pts / 12 * 240)), "w:line");
                         setVal(pPr, "w:spacing", "auto", "w:lineRule");
                     }
                 }});
    p.push_back({"Alignment",
                 [](const Chain& c) -> Variant {
                     auto a = findAttr(c, "w:jc", "w:val");
                     // No w:jc reads 0 (left), and so does an unknown value.
                     return std::int32_t(a ? wordOf(kJustify, a.value(), 0) : 0);
                 },
                 [](pugi::xml_node pPr, const Variant& v) {
                     setVal(pPr, "w:jc", xmlOf(kJustify, v.toInt(), "alignment"));
                 }});
    // w:outlineLvl 0 to 8 reads as levels 1 to 9, and an absent or other value reads 10; writing
    // 10 stores w:outlineLvl 9.
    p.push_back({"OutlineLevel",
                 [](const Chain& c) -> Variant {
                     auto a = findAttr(c, "w:outlineLvl", "w:val");
                     int lvl = a ? a.as_int() : 9;
                     return std::int32_t(lvl >= 0 && lvl <= 8 ? lvl + 1 : 10);
                 },
                 [](pugi::xml_node pPr, const Variant& v) {
                     int lvl = v.toInt();
                     if (lvl < 1 || lvl > 10) throw AutomationError("OutlineLevel must lie between 1 and 10");
                     setVal(pPr, "w:outlineLvl", std::to_string(lvl - 1));
                 }});
    p.push_back(onOff("KeepWithNext", "w:keepNext"));
    p.push_back(onOff("KeepTogether", "w:keepLines"));
    p.push_back(onOff("PageBreakBefore", "w:pageBreakBefore"));
    p.push_back(onOff("WidowControl", "w:widowControl"));
    return p;
}

// Built once on first use and shared by every call; the language makes this static initialization
// thread-safe.
const std::vector<Property>& fontTable() {
    static const std::vector<Property> t = makeFontProperties();
    return t;
}
const std::vector<Property>& paragraphTable() {
    static const std::vector<Property> t = makeParagraphProperties();
    return t;
}

// Compares names without regard to case, and the first match wins.
const Property* find(const std::vector<Property>& table, std::string_view name) {
    for (auto& p : table)
        if (equalsNoCase(p.name, name)) return &p;
    return nullptr;
}

std::vector<std::string> namesOf(const std::vector<Property>& table) {
    std::vector<std::string> out;
    for (auto& p : table) out.emplace_back(p.name);
    return out;
}

// Text equals only identical text; every other pair is compared by toReal within 1e-9.
bool sameValue(const Variant& a, const Variant& b) {
    if (a.isText() || b.isText()) return a.isText() && b.isText() && a.toText() == b.toText();
    return std::abs(a.toReal() - b.toReal()) < 1e-9;
}

// One class serves both Font and ParagraphFormat, chosen by font_. It keeps no values of its own
// and goes to the target's XML on every call.
class FormatObject : public Object {
public:
    FormatObject(std::shared_ptr<FormatTarget> target, bool font) : target_(std::move(target)), font_(font) {}
    std::string typeName() const override { return font_ ? "Font" : "ParagraphFormat"; }

protected:
    bool dispatch(const std::string& lowerName, CallKind kind, const Args& args, Variant& result) override {
        const Property* p = find(font_ ? fontTable() : paragraphTable(), lowerName);
        if (!p) return false;
        // A Put takes its value from the last argument. A value that skipValue passes over returns
        // without writing and without calling changed.
        if (kind == CallKind::Put) {
            const Variant& v = args.back();
            if (skipValue(v)) return true;
            // Every write node gets the same value, and changed is called once after all of them.
            for (auto node : target_->writeNodes()) p->write(node, v);
            target_->changed();
            result = Variant();
            return true;
        }
        if (args.size() > 0) throw AutomationError(std::string(p->name) + " takes no arguments");
        // With no chains, the property answers its own default, such as Size 10.5. Otherwise the
        // first chain's value is answered only if every chain agrees.
        auto chains = target_->readChains();
        if (chains.empty()) {
            result = p->read({});
            return true;
        }
        Variant first = p->read(chains.front());
        for (std::size_t k = 1; k < chains.size(); ++k) {
            if (!sameValue(first, p->read(chains[k]))) {
                result = first.isText() ? Variant(std::string()) : Variant(kUndefined);
                return true;
            }
        }
        result = first;
        return true;
    }

private:
    std::shared_ptr<FormatTarget> target_;
    bool font_;
};

} // namespace

// Names in table order, which is the order copyFormat uses.
const std::vector<std::string>& copyFontProperties() {
    static const std::vector<std::string> names = namesOf(fontTable());
    return names;
}
const std::vector<std::string>& paragraphFormatProperties() {
    static const std::vector<std::string> names = namesOf(paragraphTable());
    return names;
}

bool isFontProperty(std::string_view name) { return find(fontTable(), name) != nullptr; }
bool isParagraphProperty(std::string_view name) { return find(paragraphTable(), name) != nullptr; }

// Throws for an unknown name, whereas dispatch returns false.
Variant readFontProperty(const std::vector<pugi::xml_node>& chain, std::string_view name) {
    const Property* p = find(fontTable(), name);
    if (!p) throw AutomationError("Font has no property " + std::string(name));
    return p->read(chain);
}
Variant readParagraphProperty(const std::vector<pugi::xml_node>& chain, std::string_view name) {
    const Property* p = find(paragraphTable(), name);
    if (!p) throw AutomationError("ParagraphFormat has no property " + std::string(name));
    return p->read(chain);
}
// A value skipValue passes over writes nothing, and no change notification is made here.
void writeFontProperty(pugi::xml_node rPr, std::string_view name, const Variant& value) {
    const Property* p = find(fontTable(), name);
    if (!p) throw AutomationError("Font has no property " + std::string(name));
    if (!skipValue(value)) p->write(rPr, value);
}
void writeParagraphProperty(pugi::xml_node pPr, std::string_view name, const Variant& value) {
    const Property* p = find(paragraphTable(), name);
    if (!p) throw AutomationError("ParagraphFormat has no property " + std::string(name));
    if (!skipValue(value)) p->write(pPr, value);
}

// An existing child is returned as is. A new one goes before the first element child that ranks
// later in the schema order, skipping non-element nodes; with no such child, or an unranked name,
// it is appended.
pugi::xml_node propertyChild(pugi::xml_node container, const char* name) {
    if (auto c = container.child(name)) return c;
    const auto order = orderOf(container.name());
    if (order.empty()) return container.append_child(name);
    int mine = rank(order, name);
    if (mine < 0) return container.append_child(name);
    for (auto c = container.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (rank(order, c.name()) > mine) return container.insert_child_before(name, c);
    }
    return container.append_child(name);
}

// In w:r and w:rPrDefault, w:rPr is prepended as the first child, since orderOf gives no order for
// those containers.
pugi::xml_node ensureRunProperties(pugi::xml_node owner) {
    std::string_view o = owner.name();
    if (o == "w:r" || o == "w:rPrDefault") {
        if (auto r = owner.child("w:rPr")) return r;
        return owner.prepend_child("w:rPr");
    }
    return propertyChild(owner, "w:rPr");  // w:style, w:pPr (paragraph mark)
}

// As with runs, w:pPr is prepended in w:p and w:pPrDefault and placed by schema order elsewhere.
pugi::xml_node ensureParagraphProperties(pugi::xml_node owner) {
    std::string_view o = owner.name();
    if (o == "w:p" || o == "w:pPrDefault") {
        if (auto p = owner.child("w:pPr")) return p;
        return owner.prepend_child("w:pPr");
    }
    return propertyChild(owner, "w:pPr");
}

ObjectPtr makeFontObject(std::shared_ptr<FormatTarget> target) {
    return std::make_shared<FormatObject>(std::move(target), true);
}
ObjectPtr makeParagraphFormatObject(std::shared_ptr<FormatTarget> target) {
    return std::make_shared<FormatObject>(std::move(target), false);
}

// Both objects must report the same typeName, or it throws before any read.
void copyFormat(Object& from, Object& to) {
    bool font = from.typeName() == "Font";
    if (from.typeName() != to.typeName())
        throw AutomationError("cannot assign a " + from.typeName() + " to a " + to.typeName());
    const auto& names = font ? copyFontProperties() : paragraphFormatProperties();
    // Read everything first, as CopyFont does, then write in the same order.
    std::vector<Variant> values;
    values.reserve(names.size());
    for (auto& n : names) values.push_back(from.get(n));
    for (std::size_t k = 0; k < names.size(); ++k) to.put(names[k], values[k]);
}

} // namespace bb::wp
