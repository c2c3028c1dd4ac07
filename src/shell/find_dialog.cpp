/*
 * Builds the trees' find dialog: a text field, a default "查找下一个" button that emits findRequested
 * with the field's text, and a "取消" button that closes the dialog; the dialog searches nothing
 * itself, whoever connects to findRequested does.
 */
#include "shell/find_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace bb::shell {

FindDialog::FindDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("finddlg");
    setWindowTitle("查找");
    text_ = new QLineEdit(this);
    text_->setObjectName("findText");
    text_->setMinimumWidth(240);
    auto* next = new QPushButton("查找下一个(&F)", this);
    next->setObjectName("findNextButton");
    // As the default button, pressing Enter in the text field triggers it.
    next->setDefault(true);
    auto* cancel = new QPushButton("取消", this);
    cancel->setObjectName("findCancelButton");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("查找内容(&N):", this), 0, 0);
    grid->addWidget(text_, 0, 1);
    grid->addWidget(next, 0, 2);
    grid->addWidget(cancel, 1, 2);
    connect(next, &QPushButton::clicked, this, [this] {
        // An empty field emits nothing, so listeners never receive an empty search text.
        if (!text_->text().isEmpty()) emit findRequested(text_->text());
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
}

} // namespace bb::shell
