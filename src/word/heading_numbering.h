// The numbering of Heading 1–9 of a style set: per level a number form
// (第一章, 一、, 1.1 …), text before and after it, the heading's indent, what
// follows the number and which level restarts it; the presets Chinese bids
// use; read from and written to a package as one multilevel list whose
// levels name the heading styles and which the heading styles name back.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace bb::wp {
class Package;
}

namespace bb::word {

// The number forms offered for a level. The two legal forms show the numbers
// of the levels above in Arabic figures: at level 3, "1.1" writes "2.3" (the
// level above and this one) and "1.1.1" writes "1.2.3".
enum class NumberForm {
    ChapterCn,    // 第一章
    SectionCn,    // 第一节
    CnComma,      // 一、
    CnParen,      // （一）
    ArabicDot,    // 1.
    ArabicParen,  // （1）
    Legal2,       // 1.1
    Legal3,       // 1.1.1
    CnPlain,      // 一
    Arabic,       // 1
    None,         // no number
    Kept,         // a form this dialog does not offer, kept as the template had it
};

struct NumberFormInfo {
    NumberForm form;
    const char* label;  // what the list shows
};
// Every form a person may choose, in the order the list shows them.
const std::vector<NumberFormInfo>& numberForms();
const char* numberFormLabel(NumberForm form);

enum class NumberSuffix { Tab, Space, Nothing };

struct HeadingLevelNumbering {
    NumberForm form = NumberForm::None;
    std::string before;       // text in front of the number
    std::string after;        // text behind it
    int indent = 0;           // the heading's left indent, twips
    NumberSuffix suffix = NumberSuffix::Nothing;
    int restartAfter = -1;    // -1: after any level above (Word's default); 0: never; k: after level k
    int start = 1;
    std::string keptFormat;   // w:numFmt of a Kept form
    std::string keptText;     // w:lvlText of a Kept form

    bool operator==(const HeadingLevelNumbering&) const = default;
};

using HeadingNumberingScheme = std::array<HeadingLevelNumbering, 9>;

struct NumberingPreset {
    std::string name;
    HeadingNumberingScheme scheme;
};
// "第一章 第一节 一、（一）1.（1）", "第一章 1.1 1.1.1", "一、（一）1.（1）",
// "1 1.1 1.1.1", "无编号".
const std::vector<NumberingPreset>& numberingPresets();

// w:numFmt and w:lvlText of level `level` (0 … 8).
std::string levelFormat(const HeadingLevelNumbering& l);
std::string levelText(const HeadingLevelNumbering& l, int level);
// The number as a heading shows it, `counters[i]` being the current number of
// level i (1-based values): "第三章", "2.1", "（四）".
std::string sampleNumber(const HeadingNumberingScheme& scheme, int level, const std::array<int, 9>& counters);

// The numbering the heading styles of `pkg` are linked to; levels without one
// read as None.
HeadingNumberingScheme readHeadingNumbering(wp::Package& pkg);
// Writes `scheme` as the multilevel list of the heading styles: the list
// Heading 1 already names is rewritten in place (other paragraphs that name
// it follow), otherwise a new one is made (with the numbering part when the
// package has none); every Heading n style names level n - 1 and takes the
// level's indent.
void writeHeadingNumbering(wp::Package& pkg, const HeadingNumberingScheme& scheme);

} // namespace bb::word
