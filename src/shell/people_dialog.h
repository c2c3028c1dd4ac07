// The people and password dialog "修改密码" (TPasswordsetfm): the person's own
// password on "密码修改", adding and deleting people on "人员管理", which only
// the administrator sees. The checks and messages are TPasswordActions'.
#pragma once

#include "people/book_dbc_manage.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace bb::shell {

class TPasswordsetfm : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordsetfm(TBookDbcmanage& manage, QWidget* parent = nullptr);

    QTabWidget* pgcPeopleManage() const { return pgcPeopleManage_; }
    QLineEdit* edtname() const { return edtname_; }
    QLineEdit* edtoldpassword() const { return edtoldpassword_; }
    QLineEdit* edtnewpassword() const { return edtnewpassword_; }
    QLineEdit* edtnewpassword2() const { return edtnewpassword2_; }
    QLineEdit* edtPeoplename() const { return edtPeoplename_; }
    QComboBox* cbbPeople() const { return cbbPeople_; }
    // Whether the page "人员管理" shows (its tab is there).
    bool peoplePageShown() const;

    void okbutClick();
    void btnAddPeopleClick();
    void btnDelPeopleClick();

private:
    void fillPeople();

    TBookDbcmanage& manage_;
    QTabWidget* pgcPeopleManage_;
    QLineEdit* edtname_;
    QLineEdit* edtoldpassword_;
    QLineEdit* edtnewpassword_;
    QLineEdit* edtnewpassword2_;
    QLineEdit* edtPeoplename_;
    QComboBox* cbbPeople_;
};

} // namespace bb::shell
