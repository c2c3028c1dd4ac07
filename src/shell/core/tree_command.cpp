/*
 * Carries out the node operations that the library tree and the outline tree share, on
 * store::NodeTree nodes. DeepCopy and WriteBack both go through detachedCopy, which builds the
 * whole copy outside any tree before anything is attached or removed, so a source lying under its
 * own target is read completely before it changes. copyRecord gives each copy its own document or
 * book record rather than a shared one. MoveBefore and Promote act through NodeTree::move; Promote
 * then re-icons the moved node's new surroundings.
 */
#include "shell/core/tree_command.h"

#include "common/ui_port.h"
#include "store/subtree.h"

#include <memory>
#include <vector>

namespace bb::shell {
namespace {

using namespace bb::store;

// A detached copy of the node and its subtree (built whole first, so that a
// copy placed inside its own source is safe).
std::unique_ptr<TreeNode> detachedCopy(const TreeNode& source) {
    // The top copy takes text, icons and record but not the expanded flag; only the nodes below it
    // copy that flag.
    auto top = std::make_unique<TreeNode>(source.text(), source.imageIndex(), source.selectedIndex());
    copyRecord(*top, source);
    struct Pending {
        const TreeNode* source;
        TreeNode* copy;
    };
    // An explicit stack instead of recursion: each entry pairs a source node with its copy, whose
    // children are still to be made, so a deep tree does not deepen the call stack.
    std::vector<Pending> stack{{&source, top.get()}};
    while (!stack.empty()) {
        Pending p = stack.back();
        stack.pop_back();
        // All children of one parent are added in a single pass, so sibling order matches the
        // source even though the stack pops the last pushed node first.
        for (std::size_t i = 0; i < p.source->childCount(); ++i) {
            const TreeNode* c = p.source->child(i);
            TreeNode* copy = p.copy->addChild(c->text(), c->imageIndex(), c->selectedIndex());
            copyRecord(*copy, *c);
            copy->setExpanded(c->expanded());
            stack.push_back({c, copy});
        }
    }
    return top;
}

} // namespace

void copyRecord(TreeNode& target, const TreeNode& source) {
    // A document record wins over a book id; a source with neither makes the target drop whatever
    // data it held, so the target ends with the source's kind of record.
    if (const Tiddoc* d = source.document()) target.setDocument(std::make_unique<Tiddoc>(*d));
    else if (const TIdBiaoshu* b = source.bookId()) target.setBookId(std::make_unique<TIdBiaoshu>(*b));
    else target.releaseData();
}

void TTreeCommand::ReiconNode(TreeNode* node, const TreeNode* parent) { reiconNode(node, parent); }

void TTreeCommand::ReiconSubtree(TreeNode* node) { reiconSubtree(node); }

bool TTreeCommand::MoveBefore(TreeNode* node, TreeNode* other) {
    if (!node || !other) return false;
    const int otherKind = nodeKind(other);
    if (otherKind == kKindLibraryRoot || otherKind == kKindEditRoot) return false;
    NodeTree* tree = node->tree();
    if (!tree || other->tree() != tree) return false;
    // other's expanded flag is taken before the move and set again after it, so the moved node
    // stays open or closed as it was.
    const bool expanded = other->expanded();
    bool moved;
    // Example: siblings A, B with node = B and other = A: B moves before A, giving B, A. In every
    // other case other is placed under node's parent just before node, wherever it was.
    if (node->prevSibling() == other && node->parent() == other->parent()) {
        moved = tree->move(node, node->parent(), other);
    } else {
        moved = tree->move(other, node->parent(), node);
    }
    other->setExpanded(expanded);
    return moved;
}

bool TTreeCommand::Promote(TreeNode* node) {
    if (!node) return false;
    const int kind = nodeKind(node);
    TreeNode* parent = node->parent();
    const int parentKind = nodeKind(parent);
    if (kind == kKindBook || kind == kKindDocument || !parent || parentKind == kKindLibraryRoot ||
        parentKind == kKindEditRoot) {
        ui().message(kCannotPromote, kCaptionWarning, MessageIcon::Warning);
        return false;
    }
    NodeTree* tree = node->tree();
    // The grandparent as new parent and the old parent as anchor: the node lands just before its
    // former parent, one level up.
    if (!tree || !tree->move(node, parent->parent(), parent)) return false;
    if (TreeNode* newParent = node->parent()) ReiconSubtree(newParent);
    return true;
}

TreeNode* TTreeCommand::DeepCopy(TreeNode* parent, const TreeNode* source, NodeTree* tree) {
    if (!source) return nullptr;
    auto copy = detachedCopy(*source);
    if (parent) return parent->appendChild(std::move(copy));
    if (!tree) return nullptr;
    // Without a parent the top node is made by the tree itself; its record is copied and the
    // detached children are moved over, always taking index 0 so their order is kept.
    TreeNode* top = tree->add(nullptr, copy->text(), copy->imageIndex(), copy->selectedIndex());
    copyRecord(*top, *copy);
    while (copy->hasChildren()) top->appendChild(copy->takeChild(0));
    return top;
}

void TTreeCommand::WriteBack(TreeNode* target, const TreeNode* source) {
    if (!target || !source || target == source) return;
    TreeUpdateGuard guard(target->tree());
    // The copy is made before target's children are removed, because source may lie among them and
    // would be destroyed first.
    auto copy = detachedCopy(*source);
    target->setText(copy->text());
    target->setIcons(copy->imageIndex(), copy->selectedIndex());
    copyRecord(*target, *copy);
    // Children go from the last one back; a node outside any tree only has them taken off.
    while (target->hasChildren()) {
        if (NodeTree* tree = target->tree()) tree->remove(target->lastChild());
        else target->takeChild(target->childCount() - 1);
    }
    while (copy->hasChildren()) target->appendChild(copy->takeChild(0));
}

bool TTreeCommand::IsInSubtree(const TreeNode* root, const TreeNode* node) {
    return root && node && root->isAncestorOf(node);
}

void TTreeCommand::ReleaseData(NodeTree& tree) { tree.releaseAllData(); }

} // namespace bb::shell
