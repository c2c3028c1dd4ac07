// The batch replacement window "批量替换设置" (TfmMarcoSet): the macros of the
// open book in a grid (替换名, 替换内容), binding the selected text of the
// document being edited to a macro and unbinding at the cursor. The rows are
// tools::TMacroSet's; nothing is written before "退出".
#pragma once

#include "tools/batch_replace.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace bb::shell {

inline const char* const kMacrosNotSaved = "批量替换设置没有保存！";

class TfmMarcoSet : public QWidget {
    Q_OBJECT
public:
    // `bookNode`: the outline's open book; `libraryBook`: the same book in the
    // library tree, which keeps a newly assigned macro number.
    TfmMarcoSet(store::TreeNode* bookNode, store::TWordDocumentDbc* store, container::DocumentContainer& container,
                store::TreeNode* libraryBook, QWidget* owner);

    // Opens the window without waiting, its left edge at the right edge of
    // `button` and its top at the button's top. Deleted when closed.
    static TfmMarcoSet* showBeside(QWidget* button, store::TreeNode* bookNode, store::TWordDocumentDbc* store,
                                   container::DocumentContainer& container, store::TreeNode* libraryBook,
                                   QWidget* owner);

    const tools::TMacroSet& macros() const { return set_; }
    QLineEdit* edtMarcoName() const { return edtMarcoName_; }
    QTableWidget* gridMarco() const { return gridMarco_; }
    // The selected macro row (1 … count), 0 when none.
    int selectedRow() const;
    void selectRow(int row);

    void btnAddClick();
    void btnEditClick();
    void btnDelClick();
    void btnBangdingClick();
    void btnRemoveClick();
    void btnExitClick();

private:
    void fillGrid();
    void setRow(int row, const tools::TMacro& macro);

    tools::TMacroSet set_;
    container::DocumentContainer& container_;
    QLineEdit* edtMarcoName_;
    QTableWidget* gridMarco_;
    bool filling_ = false;
};

} // namespace bb::shell
