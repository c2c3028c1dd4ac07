// The names of one library's files and the paths derived from them.
#pragma once

#include "platform/files/share_lock.h"

#include <string>

namespace bb::store {

// A plain value record: tree file (".ls"), content database (".mdb") and
// content table ("book"). All empty: no library at all. Paths are held as the
// file system spells them (UTF-8 here).
struct TBookDataSource {
    std::string treeFile;
    std::string contentDb;
    std::string contentTable;

    bool empty() const { return treeFile.empty() && contentDb.empty() && contentTable.empty(); }
    bool operator==(const TBookDataSource&) const = default;
};

// base B (tree file path without ".ls"), database D, table N.
TBookDataSource makeDataSource(const std::string& base, const std::string& contentDb, const std::string& table);
// True when a file exists at contentDb.
bool libraryExists(const TBookDataSource& source);
// True when the tree file exists and could be opened in that mode just now
// (it is closed again at once).
bool canOpenTree(const TBookDataSource& source, files::ShareMode mode);
// Same library: treeFile equal byte for byte (no case folding, no normalising).
bool sameLibrary(const TBookDataSource& source, const std::string& treeFile);

// contentDb without its extension (the last dot of the file name part and
// what follows), plus the separator.
std::string documentFolder(const TBookDataSource& source);
// documentFolder + contentTable + n + ".doc".
std::string documentFile(const TBookDataSource& source, int id);
// documentFolder + "bsMarco" + n + ".ini"; without n when n is negative.
std::string macroFile(const TBookDataSource& source, int number);

// The database passwords the system opens its databases with.
inline const std::string kContentDbPassword;
inline const std::string kTemplateDbPassword = "vortimelan";

// The connection string of a library's content database.
std::string contentConnectionString(const TBookDataSource& source);

} // namespace bb::store
