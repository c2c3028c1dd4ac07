/*
 * Shows the document's current window zoom as one of six radio choices plus a percentage spin box,
 * and on OK writes the choice back to the word processor. The constructor reads the zoom's PageFit
 * and Percentage through the container's automation object and picks the matching choice. Button
 * ids double as values: the three fixed choices use their own percentage as id, and the two fits
 * and "any" use the small ids 1 to 3. accept() writes PageFit when a fit is checked, otherwise
 * Percentage, so only one property changes.
 */
#include "shell/zoom_dialog.h"

#include "platform/container/document_container.h"
#include "word/qm_variant.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace bb::shell {

namespace {

// Radio button ids: the fixed percentages, then the two fits, then "any".
constexpr int kChoice200 = 200, kChoice100 = 100, kChoice75 = 75;
// Positive: a button group numbers buttons added with -1 itself.
constexpr int kChoiceWidth = 1, kChoicePage = 2, kChoiceAny = 3;

// Walks ActiveWindow, then View, then Zoom; a step that fails throws, and both callers catch it.
word::TQmVariant zoomOf(container::DocumentContainer& c) {
    word::TQmVariant doc(c.OleObject());
    return word::GetPropRaising(word::GetPropRaising(word::GetPropRaising(doc, "ActiveWindow"), "View"), "Zoom");
}

} // namespace

ZoomDialog::ZoomDialog(container::DocumentContainer& oleword, QWidget* parent) : QDialog(parent), oleword_(oleword) {
    setObjectName("ZoomDialog");
    setWindowTitle("显示比例");
    auto* column = new QVBoxLayout(this);
    auto* box = new QGroupBox("显示比例", this);
    auto* grid = new QGridLayout(box);
    choices_ = new QButtonGroup(this);
    const std::pair<const char*, int> buttons[] = {{"200%", kChoice200},    {"100%", kChoice100},
                                                   {"75%", kChoice75},      {"页宽", kChoiceWidth},
                                                   {"整页", kChoicePage},   {"百分比：", kChoiceAny}};
    int row = 0;
    for (auto [text, id] : buttons) {
        auto* b = new QRadioButton(text, box);
        choices_->addButton(b, id);
        // Fills two columns of three: index 0 to 2 go down column 0, and index 5 ("百分比：") lands at
        // row 2, column 1, directly above the spin box at row 3.
        grid->addWidget(b, row % 3, row / 3);
        ++row;
    }
    percent_ = new QSpinBox(box);
    percent_->setObjectName("percent");
    percent_->setRange(10, 500);
    percent_->setSuffix("%");
    grid->addWidget(percent_, 3, 1);
    column->addWidget(box);
    auto* ok = new QDialogButtonBox(this);
    ok->addButton("确定", QDialogButtonBox::AcceptRole);
    ok->addButton("取消", QDialogButtonBox::RejectRole);
    connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ok, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(ok);
    // Typing a percentage chooses it.
    connect(percent_, &QSpinBox::valueChanged, this, [this] {
        // Switches to "any" unless the checked button already means this value. In
        // choosePercentage(75), setting the value first may check "any", and checking the 75
        // button afterwards undoes that, because the group is exclusive.
        if (choices_->checkedId() != kChoiceAny && choices_->checkedId() != percent_->value())
            choices_->button(kChoiceAny)->setChecked(true);
    });
    connect(choices_, &QButtonGroup::idClicked, this, [this](int id) {
        if (id > 0) percent_->setValue(id);
    });

    // These defaults stay in effect when reading the zoom throws, for example in an empty
    // container, so the dialog then opens at 100%.
    int percent = 100;
    int fit = kFitNone;
    try {
        word::TQmVariant z = zoomOf(oleword_);
        percent = word::GetPropRaising(z, "Percentage").toInt(100);
        fit = word::GetPropRaising(z, "PageFit").toInt(0);
    } catch (const std::exception&) {
    }
    // A PageFit of 1 or 2 selects a fit. Any other value falls back to the percentage; for
    // example, 150 checks "any" with 150 in the box.
    if (fit == kFitWidth || fit == kFitPage) chooseFit(static_cast<Fit>(fit));
    else choosePercentage(percent);
}

int ZoomDialog::percentage() const { return percent_->value(); }

ZoomDialog::Fit ZoomDialog::fit() const {
    switch (choices_->checkedId()) {
    case kChoiceWidth: return kFitWidth;
    case kChoicePage: return kFitPage;
    default: return kFitNone;
    }
}

void ZoomDialog::choosePercentage(int percent) {
    percent_->setValue(percent);
    // Only 200, 100 and 75 have their own button; every other percentage checks "any".
    const int id = percent == kChoice200 || percent == kChoice100 || percent == kChoice75 ? percent : kChoiceAny;
    choices_->button(id)->setChecked(true);
}

void ZoomDialog::chooseFit(Fit fit) {
    choices_->button(fit == kFitWidth ? kChoiceWidth : kChoicePage)->setChecked(true);
}

void ZoomDialog::accept() {
    try {
        word::TQmVariant z = zoomOf(oleword_);
        // The call writes PageFit alone or Percentage alone. If the write fails, the dialog still
        // closes.
        if (fit() != kFitNone) word::SetPropRaising(z, "PageFit", wp::Variant(std::int32_t(fit())));
        else word::SetPropRaising(z, "Percentage", wp::Variant(std::int32_t(percentage())));
    } catch (const std::exception&) {
        // An empty container has no window to zoom.
    }
    QDialog::accept();
}

} // namespace bb::shell
