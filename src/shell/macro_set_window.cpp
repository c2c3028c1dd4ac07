/*
 * Builds the non-modal batch replacement window over a TMacroSet of the open book and keeps its
 * grid in step with that set. Set rows count from 1 and grid rows from 0, so set row r is always
 * grid row r - 1. Names change only through the edit box with 添加 and 修改; values are written to the
 * set when a value cell changes, and fillGrid and setRow raise filling_ so that their own writes
 * are not taken as edits. Binding and unbinding act on the document container's selection; 退出
 * commits an open editor, saves the set and closes only if saving succeeded.
 */
#include "shell/macro_set_window.h"

#include "common/ui_port.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace bb::shell {
namespace {

QPushButton* button(const char* text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

TfmMarcoSet::TfmMarcoSet(store::TreeNode* bookNode, store::TWordDocumentDbc* store,
                         container::DocumentContainer& container, store::TreeNode* libraryBook, QWidget* owner)
    // Owned by the main window, so it stays above it; sizable, with the
    // system menu and the maximize icon.
    : QWidget(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                         Qt::WindowCloseButtonHint),
      set_(bookNode, store, libraryBook), container_(container) {
    setObjectName("fmMarcoSet");
    setWindowTitle("批量替换设置");
    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    edtMarcoName_ = new QLineEdit(this);
    edtMarcoName_->setObjectName("edtMarcoName");
    top->addWidget(edtMarcoName_, 1);
    auto* btnAdd = button("添加", "btnAdd", this);
    auto* btnEdit = button("修改", "btnEdit", this);
    auto* btnDel = button("删除", "btnDel", this);
    for (QPushButton* b : {btnAdd, btnEdit, btnDel}) top->addWidget(b);
    column->addLayout(top);

    gridMarco_ = new QTableWidget(0, 3, this);
    gridMarco_->setObjectName("gridMarco");
    gridMarco_->setHorizontalHeaderLabels({"", "替换名", "替换内容"});
    gridMarco_->verticalHeader()->hide();
    gridMarco_->setColumnWidth(0, 12);  // the narrow fixed column
    gridMarco_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    gridMarco_->setColumnWidth(1, 140);
    gridMarco_->horizontalHeader()->setStretchLastSection(true);
    gridMarco_->setSelectionMode(QAbstractItemView::SingleSelection);
    gridMarco_->setSelectionBehavior(QAbstractItemView::SelectItems);
    // A value cell opens its editor as soon as it is the current cell.
    gridMarco_->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::AllEditTriggers);
    column->addWidget(gridMarco_, 1);

    auto* bottom = new QHBoxLayout;
    auto* btnBangding = button("绑定", "btnBangding", this);
    auto* btnRemove = button("解除", "btnRemove", this);
    auto* btnExit = button("退出", "btnExit", this);
    bottom->addWidget(btnBangding);
    bottom->addWidget(btnRemove);
    bottom->addStretch(1);
    bottom->addWidget(btnExit);
    column->addLayout(bottom);
    resize(420, 320);

    connect(btnAdd, &QPushButton::clicked, this, &TfmMarcoSet::btnAddClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfmMarcoSet::btnEditClick);
    connect(btnDel, &QPushButton::clicked, this, &TfmMarcoSet::btnDelClick);
    connect(btnBangding, &QPushButton::clicked, this, &TfmMarcoSet::btnBangdingClick);
    connect(btnRemove, &QPushButton::clicked, this, &TfmMarcoSet::btnRemoveClick);
    connect(btnExit, &QPushButton::clicked, this, &TfmMarcoSet::btnExitClick);
    // Selecting a cell puts its row's name into the edit box.
    connect(gridMarco_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        // row is -1 when there is no current cell, which gives r = 0 and clears the box.
        const int r = row + 1;
        edtMarcoName_->setText(r >= 1 && r <= set_.count() ? QString::fromStdString(set_.row(r).name) : QString());
    });
    connect(gridMarco_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Only the value column is written back, and not while filling_; item rows are 0-based,
        // hence row + 1.
        if (!filling_ && item->column() == 2) set_.setValue(item->row() + 1, item->text().toStdString());
    });
    fillGrid();
}

TfmMarcoSet* TfmMarcoSet::showBeside(QWidget* button, store::TreeNode* bookNode, store::TWordDocumentDbc* store,
                                     container::DocumentContainer& container, store::TreeNode* libraryBook,
                                     QWidget* owner) {
    auto* w = new TfmMarcoSet(bookNode, store, container, libraryBook, owner);
    // The window frees itself when closed, and the returned pointer is invalid after that.
    w->setAttribute(Qt::WA_DeleteOnClose);
    // Without a button the window keeps its default position.
    if (button) w->move(button->mapToGlobal(QPoint(button->width(), 0)));
    w->show();
    return w;
}

void TfmMarcoSet::fillGrid() {
    filling_ = true;
    // Setting the row count first lets setRow place items in every row.
    gridMarco_->setRowCount(set_.count());
    for (int r = 1; r <= set_.count(); ++r) setRow(r, set_.row(r));
    filling_ = false;
}

void TfmMarcoSet::setRow(int row, const tools::TMacro& macro) {
    // filling_ is restored rather than cleared, so within fillGrid it stays set for the rows that
    // follow.
    const bool was = filling_;
    filling_ = true;
    auto* fixed = new QTableWidgetItem;
    // The first column is a plain enabled cell, neither selectable nor editable.
    fixed->setFlags(Qt::ItemIsEnabled);
    gridMarco_->setItem(row - 1, 0, fixed);
    auto* name = new QTableWidgetItem(QString::fromStdString(macro.name));
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);  // renamed through "修改" only
    gridMarco_->setItem(row - 1, 1, name);
    // The value item keeps the default flags, which makes it the only editable column.
    gridMarco_->setItem(row - 1, 2, new QTableWidgetItem(QString::fromStdString(macro.value)));
    filling_ = was;
}

int TfmMarcoSet::selectedRow() const {
    const int r = gridMarco_->currentRow() + 1;
    // Any row outside 1 … count, including no current row, gives 0.
    return r >= 1 && r <= set_.count() ? r : 0;
}

void TfmMarcoSet::selectRow(int row) { gridMarco_->setCurrentCell(row - 1, 1); }

void TfmMarcoSet::btnAddClick() {
    // When add refuses the name, the grid is left unchanged; otherwise the new row is the set's
    // last.
    if (!set_.add(edtMarcoName_->text().toStdString())) return;
    gridMarco_->setRowCount(set_.count());
    setRow(set_.count(), set_.row(set_.count()));
}

void TfmMarcoSet::btnEditClick() {
    const int row = selectedRow();
    if (!set_.rename(row, edtMarcoName_->text().toStdString()) || row == 0) return;
    // The row is redrawn from the set, so the grid shows the name as the set stored it.
    setRow(row, set_.row(row));
}

void TfmMarcoSet::btnDelClick() {
    const int row = selectedRow();
    if (row == 0) return;
    set_.clear(row);
    // The row is redrawn from the set, so it shows whatever clear left in it.
    setRow(row, set_.row(row));
}

void TfmMarcoSet::btnBangdingClick() {
    const int row = selectedRow();
    if (container_.State() != container::kStateActive || row == 0) return;
    // An editor still open on a value keeps its text.
    gridMarco_->setCurrentItem(gridMarco_->item(row - 1, 1));
    // The row's name, not its value, is bound to the document's selection.
    tools::bindSelection(container_, set_.row(row).name);
}

// Unbinding needs no selected row; it acts at the container's current selection.
void TfmMarcoSet::btnRemoveClick() { tools::unbindAtSelection(container_); }

void TfmMarcoSet::btnExitClick() {
    // A value still in its editor is committed before saving.
    if (QWidget* editor = gridMarco_->focusWidget(); editor && editor != gridMarco_) gridMarco_->setFocus();
    // With no current item, no cell holds an open editor while the set is saved.
    gridMarco_->setCurrentItem(nullptr);
    try {
        set_.save();
    } catch (const std::exception& e) {
        // The window stays open with the rows, so nothing typed is lost.
        ui().message(std::string(kMacrosNotSaved) + "\n" + e.what(), kCaptionWarning, MessageIcon::Warning);
        return;
    }
    // Closing also deletes the window when showBeside opened it.
    close();
}

} // namespace bb::shell
