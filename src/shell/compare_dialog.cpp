/*
 * Builds a fixed-size dialog with two path rows and two action buttons. The "..." buttons fill the
 * line edits from an open-file dialog. "比较文件" reads both edits, lets the comparison engine refuse
 * them, compares them with change marks and opens a TCompareWindow under the dialog's own parent.
 * The dialog keeps only a QPointer to that window, so lastWindow turns null once the window is
 * deleted.
 */
#include "shell/compare_dialog.h"

#include "common/ui_port.h"
#include "shell/compare_window.h"
#include "tools/compare.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace bb::shell {

TfmCompdoc::TfmCompdoc(QWidget* parent, docview::ClientOptions viewOptions)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      viewOptions_(std::move(viewOptions)) {
    setObjectName("TfmCompdoc");
    setWindowTitle("文档比较");
    auto* grid = new QGridLayout(this);
    // Puts a label, a line edit and a "..." button in columns 0 to 2 of row r, and returns the
    // edit and the button so the caller can keep and wire them.
    auto row = [&](int r, const char* label, const char* editName, const char* buttonName, const char* hint) {
        grid->addWidget(new QLabel(label, this), r, 0);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(editName);
        edit->setMinimumWidth(360);
        grid->addWidget(edit, r, 1);
        auto* button = new QPushButton("...", this);
        button->setObjectName(buttonName);
        button->setToolTip(hint);
        button->setFixedWidth(28);
        grid->addWidget(button, r, 2);
        return std::pair{edit, button};
    };
    auto [src, btnSrc] = row(0, "源文件：", "edtSrcfile", "btnSrc", "打开源文件");
    auto [cmp, btnComp] = row(1, "比较文件：", "edtCompfile", "btnComp", "打开比较文件");
    edtSrcfile_ = src;
    edtCompfile_ = cmp;
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* btnCompfile = new QPushButton("比较文件", this);
    btnCompfile->setObjectName("btnCompfile");
    auto* btnExit = new QPushButton("退出", this);
    btnExit->setObjectName("btnExit");
    buttons->addWidget(btnCompfile);
    buttons->addWidget(btnExit);
    grid->addLayout(buttons, 2, 0, 1, 3);
    connect(btnSrc, &QPushButton::clicked, this, &TfmCompdoc::btnSrcClick);
    connect(btnComp, &QPushButton::clicked, this, &TfmCompdoc::btnCompClick);
    connect(btnCompfile, &QPushButton::clicked, this, &TfmCompdoc::btnCompfileClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::close);
    // With SetFixedSize the dialog takes the layout's size hint and cannot be resized by the user.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    if (QScreen* screen = QApplication::primaryScreen()) {
        // adjustSize runs first so that rect() has its final size when the dialog is centred on
        // the available area of the primary screen.
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
}

namespace {

// Returns nullopt when the dialog is cancelled, and the calling button then leaves its edit
// unchanged.
std::optional<std::string> pickDocument() {
    FileDialog dlgOpendoc;
    dlgOpendoc.filter = "doc;docx|*.doc;*.docx";
    dlgOpendoc.defaultExtension = "doc";
    return ui().openFileName(dlgOpendoc);
}

} // namespace

TCompareWindow* TfmCompdoc::lastWindow() const { return lastWindow_.data(); }

void TfmCompdoc::btnSrcClick() {
    if (auto path = pickDocument()) edtSrcfile_->setText(QString::fromStdString(*path));
}

void TfmCompdoc::btnCompClick() {
    if (auto path = pickDocument()) edtCompfile_->setText(QString::fromStdString(*path));
}

void TfmCompdoc::btnCompfileClick() {
    const std::string src = edtSrcfile_->text().toStdString();
    const std::string cmp = edtCompfile_->text().toStdString();
    // A non-empty string means the pair is refused; it is shown as the warning text and nothing is
    // compared.
    const std::string refusal = tools::comparisonRefusal(src, cmp);
    if (!refusal.empty()) {
        ui().message(refusal, kCaptionInfo, MessageIcon::Warning);
        return;
    }
    tools::Comparison result;
    // The wait cursor is restored on both exits: in the catch before the message, and after the
    // result window is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        tools::CompareOptions options;
        // The change marks are what the result window's change list selects through
        // selectBookmark.
        options.markChanges = true;
        result = tools::compareFiles(src, cmp, options);
    } catch (const std::exception& e) {
        // A damaged or unreadable file: said, and the dialog stays open.
        QApplication::restoreOverrideCursor();
        ui().message(e.what(), kCaptionWarning, MessageIcon::Error);
        return;
    }
    // The result window outlives the dialog: it belongs to the dialog's owner.
    auto* window = new TCompareWindow(std::move(result), src, cmp, viewOptions_, parentWidget());
    lastWindow_ = window;
    window->show();
    QApplication::restoreOverrideCursor();
}

} // namespace bb::shell
