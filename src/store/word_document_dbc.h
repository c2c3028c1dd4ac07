// The store that binds one library to one tree: loads the tree file into the
// tree, writes the tree back, and holds the tree file open in its share mode
// while the library is shown, so that the open file marks the library as in
// use for every other program.
#pragma once

#include "platform/files/share_lock.h"
#include "store/data_source.h"
#include "store/node_tree.h"
#include "store/records.h"
#include "store/tree_file.h"

#include <optional>
#include <string>
#include <vector>

namespace bb::store {

// Holds the open tree file and the tree it is shown in.
class TDocumentDbc {
public:
    virtual ~TDocumentDbc() = default;
    // Handle none, no tree.
    virtual void reset();

    bool holdsTreeFile() const { return treeHandle_.has_value(); }
    std::optional<files::ShareMode> heldMode() const {
        return treeHandle_ ? std::optional(treeHandle_->mode()) : std::nullopt;
    }

protected:
    std::optional<files::SharedFile> treeHandle_;
    NodeTree* treeView_ = nullptr; // not owned
};

// Messages of the store, shown with caption "警告" and a warning icon.
namespace messages {
inline const std::string kLibraryLocked = "该标书库正在被编辑，不能打开!";
inline const std::string kLibraryMissing = "该标书库不存在！";
inline const std::string kLibraryInUse = "该标书库正在被使用！";
// Our own: a damaged tree file, a save that could not be made.
inline const std::string kTreeFileDamaged = "该标书库的目录文件已损坏，不能打开！";
inline const std::string kTreeNotLoaded = "该标书库的目录没有读入，不能保存！";
inline const std::string kTreeSaveFailed = "标书库目录保存失败！";
} // namespace messages

class TWordDocumentDbc : public TDocumentDbc {
public:
    // Binds the library to the tree (which must outlive the store) and loads it.
    TWordDocumentDbc(TBookDataSource source, NodeTree* treeView, files::ShareMode mode);
    // Closes the tree file and frees every node's record; the tree keeps its nodes.
    ~TWordDocumentDbc() override;
    TWordDocumentDbc(const TWordDocumentDbc&) = delete;
    TWordDocumentDbc& operator=(const TWordDocumentDbc&) = delete;

    void reset() override;

    // False when the library's content database is missing, or (our addition)
    // when its tree file is damaged: then the tree, the file and the
    // permission list stay as they were. A locked tree file is reported and
    // leaves the tree as it was (true); a missing one leaves everything as it
    // was (true).
    bool loadTree(files::ShareMode mode);
    // Shows another library in this store.
    bool reopen(const TBookDataSource& source, files::ShareMode mode);
    // Closes the tree file, frees the records, clears the tree and the
    // permission list.
    void closeTree();
    // Writes the whole tree in format 2 beside the old file and renames it into
    // place, keeping the library locked throughout; afterwards the file is
    // held in edit mode. Refused (false, with a message) when the tree shown
    // was not read from this library's file, or the file cannot be written;
    // the old file then stays whole.
    bool saveTree();

    const TBookDataSource& dataSource() const { return dataSource_; }
    NodeTree* treeView() const { return treeView_; }
    std::vector<TPopeDom>& permissions() { return permissions_; }
    const std::vector<TPopeDom>& permissions() const { return permissions_; }
    // True when the tree shown may be written over the library's file.
    bool canSave() const { return saveAllowed_; }

private:
    struct FileRead {
        enum Outcome { Read, Locked, Damaged } outcome = Read;
        std::optional<files::SharedFile> handle;
        TreeFileContent content;
        std::string reason;
    };
    FileRead readTreeFileOf(const std::string& path, files::ShareMode mode);
    void install(FileRead&& read);

    TBookDataSource dataSource_;
    std::vector<TPopeDom> permissions_;
    bool saveAllowed_ = false;
};

} // namespace bb::store
