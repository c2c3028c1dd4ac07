/*
 * Builds the login dialog, with the template library path, the person and the password, and checks
 * a login against the people of the template library manager. initialise fills the path, the
 * person list and the default password from manage_, both at creation and again after another
 * library is picked. OK accepts only when the password check passes and the person is not already
 * logged in; it then makes the person current and writes the library path. Exit rejects.
 */
#include "shell/login_window.h"

#include "common/program_folder.h"
#include "common/ui_port.h"
#include "people/book_dbc_manage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

namespace bb::shell {

Tloggingfm::Tloggingfm(TBookDbcmanage& manage, QWidget* parent) : QDialog(parent), manage_(manage) {
    setObjectName("Tloggingfm");
    setWindowTitle("登录");

    pnlSetdbc_ = new QWidget(this);
    pnlSetdbc_->setObjectName("pnlSetdbc");
    // Hidden until initialise shows it.
    pnlSetdbc_->hide();
    edtMobanpath_ = new QLineEdit(pnlSetdbc_);
    edtMobanpath_->setObjectName("edtMobanpath");
    edtMobanpath_->setReadOnly(true);
    edtMobanpath_->setMinimumWidth(280);
    auto* btnSel = new QPushButton("重选", pnlSetdbc_);
    btnSel->setObjectName("btnSelmobanpath");
    auto* top = new QHBoxLayout(pnlSetdbc_);
    top->addWidget(new QLabel("当前模板库路径：", pnlSetdbc_));
    top->addWidget(edtMobanpath_, 1);
    top->addWidget(btnSel);

    auto* lower = new QWidget(this);
    namecob_ = new QComboBox(lower);
    namecob_->setObjectName("namecob");
    namecob_->setEditable(false);
    edtpassword_ = new QLineEdit(lower);
    edtpassword_->setObjectName("edtpassword");
    edtpassword_->setEchoMode(QLineEdit::Password);
    // A password longer than 12 characters cannot be typed.
    edtpassword_->setMaxLength(12);
    // No input method for the password.
    edtpassword_->setAttribute(Qt::WA_InputMethodEnabled, false);
    auto* hint = new QLabel(QString("提示:初始密码为 ") + kDefaultPassword, lower);
    hint->setObjectName("lblHint");
    auto* okbut = new QPushButton("确定", lower);
    okbut->setObjectName("Okbut");
    okbut->setDefault(true);
    auto* exitbut = new QPushButton("退出", lower);
    exitbut->setObjectName("Exitbut");
    auto* grid = new QGridLayout(lower);
    grid->addWidget(new QLabel("用户名：", lower), 0, 0);
    grid->addWidget(namecob_, 0, 1);
    grid->addWidget(new QLabel("密码：", lower), 1, 0);
    grid->addWidget(edtpassword_, 1, 1);
    grid->addWidget(hint, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okbut);
    buttons->addWidget(exitbut);
    grid->addLayout(buttons, 3, 0, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlSetdbc_);
    layout->addWidget(lower);
    // The dialog takes the size of its contents and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(okbut, &QPushButton::clicked, this, &Tloggingfm::OkbutClick);
    connect(exitbut, &QPushButton::clicked, this, &Tloggingfm::ExitbutClick);
    connect(btnSel, &QPushButton::clicked, this, &Tloggingfm::btnSelmobanpathClick);
    initialise();
}

void Tloggingfm::initialise() {
    edtMobanpath_->setText(QString::fromStdString(manage_.templateDatabasePath()));
    pnlSetdbc_->show();
    namecob_->clear();
    const TextList people = manage_.people().listPeople();
    // With nobody in the store, the administrator's name is the only choice.
    if (people.empty()) namecob_->addItem(kAdministratorName);
    for (const std::string& name : people) namecob_->addItem(QString::fromStdString(name));
    namecob_->setCurrentIndex(0);
    // The default password is filled in each time, so a person who never changed it can log in
    // with OK alone.
    edtpassword_->setText(kDefaultPassword);
}

void Tloggingfm::OkbutClick() {
    const std::string name = namecob_->currentText().toStdString();
    const std::string password = edtpassword_->text().toStdString();
    TPeoplemanage& people = manage_.people();
    // The password is checked first: an unknown person or a wrong password stops here, before the
    // logged-in state is asked.
    if (people.checkPassword(name, password) != kPeopleOk) {
        ui().message(kLoginFailed, kCaptionWarning, MessageIcon::Warning);
        return;
    }
    // kPeopleOk from isLoggedIn means the person is already logged in, and that refuses the login.
    if (people.isLoggedIn(name) == kPeopleOk) {
        ui().message(kAlreadyLoggedIn, kCaptionWarning, MessageIcon::Warning);
        return;
    }
    people.setCurrentUser(name);
    // The path is written only after a successful login; a failed one writes nothing.
    writeTemplateLibraryPath(manage_.templateDatabasePath());
    accept();
}

void Tloggingfm::ExitbutClick() { reject(); }

void Tloggingfm::btnSelmobanpathClick() {
    FileDialog dialog;
    // Description and pattern are separated by "|"; only files named 模板库.mdb are offered.
    dialog.filter = "模板库.mdb|模板库.mdb";
    const auto chosen = ui().openFileName(dialog);
    // Cancelling keeps the current library.
    if (!chosen) return;
    // The manager gets the folder of the chosen file with a trailing separator, not the file
    // itself.
    manage_.setTemplateFolder(withSeparator(std::filesystem::path(*chosen).parent_path().string()));
    // Path, names and password are filled in again from the changed manager.
    initialise();
}

} // namespace bb::shell
