// "标题编号": the numbering of Heading 1–9 of a style set, level by level
// (number form, text before and after, indent, what follows the number,
// start and restart), with the presets Chinese bids use and a sample of the
// numbers as the headings will show them.
#pragma once

#include "word/heading_numbering.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace bb::shell {

class NumberingDialog : public QDialog {
    Q_OBJECT
public:
    // `level` (0 … 8) is the level shown first.
    NumberingDialog(const word::HeadingNumberingScheme& scheme, int level, QWidget* parent = nullptr);

    const word::HeadingNumberingScheme& scheme() const { return scheme_; }

    QListWidget* levels() const { return levels_; }
    QComboBox* presets() const { return presets_; }
    QComboBox* form() const { return form_; }
    QLineEdit* before() const { return before_; }
    QLineEdit* after() const { return after_; }
    QDoubleSpinBox* indent() const { return indent_; }
    QComboBox* suffix() const { return suffix_; }
    QSpinBox* start() const { return start_; }
    QComboBox* restart() const { return restart_; }
    QLabel* sample() const { return sample_; }

    // Puts preset `index` of word::numberingPresets() into every level.
    void applyPreset(int index);

private:
    void showLevel(int level);
    void takeLevel();
    void updateSample();

    word::HeadingNumberingScheme scheme_;
    int level_ = -1;
    bool loading_ = false;
    QListWidget* levels_;
    QComboBox* presets_;
    QComboBox* form_;
    QLineEdit* before_;
    QLineEdit* after_;
    QDoubleSpinBox* indent_;
    QComboBox* suffix_;
    QSpinBox* start_;
    QComboBox* restart_;
    QLabel* sample_;
};

} // namespace bb::shell
