/*
 * Builds the modal "new release" notice and decides when it appears. The constructor lays out a
 * sentence with two link-styled buttons. Each button is enabled only when its address passes
 * update::isWebAddress, and a click goes to open, which hands the address to the desktop and
 * accepts the dialog; the exit button rejects it. showNoticeOf listens for the check's
 * newerRelease signal on the owner's event loop and waits 500 ms. showWhenFree then retries every
 * 300 ms until no modal widget is active, and finally runs the notice with exec, centred on the
 * owner's screen.
 */
#include "shell/update_notice.h"

#include "common/ui_port.h"
#include "update/auto_update.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace bb::shell {
namespace {

// Makes a flat, borderless, underlined button that reads as a hyperlink; disabled, it turns gray
// and loses the underline, so a refused address looks like plain text. The button is parented to
// `parent`, which owns it.
QPushButton* linkButton(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet("QPushButton { color: #0645ad; text-decoration: underline; border: none; padding: 0; }"
                     "QPushButton:disabled { color: gray; text-decoration: none; }");
    return b;
}

} // namespace

TfmSoftUpdate::TfmSoftUpdate(const QString& pageAddress, const QString& installerAddress, QWidget* parent)
    : QDialog(parent) {
    setObjectName("fmSoftUpdate");
    setWindowTitle("软件更新");
    auto* column = new QVBoxLayout(this);
    // The 64-pixel top margin keeps the layout's text below the 48-pixel band that paintEvent
    // draws.
    column->setContentsMargins(24, 64, 24, 16);
    auto* line = new QHBoxLayout;
    line->setSpacing(2);
    line->addWidget(new QLabel("发现新版本，请到", this));
    // The site's button shows the host of the download page.
    const QString host = QUrl(pageAddress).host();
    // A relative or malformed address has no host, so the button falls back to a fixed label.
    siteButton_ = linkButton(host.isEmpty() ? QString("官方网站") : host, "btnSite", this);
    line->addWidget(siteButton_);
    line->addWidget(new QLabel("下载中心下载或直接点击", this));
    hereButton_ = linkButton("这里", "btnHere", this);
    line->addWidget(hereButton_);
    line->addStretch(1);
    column->addLayout(line);
    auto* hint = new QLabel("提示：更新前请注意备份！", this);
    hint->setStyleSheet("color: #b00000;");
    column->addWidget(hint);
    column->addStretch(1);
    auto* exit = new QPushButton("退出", this);
    exit->setObjectName("btnExit");
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(exit);
    column->addLayout(bottom);
    setMinimumSize(460, 220);

    // Only web pages are opened: the addresses come from the network.
    siteButton_->setEnabled(update::isWebAddress(pageAddress.toStdString()));
    hereButton_->setEnabled(update::isWebAddress(installerAddress.toStdString()));
    // The lambdas capture the addresses by value, so they remain valid after the constructor's
    // reference parameters are gone.
    connect(siteButton_, &QPushButton::clicked, this, [this, pageAddress] { open(pageAddress); });
    connect(hereButton_, &QPushButton::clicked, this, [this, installerAddress] { open(installerAddress); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
}

// accept() ends the dialog with Accepted, which returns control from exec in showWhenFree; the
// result of the desktop call is not checked.
void TfmSoftUpdate::open(const QString& address) {
    ui().openWithDesktop(address.toStdString());
    accept();
}

// The whole widget is repainted on every event; the event's region is ignored.
void TfmSoftUpdate::paintEvent(QPaintEvent*) {
    // The background picture: a band with the program's name over a light field.
    QPainter p(this);
    QLinearGradient field(0, 0, 0, height());
    field.setColorAt(0, QColor(0xf4, 0xf8, 0xfc));
    field.setColorAt(1, QColor(0xdd, 0xe8, 0xf3));
    p.fillRect(rect(), field);
    QLinearGradient band(0, 0, width(), 0);
    band.setColorAt(0, QColor(0x1d, 0x4e, 0x89));
    band.setColorAt(1, QColor(0x3a, 0x7b, 0xc8));
    p.fillRect(QRect(0, 0, width(), 48), band);
    p.setPen(Qt::white);
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(16, 0, width() - 32, 48), Qt::AlignVCenter | Qt::AlignLeft, "标书工坊  新版本");
}

namespace {

// Shown once no other modal window (the login, a question) is open, so the
// notice never comes between the person and what that window asks.
void showWhenFree(QPointer<QWidget> owner, QString page, QString installer) {
    // A destroyed owner leaves the QPointer null, which ends the retry chain without showing
    // anything.
    if (!owner) return;
    if (QApplication::activeModalWidget()) {
        // The owner is the timer's context object, so a pending retry is dropped if the owner is
        // destroyed; there is no limit on the number of retries.
        QTimer::singleShot(300, owner, [owner, page, installer] { showWhenFree(owner, page, installer); });
        return;
    }
    // The notice lives on the stack: exec runs a nested event loop, and the dialog is destroyed
    // when exec returns.
    TfmSoftUpdate notice(page, installer, owner);
    notice.adjustSize();
    // Uses the owner's screen, falling back to the primary screen; if neither exists the notice
    // keeps its default position.
    if (QScreen* s = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen())
        notice.move(s->availableGeometry().center() - notice.rect().center());
    notice.exec();
}

} // namespace

// Does nothing if either pointer is null. Each call adds another connection, so a second call
// would show a second notice for the same release.
void showNoticeOf(update::TAutoUpdate* check, QWidget* owner) {
    if (!check || !owner) return;
    // The queued connection runs the slot on the owner's event loop and the third signal argument
    // is ignored. Because `owner` is the context object, the connection ends when the owner is
    // destroyed.
    QObject::connect(check, &update::TAutoUpdate::newerRelease, owner,
                     [owner](const QString& page, const QString& installer, int) {
                         // A moment later: a window that has just been shown
                         // opens its own modal windows first (the login).
                         QTimer::singleShot(500, owner, [owner, page, installer] {
                             // The owner is wrapped in a QPointer here so that later retries can
                             // tell whether it still exists.
                             showWhenFree(QPointer<QWidget>(owner), page, installer);
                         });
                     }, Qt::QueuedConnection);
}

} // namespace bb::shell
