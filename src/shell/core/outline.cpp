#include "shell/core/outline.h"

#include "common/file_util.h"
#include "people/book_dbc_manage.h"
#include "shell/core/tree_command.h"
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
    tree_.add(nullptr, kEditRootCaption, icons::kEditRoot, icons::kEditRoot);
}

TreeNode* TOutline::book() const {
    TreeNode* root = editRoot();
    return root ? root->firstChild() : nullptr;
}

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
    TTreeCommand().DeepCopy(root, libraryBook, &tree_);
    root->setExpanded(true);
    book()->setExpanded(true);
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
            TTreeCommand().DeepCopy(nullptr, top, &tree_);
            return;
        }
    }
}

bool TOutline::writeBackAndSave() {
    if (openBookNode_ && book()) TTreeCommand().WriteBack(openBookNode_, book());
    return library_.saveTree();
}

TreeNode* TOutline::addTitle(TreeNode* selected) {
    if (makeState_.state != word::kMakeIdle) return nullptr;
    const int kind = nodeKind(selected);
    if (kind != kKindBook && kind != kKindTitle) return nullptr;
    word::TOleWordCommand cmd;
    cmd.Unprotect(oleword_, -10, "");
    int icon = icons::kTitle1;
    if (kind == kKindTitle) icon = std::min(selected->imageIndex() + 1, icons::kBeyondTitle9);
    TreeNode* node = selected->addChild(kNewTitleCaption, icon, icon);
    selected->setExpanded(true);
    cmd.ClearDocument(oleword_);
    writeBackAndSave();
    return node;
}

void TOutline::ensureDocumentInContainer() {
    if (oleword_.State() != container::kStateEmpty) return;
    word::TBookStyle style;
    style.InitStyle();
    word::TOleWordCommand cmd;
    if (cmd.OpenDocumentFile(style.StartDocumentPath(), oleword_) == 0) cmd.ShowInPlace(oleword_, false, 100);
}

TreeNode* TOutline::addDocument(TreeNode* selected) {
    if (makeState_.state != word::kMakeIdle) return nullptr;
    const int kind = nodeKind(selected);
    if (kind != kKindBook && kind != kKindTitle) return nullptr;
    ensureDocumentInContainer();
    word::TOleWordCommand cmd;
    cmd.ShowInPlace(oleword_, false, 100);
    cmd.ClearDocument(oleword_);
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

bool TOutline::rename(TreeNode* node, const std::string& text) {
    const int kind = nodeKind(node);
    if (!node || kind == kKindEditRoot || kind == kKindRecycleBin) return false;
    node->setText(text);
    return writeBackAndSave();
}

TUserLibrary::TUserLibrary() {
    TBookDbcmanage manage;
    store_ = std::make_unique<TWordDocumentDbc>(manage.userDataSource(), &tree_, files::ShareMode::Edit);
    if (!libraryExists(store_->dataSource()) || !store_->holdsTreeFile())
        throw std::runtime_error("the user library " + store_->dataSource().treeFile + " cannot be opened");
}

TUserLibrary::~TUserLibrary() = default;

TreeNode* TUserLibrary::node(const std::string& path, int kind) {
    TreeNode* n = findNodePath(tree_, path);
    if (!n) {
        // Name the first caption that is missing, so a typing error is found at once.
        std::string reached;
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
        static const char* names[] = {"a document", "a title", "a book", "a folder", "a recycle bin", "a library root",
                                      "an edit root"};
        throw std::runtime_error(path + " is not " + std::string(kind >= 0 && kind <= 6 ? names[kind] : "that kind"));
    }
    return n;
}

TreeNode* findNodePath(NodeTree& tree, const std::string& path) { return store::findNodePath(tree, path); }

std::string nodePath(const TreeNode* node) { return store::nodePath(node); }

} // namespace bb::shell
