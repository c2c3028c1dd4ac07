// The commands of the library tree ("文件管理"): new folders and books,
// rename, delete into the recycle bin (and for good inside it), emptying the
// bin, moving among siblings, promoting, pasting and dragging within the
// tree. Each change is saved to the library's tree file at once. A book open
// in the outline is closed when it goes.
#pragma once

#include "shell/core/copy_node.h"
#include "shell/core/outline.h"

namespace bb::shell {

inline const std::string kNewFolderCaption = "新文件夹";
inline const std::string kNewBookCaption = "新项目文件";

class TLibraryCommands {
public:
    // outline may be none (no outline yet).
    TLibraryCommands(store::TWordDocumentDbc& bookDbc, Tcopynode& clipboard, TOutline* outline)
        : bookDbc_(bookDbc), clipboard_(clipboard), outline_(outline) {}

    // "新文件夹" / "新建文件" under a library root or a folder: the new node,
    // its parent expanded, the tree saved. With nothing selected the person
    // is told to select a node; under another node nothing happens.
    TreeNode* addFolder(TreeNode* selected);
    TreeNode* addBook(TreeNode* selected);
    bool rename(TreeNode* node, const std::string& text);
    // "删除": top-level nodes are refused; after the question the node goes
    // into the recycle bin (made when missing), or for good from inside it.
    bool deleteNode(TreeNode* node);
    // "清空回收站": the bin node goes with all it holds.
    bool emptyRecycleBin(TreeNode* bin);
    bool moveUp(TreeNode* node);
    bool moveDown(TreeNode* node);
    // "升级" (the tree is saved also when promotion was refused).
    bool promote(TreeNode* node);
    bool paste(TreeNode* target);
    // Dragging within the library tree.
    bool canDrop(const TreeNode* dragged, const TreeNode* target) const;
    bool drop(TreeNode* dragged, TreeNode* target);

private:
    // Closes the book open in the outline when it lies in `subtree`.
    void closeBookIn(const TreeNode* subtree);
    TreeNode* addChild(TreeNode* selected, bool book);

    store::TWordDocumentDbc& bookDbc_;
    Tcopynode& clipboard_;
    TOutline* outline_;
};

} // namespace bb::shell
