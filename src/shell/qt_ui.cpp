/*
 * Implements the program's user-interface calls with Qt. It shows message boxes whose buttons
 * carry fixed Chinese texts and maps the clicked button back to an Answer. It runs modal file
 * dialogs and shows the progress window TfmJindushow behind the Progress interface. The progress
 * window disables every main window from creation until it closes, is cancelled or is destroyed.
 * It also opens paths or addresses on the desktop and converts "description|patterns" filters into
 * Qt's filter syntax.
 */
#include "shell/qt_ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace bb::shell {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// A modal dialog that is up owns new windows, so they stack above it; otherwise the active window
// does, which may be none.
QWidget* ownerWindow() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

QMessageBox::Icon qtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Buttons carry the Chinese texts a Chinese Windows shows, whatever the
// translations installed.
struct ButtonSpec {
    Answer answer;
    const char* text;
    QMessageBox::ButtonRole role;
};
// The '&' in a text marks the button's keyboard mnemonic. An unknown value yields no buttons.
std::vector<ButtonSpec> buttonsOf(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok: return {{Answer::Ok, "确定", QMessageBox::AcceptRole}};
    case Buttons::OkCancel:
        return {{Answer::Ok, "确定", QMessageBox::AcceptRole}, {Answer::Cancel, "取消", QMessageBox::RejectRole}};
    case Buttons::YesNo:
        return {{Answer::Yes, "是(&Y)", QMessageBox::YesRole}, {Answer::No, "否(&N)", QMessageBox::NoRole}};
    case Buttons::YesNoCancel:
        return {{Answer::Yes, "是(&Y)", QMessageBox::YesRole},
                {Answer::No, "否(&N)", QMessageBox::NoRole},
                {Answer::Cancel, "取消", QMessageBox::RejectRole}};
    case Buttons::RetryCancel:
        return {{Answer::Retry, "重试(&R)", QMessageBox::AcceptRole}, {Answer::Cancel, "取消", QMessageBox::RejectRole}};
    }
    return {};
}

class QtProgress : public Progress {
public:
    // The window outlives a close, because this object deletes it in its destructor. processEvents
    // lets it paint before the caller's work starts.
    QtProgress(const std::string& text, int maximum, bool cancellable) : window_(new TfmJindushow(ownerWindow())) {
        window_->setAttribute(Qt::WA_DeleteOnClose, false);
        window_->setHint(q(text));
        window_->setMaximum(maximum);
        if (!cancellable) window_->hideCancel();
        window_->show();
        QCoreApplication::processEvents();
    }
    ~QtProgress() override { delete window_; }
    void setText(const std::string& text) override { window_->setHint(q(text)); }
    void setMaximum(int maximum) override { window_->setMaximum(maximum); }
    void setPosition(int position) override { window_->setPosition(position); }
    int position() const override { return window_->position(); }
    bool cancelled() const override { return window_->cancelled(); }
    void hideCancel() override { window_->hideCancel(); }

private:
    TfmJindushow* window_;
};

// Opening requires an existing file, while saving accepts any name. The overwrite prompt is on
// only when d.overwritePrompt asks for it.
QFileDialog* makeFileDialog(const FileDialog& d, QFileDialog::AcceptMode mode) {
    auto* dialog = new QFileDialog(ownerWindow(), q(d.title));
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!d.filter.empty()) dialog->setNameFilter(qtFileFilter(d.filter));
    if (!d.defaultExtension.empty()) dialog->setDefaultSuffix(q(d.defaultExtension));
    if (!d.proposedName.empty()) dialog->selectFile(q(d.proposedName));
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !d.overwritePrompt);
    return dialog;
}

// Returns the first selected file, or nothing on cancel; the dialog is deleted either way.
std::optional<std::string> runFileDialog(QFileDialog* dialog) {
    std::optional<std::string> chosen;
    if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        chosen = dialog->selectedFiles().first().toStdString();
    delete dialog;
    return chosen;
}

} // namespace

// The hints give a title bar without the window's own buttons, so only "取消" or Escape can close
// it.
TfmJindushow::TfmJindushow(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("TfmJindushow");
    setWindowTitle("运行中......");
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    lbHint_ = new QLabel("请稍后...", this);
    lbHint_->setObjectName("lbHint");
    QFont bold = lbHint_->font();
    bold.setBold(true);
    lbHint_->setFont(bold);
    proBar_ = new QProgressBar(this);
    proBar_->setObjectName("ProBar");
    // The range is 0 to 10 until setMaximum is called.
    proBar_->setRange(0, 10);
    proBar_->setValue(0);
    proBar_->setMinimumWidth(300);
    btnCancel_ = new QPushButton("取消", this);
    btnCancel_->setObjectName("btnCancel");
    connect(btnCancel_, &QPushButton::clicked, this, [this] {
        cancelled_ = true;
        close();
    });
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(lbHint_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(proBar_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel_);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Main windows stay disabled until closeEvent, reject or the destructor enables them again.
    enableMainWindows(false);
}

TfmJindushow::~TfmJindushow() { enableMainWindows(true); }

// Only QMainWindow top-level windows are switched, so this and other dialogs stay usable.
void TfmJindushow::enableMainWindows(bool enabled) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w)) w->setEnabled(enabled);
}

void TfmJindushow::setHint(const QString& text) { lbHint_->setText(text); }
// A negative maximum becomes 0.
void TfmJindushow::setMaximum(int maximum) { proBar_->setMaximum(std::max(0, maximum)); }
void TfmJindushow::setPosition(int position) {
    pos_ = position;
    // The bar is clamped, but position() returns the raw value: with maximum 10, setPosition(15)
    // shows 10 and reports 15.
    proBar_->setValue(std::clamp(position, 0, proBar_->maximum()));
}
int TfmJindushow::position() const { return pos_; }
void TfmJindushow::hideCancel() { btnCancel_->hide(); }

void TfmJindushow::closeEvent(QCloseEvent* event) {
    enableMainWindows(true);
    QDialog::closeEvent(event);
}

// Escape closes the window like "取消" only while "取消" is offered.
void TfmJindushow::reject() {
    // With "取消" hidden, Escape does nothing and the window stays up.
    if (!btnCancel_->isHidden()) {
        cancelled_ = true;
        enableMainWindows(true);
        QDialog::reject();
    }
}

void QtUi::message(const std::string& text, const std::string& caption, MessageIcon icon) {
    // A plain message gets only the "确定" button, whatever its icon.
    QMessageBox box(qtIcon(icon), q(caption), q(text), QMessageBox::NoButton, ownerWindow());
    box.addButton("确定", QMessageBox::AcceptRole);
    box.exec();
}

Answer QtUi::question(const std::string& text, const std::string& caption, Buttons buttons, Answer defaultAnswer,
                      MessageIcon icon) {
    QMessageBox box(qtIcon(icon), q(caption), q(text), QMessageBox::NoButton, ownerWindow());
    std::vector<std::pair<QAbstractButton*, Answer>> made;
    QPushButton* escape = nullptr;
    for (const ButtonSpec& spec : buttonsOf(buttons)) {
        QPushButton* b = box.addButton(q(spec.text), spec.role);
        made.emplace_back(b, spec.answer);
        if (spec.answer == defaultAnswer) box.setDefaultButton(b);
        // When both No and Cancel exist, Cancel comes later in the list and becomes the Escape
        // button.
        if (spec.answer == Answer::Cancel || spec.answer == Answer::No) escape = b;
    }
    if (escape) box.setEscapeButton(escape);
    box.exec();
    for (auto& [button, answer] : made)
        if (box.clickedButton() == button) return answer;
    // A box closed without a button matching any Answer falls back to No for Yes/No and to Cancel
    // otherwise.
    return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
}

std::optional<std::string> QtUi::openFileName(const FileDialog& dialog) {
    return runFileDialog(makeFileDialog(dialog, QFileDialog::AcceptOpen));
}

std::optional<std::string> QtUi::saveFileName(const FileDialog& dialog) {
    return runFileDialog(makeFileDialog(dialog, QFileDialog::AcceptSave));
}

std::unique_ptr<Progress> QtUi::progress(const std::string& text, int maximum, bool cancellable) {
    return std::make_unique<QtProgress>(text, maximum, cancellable);
}

void QtUi::processEvents() { QCoreApplication::processEvents(); }

bool QtUi::openWithDesktop(const std::string& pathOrAddress) {
    const QString s = q(pathOrAddress);
    // An existing path opens as a local file; anything else is read as an address by
    // QUrl::fromUserInput.
    const QUrl url = QFileInfo::exists(s) ? QUrl::fromLocalFile(s) : QUrl::fromUserInput(s);
    return QDesktopServices::openUrl(url);
}

// Turns "Word 文档|*.doc;*.docx|所有文件|*.*" into "Word 文档 (*.doc *.docx);;所有文件 (*.*)". A trailing
// description without patterns is dropped, and a single part with no '|' is used as it stands.
QString qtFileFilter(const std::string& filter) {
    const QStringList parts = q(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        out << parts[i] + " (" + patterns + ")";
    }
    if (parts.size() == 1) out << parts[0];
    return out.join(";;");
}

} // namespace bb::shell
