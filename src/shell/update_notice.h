// The notice of a newer release "软件更新" (TfmSoftUpdate), shown modally on
// the user-interface thread when the background update check finds one: the
// site's download page and the installer, each opened in the desktop's
// browser; installing is the person's own step.
#pragma once

#include <QDialog>

class QPushButton;

namespace bb::update {
class TAutoUpdate;
}

namespace bb::shell {

class TfmSoftUpdate : public QDialog {
    Q_OBJECT
public:
    TfmSoftUpdate(const QString& pageAddress, const QString& installerAddress, QWidget* parent = nullptr);

    QPushButton* siteButton() const { return siteButton_; }
    QPushButton* hereButton() const { return hereButton_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Opens the address with the desktop and closes the notice.
    void open(const QString& address);

    QPushButton* siteButton_;
    QPushButton* hereButton_;
};

// Shows the notice over `owner` when `check` reports a newer release, once
// no other modal window is open.
void showNoticeOf(update::TAutoUpdate* check, QWidget* owner);

} // namespace bb::shell
