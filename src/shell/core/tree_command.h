// The node operations the library tree and the outline tree share: re-icon
// after a placement, move-before, promote, deep copy, write-back, subtree
// test and the release of every record. No state; make one, call, drop it.
//
// A node owns its record, so the copies made here carry copies of their
// source's records (same content id, same store, same fields) where the
// widget-based tree shared one record between both nodes; a write-back
// carries the edited copies back the same way.
#pragma once

#include "store/node_tree.h"

#include <string>

namespace bb::shell {

using store::NodeTree;
using store::TreeNode;

inline const std::string kCannotPromote = "该节点不能升级！"; // "警告", warning icon

class TTreeCommand {
public:
    // A document keeps its icons; under a book a node becomes a level-1
    // title, under a title one level deeper (22 beyond level 9); under a
    // library root or a folder a book or a title becomes a book, a folder or
    // a library root a folder; under any other parent the icons stay.
    void ReiconNode(TreeNode* node, const TreeNode* parent);
    // Re-icons every node below `node`, each against its parent, in order.
    void ReiconSubtree(TreeNode* node);
    // With `node` other's next sibling, node moves before other (they swap);
    // otherwise other moves to just before node. False (nothing moved) for a
    // library root or an edit root as `other`, no node, or a move into the
    // moved node's own subtree.
    bool MoveBefore(TreeNode* node, TreeNode* other);
    // One level up: the node moves to just before its parent and the subtree
    // of its new parent is re-iconed. A book, a document, or a child of a
    // library root or an edit root (or a top-level node) is refused with
    // kCannotPromote. True when the node moved.
    bool Promote(TreeNode* node);
    // Appends under `parent` (nullptr: a top-level node of `tree`) a copy of
    // `source` with its subtree, texts, icons and records. Returns the copy.
    TreeNode* DeepCopy(TreeNode* parent, const TreeNode* source, NodeTree* tree = nullptr);
    // Target takes source's text, icons and record; its children are replaced
    // by copies of source's children. Nothing happens when either is none.
    void WriteBack(TreeNode* target, const TreeNode* source);
    // True when node is root or lies below it.
    bool IsInSubtree(const TreeNode* root, const TreeNode* node);
    // Frees every node's record and clears its data.
    void ReleaseData(NodeTree& tree);
};

// A copy of a node's record (document or book identifier), or none.
void copyRecord(TreeNode& target, const TreeNode& source);

} // namespace bb::shell
