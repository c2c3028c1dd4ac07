/*
 * Runs the library tree commands against bookDbc_ and saves its tree after each change. A delete
 * first makes the shared clipboard forget the doomed nodes and closes the outline's book if it
 * lies inside. The node is then removed for good when it is already in the recycle bin, or
 * otherwise moved there with a private Tcopynode, so the shared clipboard is left untouched.
 */
#include "shell/core/library_commands.h"

#include "common/ui_port.h"
#include "shell/core/tree_command.h"
#include "store/project_package.h"
#include "store/subtree.h"
#include "store/word_document_dbc.h"

namespace bb::shell {

using namespace bb::store;

TreeNode* TLibraryCommands::addChild(TreeNode* selected, bool book) {
    if (!selected) {
        ui().message(messages::kSelectNodeFirst, kCaptionInfo, MessageIcon::Warning);
        return nullptr;
    }
    const int kind = nodeKind(selected);
    // Other kinds are refused without a message.
    if (kind != kKindLibraryRoot && kind != kKindFolder) return nullptr;
    TreeNode* node;
    if (book) {
        node = selected->addChild(kNewBookCaption, icons::kBook, icons::kBookSelected);
        // Only books carry an id record; folders get none.
        node->setBookId(std::make_unique<TIdBiaoshu>());
    } else {
        node = selected->addChild(kNewFolderCaption, icons::kFolder, icons::kFolderSelected);
    }
    selected->setExpanded(true);
    bookDbc_.saveTree();
    return node;
}

TreeNode* TLibraryCommands::addFolder(TreeNode* selected) { return addChild(selected, false); }
TreeNode* TLibraryCommands::addBook(TreeNode* selected) { return addChild(selected, true); }

bool TLibraryCommands::rename(TreeNode* node, const std::string& text) {
    if (!node || nodeKind(node) == kKindRecycleBin) return false;
    node->setText(text);
    return bookDbc_.saveTree();
}

void TLibraryCommands::closeBookIn(const TreeNode* subtree) {
    if (!outline_ || !outline_->openBookNode() || !subtree->isAncestorOf(outline_->openBookNode())) return;
    // The outline's nodes are about to be removed, so the clipboard first drops any node taken
    // from that tree.
    clipboard_.ForgetTree(&outline_->tree());
    outline_->closeBook();
}

bool TLibraryCommands::deleteNode(TreeNode* node) {
    if (!node) return false;
    if (!node->parent()) {
        ui().message(kCannotDeleteTopLevel, kCaptionWarning, MessageIcon::Warning);
        return false;
    }
    if (ui().question(deleteQuestion(node->text()), kCaptionWarning, Buttons::YesNo, Answer::No) != Answer::Yes)
        return false;
    // The clipboard and the outline let go before the node is moved or deleted.
    clipboard_.ForgetIfIn(node);
    closeBookIn(node);
    NodeTree* tree = node->tree();
    TreeNode* bin = findRecycleBin(*tree);
    // A missing bin is recreated at the top level, as happens after emptying it.
    if (!bin) bin = tree->add(nullptr, kRecycleBinCaption, icons::kRecycleBin, icons::kRecycleBin);
    if (bin->isAncestorOf(node)) {
        deleteSubtree(bookDbc_, node);
    } else {
        Tcopynode moving;
        // A Cut followed by a Paste into the same store moves the subtree into the bin.
        moving.Cut(node, &bookDbc_);
        moving.Paste(bookDbc_, bin);
    }
    bookDbc_.saveTree();
    return true;
}

bool TLibraryCommands::emptyRecycleBin(TreeNode* bin) {
    if (nodeKind(bin) != kKindRecycleBin) return false;
    if (ui().question(kEmptyBinQuestion, kCaptionWarning, Buttons::YesNo, Answer::No) != Answer::Yes) return false;
    clipboard_.ForgetIfIn(bin);
    closeBookIn(bin);
    // The bin node itself is deleted; the next delete recreates it.
    deleteSubtree(bookDbc_, bin);
    bookDbc_.saveTree();
    return true;
}

bool TLibraryCommands::moveUp(TreeNode* node) {
    if (!node || nodeKind(node) == kKindLibraryRoot || !node->prevSibling()) return false;
    if (!TTreeCommand().MoveBefore(node, node->prevSibling())) return false;
    // After a non-document moves, the parent's subtree is re-iconed; documents keep their icons.
    if (nodeKind(node) != kKindDocument && node->parent()) TTreeCommand().ReiconSubtree(node->parent());
    bookDbc_.saveTree();
    return true;
}

bool TLibraryCommands::moveDown(TreeNode* node) {
    if (!node || nodeKind(node) == kKindLibraryRoot || !node->nextSibling()) return false;
    if (!TTreeCommand().MoveBefore(node->nextSibling(), node)) return false;
    if (nodeKind(node) != kKindDocument && node->parent()) TTreeCommand().ReiconSubtree(node->parent());
    bookDbc_.saveTree();
    return true;
}

bool TLibraryCommands::promote(TreeNode* node) {
    const bool moved = TTreeCommand().Promote(node);
    bookDbc_.saveTree();
    return moved;
}

bool TLibraryCommands::paste(TreeNode* target) {
    if (!clipboard_.Paste(bookDbc_, target)) return false;
    bookDbc_.saveTree();
    return true;
}

bool TLibraryCommands::canDrop(const TreeNode* dragged, const TreeNode* target) const {
    const int kind = nodeKind(dragged);
    if (!dragged || !target || kind == kKindLibraryRoot || kind == kKindEditRoot) return false;
    if (dragged->tree() != target->tree()) return false;
    // Library roots and edit roots are never dragged, and both nodes must share one tree.
    // Top-level targets are refused, and so is a drop into the dragged node's own subtree.
    return target->parent() != nullptr && !dragged->isAncestorOf(target);
}

bool TLibraryCommands::drop(TreeNode* dragged, TreeNode* target) {
    if (!canDrop(dragged, target)) return false;
    if (!TTreeCommand().MoveBefore(target, dragged)) return false;
    if (nodeKind(dragged) != kKindDocument && dragged->parent()) TTreeCommand().ReiconSubtree(dragged->parent());
    bookDbc_.saveTree();
    return true;
}

} // namespace bb::shell
