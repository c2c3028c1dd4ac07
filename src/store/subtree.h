// Subtree operations that carry what the records point to: deep copy with new
// contents and new macro files (also from another library), move within one
// library, permanent deletion that frees contents, and the node counts that
// size the progress window.
//
// Nothing here recurses: deep trees are walked with explicit stacks.
// Database and file errors are not caught: they end the operation at the
// node where they occur, and what was done before stays done.
#pragma once

#include "common/ui_port.h"
#include "platform/container/document_container.h"
#include "store/data_source.h"
#include "store/node_tree.h"

namespace bb::store {

class TWordDocumentDbc;

// The text of the progress window of the long tree operations.
inline const std::string kProgressText = "请稍后...";

// Appends a copy of `source` (a node of `sourceStore`'s tree, or of the same
// store) as the last child of `parent` in `target`'s tree, with its subtree.
// Documents get new ids in the target's library, books new macro files.
// Before each node pending messages run and the progress window's stop flag
// is tested: a set flag ends the copy, keeping what was copied. Each document
// advances the progress by one. `container` (the progress window's own) turns
// documents known only by their "Content" value into document files first;
// none copies them as values. Returns the new node (nullptr when nothing was
// copied).
TreeNode* copySubtree(TWordDocumentDbc& target, TreeNode* parent, TreeNode* source, TWordDocumentDbc& sourceStore,
                      Progress* progress, container::DocumentContainer* container);

// Copies the macro file of number n of library A into library B under the
// first free number there and returns that number; -1 when A has no such file
// (no file is then made). Raises std::runtime_error when the copy fails.
int copyMacroFile(const TBookDataSource& from, int number, const TBookDataSource& to);

// Moves `source` with its subtree and records under `parent` as its last
// child, within one store; contents and files stay as they are. False when
// the move is impossible (parent in the source's subtree, another tree). The
// nodes may be the library tree's or those of the outline's working copy.
bool moveSubtree(TWordDocumentDbc& store, TreeNode* parent, TreeNode* source);

// Deletes the node and its subtree for good: rows freed, document files and
// macro files deleted, nodes removed from the node's own tree (the library
// tree or the outline's working copy). Shows its own progress window without a
// cancel button.
void deleteSubtree(TWordDocumentDbc& store, TreeNode* node);

// Icons after a node is placed under a parent: a document keeps its icons;
// under a book a node becomes a level-1 title, under a title one level deeper
// (level 9 and beyond: icon 22); under a library root or a folder a book or a
// title becomes a book and a folder or a library root a folder. Under any
// other parent the icons stay.
void reiconNode(TreeNode* node, const TreeNode* parent);
// Re-icons every node below `node` against its new parent, in tree order.
void reiconSubtree(TreeNode* node);

namespace messages {
inline const std::string kCannotPasteHere = "不能粘贴到该节点下！"; // "警告", warning icon
inline const std::string kWrongOperation = "操作错误！";            // plain message
} // namespace messages

// The paste of the tree commands, without the clipboard: a folder or a book
// goes only under a folder, the recycle bin or a library root; nothing goes
// into its own subtree. A cut node of this store moves under the target; a
// cut node of another store is not pasted; otherwise the node is copied with
// its contents, with a cancellable progress window. Then the target's subtree
// is re-iconed. False when a rule refused the paste (with its message).
bool pasteSubtree(TWordDocumentDbc& store, TreeNode* target, TreeNode* node, TWordDocumentDbc& from, bool cut);

// Document nodes below the node (a document's own children are not entered).
int countDocuments(const TreeNode* node);
// Nodes below the node, of any kind.
int countNodes(const TreeNode* node);

} // namespace bb::store
