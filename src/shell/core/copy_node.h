// The tree clipboard: one node copied or cut, with the store it belongs to,
// and the paste under a target node of the library or outline tree.
#pragma once

#include "store/node_tree.h"
#include "store/word_document_dbc.h"

namespace bb::shell {

using store::TreeNode;
using store::TWordDocumentDbc;

class Tcopynode {
public:
    Tcopynode() = default;
    ~Tcopynode();
    Tcopynode(const Tcopynode&) = delete;
    Tcopynode& operator=(const Tcopynode&) = delete;

    TreeNode* node() const { return node_; }
    TWordDocumentDbc* store() const { return store_; }
    bool empty() const { return node_ == nullptr; }
    bool isCut() const { return node_ && node_->cut(); }

    // Takes the node without the cut mark; a top-level node is not taken
    // (false). The previous node's cut mark is cleared.
    bool Copy(TreeNode* node, TWordDocumentDbc* store);
    // Takes the node and marks it as cut; a library root or the recycle bin
    // is not taken (false).
    bool Cut(TreeNode* node, TWordDocumentDbc* store);
    // Forgets the node (its cut mark cleared).
    void Clear();
    // Forgets the node when it lies in the subtree about to be deleted.
    void ForgetIfIn(const TreeNode* subtree);
    // Forgets the node when its store is reloaded or closed.
    void ForgetStore(const TWordDocumentDbc* store);
    // Forgets the node when it was taken from this tree (which is rebuilt).
    void ForgetTree(const store::NodeTree* tree);

    // Pastes the node under target in bookDbc's tree with the paste rules:
    // a folder or a book only under a folder, the recycle bin or a library
    // root ("不能粘贴到该节点下！"), nothing into its own subtree ("操作错误！");
    // a cut node of bookDbc moves there and the clipboard empties, a cut node
    // of another store is not pasted, anything else is copied with its
    // contents under a cancellable progress window; then the target's
    // subtree is re-iconed. True when the paste is done: the caller saves the
    // library tree. An empty clipboard does nothing (false).
    bool Paste(TWordDocumentDbc& bookDbc, TreeNode* target);

private:
    // True while the node is still in the tree it was taken from (found by
    // address, so a node freed behind the clipboard's back is never touched).
    // That tree is its store's tree or the outline's working copy of it.
    bool stillThere() const;

    TreeNode* node_ = nullptr;
    store::NodeTree* tree_ = nullptr;
    TWordDocumentDbc* store_ = nullptr;
};

} // namespace bb::shell
