/*
 * Runs the update check. makeUpdateCheck turns the settings file's root address and the
 * executable's last-write date into Options, and the caller connects to the signals before
 * starting the thread. run calls check, which downloads the version file inside a local event
 * loop, parses it, compares release numbers and emits newerRelease before checked. outcome_ is
 * stored before checked is emitted, so a receiver reading outcome() sees the final value.
 */
#include "update/auto_update.h"

#include "common/file_util.h"
#include "common/ini.h"
#include "common/program_folder.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include <fstream>

namespace bb::update {
namespace {

std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

std::optional<int> wholeNumber(const std::string& text) {
    bool ok = false;
    // Qt's base-10 conversion fails on fractions, letters and values beyond int, and each of these
    // leaves newest empty.
    const int n = QString::fromStdString(text).trimmed().toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return n;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return out.good();
}

} // namespace

int releaseNumberOf(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    if (!info.exists()) return 0;
    const QDate date = info.lastModified().toLocalTime().date();
    // The date is packed as yyyymmdd, so later dates always give larger numbers and check compares
    // plain integers. A missing file gives 0, which any positive announced release beats.
    return date.year() * 10000 + date.month() * 100 + date.day();
}

VersionFile parseVersionFile(const std::string& narrowBytes) {
    const IniFile ini = IniFile::parse(narrowBytes);
    VersionFile file;
    file.newest = wholeNumber(ini.get("filever", "FileVer", ""));
    file.page = trimmed(ini.get("HTTP", "http", ""));
    file.installer = trimmed(ini.get("DownLoadFile", "downloadfile", ""));
    return file;
}

std::string versionFileAddress(const std::string& rootAddress, const std::string& fileName) {
    std::string root = trimmed(rootAddress);
    // An empty root stays empty, so the address is the bare file name, which download refuses
    // because it has no scheme.
    if (!root.empty() && root.back() != '/') root += '/';
    return root + fileName;
}

bool isWebAddress(const std::string& address) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

std::string configuredRootAddress() {
    try {
        return trimmed(readIniString(settingsFilePath(), kSettingsSection, kSettingsKey, ""));
    } catch (const std::exception&) {
        return {};
    }
}

TAutoUpdate::TAutoUpdate(Options options, QObject* parent) : QThread(parent), options_(std::move(options)) {}

TAutoUpdate::~TAutoUpdate() {
    requestInterruption();
    wait();
}

void TAutoUpdate::run() {
    outcome_ = check();
    emit checked(static_cast<int>(outcome_.load()));
}

TAutoUpdate::Outcome TAutoUpdate::check() {
    if (trimmed(options_.rootAddress).empty()) return Outcome::NoAddress;
    const std::optional<std::string> bytes = download();
    // Interruption is tested before the download result because a stopped transfer ends in an
    // abort error and would otherwise be reported as DownloadFailed.
    if (isInterruptionRequested()) return Outcome::Stopped;
    if (!bytes) return Outcome::DownloadFailed;

    // The version file goes into the program folder and is deleted once read;
    // a folder that cannot be written still lets the check read what came.
    VersionFile file;
    const std::string path = options_.folder + options_.versionFileName;
    if (!options_.folder.empty() && writeFile(path, *bytes)) {
        // The stored copy is read back under the same size limit; if that read fails, the bytes
        // already in memory are parsed instead.
        file = parseVersionFile(readFile(path, static_cast<std::uint64_t>(options_.maxBytes)).value_or(*bytes));
        removeFile(path);
    } else {
        // A copy that failed part way is removed as well, so no stale version file stays in the
        // folder.
        removeFile(path);
        file = parseVersionFile(*bytes);
    }
    if (!file.newest) return Outcome::BadFile;
    if (options_.ownRelease >= *file.newest) return Outcome::UpToDate;
    emit newerRelease(QString::fromStdString(file.page), QString::fromStdString(file.installer), *file.newest);
    return Outcome::NewerRelease;
}

std::optional<std::string> TAutoUpdate::download() {
    const QUrl url(QString::fromStdString(versionFileAddress(options_.rootAddress, options_.versionFileName)));
    if (!url.isValid() || url.scheme().isEmpty()) return std::nullopt;

    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setTransferTimeout(options_.timeoutMs);
    QNetworkReply* reply = network.get(request);
    std::string bytes;
    bool tooLarge = false;
    QEventLoop loop;
    // Chunks are collected as they arrive. The first chunk that would push the total past maxBytes
    // aborts the transfer and marks it too large, which makes the result nothing.
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        const QByteArray chunk = reply->readAll();
        if (static_cast<qint64>(bytes.size()) + chunk.size() > options_.maxBytes) {
            tooLarge = true;
            reply->abort();
            return;
        }
        bytes.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The program may end while the site is slow: look for the request to stop.
    QTimer poll;
    // Every 50 ms the poll aborts the reply if an interruption was requested, which bounds how
    // long the destructor's wait lasts.
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (isInterruptionRequested()) reply->abort();
    });
    poll.start();
    // A reply that finished before the loop starts would never emit finished again, so the loop is
    // entered only when it has not.
    if (!reply->isFinished()) loop.exec();
    poll.stop();
    // Bytes still unread when the loop ends are taken under the same size limit.
    if (!tooLarge && reply->bytesAvailable() > 0) {
        const QByteArray rest = reply->readAll();
        if (static_cast<qint64>(bytes.size()) + rest.size() > options_.maxBytes) tooLarge = true;
        else bytes.append(rest.constData(), static_cast<std::size_t>(rest.size()));
    }
    const bool ok = reply->error() == QNetworkReply::NoError && !tooLarge;
    delete reply;
    if (!ok) return std::nullopt;
    return bytes;
}

TAutoUpdate* makeUpdateCheck(const std::string& executablePath, const std::string& programFolder, QObject* parent) {
    const std::string root = configuredRootAddress();
    if (root.empty()) return nullptr;
    TAutoUpdate::Options options;
    options.rootAddress = root;
    options.folder = programFolder;
    options.ownRelease = releaseNumberOf(executablePath);
    return new TAutoUpdate(options, parent);
}

} // namespace bb::update
