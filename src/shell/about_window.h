// The about window "关于系统": the program, its version and release number
// (the executable's date, the one the update check compares), where it keeps
// its data, and the components it is built on.
#pragma once

#include <QDialog>

class QLabel;

namespace bb::shell {

class TfmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfmAbout(QWidget* parent = nullptr);
    // The text shown, for the tests.
    QString text() const;
    // The program's version, as the build states it.
    static QString version();

private:
    QLabel* info_;
};

} // namespace bb::shell
