/*
 * Shows one comparison in a window that deletes itself when closed. It holds the change list, a
 * result view and a source view side by side. Each view talks to its own docview::Client, and each
 * client has a scratch subfolder of its own. Choosing a row in the list selects that change's
 * bookmark in the result view. Saving writes a copy of the result with the change marks removed,
 * so result_ keeps its marks for later selections.
 */
#include "shell/compare_window.h"

#include "common/program_folder.h"
#include "common/ui_port.h"
#include "shell/view/docview_widget.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace bb::shell {
namespace {

// Gives each client a subfolder of the base scratch folder, with a slash added where missing. For
// example, "/tmp/s" with "compare-result" gives "/tmp/s/compare-result/"; an empty base gives
// programFolder() + "~DocViewTmp/compare-result/".
docview::ClientOptions viewOptionsFor(const docview::ClientOptions& base, const char* folder) {
    docview::ClientOptions o = base;
    std::string scratch = base.scratchFolder.empty() ? programFolder() + "~DocViewTmp/" : base.scratchFolder;
    if (!scratch.empty() && scratch.back() != '/') scratch += '/';
    o.scratchFolder = scratch + folder + "/";
    return o;
}

QString itemText(const tools::Change& c) {
    QString text = QString::fromStdString(c.text).replace('\n', ' ').replace('\t', ' ');
    // Newlines and tabs are flattened to spaces, and text longer than 60 characters is cut to its
    // first 60 plus an ellipsis, so a 100-character change shows 61 characters.
    if (text.size() > 60) text = text.left(60) + "…";
    return QString("%1 %2：%3").arg(tools::changeKindName(c.kind), QString::fromStdString(c.story), text);
}

// Places a selectable caption above the content; the content takes all the extra height.
QWidget* titled(const QString& title, QWidget* content, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(2, 2, 2, 2);
    auto* label = new QLabel(title, box);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(label);
    column->addWidget(content, 1);
    return box;
}

} // namespace

TCompareWindow::TCompareWindow(tools::Comparison result, const std::string& sourcePath,
                               const std::string& comparedPath, const docview::ClientOptions& viewOptions,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), result_(std::move(result)), sourcePath_(sourcePath), comparedPath_(comparedPath),
      resultClient_(std::make_unique<docview::Client>(viewOptionsFor(viewOptions, "compare-result"))),
      sourceClient_(std::make_unique<docview::Client>(viewOptionsFor(viewOptions, "compare-source"))) {
    setObjectName("TCompareWindow");
    // Deleting on close also clears the QPointer the comparison dialog keeps.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString("比较结果 - %1").arg(QFileInfo(QString::fromStdString(comparedPath)).fileName()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout;
    auto* summary = new QLabel(QString("共 %1 处修订").arg(result_.changes.size()), this);
    summary->setObjectName("lblSummary");
    auto* save = new QPushButton("另存为…", this);
    save->setObjectName("btnSaveAs");
    bar->addWidget(summary, 1);
    bar->addWidget(save);
    column->addLayout(bar);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName("splCompare");
    lstChanges_ = new QListWidget(split);
    lstChanges_->setObjectName("lstChanges");
    for (const tools::Change& c : result_.changes) lstChanges_->addItem(itemText(c));
    resultView_ = new DocViewWidget(*resultClient_, split);
    resultView_->setObjectName("viewResult");
    sourceView_ = new DocViewWidget(*sourceClient_, split);
    sourceView_->setObjectName("viewSource");
    split->addWidget(titled("修订", lstChanges_, split));
    split->addWidget(titled("比较结果：" + QString::fromStdString(comparedPath), resultView_, split));
    split->addWidget(titled("源文件：" + QString::fromStdString(sourcePath), sourceView_, split));
    // With stretch factors 1:3:3, extra width is split as 1/7 to the list and 3/7 to each view.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
    split->setStretchFactor(2, 3);
    column->addWidget(split, 1);
    resize(1280, 800);

    connect(lstChanges_, &QListWidget::currentRowChanged, this, &TCompareWindow::showChange);
    connect(save, &QPushButton::clicked, this, &TCompareWindow::saveAs);

    // Both shown for reading: the result keeps its revisions as compared.
    resultView_->showDocument(result_.document.saveBytes(), true, false);
    // If the source cannot be reopened from its path, a warning is shown and the window keeps only
    // the result and the list.
    try {
        sourceView_->showDocument(wp::Package::openFile(sourcePath).saveBytes(), true, false);
    } catch (const std::exception& e) {
        ui().message(e.what(), kCaptionWarning, MessageIcon::Warning);
    }
}

// The unique_ptr members are destroyed before the QWidget base deletes its children, so without
// these deletes the views would outlive the clients they hold references to.
TCompareWindow::~TCompareWindow() {
    // The views go before their clients.
    delete resultView_;
    delete sourceView_;
}

void TCompareWindow::showChange(int index) {
    // Out-of-range indexes, including the -1 a cleared list reports, are ignored.
    if (index < 0 || index >= static_cast<int>(result_.changes.size())) return;
    // The list row is only changed when the method is called directly; when the call comes from
    // currentRowChanged, the row already matches, so the signal is not raised again.
    if (lstChanges_->currentRow() != index) lstChanges_->setCurrentRow(index);
    try {
        resultView_->selectBookmark(result_.changes[static_cast<std::size_t>(index)].mark);
    } catch (const std::exception& e) {
        ui().message(e.what(), kCaptionWarning, MessageIcon::Warning);
    }
}

std::string TCompareWindow::resultForSaving() const {
    // The marks are removed from a copy reopened from bytes, so result_ keeps the bookmarks that
    // showChange selects.
    wp::Package copy = wp::Package::openBytes(result_.document.saveBytes(), "compare.docx");
    tools::removeChangeMarks(copy);
    return copy.saveBytes();
}

void TCompareWindow::saveAs() {
    FileDialog dialog;
    dialog.title = "保存比较结果";
    dialog.filter = "Word 文档 (*.docx)|*.docx";
    dialog.defaultExtension = "docx";
    dialog.proposedName = QFileInfo(QString::fromStdString(comparedPath_)).completeBaseName().toStdString() + "-比较.docx";
    dialog.overwritePrompt = true;
    auto path = ui().saveFileName(dialog);
    if (!path) return;
    try {
        // The cleaned bytes are reopened under the chosen path before saving, and any failure is
        // shown as an error with nothing else changed.
        wp::Package copy = wp::Package::openBytes(resultForSaving(), *path);
        copy.saveFile(*path);
    } catch (const std::exception& e) {
        ui().message(e.what(), kCaptionWarning, MessageIcon::Error);
    }
}

} // namespace bb::shell
