/*
 * Says where the program's files live and does the small file chores around them. programFolder is
 * the root of every fixed name: a folder set by setProgramFolder comes first, then the
 * executable's folder read through /proc/self/exe, then the current folder. The settings helpers
 * read and write one INI entry through readIniString and writeIniString, with "-1" meaning no
 * stored entry. Files are deleted only when no open-file-description lock is held on them, and
 * sweepFolder walks a tree depth first, pumping the UI port's events as it goes.
 */
#include "common/program_folder.h"

#include "common/ini.h"
#include "common/ui_port.h"

#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace bb {
namespace {

std::string& folderOverride() {
    // Empty means no override. setProgramFolder stores an absolute form ending with the separator.
    static std::string folder;
    return folder;
}

// Holds -1 until setWordVersion is called.
std::atomic<int> storedWordVersion{-1};

// Windows refuses to delete a file another opener holds; here the holders take
// share locks (open-file-description locks), so a file is deletable only when
// no lock is held on it.
bool deleteUnlessHeld(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    // A read-only descriptor still allows the lock probe. A file that cannot be opened at all goes
    // straight to unlink, whose result decides.
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        // F_OFD_GETLK asks whether a write lock could be placed. A conflicting lock rewrites
        // l_type, and F_UNLCK means none is in the way. A failing probe counts as not held.
        bool held = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
        ::close(fd);
        if (held) return false;
    }
    return ::unlink(path.c_str()) == 0;
}

} // namespace

std::string programFolder() {
    if (!folderOverride().empty()) return folderOverride();
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // When /proc/self/exe cannot be read, the current folder is used.
    if (ec) return withSeparator(absolutePath("."));
    return withSeparator(exe.parent_path().string());
}

void setProgramFolder(const std::string& folder) {
    folderOverride() = folder.empty() ? std::string() : withSeparator(absolutePath(folder));
}

std::string settingsFilePath() { return programFolder() + names::kSettingsFile; }

std::pair<bool, std::string> readTemplateLibraryPath() {
    // "-1" is also the fallback, so a missing file, section or key and an entry that literally
    // holds -1 all read as not found.
    std::string value = readIniString(settingsFilePath(), names::kSettingsSection, names::kSettingsKey, "-1");
    return {value != "-1", value};
}

void writeTemplateLibraryPath(const std::string& databasePath) {
    writeIniString(settingsFilePath(), names::kSettingsSection, names::kSettingsKey, databasePath);
}

std::string chooseTemplateLibraryFolder() {
    std::string folder = programFolder() + names::kTemplateFolder;
    auto [found, path] = readTemplateLibraryPath();
    if (!found) return folder;
    // A stored database path that exists gives its folder. One that does not causes a warning and
    // a return to the default folder under the program folder.
    if (fileExists(path)) return folderOf(path);
    ui().message("没有发现指定的模板库，将使用默认模板库！", kCaptionWarning, MessageIcon::Warning);
    return folder;
}

// For example, 11 stays 11 and 14 becomes 12. Smaller values, negative ones included, are stored
// unchanged.
void setWordVersion(int major) { storedWordVersion = major > 11 ? 12 : major; }
int wordVersion() { return storedWordVersion; }

std::string helpFilePath() { return programFolder() + names::kHelpFolder + names::kHelpFile; }

std::string helpManualPath() { return programFolder() + names::kHelpFolder + names::kHelpManual; }

void openHelp() {
    const std::string manual = helpManualPath();
    const std::string path = fileExists(manual) ? manual : helpFilePath();
    if (!fileExists(path) || !ui().openWithDesktop(path))
        ui().message("帮助文件不能打开！\n" + path, kCaptionWarning, MessageIcon::Warning);
}

std::string tempDocumentPath() {
    const std::string base = programFolder() + names::kTempDocumentBase;
    std::string candidate = base + names::kTempDocumentExtension;
    for (int n = 0;;) {
        // The plain name is tried first, and n grows only when a name exists and cannot be
        // deleted, giving booktmp.doc, then booktmp1.doc, booktmp2.doc.
        if (!fs::exists(fs::path(candidate))) return candidate;
        if (deleteUnlessHeld(candidate)) return candidate;
        // Held open by someone (the word processor, another window): next number.
        candidate = base + std::to_string(++n) + names::kTempDocumentExtension;
    }
}

int numberedFreeName(std::string& path) {
    std::string full = absolutePath(path);
    std::string folder = folderOf(full);
    std::string name = full.substr(folder.size());
    // The extension comes from the last dot of the file name alone. For example, /x/report.doc
    // yields /x/report1.doc, and /x/report yields /x/report1.
    auto dot = name.find_last_of('.');
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    std::string base = folder + (dot == std::string::npos ? name : name.substr(0, dot));
    for (int n = 1;; ++n) {
        std::string candidate = base + std::to_string(n) + ext;
        std::error_code ec;
        if (!fs::exists(fs::path(candidate), ec)) {
            path = candidate;
            return n;
        }
    }
}

int copyFileReplacing(const std::string& source, const std::string& target) {
    if (!fileExists(source)) return -1;
    std::error_code ec;
    // The return value depends only on the copy's own error code; a failed removal is not reported
    // on its own.
    if (fs::exists(fs::path(target), ec)) fs::remove(fs::path(target), ec);
    fs::copy_file(fs::path(source), fs::path(target), fs::copy_options::overwrite_existing, ec);
    return ec ? -1 : 0;
}

void sweepFolder(const std::string& folder, int mode, TextList& files, TextList& folders) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return; // a listing error ends this folder quietly
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string path = folder + name;
        struct stat st {};
        // lstat does not follow links, so a link to a folder is listed as a file and never
        // entered. Entries that vanish meanwhile are skipped.
        if (::lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            std::string sub = path + kSep;
            folders.push_back(sub);
            sweepFolder(sub, mode, files, folders);
            // In mode 2, a subfolder is removed after its contents; rmdir leaves it in place when
            // something inside survived.
            if (mode == 2) ::rmdir(path.c_str());
        } else {
            files.push_back(path);
            ui().processEvents();
            if (mode == 1 || mode == 2) ::unlink(path.c_str());
        }
        ui().processEvents();
    }
    ::closedir(dir);
    // Mode 2 also removes the folder passed in, once its entries are gone.
    if (mode == 2) ::rmdir(folder.c_str());
}

} // namespace bb
