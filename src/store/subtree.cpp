/*
 * Copies, moves, deletes and counts subtrees of tree nodes, carrying along the document contents
 * and macro files that the nodes' records name. Every walk keeps its own vector as a stack, so
 * deep trees do not deepen the call stack. copySubtree and deleteSubtree let pending UI events run
 * and step a progress window for each node they handle. pasteSubtree first applies the placement
 * rules, then either moves the node (same store) or copies it (copySubtree), and finally
 * reiconSubtree recomputes the icons of everything under the target.
 */
#include "store/subtree.h"

#include "common/file_util.h"
#include "common/program_folder.h"
#include "store/content.h"
#include "store/document_content.h"
#include "store/word_document_dbc.h"

#include <stdexcept>
#include <vector>

namespace bb::store {

TreeNode* copySubtree(TWordDocumentDbc& target, TreeNode* parent, TreeNode* source, TWordDocumentDbc& sourceStore,
                      Progress* progress, container::DocumentContainer* container) {
    if (!parent || !source) return nullptr;
    // Pairs a source node still to be copied with the copy that will become its parent.
    struct Pending {
        TreeNode* source;
        TreeNode* parent;
    };
    std::vector<Pending> stack{{source, parent}};
    TreeNode* top = nullptr;
    while (!stack.empty()) {
        Pending p = stack.back();
        stack.pop_back();
        // Pending events run before each node so the window stays responsive and a cancel click
        // can take effect. A cancel ends the loop and keeps the nodes already made.
        ui().processEvents();
        if (progress && progress->cancelled()) break;
        TreeNode* n = p.source;
        // The children are listed before the copy is made: a copy placed
        // inside its own source is not copied again.
        std::vector<TreeNode*> children;
        children.reserve(n->childCount());
        for (std::size_t i = 0; i < n->childCount(); ++i) children.push_back(n->child(i));

        // The copy is appended as the parent's last child. The first copy made is the copy of
        // `source`, and it is the one returned.
        TreeNode* copy = p.parent->addChild(n->text(), n->imageIndex(), n->selectedIndex());
        if (!top) top = copy;
        switch (nodeKind(n)) {
        case kKindDocument: {
            if (progress) progress->step();
            const Tiddoc* from = n->document();
            // A document node whose record is missing or has no store gets no document record in
            // the copy.
            if (from && from->store) {
                // The content is duplicated into the target's library, and the id it gets there
                // replaces the source's id in the new record.
                int m = copyDocument(from->store->dataSource(), from->contentId, target.dataSource(), container);
                auto doc = std::make_unique<Tiddoc>();
                doc->store = &target;
                doc->contentId = m;
                doc->pageBreakBefore = from->pageBreakBefore;
                doc->protectionType = from->protectionType;
                doc->protectionPassword = from->protectionPassword;
                copy->setDocument(std::move(doc));
            }
            break;
        }
        case kKindBook: {
            // A book node always gets a record. Without a source record, its macroNumber stays -1.
            auto book = std::make_unique<TIdBiaoshu>();
            if (const TIdBiaoshu* from = n->bookId())
                book->macroNumber = copyMacroFile(sourceStore.dataSource(), from->macroNumber, target.dataSource());
            copy->setBookId(std::move(book));
            break;
        }
        default: break;
        }
        // Children are pushed last to first, so they are popped and appended in their original
        // order under `copy`.
        for (std::size_t i = children.size(); i > 0; --i) stack.push_back({children[i - 1], copy});
    }
    return top;
}

int copyMacroFile(const TBookDataSource& from, int number, const TBookDataSource& to) {
    // The free number is taken for the target's macro name before the source file is checked. A
    // missing source therefore returns -1 without creating a folder or a file.
    std::string name = macroFile(to, -1);
    const int k = numberedFreeName(name);
    const std::string source = macroFile(from, number);
    if (!fileExists(source)) return -1;
    if (!ensureDocumentFolder(to)) throw std::runtime_error("cannot create the document folder " + documentFolder(to));
    // A nonzero result from copyFileReplacing counts as failure.
    if (copyFileReplacing(source, name) != 0) throw std::runtime_error("cannot copy " + source + " to " + name);
    return k;
}

// The store argument is not used. Only the nodes' own tree decides the move.
bool moveSubtree(TWordDocumentDbc&, TreeNode* parent, TreeNode* source) {
    // The nodes' own tree: the library tree or the outline's working copy of it.
    NodeTree* tree = source ? source->tree() : nullptr;
    // Both nodes must belong to the same tree. A null node or a node outside any tree refuses the
    // move.
    if (!tree || !parent || parent->tree() != tree) return false;
    if (!tree->move(source, parent)) return false;
    // Once the node has been placed, its cut mark is cleared.
    source->setCut(false);
    return true;
}

void deleteSubtree(TWordDocumentDbc& store, TreeNode* node) {
    // The node's own tree: the library tree or the outline's working copy.
    NodeTree* tree = node ? node->tree() : nullptr;
    if (!tree) return;
    // The window is sized by countNodes, and enter steps it once per node. The root step is not
    // counted, and document children are never entered.
    auto progress = ui().progress(kProgressText, countNodes(node), true);
    progress->hideCancel();
    const TBookDataSource& source = store.dataSource();

    // Each node: its own step and records first, then its children one by
    // one (each removed whole before the next), then the node itself.
    struct Frame {
        TreeNode* node;
        std::size_t left;
    };
    std::vector<Frame> stack;
    // A document node is freed and removed at once, together with any children it has, which are
    // not entered. Any other node has its book record handled and is pushed with its current child
    // count. False only on cancel, and what was removed stays removed.
    auto enter = [&](TreeNode* d) -> bool {
        ui().processEvents();
        progress->step();
        if (progress->cancelled()) return false;
        if (nodeKind(d) == kKindDocument) {
            if (const Tiddoc* doc = d->document()) {
                // Frees the content row first and then deletes the document file named by the same
                // id.
                releaseContent(source, doc->contentId);
                removeFile(documentFile(source, doc->contentId));
                d->releaseData();
            }
            tree->remove(d);
            return true;
        }
        if (const TIdBiaoshu* book = d->bookId(); book && nodeKind(d) == kKindBook) {
            // Only a book with a macro number of 0 or more has a file to delete.
            if (book->macroNumber >= 0) removeFile(macroFile(source, book->macroNumber));
            d->releaseData();
        }
        stack.push_back({d, d->childCount()});
        return true;
    };
    if (!enter(node)) return;
    while (!stack.empty()) {
        Frame& f = stack.back();
        // firstChild is always the next child to visit, because each entered child is removed
        // before the loop returns to this frame. A document goes at once; any other node goes when
        // its own frame pops. `left` caps the visits at the count recorded on entry.
        if (f.left > 0 && f.node->firstChild()) {
            --f.left;
            if (!enter(f.node->firstChild())) return;
            continue;
        }
        TreeNode* done = f.node;
        stack.pop_back();
        // The node is removed after its children, so the order is post-order.
        tree->remove(done);
    }
}

// The start node itself is never counted. Non-document children are searched further. Example: a
// book with two documents and a title holding one more document gives 3.
int countDocuments(const TreeNode* node) {
    if (!node) return 0;
    int count = 0;
    std::vector<const TreeNode*> stack{node};
    while (!stack.empty()) {
        const TreeNode* n = stack.back();
        stack.pop_back();
        for (std::size_t i = 0; i < n->childCount(); ++i) {
            const TreeNode* c = n->child(i);
            if (nodeKind(c) == kKindDocument) ++count;
            else stack.push_back(c);
        }
    }
    return count;
}

int countNodes(const TreeNode* node) { return node ? static_cast<int>(node->descendantCount()) : 0; }

} // namespace bb::store

namespace bb::store {

// Example: under a parent whose icon is kTitle1 + 2, the node gets kTitle1 + 3. Under a parent at
// kBeyondTitle9, it stays at kBeyondTitle9. The book test comes first, so a book parent always
// yields kTitle1.
void reiconNode(TreeNode* node, const TreeNode* parent) {
    if (!node || !parent) return;
    const int kind = nodeKind(node);
    if (kind == kKindDocument) return;
    const int parentKind = nodeKind(parent);
    const int parentIcon = parent->imageIndex();
    if (parentKind == kKindBook) {
        node->setIcons(icons::kTitle1, icons::kTitle1);
    } else if (parentIcon >= icons::kTitle1 && parentIcon <= icons::kBeyondTitle9) {
        const int icon = parentIcon == icons::kBeyondTitle9 ? icons::kBeyondTitle9 : parentIcon + 1;
        node->setIcons(icon, icon);
    } else if (parentKind == kKindLibraryRoot || parentKind == kKindFolder) {
        if (kind == kKindBook || kind == kKindTitle) node->setIcons(icons::kBook, icons::kBookSelected);
        else if (kind == kKindFolder || kind == kKindLibraryRoot) node->setIcons(icons::kFolder, icons::kFolderSelected);
    }
}

// `node` itself keeps its icons. Each child is re-iconed when its parent is popped, which is
// before the child's own children are handled, so every level is derived from its parent's new
// icon.
void reiconSubtree(TreeNode* node) {
    if (!node) return;
    std::vector<TreeNode*> stack{node};
    while (!stack.empty()) {
        TreeNode* n = stack.back();
        stack.pop_back();
        for (std::size_t i = n->childCount(); i > 0; --i) stack.push_back(n->child(i - 1));
        for (std::size_t i = 0; i < n->childCount(); ++i) reiconNode(n->child(i), n);
    }
}

bool pasteSubtree(TWordDocumentDbc& store, TreeNode* target, TreeNode* node, TWordDocumentDbc& from, bool cut) {
    if (!node || !target) return false;
    const int kind = nodeKind(node);
    const int targetKind = nodeKind(target);
    // Only folders and books are restricted. Documents and titles may go under any target that
    // passes the next check.
    if ((kind == kKindFolder || kind == kKindBook) &&
        !(targetKind == kKindFolder || targetKind == kKindRecycleBin || targetKind == kKindLibraryRoot)) {
        ui().message(messages::kCannotPasteHere, kCaptionWarning, MessageIcon::Warning);
        return false;
    }
    // Pasting a node under its own descendant would make a cycle, so it is refused.
    if (node->isAncestorOf(target)) {
        ui().message(messages::kWrongOperation, "", MessageIcon::None);
        return false;
    }
    {
        auto progress = ui().progress(kProgressText, countDocuments(node), true);
        container::DocumentContainer scratch; // the progress window's own container
        if (cut) {
            // A cut node is moved only when both stores are the same object. A cut from another
            // store changes nothing, yet the function still returns true.
            if (&from == &store) moveSubtree(store, target, node);
        } else {
            copySubtree(store, target, node, from, progress.get(), &scratch);
        }
        // The whole target subtree is re-iconed, not only the pasted node.
        reiconSubtree(target);
    }
    return true;
}

} // namespace bb::store
