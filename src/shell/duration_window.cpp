/*
 * Shows tools::TDurationCalculator in a small dialog: two date pickers and a day-count field. Each
 * edit is passed to the calculator first, and the window then shows the calculator's values again,
 * so the widgets never hold a result the calculator did not make. updating_ is raised while the
 * code itself sets a widget; the change signals this causes are then not taken as edits by the
 * person and cannot loop back. An event filter on the day field drops typed characters that the
 * calculator does not accept for a number of days.
 */
#include "shell/duration_window.h"

#include "common/ui_port.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>

namespace bb::shell {
namespace {

// Converts the calculator's day number into a calendar date through tools::civilDate; fromQDate
// below is the reverse through tools::dayNumber.
QDate toQDate(std::int64_t day) {
    const tools::CivilDate c = tools::civilDate(day);
    return QDate(c.year, c.month, c.day);
}

std::int64_t fromQDate(const QDate& d) { return tools::dayNumber({d.year(), d.month(), d.day()}); }

QDateEdit* picker(const char* name, QWidget* parent) {
    auto* p = new QDateEdit(parent);
    p->setObjectName(name);
    p->setCalendarPopup(true);
    p->setDisplayFormat("yyyy'年'M'月'd'日'");  // the long date form
    p->setDateRange(QDate(1601, 1, 1), QDate(9999, 12, 31));
    p->setMinimumWidth(150);
    return p;
}

} // namespace

TfmJSGongqi::TfmJSGongqi(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    setObjectName("fmJSGongqi");
    setWindowTitle("工期日历计算工具");
    auto* grid = new QGridLayout(this);
    // The dialog keeps the size of its grid and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);  // sized to its content
    dtpStart_ = picker("dtpStart", this);
    dtpEnd_ = picker("dtpEnd", this);
    edtGongqi_ = new QLineEdit(this);
    edtGongqi_->setObjectName("edtGongqi");
    // Digits only: no input method may compose other characters into it.
    edtGongqi_->setAttribute(Qt::WA_InputMethodEnabled, false);
    edtGongqi_->setInputMethodHints(Qt::ImhDigitsOnly);
    // The filter in eventFilter sees every key pressed in the day field before the field does.
    edtGongqi_->installEventFilter(this);
    btnOk_ = new QPushButton("退出", this);
    btnOk_->setObjectName("btnOk");
    grid->addWidget(new QLabel("开始时间：", this), 0, 0);
    grid->addWidget(dtpStart_, 0, 1);
    grid->addWidget(new QLabel("结束时间：", this), 1, 0);
    grid->addWidget(dtpEnd_, 1, 1);
    grid->addWidget(new QLabel("工期天数：", this), 2, 0);
    grid->addWidget(edtGongqi_, 2, 1);
    grid->addWidget(btnOk_, 3, 1, Qt::AlignRight);

    // The widgets are filled from the calculator before any handler is connected, so this first
    // filling reaches no handler.
    showDates();
    dtpChange();
    // A picked date goes to the calculator, then the day count is shown again; the count depends
    // on both dates.
    connect(dtpStart_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (updating_) return;
        calc_.setStartDate(fromQDate(d));
        dtpChange();
    });
    connect(dtpEnd_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (updating_) return;
        calc_.setEndDate(fromQDate(d));
        dtpChange();
    });
    // A typed count is handled only when the text came from the person, not from dtpChange.
    connect(edtGongqi_, &QLineEdit::textChanged, this, [this] {
        if (!updating_) edtGongqiChange();
    });
    connect(btnOk_, &QPushButton::clicked, this, &QDialog::close);
}

TfmJSGongqi* TfmJSGongqi::showNew(QWidget* owner) {
    auto* w = new TfmJSGongqi(owner);
    // The dialog deletes itself when closed, so the returned pointer must not be kept past that.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->adjustSize();
    // The dialog is centred on the available area of the owner's screen, or of the primary screen
    // without an owner: screen centre minus the dialog's own centre gives its top-left corner.
    if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        w->move(screen->availableGeometry().center() - w->rect().center());
    w->show();
    return w;
}

void TfmJSGongqi::showDates() {
    // updating_ is set while both pickers change, so their dateChanged handlers do not write the
    // shown dates back into the calculator.
    updating_ = true;
    dtpStart_->setDate(toQDate(calc_.start().day));
    dtpEnd_->setDate(toQDate(calc_.end().day));
    updating_ = false;
}

void TfmJSGongqi::dtpChange() {
    updating_ = true;
    edtGongqi_->setText(QString::number(calc_.days()));
    updating_ = false;
}

void TfmJSGongqi::edtGongqiChange() {
    const std::string text = edtGongqi_->text().toStdString();
    // Only a count that moved the end date changes the pickers; a rejected text stays in the field
    // as typed and a message tells why.
    switch (calc_.setDaysText(text)) {
    case tools::TDurationCalculator::DaysResult::EndChanged: showDates(); break;
    case tools::TDurationCalculator::DaysResult::NotANumber:
        ui().message(tools::notANumberMessage(text), kCaptionWarning, MessageIcon::Error);
        break;
    case tools::TDurationCalculator::DaysResult::OutOfRange:
        ui().message(tools::kDaysOutOfRange, kCaptionWarning, MessageIcon::Warning);
        break;
    case tools::TDurationCalculator::DaysResult::Unchanged: break;
    }
}

bool TfmJSGongqi::eventFilter(QObject* watched, QEvent* event) {
    // Typing: the digits and backspace; shortcuts (paste among them), moving
    // the cursor and the dialog's keys pass, every other character is dropped.
    if (watched == edtGongqi_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Returning false lets the key through; returning true drops it.
        if (key->key() == Qt::Key_Backspace) return false;
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        if (text.isEmpty()) return false;
        // The first code point of the key's text is tested; a key that types nothing has already
        // passed above.
        const char32_t ch = text.toUcs4().value(0);
        if (ch < 0x20 || ch == 0x7f) return false;  // Enter, Escape, Tab: the dialog's
        return !tools::acceptsDaysKey(ch);
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace bb::shell
