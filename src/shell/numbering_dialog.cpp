/*
 * Edits a private copy of a heading numbering scheme, one level at a time, and hands it back
 * through scheme() once the dialog is accepted. The widgets always show the level held in level_.
 * showLevel loads them from scheme_, and takeLevel writes them back. takeLevel must run before
 * level_ changes or the dialog closes, or the edits of the shown level are lost. loading_ stops
 * the widgets' change signals from writing back half-loaded values. After every edit, updateSample
 * rebuilds the sample from the whole scheme.
 */
#include "shell/numbering_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace bb::shell {

namespace {
constexpr double kTwipsPerCm = 1440.0 / 2.54;
}

NumberingDialog::NumberingDialog(const word::HeadingNumberingScheme& scheme, int level, QWidget* parent)
    : QDialog(parent), scheme_(scheme) {
    setObjectName("NumberingDialog");
    setWindowTitle("标题编号");
    levels_ = new QListWidget(this);
    levels_->setObjectName("levels");
    for (int i = 1; i <= 9; ++i) levels_->addItem(QString("标题 %1").arg(i));
    levels_->setFixedWidth(90);
    presets_ = new QComboBox(this);
    presets_->setObjectName("presets");
    presets_->addItem("（选择预设格式）");
    for (const word::NumberingPreset& p : word::numberingPresets()) presets_->addItem(QString::fromStdString(p.name));
    form_ = new QComboBox(this);
    form_->setObjectName("form");
    for (const word::NumberFormInfo& f : word::numberForms()) form_->addItem(QString::fromUtf8(f.label), int(f.form));
    before_ = new QLineEdit(this);
    before_->setObjectName("before");
    after_ = new QLineEdit(this);
    after_->setObjectName("after");
    indent_ = new QDoubleSpinBox(this);
    indent_->setObjectName("indent");
    indent_->setRange(0, 20);
    indent_->setDecimals(2);
    indent_->setSingleStep(0.1);
    indent_->setSuffix(" 厘米");
    suffix_ = new QComboBox(this);
    suffix_->setObjectName("suffix");
    suffix_->addItems({"制表符", "空格", "不特别标注"});
    start_ = new QSpinBox(this);
    start_->setObjectName("start");
    start_->setRange(0, 999);
    restart_ = new QComboBox(this);
    restart_->setObjectName("restart");
    sample_ = new QLabel(this);
    sample_->setObjectName("sample");
    sample_->setTextFormat(Qt::PlainText);
    sample_->setFrameShape(QFrame::StyledPanel);
    sample_->setMinimumWidth(260);
    sample_->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto* form = new QFormLayout;
    form->addRow("预设格式：", presets_);
    form->addRow("编号格式：", form_);
    form->addRow("编号前文字：", before_);
    form->addRow("编号后文字：", after_);
    form->addRow("起始编号：", start_);
    form->addRow("重新开始编号：", restart_);
    form->addRow("编号之后：", suffix_);
    form->addRow("缩进：", indent_);
    auto* row = new QHBoxLayout;
    row->addWidget(levels_);
    row->addLayout(form);
    row->addWidget(sample_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText("确定");
    buttons->button(QDialogButtonBox::Cancel)->setText("取消");
    // The shown level's edits go into scheme_ before the dialog closes; without this, the last
    // edits would be lost.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        takeLevel();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);

    // takeLevel runs while level_ still names the old row, so the old level is saved before the
    // new one is loaded.
    connect(levels_, &QListWidget::currentRowChanged, this, [this](int row) {
        takeLevel();
        showLevel(row);
    });
    // Item 0 is the placeholder, so combo index i maps to preset i - 1. `activated` fires only on
    // a user choice, not when the index is set in code.
    connect(presets_, &QComboBox::activated, this, [this](int i) {
        if (i > 0) applyPreset(i - 1);
    });
    // Any widget change writes the shown level back and redraws the sample, unless showLevel is
    // filling the widgets.
    auto edited = [this] {
        if (loading_) return;
        takeLevel();
        updateSample();
    };
    connect(form_, &QComboBox::currentIndexChanged, this, edited);
    connect(suffix_, &QComboBox::currentIndexChanged, this, edited);
    connect(restart_, &QComboBox::currentIndexChanged, this, edited);
    connect(before_, &QLineEdit::textChanged, this, edited);
    connect(after_, &QLineEdit::textChanged, this, edited);
    connect(start_, &QSpinBox::valueChanged, this, edited);
    connect(indent_, &QDoubleSpinBox::valueChanged, this, edited);
    // An out-of-range level falls back to the first. Setting the row goes through the
    // currentRowChanged handler, which shows that level; its takeLevel does nothing while level_
    // is still -1.
    levels_->setCurrentRow(level >= 0 && level <= 8 ? level : 0);
}

void NumberingDialog::applyPreset(int index) {
    const auto& presets = word::numberingPresets();
    if (index < 0 || index >= int(presets.size())) return;
    scheme_ = presets[index].scheme;
    // Shows the level already on screen again, so the widgets pick up the preset's values.
    showLevel(level_ < 0 ? 0 : level_);
}

void NumberingDialog::showLevel(int level) {
    if (level < 0 || level > 8) return;
    level_ = level;
    // Each setter below emits a change signal; while loading_ is set, the `edited` handler
    // returns, so partly loaded values never reach scheme_.
    loading_ = true;
    const word::HeadingLevelNumbering& l = scheme_[level];
    // A form this dialog does not offer stays in the list while it is shown.
    const int kept = form_->findData(int(word::NumberForm::Kept));
    // At most one Kept entry is in the list. It is added, with the level's keptText, only while a
    // Kept level is shown, and it is removed again when the next level loads.
    if (kept >= 0) form_->removeItem(kept);
    if (l.form == word::NumberForm::Kept)
        form_->addItem(QString::fromUtf8(word::numberFormLabel(l.form)) + " " + QString::fromStdString(l.keptText),
                       int(word::NumberForm::Kept));
    form_->setCurrentIndex(form_->findData(int(l.form)));
    const bool kept2 = l.form == word::NumberForm::Kept;
    // A Kept number's surrounding text cannot be edited, so the text fields are disabled.
    before_->setEnabled(!kept2);
    after_->setEnabled(!kept2);
    before_->setText(QString::fromStdString(l.before));
    after_->setText(QString::fromStdString(l.after));
    indent_->setValue(l.indent / kTwipsPerCm);
    suffix_->setCurrentIndex(int(l.suffix));
    start_->setValue(l.start);
    restart_->clear();
    // Item data is the restartAfter value: -1 restarts after the previous level, k after level k,
    // and 0 never. For the third heading (level 2), the items are -1, 1, 2 and 0.
    restart_->addItem("在上一级之后", -1);
    for (int k = 1; k <= level; ++k) restart_->addItem(QString("在第 %1 级之后").arg(k), k);
    restart_->addItem("从不", 0);
    const int r = restart_->findData(l.restartAfter);
    // A stored value that this level does not offer selects the first item.
    restart_->setCurrentIndex(r >= 0 ? r : 0);
    // This is reached when the level is not chosen from the list, as in applyPreset. The row
    // handler it triggers finds loading_ set, so takeLevel skips the write-back.
    if (levels_->currentRow() != level) levels_->setCurrentRow(level);
    loading_ = false;
    updateSample();
}

void NumberingDialog::takeLevel() {
    if (level_ < 0 || loading_) return;
    word::HeadingLevelNumbering& l = scheme_[level_];
    l.form = word::NumberForm(form_->currentData().toInt());
    // Kept levels leave before and after untouched, because their fields are disabled.
    if (l.form != word::NumberForm::Kept) {
        l.before = before_->text().toStdString();
        l.after = after_->text().toStdString();
    }
    // Rounds to whole twips: 1.00 cm gives lround(566.93) = 567, which shows again as 1.00 cm.
    l.indent = int(std::lround(indent_->value() * kTwipsPerCm));
    // The combo's item order (tab, space, nothing) is cast straight to the enum value.
    l.suffix = word::NumberSuffix(suffix_->currentIndex());
    l.start = start_->value();
    l.restartAfter = restart_->currentData().toInt();
}

void NumberingDialog::updateSample() {
    // The numbers of a short book: chapter 2 with two sections, the second
    // with a point of each lower level.
    std::array<int, 9> counters{};
    // A negative start counts from 0.
    for (int i = 0; i < 9; ++i) counters[i] = std::max(scheme_[i].start, 0);
    QStringList lines;
    const int shown[] = {0, 1, 1, 2, 3, 4, 5, 6, 7, 8};
    int previous = -1;
    // A level at or above the previous one advances its counter and resets deeper counters by
    // their restart rule. With every start at 1, the counters go from {1,1,…} to {1,2,1,…} on the
    // second heading 2.
    for (int lvl : shown) {
        if (lvl <= previous) {
            ++counters[lvl];
            for (int j = lvl + 1; j < 9; ++j) {
                const int r = scheme_[j].restartAfter;
                // When level index 1 advances, a deeper level whose restartAfter is -1 or 2
                // resets, while one with 1 (restart after the first heading) does not, since 1 - 1
                // >= 1 is false.
                if (r < 0 || (r > 0 && r - 1 >= lvl)) counters[j] = std::max(scheme_[j].start, 0);
            }
        }
        previous = lvl;
        const std::string number = word::sampleNumber(scheme_, lvl, counters);
        QString line = QString(lvl * 2, ' ') + QString::fromStdString(number);
        // A space separates number and title only when there is a number and something is meant to
        // follow it.
        if (!number.empty() && scheme_[lvl].suffix != word::NumberSuffix::Nothing) line += ' ';
        lines << line + QString("标题 %1").arg(lvl + 1);
    }
    sample_->setText(lines.join('\n'));
}

} // namespace bb::shell
