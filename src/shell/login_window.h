// The login window "登录": the template library path (with "重选" to pick
// another "模板库.mdb"), the person and the password. Closes with OK only for a
// person whose password matches and who is not logged in elsewhere.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace bb {
class TBookDbcmanage;
}

namespace bb::shell {

inline const char* const kLoginFailed = "该用户不存在或密码不正确！";
inline const char* const kAlreadyLoggedIn = "该用户已登陆！";

class Tloggingfm : public QDialog {
    Q_OBJECT
public:
    explicit Tloggingfm(TBookDbcmanage& manage, QWidget* parent = nullptr);

    QComboBox* namecob() const { return namecob_; }
    QLineEdit* edtpassword() const { return edtpassword_; }
    QLineEdit* edtMobanpath() const { return edtMobanpath_; }

    void OkbutClick();
    void ExitbutClick();
    void btnSelmobanpathClick();

private:
    // Path, names and the default password, at creation and after "重选".
    void initialise();

    TBookDbcmanage& manage_;
    QWidget* pnlSetdbc_;
    QLineEdit* edtMobanpath_;
    QComboBox* namecob_;
    QLineEdit* edtpassword_;
};

} // namespace bb::shell
