// The update check: at start a worker thread fetches the update site's small
// version file, compares the newest release number it announces with the
// running executable's and, when a newer release exists, reports the page
// and the installer addresses for the notice window. Nothing else is
// downloaded; installing is left to the person.
//
// The worker shares no data with the rest of the program: it reads its
// options, writes and deletes its own copy of the version file in the
// program folder, and reports through a queued signal, so the notice is
// shown on the user-interface thread and the window never waits for the
// network.
#pragma once

#include <QThread>

#include <atomic>
#include <optional>
#include <string>

namespace bb::update {

inline const std::string kVersionFileName = "Corvexbanben.txt";
// Where the settings file keeps the update site's root address; none: no check.
inline const std::string kSettingsSection = "Update";
inline const std::string kSettingsKey = "Address";

// A release number yyyymmdd: the last-write date of the file in local time;
// 0 when the file cannot be read.
int releaseNumberOf(const std::string& path);

// The entries of the version file ("filever"/"FileVer", "HTTP"/"http",
// "DownLoadFile"/"downloadfile"); `newest` is empty when "FileVer" is
// missing or not a whole number.
struct VersionFile {
    std::optional<int> newest;
    std::string page;
    std::string installer;
};
VersionFile parseVersionFile(const std::string& narrowBytes);

// The version file's address under a root address (a "/" put between them
// when the root lacks one).
std::string versionFileAddress(const std::string& rootAddress, const std::string& fileName = kVersionFileName);
// Only web pages are opened from the notice: the file comes from the network,
// and the desktop would run a program or open a local file it names.
bool isWebAddress(const std::string& address);
// The root address the settings file holds, trimmed; empty when none.
std::string configuredRootAddress();

class TAutoUpdate : public QThread {
    Q_OBJECT
public:
    enum class Outcome { Running, NoAddress, DownloadFailed, BadFile, UpToDate, NewerRelease, Stopped };

    struct Options {
        std::string rootAddress;
        std::string versionFileName = kVersionFileName;
        std::string folder;       // where the version file is fetched to (the program folder)
        int ownRelease = 0;       // yyyymmdd of the running executable
        int timeoutMs = 60'000;   // a transfer that stalls this long has failed
        qint64 maxBytes = 64 * 1024;  // a version file is a few lines
    };

    explicit TAutoUpdate(Options options, QObject* parent = nullptr);
    // Asks a running check to stop and waits for it (at most the time one
    // step of the transfer takes to notice).
    ~TAutoUpdate() override;

    Outcome outcome() const { return outcome_.load(); }

signals:
    // A newer release: the page and the installer to offer. Emitted from the
    // worker; receivers in the user-interface thread get it queued.
    void newerRelease(const QString& pageAddress, const QString& installerAddress, int newest);
    // The check ended, whatever its outcome.
    void checked(int outcome);

protected:
    void run() override;

private:
    Outcome check();
    // The version file's bytes, or nothing when the transfer failed or stopped.
    std::optional<std::string> download();

    Options options_;
    std::atomic<Outcome> outcome_{Outcome::Running};
};

// The check of this start, not started yet (connect to it, then start it at
// idle priority); none when no root address is set.
TAutoUpdate* makeUpdateCheck(const std::string& executablePath, const std::string& programFolder, QObject* parent);

} // namespace bb::update
