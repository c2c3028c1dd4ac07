// The news banner of the tool bar row: the page at the address set in the
// settings ("QmBookini.ini", [MainGg] Address), fetched and shown as text.
// No address, or an address that cannot be reached, hides the panel for the
// rest of the run. While shown it is refreshed every second tick of a
// 600000 ms timer.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QLabel;
class QNetworkAccessManager;
class QWidget;

namespace bb::shell {

inline const char* const kBannerSection = "MainGg";
inline const char* const kBannerKey = "Address";
inline constexpr int kBannerInterval = 600000;

class Banner : public QObject {
    Q_OBJECT
public:
    Banner(QWidget* panel, QLabel* view, QObject* parent = nullptr);

    // Starts with the address of the settings file.
    void start();
    void start(const QString& address);
    bool failed() const { return failed_; }
    const QString& address() const { return address_; }
    QTimer& timer() { return timer_; }
    // One timer tick: the page is refreshed on every second one while shown.
    void tick();
    int loads() const { return loads_; }

signals:
    void loaded();
    void hidden();

private:
    void load();
    void fail();

    QWidget* panel_;
    QLabel* view_;
    QNetworkAccessManager* network_ = nullptr;
    QTimer timer_;
    QString address_;
    int tag_ = 0;
    int loads_ = 0;
    bool failed_ = false;
};

} // namespace bb::shell
