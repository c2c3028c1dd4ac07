/*
 * Converts a .docx package into one Word 2003 XML document (a w:wordDocument). Writer::run checks
 * that the package has a main document with a body, then appends, in this order, the core document
 * properties, font table, lists, styles, document settings and body. The body, headers, footers
 * and notes all go through the same block, inline and run walkers, and the property walker renames
 * 2006 elements, attributes and values into their 2003 spellings. One Writer is used for one
 * conversion: its image names, bookmark ids, shape counter and theme cache are shared by every
 * part it writes.
 */
#include "platform/wordproc/wordml2003.h"

#include "common/file_util.h"
#include "platform/wordproc/formatting.h"
#include "platform/wordproc/styles.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

namespace bb::wp {
namespace {

// Namespace URI bound to the "w:" prefix on the output root; the relationship type URIs below are
// looked up from the main document part.
constexpr const char* kW2003 = "http://schemas.microsoft.com/office/word/2003/wordml";
constexpr const char* kThemeRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme";
constexpr const char* kFontTableRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable";

// Only tests the literal prefix, so elements and attributes are matched by the prefix the package
// spells, not by namespace URI.
bool isW(std::string_view name) { return name.substr(0, 2) == "w:"; }
// Strips the prefix: "w:rFonts" gives "rFonts"; a name with no colon comes back unchanged.
std::string_view local(std::string_view name) {
    auto c = name.find(':');
    return c == std::string_view::npos ? name : name.substr(c + 1);
}
bool eq(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// 2003 spells multi-word values with hyphens: "atLeast" is "at-least",
// "thinThickSmallGap" is "thin-thick-small-gap".
std::string hyphenated(std::string_view v) {
    // A capital that follows a lowercase letter becomes "-" plus its lowercase form; a capital
    // after anything else is only lowered, and the first character is never changed. "atLeast"
    // gives "at-least".
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        char c = v[i];
        if (c >= 'A' && c <= 'Z' && i > 0 && v[i - 1] >= 'a' && v[i - 1] <= 'z') {
            out += '-';
            out += static_cast<char>(c - 'A' + 'a');
        } else if (c >= 'A' && c <= 'Z' && i > 0) {
            out += static_cast<char>(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    return out;
}

// Toggle properties: 2006 writes "1"/"true"/"0"/"false", 2003 "on"/"off".
const std::set<std::string, std::less<>> kOnOff = {
    "b", "bCs", "i", "iCs", "caps", "smallCaps", "strike", "dstrike", "outline", "shadow", "emboss", "imprint",
    "noProof", "snapToGrid", "vanish", "webHidden", "rtl", "cs", "keepNext", "keepLines", "pageBreakBefore",
    "widowControl", "suppressLineNumbers", "suppressAutoHyphens", "kinsoku", "wordWrap", "overflowPunct",
    "topLinePunct", "autoSpaceDE", "autoSpaceDN", "bidi", "adjustRightInd", "titlePg", "tblHeader", "cantSplit",
    "noWrap", "bidiVisual", "formProt", "rtlGutter", "noEndnote", "tcFitText", "isLgl", "legacy", "autoRedefine",
    "hidden", "semiHidden", "locked", "evenAndOddHeaders"};

// Elements whose values take the hyphenated spelling.
const std::set<std::string, std::less<>> kHyphenValues = {
    "highlight", "u", "em", "shd", "top", "left", "bottom", "right", "insideH", "insideV", "between", "bar",
    "tl2br", "tr2bl", "type", "pgNumType", "docGrid", "textDirection", "textAlignment", "effect", "pos",
    "numFmt", "numRestart", "spacing", "trHeight", "tab", "br", "lnNumType", "vertAlign", "start", "end"};

// 2006-only properties, and revision marks of properties, which 2003 lacks.
const std::set<std::string, std::less<>> kDropProps = {
    "rPrChange", "pPrChange", "sectPrChange", "tblPrChange", "trPrChange", "tcPrChange", "numberingChange", "ins",
    "del", "moveFrom", "moveTo", "contextualSpacing", "mirrorIndents", "textboxTightWrap", "cnfStyle",
    "tblCaption", "tblDescription", "hideMark", "headers", "specVanish", "oMath", "printerSettings", "tblOverlap",
    "eastAsianLayout", "fitText", "rsid", "divId", "conflictIns", "conflictDel", "cellIns", "cellDel",
    "cellMerge", "footnoteReference", "endnoteReference", "headerReference", "footerReference", "uiPriority",
    "qFormat", "unhideWhenUsed", "link", "personal", "personalCompose", "personalReply"};

// Returns a full 2003 element name when `n` is renamed, or nullptr to keep "w:" plus `n`. `parent`
// is the local name of the container being copied, so "start" and "end" are renamed only inside
// the border and margin containers listed below.
const char* renamedProperty(std::string_view n, std::string_view parent) {
    if (n == "bCs") return "w:b-cs";
    if (n == "iCs") return "w:i-cs";
    if (n == "szCs") return "w:sz-cs";
    if (n == "numPr") return "w:listPr";
    if (n == "numId") return "w:ilfo";
    if (n == "vMerge") return "w:vmerge";
    if (n == "hMerge") return "w:hmerge";
    if (n == "panose1") return "w:panose-1";
    // Inside these containers "start" and "end" mean sides, which 2003 names left and right;
    // elsewhere (for example a w:start level value) they keep their names.
    bool sided = parent == "pBdr" || parent == "tblBorders" || parent == "tcBorders" || parent == "tblCellMar" ||
                 parent == "tcMar" || parent == "pgBorders";
    if (sided && n == "start") return "w:left";
    if (sided && n == "end") return "w:right";
    return nullptr;
}

// Maps a 2006 attribute local name to its 2003 name, or gives nullptr to keep the attribute's own
// name. The map is built once, on the first call.
const char* renamedAttribute(std::string_view a) {
    static const std::map<std::string_view, const char*> m = {
        {"eastAsia", "w:fareast"},          {"hAnsi", "w:h-ansi"},
        {"lineRule", "w:line-rule"},        {"beforeLines", "w:before-lines"},
        {"afterLines", "w:after-lines"},    {"beforeAutospacing", "w:before-autospacing"},
        {"afterAutospacing", "w:after-autospacing"}, {"firstLine", "w:first-line"},
        {"firstLineChars", "w:first-line-chars"}, {"leftChars", "w:left-chars"},
        {"rightChars", "w:right-chars"},    {"hangingChars", "w:hanging-chars"},
        {"startChars", "w:left-chars"},     {"endChars", "w:right-chars"},
        {"start", "w:left"},                {"end", "w:right"},
        {"hRule", "w:h-rule"},              {"linePitch", "w:line-pitch"},
        {"charSpace", "w:char-space"},      {"usb0", "w:usb-0"},
        {"usb1", "w:usb-1"},                {"usb2", "w:usb-2"},
        {"usb3", "w:usb-3"},                {"csb0", "w:csb-0"},
        {"csb1", "w:csb-1"},                {"countBy", "w:count-by"},
        {"offsetFrom", "w:offset-from"},    {"zOrder", "w:z-order"},
        {"tooltip", "w:screenTip"},
    };
    // A name not in the map, such as "val", returns nullptr, and attributes() then writes the
    // source name unchanged.
    auto it = m.find(a);
    return it == m.end() ? nullptr : it->second;
}

// Matches on substrings, so every themed attribute ("asciiTheme", "themeColor", "themeShade") and
// every "rsid..." attribute is left out of the 2003 output.
bool droppedAttribute(std::string_view a) {
    return a.find("Theme") != std::string_view::npos || a.find("theme") != std::string_view::npos ||
           a.substr(0, 4) == "rsid" || a == "cstheme" || a == "tentative" || a == "tplc";
}

// w:numFmt values in the order of 2003's number format codes (w:nfc).
const char* const kNumberFormats[] = {
    "decimal", "upperRoman", "lowerRoman", "upperLetter", "lowerLetter", "ordinal", "cardinalText",
    "ordinalText", "hex", "chicago", "ideographDigital", "japaneseCounting", "aiueo", "iroha",
    "decimalFullWidth", "decimalHalfWidth", "japaneseLegal", "japaneseDigitalTenThousand",
    "decimalEnclosedCircle", "decimalFullWidth2", "aiueoFullWidth", "irohaFullWidth", "decimalZero", "bullet",
    "ganada", "chosung", "decimalEnclosedFullstop", "decimalEnclosedParen", "decimalEnclosedCircleChinese",
    "ideographEnclosedCircle", "ideographTraditional", "ideographZodiac", "ideographZodiacTraditional",
    "taiwaneseCounting", "ideographLegalTraditional", "taiwaneseCountingThousand", "taiwaneseDigital",
    "chineseCounting", "chineseLegalSimplified", "chineseCountingThousand", "", "koreanDigital",
    "koreanCounting", "koreanLegal", "koreanDigital2", "hebrew1", "arabicAlpha", "hebrew2", "arabicAbjad",
    "hindiVowels", "hindiConsonants", "hindiNumbers", "hindiCounting", "thaiLetters", "thaiNumbers",
    "thaiCounting", "vietnameseCounting", "numberInDash", "russianLower", "russianUpper"};

// Gives the index of `fmt` in kNumberFormats, which is the 2003 w:nfc value: "upperRoman" gives 1
// and "bullet" gives 23.
int numberFormatCode(std::string_view fmt) {
    // "none" has no slot in the table and is given its own code.
    if (fmt == "none") return 255;
    for (std::size_t i = 0; i < std::size(kNumberFormats); ++i)
        if (fmt == kNumberFormats[i]) return static_cast<int>(i);
    // A format that is not in the table falls back to 0, the same code as "decimal".
    return 0;
}

// VML keeps the prefixes the 2003 root declares; other extensions are left out.
bool vmlName(std::string_view n) {
    // Accepts names without a prefix (such as "style" or "id"), the v:, o: and w10: prefixes
    // declared on the output root, and w:anchorlock; vmlElement uses this for both element and
    // attribute names.
    return n.find(':') == std::string_view::npos || n.substr(0, 2) == "v:" || n.substr(0, 2) == "o:" ||
           n.substr(0, 4) == "w10:" || n == "w:anchorlock";
}

// DrawingML sizes are in EMU, 12700 to a point: a cx of 1270000 gives "100.00pt".
std::string points(double emu) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2fpt", emu / 12700.0);
    return buf;
}

// Walks one package and builds the 2003 XML tree; its fields hold the state shared by every part
// written during run(), so an instance serves one conversion.
class Writer {
public:
    explicit Writer(Package& pkg) : pkg_(pkg) {}

    std::string run();

private:
    // ---- properties ---------------------------------------------------------

    // Copies a 2006 property container (w:rPr, w:pPr, w:tblPr ...) into `out`
    // with 2003's names and values.
    void properties(pugi::xml_node src, pugi::xml_node out, const std::string& part) {
        // The container's own local name is passed down so that renamedProperty and attributes can
        // tell, for example, a "start" inside w:pBdr from one elsewhere.
        std::string_view parentName = local(src.name());
        for (pugi::xml_node c = src.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element || !isW(c.name())) continue;
            std::string_view n = local(c.name());
            // Revision marks and 2006-only properties are skipped along with all their content, so
            // a property's tracked earlier state never reaches the output.
            if (kDropProps.count(n)) continue;
            // A w:sectPr nested in a w:pPr is a paragraph that ends a section; it takes the full
            // section path so that its headers and footers are written as well.
            if (n == "sectPr") {
                sectionProperties(c, out.append_child("w:sectPr"));
                continue;
            }
            // w:tblLook needs its own handling because 2006 may write separate on/off attributes
            // where 2003 expects one hex value.
            if (n == "tblLook") {
                tableLook(c, out.append_child("w:tblLook"));
                continue;
            }
            // Names are chosen before the element is created, so a renamed property such as numPr
            // is written directly as w:listPr.
            const char* renamed = renamedProperty(n, parentName);
            std::string name = renamed ? renamed : std::string("w:") + std::string(n);
            pugi::xml_node o = out.append_child(name.c_str());
            if (n == "rFonts") {
                fonts(c, o);
                continue;
            }
            // w:rFonts returns early because fonts() resolves theme slots; every other property
            // has its attributes translated here.
            attributes(c, o, n, parentName);
            // Nested containers, such as the sides inside w:pBdr or the w:numId inside w:numPr,
            // are walked with the same rules, and `c` becomes the parent that renamedProperty
            // sees.
            if (c.first_child()) properties(c, o, part);
        }
    }

    // Translates the w: attributes of property `c` (local name `n`) into `o`. The value rules
    // depend on the element name, so the same attribute name can be changed differently under two
    // elements. Attributes without the "w:" prefix are skipped.
    void attributes(pugi::xml_node c, pugi::xml_node o, std::string_view n, std::string_view parentName) {
        for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
            std::string_view an = a.name();
            // Attributes in any other namespace, such as r:id, are not copied.
            if (!isW(an)) continue;
            std::string_view al = local(an);
            if (droppedAttribute(al)) continue;
            const char* renamed = renamedAttribute(al);
            std::string value = a.value();
            // Applies only to the "val" of a toggle property: "0", "false" and "off" become "off",
            // and any other value, "1" or "true" for example, becomes "on".
            if (kOnOff.count(n) && al == "val") value = (value == "0" || value == "false" || value == "off") ? "off" : "on";
            if ((n == "jc" || n == "lvlJc" || n == "tab") && al == "val") {
                if (value == "start") value = "left";
                if (value == "end") value = "right";
            }
            // Spelling is changed only in the attributes listed here, so an attribute such as
            // w:color under w:shd keeps its value while w:val "thinThickSmallGap" under w:top
            // becomes "thin-thick-small-gap".
            if (kHyphenValues.count(n) && (al == "val" || al == "fmt" || al == "type" || al == "leader" ||
                                           al == "lineRule" || al == "hRule" || al == "restart"))
                value = hyphenated(value);
            // Any layout type other than "fixed" is written as "AutoFit".
            if (n == "tblLayout" && al == "type") value = value == "fixed" ? "Fixed" : "AutoFit";
            if (al == "w" && !value.empty() && value.back() == '%')  // 2003 counts fiftieths of a percent
                value = std::to_string(static_cast<int>(std::atof(value.c_str()) * 50));
            // Turns "1" or "true" into "on" for any attribute of a w:default element and for any
            // attribute named default or customStyle; other values pass unchanged.
            if ((n == "default" || al == "default" || al == "customStyle") && (value == "1" || value == "true"))
                value = "on";
            (void)parentName;
            // The renamed name is used when there is one; otherwise the source's qualified name,
            // prefix included, is kept.
            o.append_attribute(renamed ? renamed : std::string(an).c_str()) = value.c_str();
        }
    }

    // Writes 2003's single hex w:val for w:tblLook. A source that already has w:val keeps it
    // unchanged; otherwise each on/off attribute adds one bit.
    void tableLook(pugi::xml_node c, pugi::xml_node o) {
        // A source w:val is copied as it stands, so any separate flag attributes are ignored in
        // that case.
        if (auto v = c.attribute("w:val")) {
            o.append_attribute("w:val") = v.value();
            return;
        }
        // Uses pugixml's as_bool, so a flag that is missing or not set to a true value adds no
        // bit.
        auto on = [&](const char* a) { return c.attribute(a).as_bool(); };
        // For example, firstRow and noVBand both on give 0x20 | 0x400 = 0x420, written as "0420";
        // with no flag on the value is "0000".
        unsigned v = (on("w:firstRow") ? 0x20 : 0) | (on("w:lastRow") ? 0x40 : 0) | (on("w:firstColumn") ? 0x80 : 0) |
                     (on("w:lastColumn") ? 0x100 : 0) | (on("w:noHBand") ? 0x200 : 0) | (on("w:noVBand") ? 0x400 : 0);
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04X", v);
        o.append_attribute("w:val") = buf;
    }

    // w:rFonts: theme fonts are resolved to the theme's typefaces.
    void fonts(pugi::xml_node c, pugi::xml_node o) {
        // Each slot pairs a script's explicit font attribute and its theme attribute with the 2003
        // attribute it is written to.
        struct Slot {
            const char* attr;
            const char* theme;
            const char* out;
        };
        const Slot slots[] = {{"w:ascii", "w:asciiTheme", "w:ascii"},
                              {"w:eastAsia", "w:eastAsiaTheme", "w:fareast"},
                              {"w:hAnsi", "w:hAnsiTheme", "w:h-ansi"},
                              {"w:cs", "w:cstheme", "w:cs"}};
        for (const Slot& s : slots) {
            std::string v = c.attribute(s.attr).value();
            // A theme attribute wins over an explicit font name in the same slot; if the theme
            // cannot give a typeface, the slot comes out empty and is not written.
            if (auto t = c.attribute(s.theme)) v = themeFont(t.value());
            if (!v.empty()) o.append_attribute(s.out) = v.c_str();
        }
        // w:hint is the only other rFonts attribute carried over.
        if (auto h = c.attribute("w:hint")) o.append_attribute("w:hint") = h.value();
    }

    // Returns the typeface for a theme font name such as "majorHAnsi" from the theme related to
    // the main document, or an empty string when there is none.
    std::string themeFont(std::string_view which) {
        // The theme is looked up only on the first call; themeLoaded_ stays true afterward, so a
        // missing theme is not searched for again.
        if (!themeLoaded_) {
            themeLoaded_ = true;
            std::string part = pkg_.relatedPart(mainPart_, kThemeRel);
            if (!part.empty() && pkg_.hasPart(part)) theme_ = pkg_.xml(part).document_element();
        }
        if (!theme_) return {};
        pugi::xml_node scheme = theme_.child("a:themeElements").child("a:fontScheme");
        // The first five characters choose the major or minor font set, and the rest choose the
        // script: "minorEastAsia" gives the minor set with kind "EastAsia".
        bool major = which.substr(0, 5) == "major";
        pugi::xml_node set = scheme.child(major ? "a:majorFont" : "a:minorFont");
        // Any kind other than "EastAsia" or "Bidi" (for example "HAnsi") falls through to the
        // Latin typeface.
        std::string_view kind = which.substr(5);
        // For East Asian text, the set's a:ea typeface comes first; if it is empty, the a:font
        // entry for script "Hans" is used.
        if (kind == "EastAsia") {
            std::string ea = set.child("a:ea").attribute("typeface").value();
            if (!ea.empty()) return ea;
            for (auto f : set.children("a:font"))
                if (eq(f.attribute("script").value(), "Hans")) return f.attribute("typeface").value();
            return {};
        }
        // "Bidi" takes the complex-script typeface.
        if (kind == "Bidi") return set.child("a:cs").attribute("typeface").value();
        return set.child("a:latin").attribute("typeface").value();
    }

    // Writes a 2003 w:sectPr into `out`. Headers and footers come first, each with its part's
    // content inlined; then the remaining section properties are translated and moved in behind
    // them.
    void sectionProperties(pugi::xml_node src, pugi::xml_node out) {
        for (pugi::xml_node c = src.first_child(); c; c = c.next_sibling()) {
            std::string_view n = c.name();
            // Only header and footer references are handled in this loop; properties() leaves them
            // out later because both are in kDropProps.
            if (n != "w:headerReference" && n != "w:footerReference") continue;
            auto r = pkg_.relationship(mainPart_, c.attribute("r:id").value());
            // External and unresolvable references, and targets missing from the package, are
            // skipped without an error.
            if (!r || r->external) continue;
            std::string part = Package::resolveTarget(mainPart_, r->target);
            if (!pkg_.hasPart(part)) continue;
            std::string type = c.attribute("w:type").value();
            // 2006's "default" header (or one with no type) is 2003's "odd"; "first" and "even"
            // pass unchanged.
            if (type.empty() || type == "default") type = "odd";
            pugi::xml_node hf = out.append_child(n == "w:headerReference" ? "w:hdr" : "w:ftr");
            hf.append_attribute("w:type") = type.c_str();
            blocks(pkg_.xml(part).document_element(), hf, part);
            // A header or footer whose part gives no paragraph or table still gets one empty
            // paragraph.
            if (!hf.child("w:p") && !hf.child("w:tbl")) hf.append_child("w:p");
        }
        // The rest are built in a temporary w:tmp element and then moved out, so they sit after
        // the w:hdr and w:ftr elements already appended; mainPart_ is given as the part because
        // section properties belong to the main document.
        pugi::xml_node rest = out.append_child("w:tmp");
        properties(src, rest, mainPart_);
        // The next sibling is saved before each move, because append_move detaches `c` from
        // `rest`.
        for (pugi::xml_node c = rest.first_child(); c;) {
            pugi::xml_node next = c.next_sibling();
            out.append_move(c);
            c = next;
        }
        out.remove_child(rest);
    }

    // ---- blocks -------------------------------------------------------------

    void blocks(pugi::xml_node src, pugi::xml_node out, const std::string& part) {
        // Goes through the children of `src` in order, so the output keeps the document order of
        // its blocks.
        for (pugi::xml_node c = src.first_child(); c; c = c.next_sibling()) block(c, out, part);
    }

    // Dispatches one block-level child. Wrappers such as w:sdt, w:ins and w:smartTag are
    // unwrapped, and alternate content takes its mc:Fallback. Any element not named here, such as
    // w:del or w:moveFrom, is left out along with its content.
    void block(pugi::xml_node c, pugi::xml_node out, const std::string& part) {
        if (c.type() != pugi::node_element) return;
        std::string_view n = c.name();
        if (n == "w:p") paragraph(c, out, part);
        else if (n == "w:tbl") table(c, out, part);
        else if (n == "w:sdt") blocks(c.child("w:sdtContent"), out, part);
        else if (n == "w:customXml" || n == "w:ins" || n == "w:moveTo" || n == "w:smartTag") blocks(c, out, part);
        else if (n == "w:bookmarkStart" || n == "w:bookmarkEnd" || n == "w:permStart" || n == "w:permEnd")
            marker(c, out, part);
        else if (n == "mc:AlternateContent") blocks(c.child("mc:Fallback"), out, part);
    }

    // Paragraph properties go in first, then the inline content, with the source's w:pPr skipped
    // there.
    void paragraph(pugi::xml_node p, pugi::xml_node out, const std::string& part) {
        pugi::xml_node o = out.append_child("w:p");
        if (auto ppr = p.child("w:pPr")) properties(ppr, o.append_child("w:pPr"), part);
        inline_(p, o, part);
    }

    // Copies a table. Row-level children, including rows wrapped in content controls, go to
    // rows(), which ignores anything else.
    void table(pugi::xml_node t, pugi::xml_node out, const std::string& part) {
        pugi::xml_node o = out.append_child("w:tbl");
        for (pugi::xml_node c = t.first_child(); c; c = c.next_sibling()) {
            std::string_view n = c.name();
            if (n == "w:tblPr") properties(c, o.append_child("w:tblPr"), part);
            else if (n == "w:tblGrid") properties(c, o.append_child("w:tblGrid"), part);
            else rows(c, o, part);
        }
        // This runs after the copy because it reads the source grid and the following section, but
        // edits the output's w:tblPr.
        dropFullWidthCentring(t, o);
    }

    // The section properties that close the section holding `n`: the first
    // w:sectPr after it in document order.
    static pugi::xml_node followingSectPr(pugi::xml_node n) {
        // Searches upward: at each level, the later siblings and their descendants are checked in
        // order, so a paragraph-level w:sectPr that comes before the body's final w:sectPr is
        // found first.
        auto isSectPr = [](pugi::xml_node x) { return std::strcmp(x.name(), "w:sectPr") == 0; };
        // Returns a null node if no section properties follow, and the caller then leaves the
        // centring alone.
        for (; n; n = n.parent())
            for (pugi::xml_node sib = n.next_sibling(); sib; sib = sib.next_sibling()) {
                if (isSectPr(sib)) return sib;
                if (pugi::xml_node found = sib.find_node(isSectPr)) return found;
            }
        return {};
    }

    // A table as wide as the text gains nothing on the page from its centring,
    // and LibreOffice's reader of this form collapses the columns of a centred
    // table, so the centring of such a table is left out.
    static void dropFullWidthCentring(pugi::xml_node src, pugi::xml_node out) {
        pugi::xml_node jc = out.child("w:tblPr").child("w:jc");
        if (!jc) return;
        // The table's width is the sum of its w:gridCol widths; a column without w:w counts as 0.
        long grid = 0;
        for (auto g = src.child("w:tblGrid").child("w:gridCol"); g; g = g.next_sibling("w:gridCol"))
            grid += g.attribute("w:w").as_int();
        pugi::xml_node sect = followingSectPr(src);
        if (!sect) return;
        // The text width is the page width minus the left and right margins of the section that
        // holds the table.
        long text = sect.child("w:pgSz").attribute("w:w").as_int() - sect.child("w:pgMar").attribute("w:left").as_int() -
                    sect.child("w:pgMar").attribute("w:right").as_int();
        // A tolerance of 144 allows for slightly short grids. For a page of 11906 with 1440
        // margins, the text is 9026, so a grid of 8882 or more loses its w:jc.
        if (text > 0 && grid >= text - 144) out.child("w:tblPr").remove_child(jc);
    }

    // Copies one row, or unwraps a content control, w:customXml or w:ins holding rows; any other
    // table child passed here is dropped.
    void rows(pugi::xml_node c, pugi::xml_node o, const std::string& part) {
        std::string_view n = c.name();
        if (n == "w:tr") {
            pugi::xml_node tr = o.append_child("w:tr");
            for (pugi::xml_node x = c.first_child(); x; x = x.next_sibling()) {
                std::string_view xn = x.name();
                if (xn == "w:trPr") properties(x, tr.append_child("w:trPr"), part);
                else if (xn == "w:tblPrEx") properties(x, tr.append_child("w:tblPrEx"), part);
                else cells(x, tr, part);
            }
        } else if (n == "w:sdt") {
            // Rows inside a content control are taken from its w:sdtContent; the control's own
            // properties are not kept.
            for (auto r : c.child("w:sdtContent").children()) rows(r, o, part);
        } else if (n == "w:customXml" || n == "w:ins") {
            for (auto r : c.children()) rows(r, o, part);
        }
    }

    // Copies one cell into `tr`, or unwraps a content control or w:customXml holding cells.
    void cells(pugi::xml_node c, pugi::xml_node tr, const std::string& part) {
        std::string_view n = c.name();
        if (n == "w:tc") {
            pugi::xml_node tc = tr.append_child("w:tc");
            if (auto pr = c.child("w:tcPr")) properties(pr, tc.append_child("w:tcPr"), part);
            blocks(c, tc, part);
            // A cell must hold block content, so an empty source cell gets one empty paragraph.
            if (!tc.child("w:p") && !tc.child("w:tbl")) tc.append_child("w:p");
            // A cell ends with a paragraph.
            if (std::string_view(tc.last_child().name()) != "w:p") tc.append_child("w:p");
        } else if (n == "w:sdt") {
            for (auto x : c.child("w:sdtContent").children()) cells(x, tr, part);
        } else if (n == "w:customXml") {
            for (auto x : c.children()) cells(x, tr, part);
        }
    }

    // ---- inline content -----------------------------------------------------

    void inline_(pugi::xml_node src, pugi::xml_node out, const std::string& part) {
        // Copies inline content in order. Wrappers are unwrapped into `out`, so their runs become
        // siblings of the surrounding runs, and any inline element not listed here, w:del for
        // example, is left out.
        for (pugi::xml_node c = src.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            std::string_view n = c.name();
            if (n == "w:pPr") continue;
            if (n == "w:r") runOf(c, out, part);
            else if (n == "w:hyperlink") hyperlink(c, out, part);
            else if (n == "w:fldSimple") {
                pugi::xml_node f = out.append_child("w:fldSimple");
                f.append_attribute("w:instr") = c.attribute("w:instr").value();
                inline_(c, f, part);
            } else if (n == "w:bookmarkStart" || n == "w:bookmarkEnd" || n == "w:permStart" || n == "w:permEnd") {
                marker(c, out, part);
            } else if (n == "w:sdt") {
                inline_(c.child("w:sdtContent"), out, part);
            } else if (n == "w:ins" || n == "w:moveTo" || n == "w:smartTag" || n == "w:customXml" || n == "w:dir" ||
                       n == "w:bdo") {
                inline_(c, out, part);
            } else if (n == "mc:AlternateContent") {
                inline_(c.child("mc:Fallback"), out, part);
            }
        }
    }

    // Bookmarks become aml:annotation start and end markers. Permission ranges stay
    // w:permStart/w:permEnd with their w: attributes, except w:displacedByCustomXml.
    void marker(pugi::xml_node c, pugi::xml_node out, const std::string& part) {
        std::string_view n = c.name();
        // Bookmark ids are unique only within a part, so the key joins the part name and the
        // source id; the same source id in a header and in the body gives two annotations.
        std::string key = part + "#" + c.attribute("w:id").value();
        if (n == "w:bookmarkStart" || n == "w:bookmarkEnd") {
            bool start = n == "w:bookmarkStart";
            int id;
            // Annotation ids are numbered from 0 across the whole output in the order that starts
            // are met, and an end reuses the number its start was given.
            if (auto it = bookmarkIds_.find(key); it != bookmarkIds_.end()) {
                id = it->second;
            } else {
                if (!start) return;  // an end without its start
                id = nextAnnotation_++;
                bookmarkIds_[key] = id;
            }
            pugi::xml_node a = out.append_child("aml:annotation");
            a.append_attribute("aml:id") = id;
            a.append_attribute("w:type") = start ? "Word.Bookmark.Start" : "Word.Bookmark.End";
            if (start) a.append_attribute("w:name") = c.attribute("w:name").value();
            return;
        }
        // Attributes without the w: prefix are not copied.
        pugi::xml_node o = out.append_child(n == "w:permStart" ? "w:permStart" : "w:permEnd");
        for (auto a : c.attributes())
            if (isW(a.name()) && !eq(a.name(), "w:displacedByCustomXml")) o.append_attribute(a.name()) = a.value();
    }

    // Becomes a 2003 w:hlink. An r:id is looked up in the relationships of the part holding the
    // link, and its target is written as w:dest.
    void hyperlink(pugi::xml_node c, pugi::xml_node out, const std::string& part) {
        pugi::xml_node h = out.append_child("w:hlink");
        if (auto id = c.attribute("r:id")) {
            // The relationship's target is written as stored, with no resolution against the part,
            // and an unknown r:id gives a link without w:dest.
            if (auto r = pkg_.relationship(part, id.value())) h.append_attribute("w:dest") = r->target.c_str();
        }
        if (auto a = c.attribute("w:anchor")) h.append_attribute("w:bookmark") = a.value();
        if (auto a = c.attribute("w:tgtFrame")) h.append_attribute("w:target") = a.value();
        if (auto a = c.attribute("w:tooltip")) h.append_attribute("w:screenTip") = a.value();
        inline_(c, h, part);
    }

    // Run properties go in first, then the run's content.
    void runOf(pugi::xml_node r, pugi::xml_node out, const std::string& part) {
        pugi::xml_node o = out.append_child("w:r");
        if (auto rpr = r.child("w:rPr")) properties(rpr, o.append_child("w:rPr"), part);
        runContent(r, o, part);
    }

    // Translates each child of a run. Text and field codes are copied, breaks and tabs take 2003
    // forms, note references pull in the note's content, and pictures become VML. Anything not
    // listed is dropped.
    void runContent(pugi::xml_node r, pugi::xml_node o, const std::string& part) {
        for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            std::string_view n = c.name();
            if (n == "w:rPr") continue;
            // Only the text content is copied; attributes such as xml:space are not, and the
            // output root's xml:space="preserve" covers the spacing.
            if (n == "w:t" || n == "w:instrText") {
                o.append_child(std::string(n).c_str()).text().set(c.text().get());
            } else if (n == "w:tab" || n == "w:ptab") {
                o.append_child("w:tab");
            } else if (n == "w:br" || n == "w:cr") {
                pugi::xml_node b = o.append_child("w:br");
                // A break type takes the hyphenated spelling: "textWrapping" becomes
                // "text-wrapping". A w:cr becomes a w:br with no type.
                if (auto t = c.attribute("w:type")) b.append_attribute("w:type") = hyphenated(t.value()).c_str();
                if (auto t = c.attribute("w:clear")) b.append_attribute("w:clear") = t.value();
            } else if (n == "w:sym") {
                pugi::xml_node s = o.append_child("w:sym");
                s.append_attribute("w:font") = c.attribute("w:font").value();
                s.append_attribute("w:char") = c.attribute("w:char").value();
            } else if (n == "w:fldChar") {
                o.append_child("w:fldChar").append_attribute("w:fldCharType") = c.attribute("w:fldCharType").value();
            } else if (n == "w:noBreakHyphen" || n == "w:softHyphen" || n == "w:footnoteRef" ||
                       n == "w:endnoteRef" || n == "w:separator" || n == "w:continuationSeparator" ||
                       n == "w:pgNum") {
                o.append_child(std::string(n).c_str());
            } else if (n == "w:footnoteReference" || n == "w:endnoteReference") {
                // 2003 writes a note's body in place, at its reference.
                note(c, o, n == "w:footnoteReference");
            } else if (n == "w:drawing") {
                drawing(c, o, part);
            } else if (n == "w:pict" || n == "w:object") {
                vml(c, o, part);
            } else if (n == "mc:AlternateContent") {
                runContent(c.child("mc:Fallback"), o, part);
            }
        }
    }

    // Writes the footnote or endnote whose w:id matches the reference, with its blocks, into the
    // run. The notes part is looked up again for each reference.
    void note(pugi::xml_node ref, pugi::xml_node o, bool footnote) {
        std::string part = pkg_.relatedPart(mainPart_, footnote ? rel::kFootnotes : rel::kEndnotes);
        if (part.empty() || !pkg_.hasPart(part)) return;
        std::string id = ref.attribute("w:id").value();
        pugi::xml_node root = pkg_.xml(part).document_element();
        const char* el = footnote ? "w:footnote" : "w:endnote";
        // Only the first note with a matching id is written; with no match nothing is added to the
        // run.
        for (auto n : root.children(el)) {
            if (id != n.attribute("w:id").value()) continue;
            pugi::xml_node out = o.append_child(el);
            blocks(n, out, part);
            // A note with no translated content still gets one empty paragraph.
            if (!out.first_child()) out.append_child("w:p");
            return;
        }
    }

    // ---- pictures -----------------------------------------------------------

    // The wordml:// name of an image part, with its w:binData written the
    // first time (into `pict`).
    std::string binName(const std::string& imagePart, pugi::xml_node pict) {
        // Each image part gets its w:binData only once; later uses get the same name back and
        // write nothing.
        auto it = binNames_.find(imagePart);
        if (it != binNames_.end()) return it->second;
        char buf[32];
        std::snprintf(buf, sizeof buf, "wordml://%08d.", static_cast<int>(binNames_.size() + 1));
        std::string extension = fileExtension(imagePart);
        // An image part with no extension gets "bin".
        std::string name = buf + (extension.empty() ? std::string("bin") : extension);
        binNames_[imagePart] = name;
        pugi::xml_node bin = pict.append_child("w:binData");
        bin.append_attribute("w:name") = name.c_str();
        bin.text().set(base64Encode(pkg_.partBytes(imagePart), 76).c_str());
        return name;
    }

    // Resolves an image relationship id of `part` to a part name, giving an empty string for an
    // external, unknown or missing target.
    std::string imagePart(const std::string& part, const char* rid) {
        auto r = pkg_.relationship(part, rid);
        if (!r || r->external) return {};
        std::string target = Package::resolveTarget(part, r->target);
        return pkg_.hasPart(target) ? target : std::string();
    }

    // The shape type that picture shapes refer to as "#_x0000_t75" is written once, in the first
    // w:pict that needs it; vml() also marks it written when it copies the source's own
    // definition.
    void shapeType(pugi::xml_node pict) {
        if (shapeTypeWritten_) return;
        shapeTypeWritten_ = true;
        pugi::xml_node st = pict.append_child("v:shapetype");
        st.append_attribute("id") = "_x0000_t75";
        st.append_attribute("coordsize") = "21600,21600";
        st.append_attribute("o:spt") = "75";
        st.append_attribute("o:preferrelative") = "t";
        st.append_attribute("filled") = "f";
        st.append_attribute("stroked") = "f";
        pugi::xml_node lock = st.append_child("o:lock");
        lock.append_attribute("v:ext") = "edit";
        lock.append_attribute("aspectratio") = "t";
    }

    // A DrawingML picture (inline or floating) as a VML picture of its size.
    void drawing(pugi::xml_node d, pugi::xml_node o, const std::string& part) {
        // Only a frame's wp:inline or wp:anchor is read; its position and wrapping are not carried
        // over, only its size and picture.
        pugi::xml_node frame = d.child("wp:inline");
        if (!frame) frame = d.child("wp:anchor");
        if (!frame) return;
        pugi::xml_node blip;
        // The first a:blip anywhere under the frame is used, whatever its prefix, so a group with
        // several pictures shows only the first.
        for (pugi::xpath_node x : frame.select_nodes(".//*[local-name()='blip']")) {
            blip = x.node();
            break;
        }
        if (!blip) return;  // charts, SmartArt, shapes: nothing 2003 can show
        std::string img = imagePart(part, blip.attribute("r:embed").value());
        if (img.empty()) return;
        pugi::xml_node pict = o.append_child("w:pict");
        shapeType(pict);
        std::string name = binName(img, pict);
        pugi::xml_node shape = pict.append_child("v:shape");
        // Shape ids count up from _x0000_i1025 across the document, so each picture gets its own
        // id.
        std::string id = "_x0000_i" + std::to_string(1025 + shapes_++);
        shape.append_attribute("id") = id.c_str();
        shape.append_attribute("type") = "#_x0000_t75";
        pugi::xml_node ext = frame.child("wp:extent");
        // Width and height come from wp:extent; a missing extent gives 0 through as_double and so
        // "0.00pt".
        std::string style = "width:" + points(ext.attribute("cx").as_double()) +
                            ";height:" + points(ext.attribute("cy").as_double());
        shape.append_attribute("style") = style.c_str();
        pugi::xml_node data = shape.append_child("v:imagedata");
        data.append_attribute("src") = name.c_str();
        data.append_attribute("o:title") = frame.child("wp:docPr").attribute("descr").value();
    }

    // VML (w:pict, w:object): copied with image references made wordml://
    // names; embedded OLE data is left out, its preview picture stays.
    void vml(pugi::xml_node src, pugi::xml_node o, const std::string& part) {
        // Every source VML block gets its own w:pict, even if none of its children is kept.
        pugi::xml_node pict = o.append_child("w:pict");
        for (pugi::xml_node c = src.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            std::string_view n = c.name();
            if (n == "o:OLEObject" || n == "w:control" || n == "w:objectEmbed" || n == "w:objectLink" ||
                n == "w:movie")
                continue;
            // The source's own copy of the picture shape type is kept only if drawing() has not
            // already written one; after it is kept, drawing() writes no second copy.
            if (n == "v:shapetype" && eq(c.attribute("id").value(), "_x0000_t75")) {
                if (shapeTypeWritten_) continue;
                shapeTypeWritten_ = true;
            }
            vmlElement(c, pict, pict, part);
        }
    }

    // Copies one VML element under `out`. `pict` is the enclosing w:pict, where any w:binData must
    // go. A text box's content is translated as blocks, and elements with prefixes other than the
    // VML ones are dropped along with their children.
    void vmlElement(pugi::xml_node src, pugi::xml_node out, pugi::xml_node pict, const std::string& part) {
        std::string_view n = src.name();
        if (n == "w:txbxContent") {
            blocks(src, out.append_child("w:txbxContent"), part);
            return;
        }
        // The check runs after the text box case, because w:txbxContent does not pass vmlName.
        if (!vmlName(n)) return;
        std::string imgPart;
        // Image fills and image data refer to their picture by r:id, or by r:pict when r:id is
        // missing.
        if (n == "v:imagedata" || n == "v:fill") {
            const char* rid = src.attribute("r:id").value();
            if (!*rid) rid = src.attribute("r:pict").value();
            if (*rid) imgPart = imagePart(part, rid);
        }
        std::string bin;
        if (!imgPart.empty()) {
            // The binary data is written the first time an image is used: binName appends it to a
            // temporary element, and it is then moved into place.
            if (binNames_.find(imgPart) == binNames_.end()) {
                // binData goes before the shape that uses it.
                pugi::xml_node shape;
                // Climbs from `out` to the child of `pict` that contains it, which is the
                // top-level shape; when `out` is `pict`, `shape` stays null.
                if (out != pict)
                    for (shape = out; shape.parent() && shape.parent() != pict;) shape = shape.parent();
                // `tmp` is appended at the end of `pict`, so with no top-level shape the data
                // lands before the element about to be appended, still ahead of its user.
                pugi::xml_node tmp = pict.append_child("w:tmp");
                bin = binName(imgPart, tmp);
                pugi::xml_node b = tmp.first_child();
                // Placing w:binData before the whole shape keeps it ahead of the nested element
                // that names it.
                if (shape && shape.parent() == pict) pict.insert_move_before(b, shape);
                else pict.insert_move_before(b, tmp);
                pict.remove_child(tmp);
            } else {
                bin = binNames_[imgPart];
            }
        }
        pugi::xml_node target = out;
        pugi::xml_node e = target.append_child(std::string(n).c_str());
        for (auto a : src.attributes()) {
            std::string_view an = a.name();
            // Attributes with a prefix outside the VML set are dropped, as is o:gfxdata;
            // attributes without a prefix are all kept.
            if ((an.find(':') != std::string_view::npos && !vmlName(an)) || an == "o:gfxdata") continue;
            e.append_attribute(a.name()) = a.value();
        }
        if (!bin.empty()) e.append_attribute("src") = bin.c_str();
        for (pugi::xml_node c = src.first_child(); c; c = c.next_sibling()) {
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) e.append_child(pugi::node_pcdata).set_value(c.value());
            else if (c.type() == pugi::node_element) vmlElement(c, e, pict, part);
        }
    }

    // ---- document-level parts ----------------------------------------------

    void documentProperties(pugi::xml_node root) {
        // Core properties are related from the package root (source ""), not from the main
        // document.
        std::string part = pkg_.relatedPart("", "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties");
        if (part.empty() || !pkg_.hasPart(part)) return;
        pugi::xml_node core = pkg_.xml(part).document_element();
        pugi::xml_node props = root.append_child("o:DocumentProperties");
        const std::pair<const char*, const char*> map[] = {
            {"dc:title", "o:Title"}, {"dc:subject", "o:Subject"}, {"dc:creator", "o:Author"},
            {"cp:keywords", "o:Keywords"}, {"dc:description", "o:Description"},
            {"cp:lastModifiedBy", "o:LastAuthor"}, {"cp:revision", "o:Revision"},
            {"dcterms:created", "o:Created"}, {"dcterms:modified", "o:LastSaved"}};
        for (auto& [from, to] : map) {
            const char* v = core.child(from).text().get();
            if (*v) props.append_child(to).text().set(v);
        }
        // An o:DocumentProperties with no children is removed rather than written empty.
        if (!props.first_child()) root.remove_child(props);
    }

    // Builds w:fonts. Default fonts come from the styles part's document defaults, with theme
    // slots resolved, followed by one w:font for each entry in the font table part.
    void fontTable(pugi::xml_node root, pugi::xml_node stylesRoot) {
        pugi::xml_node out = root.append_child("w:fonts");
        pugi::xml_node defaults = out.append_child("w:defaultFonts");
        if (pugi::xml_node rf = stylesRoot.child("w:docDefaults").child("w:rPrDefault").child("w:rPr").child("w:rFonts"))
            fonts(rf, defaults);
        // Document defaults without usable font attributes leave no empty w:defaultFonts behind.
        if (!defaults.first_attribute()) out.remove_child(defaults);
        std::string part = pkg_.relatedPart(mainPart_, kFontTableRel);
        if (part.empty() || !pkg_.hasPart(part)) return;
        for (pugi::xml_node f : pkg_.xml(part).document_element().children("w:font")) {
            pugi::xml_node o = out.append_child("w:font");
            o.append_attribute("w:name") = f.attribute("w:name").value();
            for (const char* el : {"w:altName", "w:panose1", "w:charset", "w:family", "w:pitch", "w:sig"}) {
                pugi::xml_node c = f.child(el);
                if (!c) continue;
                std::string_view n = local(el);
                // Only w:panose1 is renamed here; each element keeps its attributes through
                // attributes(), under "font" as the parent name.
                pugi::xml_node x = o.append_child(n == "panose1" ? "w:panose-1" : el);
                attributes(c, x, n, "font");
                if (n == "family") {
                    // 2003 names font families with a capital: "Roman", "Swiss".
                    std::string v = x.attribute("w:val").value();
                    if (!v.empty() && v[0] >= 'a' && v[0] <= 'z') v[0] = static_cast<char>(v[0] - 'a' + 'A');
                    // The capital added above is taken back for "auto", so "auto" stays "auto"
                    // while "roman" becomes "Roman".
                    if (v == "Auto") v = "auto";
                    x.attribute("w:val") = v.c_str();
                }
            }
        }
    }

    // Writes w:lists from the numbering part: each w:abstractNum becomes a w:listDef and each
    // w:num becomes a w:list that refers to it. Nothing is written when there is no numbering
    // part.
    void lists(pugi::xml_node root) {
        std::string part = pkg_.relatedPart(mainPart_, rel::kNumbering);
        if (part.empty() || !pkg_.hasPart(part)) return;
        pugi::xml_node numbering = pkg_.xml(part).document_element();
        pugi::xml_node out = root.append_child("w:lists");
        for (pugi::xml_node a : numbering.children("w:abstractNum")) {
            pugi::xml_node def = out.append_child("w:listDef");
            // The abstract numbering id is kept as the 2003 list definition id, so w:ilst below
            // can refer to it without remapping.
            def.append_attribute("w:listDefId") = a.attribute("w:abstractNumId").value();
            for (pugi::xml_node c = a.first_child(); c; c = c.next_sibling()) {
                std::string_view n = c.name();
                const char* val = c.attribute("w:val").value();
                if (n == "w:nsid") def.append_child("w:lsid").append_attribute("w:val") = val;
                else if (n == "w:multiLevelType") {
                    std::string v = val;
                    // Any value other than the two named, including a missing one, becomes
                    // "SingleLevel".
                    v = v == "hybridMultilevel" ? "HybridMultilevel" : v == "multilevel" ? "Multilevel" : "SingleLevel";
                    def.append_child("w:plt").append_attribute("w:val") = v.c_str();
                } else if (n == "w:tmpl" || n == "w:name" || n == "w:styleLink") {
                    def.append_child(std::string(n).c_str()).append_attribute("w:val") = val;
                } else if (n == "w:numStyleLink") {
                    def.append_child("w:listStyleLink").append_attribute("w:val") = val;
                } else if (n == "w:lvl") {
                    level(c, def, part);
                }
            }
        }
        for (pugi::xml_node num : numbering.children("w:num")) {
            pugi::xml_node list = out.append_child("w:list");
            // The 2006 numbering id becomes w:ilfo, the value paragraphs refer to through
            // w:numPr/w:numId, which properties() renames to w:listPr/w:ilfo.
            list.append_attribute("w:ilfo") = num.attribute("w:numId").value();
            // w:ilst holds the w:abstractNumId of the list definition this list uses.
            list.append_child("w:ilst").append_attribute("w:val") =
                num.child("w:abstractNumId").attribute("w:val").value();
            for (pugi::xml_node ov : num.children("w:lvlOverride")) {
                pugi::xml_node o = list.append_child("w:lvlOverride");
                o.append_attribute("w:ilvl") = ov.attribute("w:ilvl").value();
                if (auto s = ov.child("w:startOverride"))
                    o.append_child("w:startOverride").append_attribute("w:val") = s.attribute("w:val").value();
                if (auto l = ov.child("w:lvl")) level(l, o, part);
            }
        }
    }

    // Copies one list level. Its number format becomes a w:nfc code, its suffix is capitalised,
    // its paragraph and run properties are translated, and the listed simple elements keep their
    // names with translated attributes. Other children are dropped.
    void level(pugi::xml_node l, pugi::xml_node out, const std::string& part) {
        pugi::xml_node o = out.append_child("w:lvl");
        o.append_attribute("w:ilvl") = l.attribute("w:ilvl").value();
        for (pugi::xml_node c = l.first_child(); c; c = c.next_sibling()) {
            std::string_view n = c.name();
            const char* val = c.attribute("w:val").value();
            if (n == "w:numFmt") {
                // Goes through numberFormatCode: "lowerLetter" gives 4, and an unknown format
                // gives 0.
                o.append_child("w:nfc").append_attribute("w:val") = numberFormatCode(val);
            } else if (n == "w:suff") {
                std::string v = val;
                // Anything other than "space" or "nothing", including a missing suffix, is written
                // as "Tab".
                v = v == "space" ? "Space" : v == "nothing" ? "Nothing" : "Tab";
                o.append_child("w:suff").append_attribute("w:val") = v.c_str();
            } else if (n == "w:pPr" || n == "w:rPr") {
                properties(c, o.append_child(std::string(n).c_str()), part);
            } else if (n == "w:start" || n == "w:lvlRestart" || n == "w:pStyle" || n == "w:isLgl" ||
                       n == "w:lvlText" || n == "w:lvlPicBulletId" || n == "w:legacy" || n == "w:lvlJc") {
                // lvlJc values go through the jc rule in attributes(), so "start" and "end" become
                // "left" and "right".
                pugi::xml_node x = o.append_child(std::string(n).c_str());
                attributes(c, x, local(n), "lvl");
            }
        }
    }

    // Writes w:styles from the styles part. Each w:style keeps its type, default flag, id and
    // name, gains a wx:uiName when the local name differs, and then its translated children.
    void styles(pugi::xml_node root, pugi::xml_node src) {
        pugi::xml_node out = root.append_child("w:styles");
        out.append_child("w:versionOfBuiltInStylenames").append_attribute("w:val") = "4";
        pugi::xml_node defaults = src.child("w:docDefaults");
        for (pugi::xml_node original : src.children("w:style")) {
            pugi::xml_node s = original;
            // `merged` lives for one iteration and holds a copy of the default paragraph style, so
            // the defaults are merged without changing the package's own XML.
            pugi::xml_document merged;
            // Only a style that is both the default and of type "paragraph" receives the document
            // defaults, and only when the styles part has w:docDefaults.
            if (original.attribute("w:default").as_bool() && eq(original.attribute("w:type").value(), "paragraph") &&
                defaults) {
                s = merged.append_copy(original);
                mergeDefaults(defaults, s);
            }
            pugi::xml_node o = out.append_child("w:style");
            std::string type = s.attribute("w:type").value();
            if (type == "numbering") type = "list";
            o.append_attribute("w:type") = type.c_str();
            bool isDefault = s.attribute("w:default").as_bool();
            if (isDefault) o.append_attribute("w:default") = "on";
            o.append_attribute("w:styleId") = s.attribute("w:styleId").value();
            pugi::xml_node name = s.child("w:name");
            if (name) o.append_child("w:name").append_attribute("w:val") = name.attribute("w:val").value();
            // wx:uiName is added only when localNameOf gives a non-empty name different from
            // w:name.
            std::string ui = localNameOf(s);
            if (!ui.empty() && ui != name.attribute("w:val").value())
                o.append_child("wx:uiName").append_attribute("wx:val") = ui.c_str();
            // The remaining children are gathered in a w:tmp element, in the source order, and
            // then unwrapped into the style after its name elements.
            pugi::xml_node rest = o.append_child("w:tmp");
            for (pugi::xml_node c = s.first_child(); c; c = c.next_sibling()) {
                std::string_view n = c.name();
                if (n == "w:name") continue;
                if (n == "w:aliases" || n == "w:basedOn" || n == "w:next" || n == "w:autoRedefine" ||
                    n == "w:hidden" || n == "w:semiHidden" || n == "w:locked") {
                    pugi::xml_node x = rest.append_child(std::string(n).c_str());
                    attributes(c, x, local(n), "style");
                } else if (n == "w:pPr" || n == "w:rPr" || n == "w:tblPr" || n == "w:trPr" || n == "w:tcPr") {
                    properties(c, rest.append_child(std::string(n).c_str()), mainPart_);
                } else if (n == "w:tblStylePr") {
                    pugi::xml_node x = rest.append_child("w:tblStylePr");
                    x.append_attribute("w:type") = c.attribute("w:type").value();
                    properties(c, x, mainPart_);
                }
            }
            // The next sibling is saved before each move, because append_move detaches the node
            // from `rest`.
            for (pugi::xml_node c = rest.first_child(); c;) {
                pugi::xml_node next = c.next_sibling();
                o.append_move(c);
                c = next;
            }
            o.remove_child(rest);
        }
    }

    // 2003 has no document defaults: the default paragraph style carries
    // them where it does not set a property itself.
    static void mergeDefaults(pugi::xml_node defaults, pugi::xml_node style) {
        // Each pair links a default container to the style container it feeds: paragraph defaults
        // to w:pPr, run defaults to w:rPr.
        struct Pair {
            pugi::xml_node from;
            bool paragraph;
        };
        const Pair pairs[] = {{defaults.child("w:pPrDefault").child("w:pPr"), true},
                              {defaults.child("w:rPrDefault").child("w:rPr"), false}};
        for (const Pair& p : pairs) {
            // A missing or empty default container adds nothing and creates no container in the
            // style.
            if (!p.from || !p.from.first_child()) continue;
            pugi::xml_node target = p.paragraph ? ensureParagraphProperties(style) : ensureRunProperties(style);
            for (pugi::xml_node c : p.from.children()) {
                // A property the style already sets keeps its own value; only the missing ones are
                // added from the defaults, attributes and children included.
                if (c.type() != pugi::node_element || target.child(c.name())) continue;
                pugi::xml_node x = propertyChild(target, c.name());
                for (auto at : c.attributes()) x.append_attribute(at.name()) = at.value();
                for (auto k : c.children()) x.append_copy(k);
            }
        }
    }

    // Writes w:docPr. The view is always "print"; zoom, protection, default tab stop, even/odd
    // headers and character spacing come from the settings part when present.
    void docPr(pugi::xml_node root) {
        pugi::xml_node out = root.append_child("w:docPr");
        out.append_child("w:view").append_attribute("w:val") = "print";
        std::string part = pkg_.relatedPart(mainPart_, rel::kSettings);
        pugi::xml_node settings;
        if (!part.empty() && pkg_.hasPart(part)) settings = pkg_.xml(part).document_element();
        // With no settings part, `settings` is a null node, and pugixml gives null children for
        // it, so only w:view is written.
        if (auto z = settings.child("w:zoom"); z && z.attribute("w:percent"))
            out.append_child("w:zoom").append_attribute("w:percent") =
                std::atoi(z.attribute("w:percent").value());
        // w:edit is copied as it is, while formatting and enforcement become on/off; enforcement
        // is always written, "off" when missing.
        if (auto p = settings.child("w:documentProtection")) {
            pugi::xml_node o = out.append_child("w:documentProtection");
            if (auto e = p.attribute("w:edit")) o.append_attribute("w:edit") = e.value();
            if (auto f = p.attribute("w:formatting"))
                o.append_attribute("w:formatting") = f.as_bool() ? "on" : "off";
            o.append_attribute("w:enforcement") = p.attribute("w:enforcement").as_bool() ? "on" : "off";
        }
        if (auto t = settings.child("w:defaultTabStop"))
            out.append_child("w:defaultTabStop").append_attribute("w:val") = t.attribute("w:val").value();
        // A bare w:evenAndOddHeaders, or one whose w:val is true, turns the setting on; "0" or
        // "false" leaves it out.
        if (auto e = settings.child("w:evenAndOddHeaders"); e && (!e.attribute("w:val") || e.attribute("w:val").as_bool()))
            out.append_child("w:evenAndOddHeaders");
        if (auto c = settings.child("w:characterSpacingControl")) {
            std::string v = c.attribute("w:val").value();
            // Any value other than the two compress settings, including a missing one, becomes
            // "DontCompress".
            v = v == "compressPunctuation"                  ? "CompressPunctuation"
                : v == "compressPunctuationAndJapaneseKana" ? "CompressPunctuationAndJapaneseKana"
                                                            : "DontCompress";
            out.append_child("w:characterSpacingControl").append_attribute("w:val") = v.c_str();
        }
    }

    // Writes the body as a series of wx:sect elements. A new section starts after each paragraph
    // that carries section properties, and the body's final w:sectPr closes the last section.
    void body(pugi::xml_node root) {
        pugi::xml_node src = pkg_.xml(mainPart_).document_element().child("w:body");
        pugi::xml_node out = root.append_child("w:body");
        // The first section is opened before any content, so blocks always have a section to go
        // into.
        pugi::xml_node sect = out.append_child("wx:sect");
        for (pugi::xml_node c = src.first_child(); c; c = c.next_sibling()) {
            if (eq(c.name(), "w:sectPr")) {
                sectionProperties(c, sect.append_child("w:sectPr"));
                continue;
            }
            block(c, sect, mainPart_);
            // A paragraph carrying section properties ends its section.
            pugi::xml_node last = sect.last_child();
            // No new section is opened when the section-ending paragraph is the last child, or is
            // directly followed by the body's w:sectPr, so no empty wx:sect is left behind.
            if (last && eq(last.name(), "w:p") && last.child("w:pPr").child("w:sectPr") && c.next_sibling() &&
                !eq(c.next_sibling().name(), "w:sectPr"))
                sect = out.append_child("wx:sect");
        }
        // A body with no blocks still gets one empty paragraph in its section.
        if (!sect.first_child()) sect.append_child("w:p");
    }

    // The package being converted, read through its part, relationship and XML accessors.
    Package& pkg_;
    // Set by run() before anything else is written; header, footer, theme, notes, numbering,
    // settings and font lookups all relate from it.
    std::string mainPart_;
    // The theme's root element, filled on the first themeFont call; it stays null when there is no
    // theme.
    pugi::xml_node theme_;
    bool themeLoaded_ = false;
    std::map<std::string, std::string> binNames_;
    // Maps "part#id" to an annotation id, so that an end marker finds the number its start was
    // given.
    std::map<std::string, int> bookmarkIds_;
    // The next annotation id; it starts at 0 and is shared by every part.
    int nextAnnotation_ = 0;
    // The count of DrawingML pictures written, used for their _x0000_i ids.
    int shapes_ = 0;
    // Set once the _x0000_t75 shape type is in the output, by drawing() or by copying the source's
    // own.
    bool shapeTypeWritten_ = false;
};

// Runs the whole conversion and returns the bytes. The appends below decide the order of the
// sections under w:wordDocument, and body() must come after styles() and lists() only because the
// output order requires it.
std::string Writer::run() {
    mainPart_ = pkg_.mainDocumentPart();
    // A package without a main document part is refused with PackageError before any output is
    // built.
    if (mainPart_.empty() || !pkg_.hasPart(mainPart_))
        throw PackageError(pkg_.displayName() + ": has no main document to write as Word 2003 XML");
    // The same goes for a main document with no w:body.
    if (!pkg_.xml(mainPart_).document_element().child("w:body"))
        throw PackageError(pkg_.displayName() + ": the main document has no body");

    pugi::xml_document doc;
    appendXmlDeclaration(doc);
    auto pi = doc.append_child(pugi::node_pi);
    pi.set_name("mso-application");
    pi.set_value("progid=\"Word.Document\"");
    // The root declares every prefix the writer emits (w, v, w10, aml, wx, o among them), which is
    // why vmlName keeps only those prefixes.
    pugi::xml_node root = doc.append_child("w:wordDocument");
    root.append_attribute("xmlns:w") = kW2003;
    root.append_attribute("xmlns:v") = "urn:schemas-microsoft-com:vml";
    root.append_attribute("xmlns:w10") = "urn:schemas-microsoft-com:office:word";
    root.append_attribute("xmlns:sl") = "http://schemas.microsoft.com/schemaLibrary/2003/core";
    root.append_attribute("xmlns:aml") = "http://schemas.microsoft.com/aml/2001/core";
    root.append_attribute("xmlns:wx") = "http://schemas.microsoft.com/office/word/2003/auxHint";
    root.append_attribute("xmlns:o") = "urn:schemas-microsoft-com:office:office";
    root.append_attribute("xmlns:dt") = "uuid:C2F41010-65B3-11d1-A29F-00AA00C14882";
    root.append_attribute("w:macrosPresent") = "no";
    root.append_attribute("w:embeddedObjPresent") = "no";
    root.append_attribute("w:ocxPresent") = "no";
    root.append_attribute("xml:space") = "preserve";

    // The styles root is read once and used for both the font defaults and the styles list.
    pugi::xml_node stylesSrc = stylesRoot(pkg_, false);
    documentProperties(root);
    fontTable(root, stylesSrc);
    lists(root);
    styles(root, stylesSrc);
    docPr(root);
    body(root);

    return xmlBytes(doc);
}

} // namespace

// A new Writer for each call, so no image names, bookmark ids or shape counters carry over between
// conversions.
std::string wordMl2003(Package& pkg) { return Writer(pkg).run(); }

// Converts first and writes afterward, so a conversion error leaves the file at `path` untouched
// and reaches the caller as it was raised.
void saveWordMl2003File(Package& pkg, const std::string& path) {
    std::string bytes = wordMl2003(pkg);
    // Only write failures are caught here; they are raised again as PackageError naming the path
    // and the underlying error text.
    try {
        writeFileAtomic(path, bytes);
    } catch (const std::exception& e) {
        throw PackageError(path + ": cannot be saved (" + e.what() + ")");
    }
}

} // namespace bb::wp
