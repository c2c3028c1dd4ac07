// The update check against a small HTTP server of the test's own on
// 127.0.0.1: every answer a site can give, and a site that never answers.
#include "update/auto_update.h"

#include "common/file_util.h"
#include "common/program_folder.h"
#include "common/text.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace bb::update {
namespace {

using Outcome = TAutoUpdate::Outcome;

// Answers every request with one canned reply (the status line onward), or
// never answers at all.
class Site {
public:
    // Written back verbatim once a request's header block is complete; tests set it before
    // starting the check.
    QByteArray reply;
    // When true, requests are recorded but nothing is ever written back, so the client ends only
    // by its own timeout or by being destroyed.
    bool silent = false;
    // Accumulates the raw bytes of every request received, so tests can check the request line the
    // check sent.
    QByteArray lastRequest;

    // Listens on a free port of the loopback address; each accepted socket answers once the empty
    // line ending the request headers has arrived, then closes the connection.
    Site() {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    lastRequest += s->readAll();
                    // readyRead can deliver a request in pieces, so the reply waits for the
                    // "\r\n\r\n" that ends the header block.
                    if (silent || !lastRequest.contains("\r\n\r\n")) return;
                    s->write(reply);
                    // Closing after the write ends transfers whose announced Content-Length is
                    // larger than the body, as in the truncated case.
                    s->disconnectFromHost();
                });
            }
        });
    }
    // The check appends the version file's name to this root, so requests are expected at /soft/
    // followed by that name.
    std::string root() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/soft"; }

    // A complete 200 reply whose Content-Length is the body's byte count; a 12-byte body gives
    // "Content-Length: 12".
    static QByteArray ok(const QByteArray& body) {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    // Owned by Site, so the port closes when each loop iteration's Site leaves scope.
    QTcpServer server_;
};

// The version file as INI text with CRLF line ends: the release number under [filever] FileVer,
// the download page under [HTTP] http and the installer under [DownLoadFile] downloadfile.
QByteArray versionFile(const std::string& fileVer, const std::string& page = "http://www.example.cn/down.html",
                       const std::string& installer = "http://www.example.cn/setup.exe") {
    std::string text = "[filever]\r\nFileVer=" + fileVer + "\r\n[HTTP]\r\nhttp=" + page +
                       "\r\n[DownLoadFile]\r\ndownloadfile=" + installer + "\r\n";
    const std::string narrow = toNarrow(text);  // code page 936, as the site publishes it
    return QByteArray(narrow.data(), static_cast<qsizetype>(narrow.size()));
}

// One check; what it reports arrives queued on this (the test's) thread, as
// it would on the user-interface thread.
struct Check {
    // A fresh temporary folder for each check; the downloaded version file is written there, which
    // versionFileLeft inspects.
    test::TempDir dir;
    // Context object for the signal connections; it lives on the test thread, so the lambdas run
    // queued there and only while this thread's event loop spins.
    QObject receiver;
    std::unique_ptr<TAutoUpdate> thread;
    // One entry per newerRelease signal: page, installer and the newest release number as text.
    std::vector<QStringList> notices;
    // Counts checked signals; finish waits until it becomes positive.
    int ends = 0;

    // Both signals are connected before the thread starts, so nothing it emits early is lost; the
    // default timeout is 10 seconds.
    void start(const std::string& root, int ownRelease = 20260315, int timeoutMs = 10'000) {
        TAutoUpdate::Options o;
        o.rootAddress = root;
        o.folder = withSeparator(dir.path());
        o.ownRelease = ownRelease;
        o.timeoutMs = timeoutMs;
        thread = std::make_unique<TAutoUpdate>(o);
        QObject::connect(thread.get(), &TAutoUpdate::newerRelease, &receiver,
                         [this](const QString& page, const QString& installer, int newest) {
                             notices.push_back({page, installer, QString::number(newest)});
                         });
        QObject::connect(thread.get(), &TAutoUpdate::checked, &receiver, [this](int) { ++ends; });
        thread->start(QThread::IdlePriority);
    }
    // Spins the event loop up to 15 seconds, longer than the default timeout, so even a timed-out
    // transfer reports before the wait gives up.
    Outcome finish() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return ends > 0; }, 15'000));
        return thread->outcome();
    }
    bool versionFileLeft() const { return std::filesystem::exists(dir / kVersionFileName); }
};

// Each case gets a new site and a new check, so no reply or leftover file carries over to the next
// case.
TEST(UpdateCheck, EveryAnswerOfTheSite) {
    struct Case {
        const char* what;
        QByteArray reply;
        Outcome outcome;
    };
    // 100 KiB of filler: the reply is a well-formed 200, and only its size must make the download
    // fail.
    const QByteArray big(100 * 1024, 'x');
    const Case cases[] = {
        {"one day newer", Site::ok(versionFile("20260316")), Outcome::NewerRelease},
        {"same date", Site::ok(versionFile("20260315")), Outcome::UpToDate},
        {"older", Site::ok(versionFile("20251231")), Outcome::UpToDate},
        {"blanks around the number", Site::ok(versionFile(" 20260401 ")), Outcome::NewerRelease},
        {"not a number", Site::ok(versionFile("2026-03-16")), Outcome::BadFile},
        {"no FileVer", Site::ok("[HTTP]\r\nhttp=http://www.example.cn/\r\n"), Outcome::BadFile},
        {"not an INI file", Site::ok(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)), Outcome::BadFile},
        {"truncated before the number", Site::ok("[filever]\r\nFile"), Outcome::BadFile},
        {"truncated transfer",
         "HTTP/1.1 200 OK\r\nContent-Length: 400\r\nConnection: close\r\n\r\n" + versionFile("20260316").left(30),
         Outcome::DownloadFailed},
        {"missing file", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
         Outcome::DownloadFailed},
        {"server error", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
         Outcome::DownloadFailed},
        {"far too large for a version file", Site::ok(big), Outcome::DownloadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Site site;
        site.reply = c.reply;
        Check check;
        check.start(site.root());
        EXPECT_EQ(check.finish(), c.outcome);
        // Whatever the outcome, the check must have requested the version file under /soft with a
        // GET.
        EXPECT_TRUE(site.lastRequest.startsWith("GET /soft/Corvexbanben.txt HTTP/1.1\r\n")) << site.lastRequest.left(60).toStdString();
        // A notice comes only with NewerRelease; equal or older numbers, bad files and failed
        // downloads give none.
        EXPECT_EQ(static_cast<int>(check.notices.size()), c.outcome == Outcome::NewerRelease ? 1 : 0);
        // Even after a bad file or a failed transfer the folder holds no version file.
        EXPECT_FALSE(check.versionFileLeft());  // deleted after reading
    }
}

// The addresses carry non-ASCII characters encoded in code page 936 by versionFile, so the notice
// matches only if the check decodes the file with that code page.
TEST(UpdateCheck, TheNoticeGetsBothAddressesReadAsCodePage936) {
    Site site;
    site.reply = Site::ok(versionFile("20260316", "http://www.example.cn/下载中心.html", "https://www.example.cn/标书工坊.exe"));
    Check check;
    // A root that already ends in "/" must still give a single slash before the file name.
    check.start(site.root() + "/");  // a root ending in "/" gets no second one
    ASSERT_EQ(check.finish(), Outcome::NewerRelease);
    EXPECT_TRUE(site.lastRequest.startsWith("GET /soft/Corvexbanben.txt "));
    ASSERT_EQ(check.notices.size(), 1u);
    EXPECT_EQ(check.notices[0], (QStringList{"http://www.example.cn/下载中心.html",
                                             "https://www.example.cn/标书工坊.exe", "20260316"}));
}

TEST(UpdateCheck, UnreachableSiteAndNoAddressEndQuietly) {
    // A port is taken from a server that is then destroyed, so nothing listens there and the
    // connection is refused.
    quint16 closedPort = 0;
    {
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost));
        closedPort = s.serverPort();
    }
    Check unreachable;
    unreachable.start("http://127.0.0.1:" + std::to_string(closedPort) + "/");
    EXPECT_EQ(unreachable.finish(), Outcome::DownloadFailed);
    EXPECT_EQ(unreachable.notices.size(), 0u);

    // For empty, blank and scheme-less roots the test only requires that no newer release is
    // reported, not which failure outcome.
    for (const char* root : {"", "   ", "no scheme at all"}) {
        Check none;
        none.start(root);
        EXPECT_NE(none.finish(), Outcome::NewerRelease) << root;
        EXPECT_EQ(none.notices.size(), 0u);
    }
}

TEST(UpdateCheck, ASlowSiteNeverHoldsUpTheCallerAndCanBeLeft) {
    Site site;
    site.silent = true;
    // While the site keeps the request waiting the caller's event loop runs on.
    Check slow;
    // A 400 ms timeout against a site that never answers.
    slow.start(site.root(), 20260315, 400);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // A 20 ms timer on this thread; at least 5 ticks while waiting shows the event loop kept
    // running during the transfer.
    timer.start(20);
    EXPECT_EQ(slow.finish(), Outcome::DownloadFailed);  // the transfer timed out
    EXPECT_GE(ticks, 5);

    // The program ends during a transfer without a timeout in sight: the check stops.
    Check left;
    // A 600-second timeout, so only destroying the check can end this transfer.
    left.start(site.root(), 20260315, 600'000);
    // After 200 ms the request has gone unanswered, so the outcome is still Running.
    QTest::qWait(200);
    EXPECT_EQ(left.thread->outcome(), Outcome::Running);
    QElapsedTimer clock;
    clock.start();
    // Destroying TAutoUpdate mid-transfer must stop its thread within 5 seconds and leave no
    // version file behind.
    left.thread.reset();
    EXPECT_LT(clock.elapsed(), 5'000);
    EXPECT_FALSE(left.versionFileLeft());
}

// The modification time is set late in the day in local time, and the release number is year ×
// 10000 + month × 100 + day of that local date; a missing file gives 0.
TEST(UpdateCheck, ReleaseNumberIsTheFilesLocalDate) {
    test::TempDir dir;
    const std::string path = dir / "bidbook";
    test::writeBytes(path, "x");
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 3, 5), QTime(23, 59, 30)), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(releaseNumberOf(path), 20260305);
    EXPECT_EQ(releaseNumberOf(dir / "missing"), 0);
}

TEST(UpdateCheck, OnlyWebAddressesAreOffered) {
    for (const char* yes : {"http://www.example.cn/down.html", "https://example.cn/a/setup.exe"})
        EXPECT_TRUE(isWebAddress(yes)) << yes;
    for (const char* no : {"", "file:///bin/sh", "/usr/bin/xterm", "C:\\setup.exe", "javascript:alert(1)",
                           "smb://host/share/setup.exe", "http://"})
        EXPECT_FALSE(isWebAddress(no)) << no;
    // Surrounding blanks are trimmed and a "/" is added before the version file's name.
    EXPECT_EQ(versionFileAddress(" http://a.cn/soft "), "http://a.cn/soft/Corvexbanben.txt");
}

TEST(UpdateCheck, TheSettingsFileNamesTheSite) {
    test::TempDir folder;
    const std::string previous = programFolder();
    // The program folder is global state, so the previous one is restored at the end.
    setProgramFolder(folder.path());
    // No address set: no check at all.
    EXPECT_EQ(makeUpdateCheck(folder / "bidbook", folder.path(), nullptr), nullptr);
    test::writeBytes(settingsFilePath(), "[Update]\r\nAddress=  \r\n");
    EXPECT_EQ(makeUpdateCheck(folder / "bidbook", folder.path(), nullptr), nullptr);

    Site site;
    site.reply = Site::ok(versionFile("20990101"));
    // The section and key are matched without regard to case, and an Address key in another
    // section is ignored.
    test::writeBytes(settingsFilePath(), "[MainGg]\r\nAddress=x\r\n[update]\r\naddress=" + site.root() + "\r\n");
    std::unique_ptr<TAutoUpdate> check(makeUpdateCheck(folder / "bidbook", folder.path(), nullptr));
    ASSERT_NE(check, nullptr);
    // makeUpdateCheck returns the check unstarted, so the caller can connect its signals before
    // calling start.
    EXPECT_EQ(check->outcome(), Outcome::Running);  // made, not started: the caller connects first
    QObject receiver;
    int notices = 0;
    QObject::connect(check.get(), &TAutoUpdate::newerRelease, &receiver, [&] { ++notices; });
    check->start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return notices == 1; }, 15'000));
    EXPECT_TRUE(site.lastRequest.startsWith("GET /soft/Corvexbanben.txt "));
    EXPECT_FALSE(std::filesystem::exists(folder / kVersionFileName));
    // The check is destroyed before the previous program folder is put back.
    check.reset();
    setProgramFolder(previous);
}

} // namespace
} // namespace bb::update

// The QCoreApplication must exist before the tests run, since the sockets, timers and queued
// signals they use need an application event loop.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
