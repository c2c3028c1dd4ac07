/*
 * Keeps a working copy of one library book in its own tree, under an edit root. openBook
 * deep-copies the library book there and mirrors the library's recycle bin as a second top-level
 * node. Commands edit the copy, and writeBackAndSave copies the book back onto openBookNode_ in
 * the library tree and saves it; after a delete the outline's bin is copied back as well.
 * makeState_ gates adding titles, documents and covers while a make runs. TUserLibrary opens the
 * user's library into its own tree and resolves node paths, naming the first missing caption.
 */
#include "shell/core/outline.h"

#include "common/file_util.h"
#include "people/book_dbc_manage.h"
#include "shell/core/copy_node.h"
#include "shell/core/tree_command.h"
#include "store/subtree.h"
#include "common/ui_port.h"
#include "store/document_content.h"
#include "store/node_path.h"
#include "store/word_document_dbc.h"
#include "word/book_style.h"
#include "word/ole_word_command.h"

#include <stdexcept>

namespace bb::shell {

using namespace bb::store;

TOutline::TOutline(TWordDocumentDbc& library, container::DocumentContainer& oleword)
    : library_(library), oleword_(oleword) {
    // The tree starts with the edit root as a top-level node; book() reads that root's first
    // child.
    tree_.add(nullptr, kEditRootCaption, icons::kEditRoot, icons::kEditRoot);
}

TOutline::TOutline(TWordDocumentDbc& library, container::DocumentContainer& oleword, word::TMakeState& makeState)
    : TOutline(library, oleword) {
    // addTitle, addDocument and setCover read the make state through this pointer, so they need an
    // outline built with this constructor.
    makeState_ = &makeState;
}

void TOutline::closeBook() {
    TreeUpdateGuard guard(&tree_);
    TreeNode* root = editRoot();
    while (root && root->hasChildren()) tree_.remove(root->lastChild());
    // Clearing this stops later write-backs into the library.
    openBookNode_ = nullptr;
}

bool TOutline::deleteNode(TreeNode* node, Tcopynode& clipboard) {
    const int kind = nodeKind(node);
    // Only titles and documents can be deleted from the outline.
    if (kind != kKindTitle && kind != kKindDocument) return false;
    if (ui().question(deleteQuestion(node->text()), kCaptionWarning, Buttons::YesNo, Answer::No) != Answer::Yes)
        return false;
    clipboard.ForgetIfIn(node);
    TreeNode* bin = recycleBin();
    if (!bin) bin = tree_.add(nullptr, kRecycleBinCaption, icons::kRecycleBin, icons::kRecycleBin);
    if (bin->isAncestorOf(node)) {
        deleteSubtree(library_, node);
    } else {
        Tcopynode moving;
        moving.Cut(node, &library_);
        moving.Paste(library_, bin);
    }
    // The book is written back first. The outline's bin then replaces the library's bin, which is
    // made when missing, so the library matches the outline.
    if (openBookNode_ && book()) TTreeCommand().WriteBack(openBookNode_, book());
    if (NodeTree* libraryTree = library_.treeView()) {
        TreeNode* libraryBin = findRecycleBin(*libraryTree);
        if (!libraryBin)
            libraryBin = libraryTree->add(nullptr, kRecycleBinCaption, icons::kRecycleBin, icons::kRecycleBin);
        TTreeCommand().WriteBack(libraryBin, bin);
    }
    library_.saveTree();
    return true;
}

bool TOutline::emptyRecycleBin(TreeNode* bin, Tcopynode& clipboard) {
    if (nodeKind(bin) != kKindRecycleBin || bin->tree() != &tree_) return false;
    if (ui().question(kEmptyBinQuestion, kCaptionWarning, Buttons::YesNo, Answer::No) != Answer::Yes) return false;
    clipboard.ForgetIfIn(bin);
    deleteSubtree(library_, bin);
    if (NodeTree* libraryTree = library_.treeView()) {
        // Its documents went with the outline's bin already.
        if (TreeNode* libraryBin = findRecycleBin(*libraryTree)) {
            // The clipboard forgets the library bin before that bin is removed, as it did the
            // outline's.
            clipboard.ForgetIfIn(libraryBin);
            libraryTree->remove(libraryBin);
        }
    }
    library_.saveTree();
    return true;
}

bool TOutline::moveUp(TreeNode* node) {
    if (!node || !node->prevSibling()) return false;
    // The expanded state is kept across the move.
    const bool expanded = node->expanded();
    const bool moved = TTreeCommand().MoveBefore(node, node->prevSibling());
    node->setExpanded(expanded);
    if (moved) writeBackAndSave();
    return moved;
}

bool TOutline::moveDown(TreeNode* node) {
    if (!node || !node->nextSibling()) return false;
    const bool expanded = node->expanded();
    TreeNode* next = node->nextSibling();
    bool moved;
    // Example: with siblings A, B and C, moving A down places it before C, giving B, A, C.
    if (TreeNode* afterNext = next->nextSibling()) moved = tree_.move(node, node->parent(), afterNext);
    else moved = TTreeCommand().MoveBefore(next, node); // the last two swap
    node->setExpanded(expanded);
    // Unlike moveUp, this writes back and saves even when the move fails.
    writeBackAndSave();
    return moved;
}

bool TOutline::promote(TreeNode* node) {
    // Only a node whose parent lies at depth 2 or deeper (not the book's own child).
    if (!node || depthOf(node->parent()) < 2) return false;
    // Depths run edit root 0, book 1, its children 2, so only nodes at depth 3 or deeper are
    // promoted. The outline is saved even when promotion is refused.
    const bool moved = TTreeCommand().Promote(node);
    writeBackAndSave();
    return moved;
}

bool TOutline::paste(Tcopynode& clipboard, TreeNode* target) {
    // Only targets in this outline's own tree are taken.
    if (!target || target->tree() != &tree_) return false;
    if (!clipboard.Paste(library_, target)) return false;
    writeBackAndSave();
    return true;
}

bool TOutline::canDrop(const TreeNode* dragged, const TreeNode* target) const {
    const int kind = nodeKind(dragged);
    if (!dragged || !target || dragged->tree() != &tree_ || target->tree() != &tree_) return false;
    if (kind == kKindLibraryRoot || kind == kKindEditRoot || kind == kKindBook) return false;
    // A depth of 2 or more keeps drops inside the book. Drops onto the edit root, the book itself,
    // a top-level bin or the bin's direct children are refused.
    return depthOf(target) >= 2 && !dragged->isAncestorOf(target);
}

bool TOutline::drop(TreeNode* dragged, TreeNode* target) {
    if (!canDrop(dragged, target)) return false;
    if (!TTreeCommand().MoveBefore(target, dragged)) return false;
    if (nodeKind(dragged) != kKindDocument && dragged->parent()) TTreeCommand().ReiconSubtree(dragged->parent());
    writeBackAndSave();
    return true;
}

std::string deleteQuestion(const std::string& caption) { return "真的要删除 '" + caption + "' 吗？"; }

// The bin is recognized by its icon, not its caption, and the first match in the walk wins.
TreeNode* findRecycleBin(NodeTree& tree) {
    for (TreeNode* n = tree.first(); n; n = n->next())
        if (n->imageIndex() == icons::kRecycleBin) return n;
    return nullptr;
}

// The search starts after start itself and matches captions that contain text; it does not wrap
// around.
TreeNode* findAfter(const TreeNode* start, const std::string& text) {
    if (!start) return nullptr;
    for (TreeNode* n = start->next(); n; n = n->next())
        if (n->text().find(text) != std::string::npos) return n;
    return nullptr;
}

// Counts parents: a top-level node is 0, a book under the edit root 1, its titles 2. Null gives
// -1.
int depthOf(const TreeNode* node) {
    if (!node) return -1;
    int depth = 0;
    for (const TreeNode* p = node->parent(); p; p = p->parent()) ++depth;
    return depth;
}

TreeNode* TOutline::book() const {
    TreeNode* root = editRoot();
    return root ? root->firstChild() : nullptr;
}

// Only top-level nodes are searched here, unlike findRecycleBin.
TreeNode* TOutline::recycleBin() const {
    for (std::size_t i = 0; i < tree_.topLevelCount(); ++i)
        if (tree_.topLevel(i)->imageIndex() == icons::kRecycleBin) return tree_.topLevel(i);
    return nullptr;
}

bool TOutline::openBook(TreeNode* libraryBook) {
    if (!libraryBook || libraryBook->imageIndex() != icons::kBook) return false;
    tree_.beginUpdate();
    TreeNode* root = editRoot();
    while (root->hasChildren()) tree_.remove(root->lastChild());
    openBookNode_ = libraryBook;
    // The library book is deep-copied under the edit root and becomes book().
    TTreeCommand().DeepCopy(root, libraryBook, &tree_);
    root->setExpanded(true);
    book()->setExpanded(true);
    // The bin is mirrored inside the same update, replacing any older copy.
    mirrorRecycleBin();
    tree_.endUpdate();
    return true;
}

void TOutline::mirrorRecycleBin() {
    if (TreeNode* bin = recycleBin()) tree_.remove(bin);
    NodeTree* libraryTree = library_.treeView();
    if (!libraryTree) return;
    for (std::size_t i = 0; i < libraryTree->topLevelCount(); ++i) {
        TreeNode* top = libraryTree->topLevel(i);
        if (top->imageIndex() == icons::kRecycleBin) {
            // Copied as a top-level node, beside the edit root.
            TTreeCommand().DeepCopy(nullptr, top, &tree_);
            return;
        }
    }
}

bool TOutline::writeBackAndSave() {
    // With no book open nothing is written back, but the library tree is still saved. The result
    // is the save's.
    if (openBookNode_ && book()) TTreeCommand().WriteBack(openBookNode_, book());
    return library_.saveTree();
}

TreeNode* TOutline::addTitle(TreeNode* selected) {
    if (makeState_->state != word::kMakeIdle) return nullptr;
    const int kind = nodeKind(selected);
    if (kind != kKindBook && kind != kKindTitle) return nullptr;
    word::TOleWordCommand cmd;
    cmd.Unprotect(oleword_, -10, "");
    int icon = icons::kTitle1;
    // A subtitle's icon is one above its parent's, capped at kBeyondTitle9; a title directly under
    // the book gets kTitle1.
    if (kind == kKindTitle) icon = std::min(selected->imageIndex() + 1, icons::kBeyondTitle9);
    TreeNode* node = selected->addChild(kNewTitleCaption, icon, icon);
    selected->setExpanded(true);
    // The new title holds no document, so the container is emptied.
    cmd.ClearDocument(oleword_);
    writeBackAndSave();
    return node;
}

TreeNode* TOutline::addDocument(TreeNode* selected, const word::TBookStyle& style) {
    if (makeState_->state != word::kMakeIdle) return nullptr;
    const int kind = nodeKind(selected);
    if (kind != kKindBook && kind != kKindTitle) return nullptr;
    // The template, not whatever the container showed last: a document shown
    // before carries its own styles, which the new one must not inherit.
    word::TOleWordCommand cmd;
    cmd.OpenDocumentFile(style.CurrentTemplatePath(), oleword_);
    cmd.ShowInPlace(oleword_, false, 0);
    cmd.ClearDocument(oleword_);
    // The empty content made from the template is stored at once, and its id is recorded on the
    // new node.
    const int id = createDocument(library_, oleword_);
    auto record = std::make_unique<Tiddoc>();
    record->store = &library_;
    record->contentId = id;
    TreeNode* node = selected->addChild(selected->text() + kNewDocumentSuffix, icons::kDocument, icons::kDocumentSelected);
    node->setDocument(std::move(record));
    selected->setExpanded(true);
    writeBackAndSave();
    return node;
}

bool TOutline::makeBook(word::TMakeBook& make) {
    // A failed make saves nothing.
    if (!word::MakeBook(make)) return false;
    writeBackAndSave();
    return true;
}

bool TOutline::rename(TreeNode* node, const std::string& text) {
    const int kind = nodeKind(node);
    if (!node || kind == kKindEditRoot || kind == kKindRecycleBin) return false;
    node->setText(text);
    return writeBackAndSave();
}

bool TOutline::setCover(TreeNode* document, bool on) {
    // A cover change is taken only when idle, and only for nodes inside the open book.
    if (makeState_->state != word::kMakeIdle || !book() || !book()->isAncestorOf(document)) return false;
    if (!store::setCover(document, on)) return false;
    return writeBackAndSave();
}

TUserLibrary::TUserLibrary() {
    TBookDbcmanage manage;
    store_ = std::make_unique<TWordDocumentDbc>(manage.userDataSource(), &tree_, files::ShareMode::Edit);
    // Construction throws when the library or its tree file cannot be opened.
    if (!libraryExists(store_->dataSource()) || !store_->holdsTreeFile())
        throw std::runtime_error("the user library " + store_->dataSource().treeFile + " cannot be opened");
}

TUserLibrary::~TUserLibrary() = default;

TreeNode* TUserLibrary::node(const std::string& path, int kind) {
    TreeNode* n = findNodePath(tree_, path);
    if (!n) {
        // Name the first caption that is missing, so a typing error is found at once.
        std::string reached;
        // Each caption is escaped and given #index when its index exceeds 1, and the path is
        // rebuilt one level at a time. Example: for A/B/C with A/B present and C missing, the
        // message ends (A/B has no "C"). If every prefix resolves, the general message follows.
        for (const auto& part : store::splitNodePath(path)) {
            std::string piece = store::escapeCaption(part.caption);
            if (part.index > 1) piece += "#" + std::to_string(part.index);
            const std::string next = reached.empty() ? piece : reached + "/" + piece;
            if (!findNodePath(tree_, next))
                throw std::runtime_error("no node " + path + " in the user library" +
                                         (reached.empty() ? "" : " (" + reached + " has no \"" + piece + "\")"));
            reached = next;
        }
        throw std::runtime_error("no node " + path + " in the user library");
    }
    if (kind != kKindNone && nodeKind(n) != kind) {
        // The names are indexed by kind number; a kind outside 0 to 6 reads as "that kind".
        static const char* names[] = {"a document", "a title", "a book", "a folder", "a recycle bin", "a library root",
                                      "an edit root"};
        throw std::runtime_error(path + " is not " + std::string(kind >= 0 && kind <= 6 ? names[kind] : "that kind"));
    }
    return n;
}

TreeNode* findNodePath(NodeTree& tree, const std::string& path) { return store::findNodePath(tree, path); }

std::string nodePath(const TreeNode* node) { return store::nodePath(node); }

} // namespace bb::shell
