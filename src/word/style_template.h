// A style set's template opened for the style dialog's formatting dialogs:
// the Font and ParagraphFormat of one of its built-in styles as the engine's
// automation objects (so the dialogs read and write w:rPr / w:pPr exactly as
// the command layer does), the page size and margins and the page-number
// format of its sections, its heading numbering, and a sample book made on it
// for the dialog's preview. Nothing reaches the file before save().
#pragma once

#include "word/heading_numbering.h"
#include "word/qm_variant.h"

#include <memory>
#include <string>

namespace bb::wp {
class Package;
}

namespace bb::word {

class TBookStyle;

// Twentieths of a point.
struct PageSetup {
    int width = 11906;
    int height = 16838;
    int top = 1440, bottom = 1440, left = 1800, right = 1800;
    int header = 851, footer = 992, gutter = 0;
    bool landscape() const { return width > height; }
    bool operator==(const PageSetup&) const = default;
};

// w:pgNumType of the sections: the number format ("decimal", "upperRoman",
// "lowerRoman", "upperLetter", "lowerLetter", "chineseCounting",
// "numberInDash") and the first number (0: go on from the section before).
struct PageNumberFormat {
    std::string format = "decimal";
    int start = 0;
    bool operator==(const PageNumberFormat&) const = default;
};

class TStyleTemplate {
public:
    // Raises wp::PackageError naming the file when it cannot be read.
    explicit TStyleTemplate(std::string path);
    ~TStyleTemplate();

    const std::string& path() const { return path_; }
    wp::Package& package() { return *pkg_; }

    // The style's Font / ParagraphFormat (a built-in identifier; the style is
    // added with Word's definition when the template lacks it). Writes go to
    // the style's w:rPr / w:pPr.
    TQmVariant font(int styleId);
    TQmVariant paragraphFormat(int styleId);
    // The style's name as a Chinese Word shows it ("标题 1").
    std::string styleName(int styleId);

    // Read from the last section; written to every section.
    PageSetup pageSetup();
    void setPageSetup(const PageSetup& setup);
    PageNumberFormat pageNumberFormat();
    void setPageNumberFormat(const PageNumberFormat& format);

    HeadingNumberingScheme headingNumbering();
    void setHeadingNumbering(const HeadingNumberingScheme& scheme);

    // Writes the template back (atomically).
    void save();

private:
    TQmVariant style(int styleId);

    std::string path_;
    std::shared_ptr<wp::Package> pkg_;
};

// A sample page of the book a style set gives with `style`'s switches: the
// contents with its title, headings of levels 1–4 numbered as the template
// numbers them, body text, a table, the header and footer texts and page
// numbers, made by generation's own steps on a copy of `templatePath`. The
// .docx bytes; raises when the template cannot be opened.
std::string styleSampleDocument(const TBookStyle& style, const std::string& templatePath);

} // namespace bb::word
