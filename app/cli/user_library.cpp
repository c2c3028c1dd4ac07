/*
 * Holds the state that the tool's commands share: the --wait seconds and one user library, opened
 * for editing on first use. userLibrary checks the program folder, the library's files and its
 * content database, then polls every 200 ms until the tree can be opened or the wait runs out, and
 * keeps the library until closeUserLibrary. saveUserLibrary and findNode go through userLibrary,
 * so they open the library if it is not open yet. refuseProgramFolderTarget compares a resolved
 * path with the folder's fixed entries, its settings file, the running executable and the template
 * database's folder.
 */
#include "user_library.h"

#include "cli.h"
#include "common/file_util.h"
#include "common/program_folder.h"
#include "layout/program_layout.h"
#include "people/book_dbc_manage.h"
#include "platform/ado/ado.h"
#include "store/content.h"
#include "store/node_path.h"
#include "store/word_document_dbc.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace bb::cli {
namespace {

namespace fs = std::filesystem;

// With the default 0 the deadline is already reached, so the poll below never sleeps.
int& waitSeconds() {
    static int seconds = 0;
    return seconds;
}

// Empty until the first successful open. reset empties it, so the next userLibrary call opens the
// library afresh.
std::unique_ptr<shell::TUserLibrary>& heldLibrary() {
    static std::unique_ptr<shell::TUserLibrary> library;
    return library;
}

std::string howToMake(const std::string& folder) {
    return "; make one with: bidbook-cli init " + folder + " (or name another with -P DIR)";
}

// The folder as the file system resolves it, so that "a/../b" and links
// compare as the files they name.
fs::path resolved(const std::string& path) {
    std::error_code ec;
    // weakly_canonical resolves the part that exists and keeps the rest as written, so a file not
    // yet made still compares. On error the path is returned as given.
    fs::path p = fs::weakly_canonical(fs::absolute(fs::path(path), ec), ec);
    return ec ? fs::path(path) : p;
}

// Compares whole components: "/p/user/a" is within "/p/user" but "/p/username" is not. A path
// equal to the folder counts as within it.
bool within(const fs::path& path, const fs::path& folder) {
    auto f = folder.begin(), p = path.begin();
    for (; f != folder.end(); ++f, ++p) {
        if (f->empty()) continue; // a trailing separator
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

} // namespace

void checkProgramFolder() {
    const std::string folder = programFolder();
    if (!folderExists(folder)) throw CliError("no program folder " + folder + ": the folder does not exist" + howToMake(folder));
    // What every command reads or writes: the user library's folder, the
    // template library's folder and the style sets.
    for (const std::string& name : {names::kUserFolder, names::kTemplateFolder, names::kStyleFolder})
        if (!folderExists(folder + name))
            throw CliError(folder + " is not a program folder: it has no " + name + howToMake(folder));
}

void setLibraryWait(int seconds) { waitSeconds() = seconds; }
int libraryWait() { return waitSeconds(); }

shell::TUserLibrary& userLibrary() {
    auto& held = heldLibrary();
    // Once held, the library is returned with no further checks.
    if (held) return *held;
    checkProgramFolder();
    TBookDbcmanage manager;
    const store::TBookDataSource source = manager.userDataSource();
    // The message names the content database when libraryExists fails, and the tree file
    // otherwise.
    if (!store::libraryExists(source) || !fileExists(source.treeFile))
        throw CliError("the program folder " + programFolder() + " has no user library (" +
                       (store::libraryExists(source) ? source.treeFile : source.contentDb) +
                       " is missing); bidbook-cli init " + programFolder() +
                       " lays out what is missing and keeps what exists");
    try {
        store::checkContentDatabase(source);
    } catch (const std::exception& e) {
        throw CliError(std::string(e.what()) + "; nothing was changed");
    }
    // A library another program holds is waited for, when asked, before the
    // store reports it busy.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds());
    // With --wait 3 this makes up to about 15 sleeps of 200 ms. When time runs out the open is
    // still tried, and it fails below.
    while (!store::canOpenTree(source, files::ShareMode::Edit) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    try {
        held = std::make_unique<shell::TUserLibrary>();
    } catch (const std::exception& e) {
        // The tree is probed again after the failure, to tell a busy library from any other error.
        const bool busy = fileExists(source.treeFile) && !store::canOpenTree(source, files::ShareMode::Edit);
        throw CliError(busy ? "the user library " + source.treeFile + " is held by another program" +
                                  (waitSeconds() ? " (waited " + std::to_string(waitSeconds()) + " s)"
                                                 : "; --wait SECONDS waits for it")
                            : std::string(e.what()));
    }
    return *held;
}

void closeUserLibrary() { heldLibrary().reset(); }

void saveUserLibrary() {
    if (!userLibrary().store().saveTree())
        throw CliError("the user library " + userLibrary().store().dataSource().treeFile + " could not be saved");
}

// A CliError passes through unchanged; any other exception becomes a CliError with the same
// message.
store::TreeNode* findNode(const std::string& path, int kind) {
    try {
        return userLibrary().node(path, kind);
    } catch (const CliError&) {
        throw;
    } catch (const std::exception& e) {
        throw CliError(e.what());
    }
}

void refuseProgramFolderTarget(const std::string& path, const std::string& what) {
    const fs::path target = resolved(path);
    const std::string folder = programFolder();
    std::vector<fs::path> guarded;
    for (const std::string& name : fixedNames()) guarded.push_back(resolved(folder + name));
    guarded.push_back(resolved(folder + names::kSettingsFile));
    std::error_code ec;
    // If the link cannot be read, the executable is left off the guarded list.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) guarded.push_back(self);
    // If the template database cannot be located, its folder goes unguarded and the command is not
    // failed.
    try {
        TBookDbcmanage manager;
        guarded.push_back(resolved(folderOf(manager.templateDatabasePath())));
    } catch (const std::exception&) {
    }
    // Empty paths are skipped because within() is true of every path for an empty folder.
    for (const fs::path& g : guarded)
        if (!g.empty() && within(target, g))
            throw CliError(what + " " + path + " would overwrite the program folder's own " + g.string() +
                           "; choose a file outside it");
}

} // namespace bb::cli
