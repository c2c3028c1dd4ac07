/*
 * Builds the two tabs of the password and people dialog and wires their buttons. Each button
 * handler creates a TPasswordActions over manage_.people() and passes it the field texts. Adding
 * or deleting a person refills the people list only when the action reports success. The people
 * tab is hidden, not removed, for anyone but the administrator, so its widgets always exist.
 */
#include "shell/people_dialog.h"

#include "people/password_actions.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace bb::shell {
namespace {

// Each password field starts filled with kDefaultPassword, masked and at most 12 characters long.
// The input method is turned off, so key presses go straight into the field.
QLineEdit* passwordField(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(QString::fromUtf8(kDefaultPassword), parent);
    e->setObjectName(name);
    e->setEchoMode(QLineEdit::Password);
    e->setStyleSheet("lineedit-password-character: 42;");  // shown as "*"
    e->setMaxLength(12);
    e->setAttribute(Qt::WA_InputMethodEnabled, false);
    return e;
}

// With autoDefault off, Enter does not press whichever button has focus; on the password page,
// only "保存" is made the default.
QPushButton* button(const char* text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TPasswordsetfm::TPasswordsetfm(TBookDbcmanage& manage, QWidget* parent) : QDialog(parent), manage_(manage) {
    setObjectName("Passwordsetfm");
    setWindowTitle("修改密码");
    auto* column = new QVBoxLayout(this);
    pgcPeopleManage_ = new QTabWidget(this);
    pgcPeopleManage_->setObjectName("pgcPeopleManage");
    column->addWidget(pgcPeopleManage_);

    auto* tabPassword = new QWidget(pgcPeopleManage_);
    tabPassword->setObjectName("tabPassword");
    auto* grid = new QGridLayout(tabPassword);
    edtname_ = new QLineEdit(tabPassword);
    edtname_->setObjectName("edtname");
    edtname_->setReadOnly(true);
    edtoldpassword_ = passwordField("edtoldpassword", tabPassword);
    edtnewpassword_ = passwordField("edtnewpassword", tabPassword);
    edtnewpassword2_ = passwordField("edtnewpassword2", tabPassword);
    int row = 0;
    // Rows 0 to 3 hold a label in column 0 and a field spanning columns 1 and 2; the two buttons
    // share row 4.
    for (auto [label, field] : std::initializer_list<std::pair<const char*, QLineEdit*>>{
             {"用户名：", edtname_}, {"输入旧密码：", edtoldpassword_}, {"输入新密码：", edtnewpassword_},
             {"重新输入新密码：", edtnewpassword2_}}) {
        grid->addWidget(new QLabel(label, tabPassword), row, 0);
        grid->addWidget(field, row++, 1, 1, 2);
    }
    auto* okbut = button("保存", "okbut", tabPassword);
    okbut->setDefault(true);
    auto* cancelbut = button("退出", "cancelbut", tabPassword);
    grid->addWidget(okbut, row, 1);
    grid->addWidget(cancelbut, row, 2);
    pgcPeopleManage_->addTab(tabPassword, "密码修改");

    auto* tabPeopleEdit = new QWidget(pgcPeopleManage_);
    tabPeopleEdit->setObjectName("tabPeopleEdit");
    auto* people = new QGridLayout(tabPeopleEdit);
    edtPeoplename_ = new QLineEdit("操作员1", tabPeopleEdit);
    edtPeoplename_->setObjectName("edtPeoplename");
    auto* btnAddPeople = button("增加人员", "btnAddPeople", tabPeopleEdit);
    cbbPeople_ = new QComboBox(tabPeopleEdit);  // a choice only: not editable
    cbbPeople_->setObjectName("cbbPeople");
    auto* btnDelPeople = button("删除人员", "btnDelPeople", tabPeopleEdit);
    auto* btnExit = button("退出", "btnExit", tabPeopleEdit);
    people->addWidget(edtPeoplename_, 0, 0);
    people->addWidget(btnAddPeople, 0, 1);
    people->addWidget(cbbPeople_, 1, 0);
    people->addWidget(btnDelPeople, 1, 1);
    // The stretch row pushes "退出" to the bottom of the page.
    people->setRowStretch(2, 1);
    people->addWidget(btnExit, 3, 1);
    pgcPeopleManage_->addTab(tabPeopleEdit, "人员管理");

    connect(okbut, &QPushButton::clicked, this, &TPasswordsetfm::okbutClick);
    connect(cancelbut, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAddPeople, &QPushButton::clicked, this, &TPasswordsetfm::btnAddPeopleClick);
    connect(btnDelPeople, &QPushButton::clicked, this, &TPasswordsetfm::btnDelPeopleClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    // Opening: the password page, the person's name, the people page only
    // for the administrator, the list of people.
    pgcPeopleManage_->setCurrentIndex(0);
    edtname_->setText(QString::fromStdString(manage_.currentUser()));
    // Tab 1 is the people page; peoplePageShown reads the same visibility.
    pgcPeopleManage_->setTabVisible(1, manage_.people().isAdministrator());
    fillPeople();
}

bool TPasswordsetfm::peoplePageShown() const { return pgcPeopleManage_->isTabVisible(1); }

void TPasswordsetfm::fillPeople() {
    cbbPeople_->clear();
    for (const std::string& name : manage_.people().listPeople()) cbbPeople_->addItem(QString::fromStdString(name));
    // Selects the first person, or nothing when the list is empty.
    cbbPeople_->setCurrentIndex(cbbPeople_->count() > 0 ? 0 : -1);
}

// The dialog stays open after saving; only the two exit buttons close it.
void TPasswordsetfm::okbutClick() {
    TPasswordActions(manage_.people())
        .savePassword(edtname_->text().toStdString(), edtoldpassword_->text().toStdString(),
                      edtnewpassword_->text().toStdString(), edtnewpassword2_->text().toStdString());
}

void TPasswordsetfm::btnAddPeopleClick() {
    // Refills the list so the new person can be chosen for deletion.
    if (TPasswordActions(manage_.people()).addPeople(edtPeoplename_->text().toStdString())) fillPeople();
}

void TPasswordsetfm::btnDelPeopleClick() {
    // The name comes from the selected entry; an empty list passes an empty name.
    if (TPasswordActions(manage_.people()).deletePeople(cbbPeople_->currentText().toStdString())) fillPeople();
}

} // namespace bb::shell
