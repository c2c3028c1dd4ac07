// Project packages: one file that carries a folder, a book or a whole library
// root with its documents and macro files to another installation.
//
// A package is a plain sequence of members, nothing compressed: int32 name
// length, the bare file name in code page 936, int32 size, the bytes. A
// package written here (".zrpx") holds the subtree file "bookmulu.ls" (int32
// 0, int32 document count, the exported node's format-2 record), the scratch
// library's content database "book.mdb", then every file of the scratch
// library's document folder. Older packages (".zrp") hold a whole library's
// tree file in place of the subtree file and are read only.
//
// Reading checks the whole package before anything is extracted: a member
// name with a folder part, "..", or a character a file system refuses, a
// negative size, or a length that runs past the end refuses the package and
// nothing is imported. Importing then checks every member before anything
// enters the library: the tree parses, the database reads whole, each
// document opens; the rows of one import are committed in one transaction.
#pragma once

#include "store/data_source.h"
#include "store/node_tree.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace bb::store {

class TWordDocumentDbc;

class PackageFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace messages {
inline const std::string kFileCopyFailed = "文件复制出错！";       // "警告", no icon
inline const std::string kBackupDone = "数据备份完成！";           // "提示", warning icon
inline const std::string kBackupStopped = "数据备份被终止！";      // "提示", warning icon
inline const std::string kNotEnoughSpace = "磁盘空间不够!";        // plain message
inline const std::string kImportDone = "数据导入完成！";           // "提示", warning icon
inline const std::string kSelectNodeFirst = "请先选中节点！";       // "提示", warning icon
// Our own, shown with caption "警告" and a warning icon, followed by the reason.
inline const std::string kBackupFailed = "数据备份失败！";
inline const std::string kImportFailed = "数据导入失败，标书库没有改变！";
inline const std::string kPackageDamaged = "该文件不是有效的数据包，没有导入任何内容！";
inline const std::string kOldDatabaseRefused = "该数据包来自旧版本，其中的数据库格式不能读取，没有导入任何内容！";
} // namespace messages

// Fixed names inside packages.
inline const std::string kPackageTreeMember = "bookmulu.ls";
inline const std::string kPackageDatabaseMember = "book.mdb";
inline const std::string kPackageParadoxMember = "book.db";
inline const std::string kPackageExtension = "zrpx";

struct PackageMember {
    std::string name;        // UTF-8
    std::int32_t size = 0;
    std::uint64_t offset = 0; // of the content
};

// Every member of a package, checked as above; PackageFileError otherwise.
std::vector<PackageMember> listPackageMembers(const std::string& packagePath);
// True when the name may be a member's file name.
bool validMemberName(const std::string& utf8Name);

// Appends the file as a member (the package is created when missing).
// PackageFileError for a file of 2 GiB or more, or an unreadable one.
void appendMember(const std::string& packagePath, const std::string& filePath);
// Checks the whole package, then writes its first maxCount members (-1: all)
// into the folder (ending with the separator), replacing files there.
// Returns the number written.
int extractMembers(const std::string& packagePath, const std::string& destination, int maxCount);

// "备份文件": asks for the target file and writes the package of a book, a
// folder or a library root; anything else does nothing.
void exportPackage(TWordDocumentDbc& store, TreeNode* node);
// The same with the target chosen. True when a package was written.
bool exportPackageTo(TWordDocumentDbc& store, TreeNode* node, const std::string& packagePath);

// "导入文件": asks for the package and imports it under the selected node.
void importPackage(TWordDocumentDbc& store, TreeNode* selected);
// How an import ended.
enum class ImportOutcome {
    Imported,        // nodes added (a cancelled import keeps what it read)
    NothingImported, // a refused paste, a stop before the first node
    NotAPackage,     // no tree file and database among the first members: nothing said
    Refused,         // no selection, not enough space, a damaged package (a member name, the tree,
                     // the database or a document that does not read), an old database
    Failed,          // an error while copying: everything taken back
};
// The same with the package chosen. Returns the node added under `selected`
// (nullptr when nothing was imported).
TreeNode* importPackageFile(TWordDocumentDbc& store, TreeNode* selected, const std::string& packagePath,
                            ImportOutcome* outcome = nullptr);

// Free space of the drive of the program folder, as the import checks it;
// tests replace it.
using FreeSpaceProbe = std::function<std::optional<std::uint64_t>(const std::string& path)>;
void setFreeSpaceProbe(FreeSpaceProbe probe); // empty: bb::freeSpace

} // namespace bb::store
