/*
 * Builds a library's record and the paths derived from its content database path. Every derived
 * file lives in documentFolder, which is the database path minus its extension.
 */
#include "store/data_source.h"

#include "common/file_util.h"
#include "platform/ado/ado.h"

namespace bb::store {

TBookDataSource makeDataSource(const std::string& base, const std::string& contentDb, const std::string& table) {
    // The tree file path is the base plus ".ls".
    return {base + ".ls", contentDb, table};
}

// An empty database path counts as no library, without touching the file system.
bool libraryExists(const TBookDataSource& source) { return !source.contentDb.empty() && fileExists(source.contentDb); }

bool canOpenTree(const TBookDataSource& source, files::ShareMode mode) {
    if (source.treeFile.empty() || !fileExists(source.treeFile)) return false;
    auto probe = files::SharedFile::open(source.treeFile, mode);
    // The probe handle is released at the end of scope, so the check leaves no file open.
    return probe.has_value(); // closed again as it goes out of scope
}

bool sameLibrary(const TBookDataSource& source, const std::string& treeFile) { return source.treeFile == treeFile; }

namespace {
bool isSeparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}
} // namespace

// For "C:\lib\data.mdb" the name starts after the last separator; the last dot falls inside the
// name, so the folder is "C:\lib\data" plus kSep.
std::string documentFolder(const TBookDataSource& source) {
    const std::string& db = source.contentDb;
    std::size_t nameStart = 0;
    for (std::size_t i = db.size(); i > 0; --i)
        if (isSeparator(db[i - 1])) {
            nameStart = i;
            break;
        }
    std::size_t dot = db.rfind('.');
    // A dot before the file name part is ignored: "/a.b/db" keeps its whole path and gets kSep
    // appended.
    std::string stem = dot != std::string::npos && dot >= nameStart ? db.substr(0, dot) : db;
    return stem + kSep;
}

std::string documentFile(const TBookDataSource& source, int id) {
    return documentFolder(source) + source.contentTable + std::to_string(id) + ".doc";
}

std::string macroFile(const TBookDataSource& source, int number) {
    // Number -1 gives "bsMarco.ini"; 3 gives "bsMarco3.ini".
    return documentFolder(source) + "bsMarco" + (number < 0 ? std::string() : std::to_string(number)) + ".ini";
}

std::string contentConnectionString(const TBookDataSource& source) {
    return ado::connectionString(source.contentDb, kContentDbPassword);
}

} // namespace bb::store
