/*
 * Holds one node by raw pointer, together with the store and tree it came from. Copy and Cut
 * replace whatever was held and clear its cut mark. Before Paste or Clear touch the node,
 * stillThere walks the tree to confirm it is still present. The Forget calls let owners drop the
 * reference before a subtree, tree or store goes away.
 */
#include "shell/core/copy_node.h"

#include "store/subtree.h"

namespace bb::shell {

using namespace bb::store;

Tcopynode::~Tcopynode() { Clear(); }

// Walks the whole tree on each call, so the cost grows with the size of the tree.
bool Tcopynode::stillThere() const {
    if (!node_ || !store_ || !tree_) return false;
    bool found = false;
    tree_->forEach([&](TreeNode& n) {
        if (&n == node_) found = true;
    });
    return found;
}

void Tcopynode::Clear() {
    if (stillThere()) node_->setCut(false);
    node_ = nullptr;
    store_ = nullptr;
}

bool Tcopynode::Copy(TreeNode* node, TWordDocumentDbc* store) {
    if (!node || !store || !node->parent()) return false;
    Clear();
    node_ = node;
    store_ = store;
    tree_ = node->tree();
    return true;
}

bool Tcopynode::Cut(TreeNode* node, TWordDocumentDbc* store) {
    const int kind = nodeKind(node);
    if (!node || !store || kind == kKindLibraryRoot || kind == kKindRecycleBin) return false;
    Clear();
    node_ = node;
    store_ = store;
    tree_ = node->tree();
    node->setCut(true);
    return true;
}

void Tcopynode::ForgetIfIn(const TreeNode* subtree) {
    if (!node_ || !subtree) return;
    if (!stillThere()) {
        node_ = nullptr;
        store_ = nullptr;
    } else if (subtree->isAncestorOf(node_)) {
        Clear();
    }
}

void Tcopynode::ForgetTree(const store::NodeTree* tree) {
    if (tree && tree_ == tree) {
        node_ = nullptr;
        store_ = nullptr;
        tree_ = nullptr;
    }
}

void Tcopynode::ForgetStore(const TWordDocumentDbc* store) {
    if (store && store_ == store) {
        node_ = nullptr; // the tree is going: its nodes are not touched
        store_ = nullptr;
    }
}

bool Tcopynode::Paste(TWordDocumentDbc& bookDbc, TreeNode* target) {
    if (!node_) return false;
    if (!stillThere()) {
        node_ = nullptr;
        store_ = nullptr;
        return false;
    }
    if (!target) return false;
    const bool cut = node_->cut();
    // Decided before the paste runs. A cut node pasted into its own store is moved, so the
    // clipboard lets it go; a copied node stays held for further pastes.
    const bool moves = cut && store_ == &bookDbc;
    if (!pasteSubtree(bookDbc, target, node_, *store_, cut)) return false;
    if (moves) {
        node_ = nullptr;
        store_ = nullptr;
    }
    return true;
}

} // namespace bb::shell
