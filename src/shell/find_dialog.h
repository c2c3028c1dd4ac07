// The find dialog of the trees: the text to find and "查找下一个"; it
// searches down only, case-sensitively, for a part of a caption.
#pragma once

#include <QDialog>

class QLineEdit;

namespace bb::shell {

class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget* parent = nullptr);
    QLineEdit* textField() const { return text_; }

signals:
    void findRequested(const QString& text);

private:
    QLineEdit* text_;
};

} // namespace bb::shell
