// The UI port answered with Qt dialogs: message boxes and questions with the
// system's captions, icons and buttons, the open and save dialogs, the
// progress window "运行中......", pending events and the desktop's "open".
#pragma once

#include "common/ui_port.h"

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

namespace bb::shell {

// The progress window of long tree operations: a step bar and "取消". While it
// lives every main window is disabled; closing it by any means enables them.
class TfmJindushow : public QDialog {
    Q_OBJECT
public:
    explicit TfmJindushow(QWidget* parent = nullptr);
    ~TfmJindushow() override;

    void setHint(const QString& text);
    void setMaximum(int maximum);
    void setPosition(int position);
    int position() const;
    bool cancelled() const { return cancelled_; }
    void hideCancel();
    QPushButton* cancelButton() const { return btnCancel_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void enableMainWindows(bool enabled);

    QLabel* lbHint_;
    QProgressBar* proBar_;
    QPushButton* btnCancel_;
    bool cancelled_ = false;
    int pos_ = 0;
};

class QtUi : public UiPort {
public:
    void message(const std::string& text, const std::string& caption, MessageIcon icon) override;
    Answer question(const std::string& text, const std::string& caption, Buttons buttons, Answer defaultAnswer,
                    MessageIcon icon) override;
    std::optional<std::string> openFileName(const FileDialog& dialog) override;
    std::optional<std::string> saveFileName(const FileDialog& dialog) override;
    std::unique_ptr<Progress> progress(const std::string& text, int maximum, bool cancellable) override;
    void processEvents() override;
    bool openWithDesktop(const std::string& pathOrAddress) override;
};

// "doc|*.doc|XML|*.XML" (name and pattern pairs) as a Qt filter
// "doc (*.doc);;XML (*.XML)"; patterns separated by ";" become spaces.
QString qtFileFilter(const std::string& filter);

} // namespace bb::shell
