// The outline of the open book (the tree "编辑管理" shows): a working copy of
// one book of the library tree under the edit root "编辑", with the library's
// recycle bin mirrored after it. Every change is written back over the book
// in the library tree and the library's tree file is saved at once; there is
// no separate save.
#pragma once

#include "platform/container/document_container.h"
#include "store/node_tree.h"
#include "word/make_book.h"

#include <memory>
#include <string>

namespace bb::store {
class TWordDocumentDbc;
}

namespace bb::shell {

class Tcopynode;
using store::NodeTree;
using store::TreeNode;

inline const std::string kEditRootCaption = "编辑";
inline const std::string kRecycleBinCaption = "回收站";
inline const std::string kNewTitleCaption = "新标题";
inline const std::string kNewDocumentSuffix = "文档内容";

class TOutline {
public:
    // `library` is the store of the library tree (bookDbc); `oleword` the
    // word processor's container, which new documents are made from.
    TOutline(store::TWordDocumentDbc& library, container::DocumentContainer& oleword);
    // The same, sharing the main window's generation state.
    TOutline(store::TWordDocumentDbc& library, container::DocumentContainer& oleword, word::TMakeState& makeState);

    NodeTree& tree() { return tree_; }
    TreeNode* editRoot() const { return tree_.first(); }
    // The working copy (outline node 1), or none.
    TreeNode* book() const;
    TreeNode* openBookNode() const { return openBookNode_; }
    word::TMakeState& makeState() { return *makeState_; }
    store::TWordDocumentDbc& library() { return library_; }

    // Copies a book of the library tree (icon 4) under the edit root and
    // mirrors the recycle bin. False for any other node.
    bool openBook(TreeNode* libraryBook);
    // Writes the working copy back over the open book and saves the library tree.
    bool writeBackAndSave();

    // "新子标题": a child "新标题" under a book (level 1) or a title (one
    // level deeper). Nothing (none) while generating or for another node.
    TreeNode* addTitle(TreeNode* selected);
    // "新建文档": a new stored document named after its parent, made from an
    // empty page of the style set's template (so it carries the styles the
    // book is generated with), left in the container.
    TreeNode* addDocument(TreeNode* selected, const word::TBookStyle& style);
    // "生成": generates the book (word::MakeBook) and writes back what the
    // walk noted on the working copy's records (the page-break flags), so the
    // tree file keeps them. False when nothing was generated.
    bool makeBook(word::TMakeBook& make);
    // "封面": marks a document of the open book as its cover (unmarking any
    // other) or unmarks it, and saves. False while generating or for a node
    // that is not a document of the working copy.
    bool setCover(TreeNode* document, bool on);
    // Renames a node and saves (labels of the edit root and bins are fixed).
    bool rename(TreeNode* node, const std::string& text);
    // Drops the working copy: no book is open any more.
    void closeBook();

    // "删除": a title or a document, after the question, into the outline's
    // recycle bin (for good when it lies there already); both recycle bins
    // then hold the same and the library is saved. False when nothing changed.
    bool deleteNode(TreeNode* node, Tcopynode& clipboard);
    // "清空回收站" on a recycle bin of the outline, after the question: both
    // bins go with their documents.
    bool emptyRecycleBin(TreeNode* bin, Tcopynode& clipboard);
    // "上移" / "下移" among siblings; written back and saved.
    bool moveUp(TreeNode* node);
    bool moveDown(TreeNode* node);
    // "升级": only below the book's own children; written back and saved.
    bool promote(TreeNode* node);
    // "粘贴" under a node of the outline; written back and saved on success.
    bool paste(Tcopynode& clipboard, TreeNode* target);
    // Drag and drop inside the outline: whether `dragged` may go onto
    // `target`, and the move itself (written back and saved).
    bool canDrop(const TreeNode* dragged, const TreeNode* target) const;
    bool drop(TreeNode* dragged, TreeNode* target);

    // The outline's recycle bin, or none.
    TreeNode* recycleBin() const;

private:
    void mirrorRecycleBin();

    store::TWordDocumentDbc& library_;
    container::DocumentContainer& oleword_;
    NodeTree tree_;
    TreeNode* openBookNode_ = nullptr;
    word::TMakeState ownMakeState_;
    word::TMakeState* makeState_ = &ownMakeState_;
};

// The messages of deleting and emptying the recycle bin.
std::string deleteQuestion(const std::string& caption);
inline const std::string kEmptyBinQuestion = "真的要清空回收站吗？";
inline const std::string kCannotDeleteTopLevel = "不能删除顶级节点！";

// The first node of the tree in tree order with the recycle bin's icon.
TreeNode* findRecycleBin(NodeTree& tree);
// The node after `start` in tree order (start itself not tested) whose
// caption contains `text`; none at the end of the tree. Never wraps.
TreeNode* findAfter(const TreeNode* start, const std::string& text);
// Depth of a node in its tree: 0 for a top-level node.
int depthOf(const TreeNode* node);

// The user library of the program folder, shown in a tree and held for
// editing while this lives (the library tree of the main window). Raises
// std::runtime_error when it cannot be opened.
class TUserLibrary {
public:
    TUserLibrary();
    ~TUserLibrary();
    NodeTree& tree() { return tree_; }
    store::TWordDocumentDbc& store() { return *store_; }
    // A node by its path (findNodePath); raises naming the path when there is
    // none, or when its kind is not `kind` (kKindNone: any).
    TreeNode* node(const std::string& path, int kind);

private:
    NodeTree tree_;
    std::unique_ptr<store::TWordDocumentDbc> store_;
};

// Finds a node of a tree by its path (store/node_path.h: captions joined by
// "/", "#k" for the k-th of equal siblings, the top caption optional). None
// when no node matches; store::NodePathError for a malformed path.
TreeNode* findNodePath(NodeTree& tree, const std::string& path);
// The path of a node that findNodePath finds again.
std::string nodePath(const TreeNode* node);

} // namespace bb::shell
