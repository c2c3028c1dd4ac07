/*
 * Fetches one address and shows the reply as one line of plain text in a label. start() takes the
 * address, loads it at once and starts the timer, and later ticks reload it. A finished reply
 * either fills the label and emits loaded, or on any error calls fail(). fail() hides the panel,
 * stops the timer and emits hidden. failed_ is never cleared, so after a failure nothing loads
 * again.
 */
#include "shell/banner.h"

#include "common/ini.h"
#include "common/program_folder.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>

namespace bb::shell {

Banner::Banner(QWidget* panel, QLabel* view, QObject* parent) : QObject(parent), panel_(panel), view_(view) {
    timer_.setInterval(kBannerInterval);
    connect(&timer_, &QTimer::timeout, this, &Banner::tick);
}

void Banner::start() {
    std::string address;
    try {
        // A settings file that cannot be read counts as no address, so the banner hides.
        address = readIniString(settingsFilePath(), kBannerSection, kBannerKey, "");
    } catch (const std::exception&) {
    }
    start(QString::fromStdString(address).trimmed());
}

void Banner::start(const QString& address) {
    address_ = address;
    if (address_.isEmpty()) {
        fail();
        return;
    }
    load();
    timer_.start();
}

void Banner::tick() {
    // The tag toggles on every tick; the page is refreshed when it was 0.
    const int was = tag_;
    tag_ = 1 - tag_;
    // Starting from tag 0, the first tick loads and sets 1, and the second only sets 0 again, so a
    // fetch happens every second interval and only while the panel is visible.
    if (was == 0 && !failed_ && panel_->isVisible()) load();
}

void Banner::load() {
    if (!network_) network_ = new QNetworkAccessManager(this);
    const QUrl url = QUrl::fromUserInput(address_);
    QNetworkReply* reply = network_->get(QNetworkRequest(url));
    ++loads_;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // A reply that finishes after a failure leaves the hidden panel untouched.
        if (failed_) return;
        if (reply->error() != QNetworkReply::NoError) {
            fail();
            return;
        }
        const QByteArray bytes = reply->readAll();
        QString text = QString::fromUtf8(bytes);
        if (reply->header(QNetworkRequest::ContentTypeHeader).toString().contains("html") ||
            text.contains("<html", Qt::CaseInsensitive) || text.contains("<body", Qt::CaseInsensitive)) {
            QTextDocument html;
            html.setHtml(text);
            text = html.toPlainText();
        }
        view_->setText(text.simplified());
        view_->setToolTip(address_);
        emit loaded();
    });
}

void Banner::fail() {
    failed_ = true;
    timer_.stop();
    panel_->hide();
    emit hidden();
}

} // namespace bb::shell
