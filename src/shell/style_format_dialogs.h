// The formatting dialogs the style dialog opens on a style set's template:
// font and paragraph of one style (through the engine's Font and
// ParagraphFormat objects of that style), page setup and page-number format
// of the template's sections. Each reads what the template holds when it
// opens and, on "确定", writes only what the person changed, so untouched
// properties keep their exact form in the template.
#pragma once

#include "word/qm_variant.h"
#include "word/style_template.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

namespace bb::shell {

// "字体": Chinese and Latin font, size (Chinese size names or points), bold,
// italic, underline, colour.
class StyleFontDialog : public QDialog {
    Q_OBJECT
public:
    StyleFontDialog(word::TQmVariant font, const QString& styleName, QWidget* parent = nullptr);
    void accept() override;

    QComboBox* farEast() const { return farEast_; }
    QComboBox* latin() const { return latin_; }
    QComboBox* size() const { return size_; }
    QCheckBox* bold() const { return bold_; }
    QCheckBox* italic() const { return italic_; }
    QCheckBox* underline() const { return underline_; }
    QComboBox* color() const { return color_; }

private:
    void updateSample();

    word::TQmVariant font_;
    QComboBox* farEast_;
    QComboBox* latin_;
    QComboBox* size_;
    QCheckBox* bold_;
    QCheckBox* italic_;
    QCheckBox* underline_;
    QComboBox* color_;
    QLabel* sample_;
    QString farEast0_, latin0_, size0_;
    bool bold0_, italic0_, underline0_;
    int color0_;
};

// "段落": alignment, indents in characters, spacing before and after in
// points, line spacing, and the three pagination switches.
class StyleParagraphDialog : public QDialog {
    Q_OBJECT
public:
    StyleParagraphDialog(word::TQmVariant format, const QString& styleName, QWidget* parent = nullptr);
    void accept() override;

    QComboBox* alignment() const { return alignment_; }
    QDoubleSpinBox* leftIndent() const { return left_; }
    QDoubleSpinBox* rightIndent() const { return right_; }
    QDoubleSpinBox* firstLine() const { return first_; }
    QDoubleSpinBox* spaceBefore() const { return before_; }
    QDoubleSpinBox* spaceAfter() const { return after_; }
    QComboBox* lineRule() const { return rule_; }
    QDoubleSpinBox* lineSpacing() const { return spacing_; }
    QCheckBox* keepWithNext() const { return keepNext_; }
    QCheckBox* keepTogether() const { return keepLines_; }
    QCheckBox* pageBreakBefore() const { return pageBreak_; }

private:
    word::TQmVariant format_;
    QComboBox* alignment_;
    QDoubleSpinBox *left_, *right_, *first_, *before_, *after_, *spacing_;
    QComboBox* rule_;
    QCheckBox *keepNext_, *keepLines_, *pageBreak_;
    struct Initial {
        int alignment, rule;
        double left, right, first, before, after, spacing;
        bool keepNext, keepLines, pageBreak;
    } initial_{};
};

// "页面设置": paper (A4, A3, B5, 16开, Letter or custom), orientation, and the
// margins, header and footer distances and gutter in centimetres.
class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit PageSetupDialog(const word::PageSetup& setup, QWidget* parent = nullptr);
    word::PageSetup setup() const;

    QComboBox* paper() const { return paper_; }
    QComboBox* orientation() const { return orientation_; }
    QDoubleSpinBox* widthBox() const { return width_; }
    QDoubleSpinBox* heightBox() const { return height_; }
    QDoubleSpinBox* topBox() const { return top_; }
    QDoubleSpinBox* bottomBox() const { return bottom_; }
    QDoubleSpinBox* leftBox() const { return left_; }
    QDoubleSpinBox* rightBox() const { return right_; }

private:
    void paperChosen(int index);
    void orientationChosen(int index);
    void sizeEdited();

    QComboBox* paper_;
    QComboBox* orientation_;
    QDoubleSpinBox *width_, *height_, *top_, *bottom_, *left_, *right_, *header_, *footer_, *gutter_;
    bool updating_ = false;
};

// "页码格式": number format and where numbering starts.
class PageNumberDialog : public QDialog {
    Q_OBJECT
public:
    explicit PageNumberDialog(const word::PageNumberFormat& format, QWidget* parent = nullptr);
    word::PageNumberFormat format() const;

    QComboBox* formatBox() const { return format_; }
    QCheckBox* continues() const { return continues_; }
    QSpinBox* startBox() const { return start_; }

private:
    QComboBox* format_;
    QCheckBox* continues_;
    QSpinBox* start_;
};

} // namespace bb::shell
