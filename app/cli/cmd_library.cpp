// Commands that change the user library: add folders, books, titles and
// documents, copy, move and delete subtrees. Every command that changes the
// library saves its tree file.
//
// A node is named by its path: captions from a top-level node joined by "/";
// "#k" after a caption picks the k-th sibling of that caption (from 1).
#include "cli.h"

#include "common/file_util.h"
#include "common/program_folder.h"
#include "common/ui_port.h"
#include "people/book_dbc_manage.h"
#include "people/default_libraries.h"
#include "platform/container/document_container.h"
#include "shell/core/copy_node.h"
#include "store/content.h"
#include "store/document_content.h"
#include "store/subtree.h"
#include "store/word_document_dbc.h"

#include <charconv>
#include <iostream>
#include <memory>

namespace bb::cli {

using store::TreeNode;
using store::TWordDocumentDbc;

// The user library of the program folder, opened for editing on first use
// and held until the command ends; shared with the package commands.
TWordDocumentDbc& userLibrary();
void saveUserLibrary();
TreeNode* findNode(const std::string& path);
std::string nodePath(const TreeNode* node);

namespace {

// The user library held open for editing while a command runs.
struct UserLibrary {
    store::NodeTree tree;
    std::unique_ptr<TWordDocumentDbc> store;
};

std::unique_ptr<UserLibrary>& openLibrary() {
    static std::unique_ptr<UserLibrary> library;
    return library;
}

struct PathPart {
    std::string caption;
    std::size_t index = 1;
};

std::vector<PathPart> splitPath(const std::string& path) {
    std::vector<PathPart> parts;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t slash = path.find('/', pos);
        std::string piece = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        PathPart part{piece, 1};
        std::size_t hash = piece.rfind('#');
        if (hash != std::string::npos && hash + 1 < piece.size()) {
            std::size_t k = 0;
            const char* b = piece.data() + hash + 1;
            const char* e = piece.data() + piece.size();
            auto [p, ec] = std::from_chars(b, e, k);
            if (ec == std::errc() && p == e) {
                if (k == 0) throw UsageError("\"#0\" in " + path + ": siblings count from 1");
                part = {piece.substr(0, hash), k};
            }
        }
        if (part.caption.empty()) throw UsageError("empty caption in the path \"" + path + "\"");
        parts.push_back(part);
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    return parts;
}

const char* kindWord(int kind) {
    switch (kind) {
    case store::kKindDocument: return "document";
    case store::kKindTitle: return "title";
    case store::kKindBook: return "book";
    case store::kKindFolder: return "folder";
    case store::kKindRecycleBin: return "recycle bin";
    case store::kKindLibraryRoot: return "library root";
    case store::kKindEditRoot: return "edit root";
    default: return "node";
    }
}

void requireKind(const TreeNode* node, std::initializer_list<int> kinds, const std::string& path, const char* what) {
    const int kind = store::nodeKind(node);
    for (int k : kinds)
        if (k == kind) return;
    throw CliError(path + " is a " + kindWord(kind) + ": " + what);
}

void report(const std::string& what, const TreeNode* node) {
    std::cout << what << " " << nodePath(node) << "\n";
}

} // namespace

TWordDocumentDbc& userLibrary() {
    auto& library = openLibrary();
    if (library) return *library->store;
    TBookDbcmanage manager;
    const store::TBookDataSource source = manager.userDataSource();
    // A fresh program folder gets its libraries as "init" makes them.
    if (!store::libraryExists(source)) layoutDefaultLibraries(programFolder());
    library = std::make_unique<UserLibrary>();
    library->store = std::make_unique<TWordDocumentDbc>(source, &library->tree, files::ShareMode::Edit);
    if (!library->store->canSave() || !library->store->holdsTreeFile()) {
        library.reset();
        throw CliError("cannot open the user library " + source.treeFile + " for editing");
    }
    return *library->store;
}

void saveUserLibrary() {
    if (!userLibrary().saveTree()) throw CliError("the user library could not be saved");
}

TreeNode* findNode(const std::string& path) {
    store::NodeTree* tree = userLibrary().treeView();
    TreeNode* parent = nullptr;
    for (const PathPart& part : splitPath(path)) {
        const std::size_t count = parent ? parent->childCount() : tree->topLevelCount();
        TreeNode* found = nullptr;
        std::size_t seen = 0;
        for (std::size_t i = 0; i < count && !found; ++i) {
            TreeNode* n = parent ? parent->child(i) : tree->topLevel(i);
            if (n->text() == part.caption && ++seen == part.index) found = n;
        }
        if (!found) throw CliError("no node " + path + " in the user library (no \"" + part.caption + "\"" +
                                   (part.index > 1 ? " #" + std::to_string(part.index) : "") + ")");
        parent = found;
    }
    return parent;
}

// The path of a node, with "#k" where an earlier sibling has the same caption.
std::string nodePath(const TreeNode* node) {
    std::string path;
    for (const TreeNode* n = node; n; n = n->parent()) {
        std::size_t same = 0;
        const store::NodeTree* tree = n->tree();
        const std::size_t count = n->parent() ? n->parent()->childCount() : (tree ? tree->topLevelCount() : 0);
        for (std::size_t i = 0; i < count; ++i) {
            const TreeNode* s = n->parent() ? n->parent()->child(i) : tree->topLevel(i);
            if (s == n) break;
            if (s->text() == n->text()) ++same;
        }
        std::string piece = n->text() + (same > 0 ? "#" + std::to_string(same + 1) : "");
        path = path.empty() ? piece : piece + "/" + path;
    }
    return path;
}

namespace {

int runAddFolder(const Args& args) {
    expectCount(args, 2, 2);
    TreeNode* parent = findNode(args[0]);
    requireKind(parent, {store::kKindLibraryRoot, store::kKindFolder}, args[0], "a folder goes under a folder or the library root");
    TreeNode* node = parent->addChild(args[1], store::icons::kFolder, store::icons::kFolderSelected);
    parent->setExpanded(true);
    saveUserLibrary();
    report("added folder", node);
    return 0;
}

int runAddBook(const Args& args) {
    expectCount(args, 2, 2);
    TreeNode* parent = findNode(args[0]);
    requireKind(parent, {store::kKindLibraryRoot, store::kKindFolder}, args[0], "a book goes under a folder or the library root");
    TreeNode* node = parent->addChild(args[1], store::icons::kBook, store::icons::kBookSelected);
    node->setBookId(std::make_unique<store::TIdBiaoshu>());
    parent->setExpanded(true);
    saveUserLibrary();
    report("added book", node);
    return 0;
}

int runAddTitle(const Args& args) {
    expectCount(args, 2, 2);
    TreeNode* parent = findNode(args[0]);
    requireKind(parent, {store::kKindBook, store::kKindTitle}, args[0], "a title goes under a book or a title");
    if (store::titleLevelOfIcon(parent->imageIndex()) == 9) throw CliError(args[0] + " is a title of level 9: titles go nine levels deep");
    TreeNode* node = parent->addChild(args[1], store::icons::kTitle1, store::icons::kTitle1);
    store::reiconNode(node, parent);
    parent->setExpanded(true);
    saveUserLibrary();
    report("added title", node);
    return 0;
}

std::string stem(const std::string& path) {
    std::string name = path.substr(folderOf(path).size());
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

int runAddDocument(const Args& args) {
    expectCount(args, 2, 3);
    TreeNode* parent = findNode(args[0]);
    requireKind(parent, {store::kKindBook, store::kKindTitle}, args[0], "a document goes under a book or a title");
    const std::string file = args[1];
    if (!fileExists(file)) throw CliError("no file " + file);
    TWordDocumentDbc& library = userLibrary();
    container::DocumentContainer box;
    try {
        box.CreateObjectFromFile(file, false);
        box.Run();
    } catch (const std::exception& e) {
        throw CliError("cannot open " + file + ": " + e.what());
    }
    const int id = store::createDocument(library, box);
    if (!store::contentPresent(library.dataSource(), id)) {
        store::releaseContent(library.dataSource(), id);
        throw CliError("cannot save the document " + store::documentFile(library.dataSource(), id));
    }
    TreeNode* node = parent->addChild(args.size() > 2 ? args[2] : stem(file), store::icons::kDocument,
                                      store::icons::kDocumentSelected);
    auto record = std::make_unique<store::Tiddoc>();
    record->store = &library;
    record->contentId = id;
    node->setDocument(std::move(record));
    parent->setExpanded(true);
    saveUserLibrary();
    report("added document " + std::to_string(id), node);
    return 0;
}

int paste(const Args& args, bool cut) {
    expectCount(args, 2, 2);
    TWordDocumentDbc& library = userLibrary();
    TreeNode* source = findNode(args[0]);
    TreeNode* target = findNode(args[1]);
    shell::Tcopynode clipboard;
    if (cut ? !clipboard.Cut(source, &library) : !clipboard.Copy(source, &library))
        throw CliError(args[0] + " is a top-level node and cannot be " + (cut ? "moved" : "copied"));
    const std::size_t before = target->childCount();
    const int documents = store::countDocuments(source);
    if (!clipboard.Paste(library, target)) {
        clipboard.Clear();
        throw CliError("nothing pasted under " + args[1]);
    }
    clipboard.Clear();
    saveUserLibrary();
    if (target->childCount() > before) {
        TreeNode* added = target->lastChild();
        report(std::string(cut ? "moved" : "copied") + " (" + std::to_string(store::countDocuments(added)) + " of " +
                   std::to_string(documents) + " documents) to",
               added);
    }
    return 0;
}

int runCopy(const Args& args) { return paste(args, false); }
int runMove(const Args& args) { return paste(args, true); }

int runDelete(const Args& args) {
    expectCount(args, 1, 1);
    TWordDocumentDbc& library = userLibrary();
    TreeNode* node = findNode(args[0]);
    if (store::nodeKind(node) == store::kKindLibraryRoot) {
        ui().message("不能删除顶级节点！", kCaptionWarning, MessageIcon::Warning);
        throw CliError(args[0] + " is the library root");
    }
    const std::string path = nodePath(node);
    const int documents = store::countDocuments(node);
    store::deleteSubtree(library, node);
    saveUserLibrary();
    std::cout << "deleted " << path << " (" << documents << " documents)\n";
    return 0;
}

CliRegistrar addFolder{{"library add-folder", "add a folder to the user library",
                        "bidbook-cli [-P DIR] library add-folder PARENT NAME\n"
                        "  PARENT (the library root or a folder) gets a new last child folder NAME.\n"
                        "  Node paths: captions from a top-level node joined by \"/\"; \"#k\" after a\n"
                        "  caption picks the k-th sibling of that caption (资料库/投标#2/第一章).",
                        runAddFolder}};
CliRegistrar addBook{{"library add-book", "add a book to the user library",
                      "bidbook-cli [-P DIR] library add-book PARENT NAME\n"
                      "  PARENT (the library root or a folder) gets a new book NAME without a macro file.",
                      runAddBook}};
CliRegistrar addTitle{{"library add-title", "add a title to a book or a title",
                       "bidbook-cli [-P DIR] library add-title PARENT NAME\n"
                       "  A level-1 title under a book, one level deeper under a title (nine at most).",
                       runAddTitle}};
CliRegistrar addDocument{{"library add-document", "add a document made from a .docx file",
                          "bidbook-cli [-P DIR] library add-document PARENT FILE.docx [NAME]\n"
                          "  A new document id in the content database, the file saved as its document\n"
                          "  file, and a document node NAME (default: the file's name) under PARENT.",
                          runAddDocument}};
CliRegistrar copy{{"library copy", "copy a subtree with its documents and macro files",
                   "bidbook-cli [-P DIR] library copy SOURCE TARGET-PARENT\n"
                   "  Pastes a copy of SOURCE as the last child of TARGET-PARENT: new document ids,\n"
                   "  new macro files; a folder or a book only under a folder, the library root or\n"
                   "  the recycle bin. Ctrl+C stops the copy, keeping what was copied.",
                   runCopy}};
CliRegistrar move{{"library move", "move a subtree within the user library",
                   "bidbook-cli [-P DIR] library move SOURCE TARGET-PARENT\n"
                   "  Cuts SOURCE and pastes it as the last child of TARGET-PARENT; ids, documents\n"
                   "  and macro files stay as they are.",
                   runMove}};
CliRegistrar del{{"library delete", "delete a subtree for good",
                  "bidbook-cli [-P DIR] library delete PATH\n"
                  "  Removes PATH and everything below it: document rows freed, document files\n"
                  "  and macro files deleted. The library root cannot be deleted.",
                  runDelete}};

} // namespace
} // namespace bb::cli
