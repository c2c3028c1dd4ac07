// Commands that change the user library: add folders, books, titles and
// documents, copy, move and delete subtrees, and check the library against
// its files. Every command that changes the library saves its tree file.
#include "cli.h"
#include "user_library.h"

#include "common/file_util.h"
#include "common/program_folder.h"
#include "common/text.h"
#include "common/ui_port.h"
#include "platform/container/document_container.h"
#include "shell/core/copy_node.h"
#include "shell/core/heading_import.h"
#include "store/content.h"
#include "store/document_content.h"
#include "store/node_path.h"
#include "store/subtree.h"
#include "store/word_document_dbc.h"

#include <iostream>
#include <memory>
#include <set>

namespace bb::cli {

using store::TreeNode;
using store::TWordDocumentDbc;

namespace {

// Turns a node kind into the word used in error messages; any kind not listed reads "node".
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

// Returns when the node's kind is one of kinds; otherwise throws a message naming the path, its
// actual kind and the rule. For example, add-folder under a book gives "X is a book: a folder goes
// under a folder or the library root".
void requireKind(const TreeNode* node, std::initializer_list<int> kinds, const std::string& path, const char* what) {
    const int kind = store::nodeKind(node);
    for (int k : kinds)
        if (k == kind) return;
    throw CliError(path + " is a " + kindWord(kind) + ": " + what);
}

void report(const std::string& what, const TreeNode* node) {
    std::cout << what << " " << printable(store::nodePath(node)) << "\n";
}

// A caption as the tree keeps it: refused when it could not be shown or
// typed back.
const std::string& checkedCaption(const std::string& caption) {
    // textProblem yields an empty string when the caption is acceptable within
    // kMaxCaptionCharacters. The argument itself is returned by reference, so a caller passing a
    // temporary must copy the result before the full expression ends, as runAddDocument does.
    const std::string problem = textProblem(caption, store::kMaxCaptionCharacters);
    if (!problem.empty()) throw CliError("the name \"" + printable(caption) + "\" " + problem);
    return caption;
}

// Expects exactly PARENT and NAME. The caption is checked before addChild, so a refused name adds
// nothing. The parent is expanded and the tree file saved before the new path is reported.
int runAddFolder(const Args& args) {
    expectCount(args, 2, 2);
    TreeNode* parent = findNode(args[0]);
    requireKind(parent, {store::kKindLibraryRoot, store::kKindFolder}, args[0], "a folder goes under a folder or the library root");
    TreeNode* node = parent->addChild(checkedCaption(args[1]), store::icons::kFolder, store::icons::kFolderSelected);
    parent->setExpanded(true);
    saveUserLibrary();
    report("added folder", node);
    return 0;
}

int runAddBook(const Args& args) {
    expectCount(args, 2, 2);
    TreeNode* parent = findNode(args[0]);
    requireKind(parent, {store::kKindLibraryRoot, store::kKindFolder}, args[0], "a book goes under a folder or the library root");
    TreeNode* node = parent->addChild(checkedCaption(args[1]), store::icons::kBook, store::icons::kBookSelected);
    // A fresh book id record is attached right after the node is made and before the save.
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
    // The level is read from the parent's icon; refusing to go below a level-9 title keeps titles
    // at most nine levels deep.
    if (store::titleLevelOfIcon(parent->imageIndex()) == 9) throw CliError(args[0] + " is a title of level 9: titles go nine levels deep");
    // The node is made with the level-1 icon, and reiconNode then sets its icons from the parent,
    // before the save.
    TreeNode* node = parent->addChild(checkedCaption(args[1]), store::icons::kTitle1, store::icons::kTitle1);
    store::reiconNode(node, parent);
    parent->setExpanded(true);
    saveUserLibrary();
    report("added title", node);
    return 0;
}

// The file name without its folder and last extension. With folderOf giving the folder part,
// "report.v2.docx" yields "report.v2". A name with no dot, or whose only dot comes first such as
// ".docx", is kept whole.
std::string stem(const std::string& path) {
    std::string name = path.substr(folderOf(path).size());
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The document content is made and checked before any node exists, so a failure leaves the tree
// untouched. The node then gets a record tying it to this store and the new content id.
int runAddDocument(const Args& args) {
    expectCount(args, 2, 3);
    TreeNode* parent = findNode(args[0]);
    requireKind(parent, {store::kKindBook, store::kKindTitle}, args[0], "a document goes under a book or a title");
    const std::string file = args[1];
    if (!fileExists(file)) throw CliError("no file " + file);
    const std::string caption = checkedCaption(args.size() > 2 ? args[2] : stem(file));
    TWordDocumentDbc& library = userLibrary().store();
    container::DocumentContainer box;
    // Opening errors from the container become a CliError before any id is created.
    try {
        box.CreateObjectFromFile(file, false);
        box.Run();
    } catch (const std::exception& e) {
        throw CliError("cannot open " + file + ": " + e.what() + "; nothing was added");
    }
    const int id = store::createDocument(library, box);
    // When the new id has no content, its row is released and any partial document file removed,
    // so neither outlives the failed add.
    if (!store::contentPresent(library.dataSource(), id)) {
        store::releaseContent(library.dataSource(), id);
        removeFile(store::documentFile(library.dataSource(), id));
        throw CliError("cannot save the document " + store::documentFile(library.dataSource(), id) + "; nothing was added");
    }
    TreeNode* node = parent->addChild(caption, store::icons::kDocument, store::icons::kDocumentSelected);
    auto record = std::make_unique<store::Tiddoc>();
    record->store = &library;
    record->contentId = id;
    node->setDocument(std::move(record));
    parent->setExpanded(true);
    saveUserLibrary();
    report("added document " + std::to_string(id), node);
    return 0;
}

// Shared by copy and move. Cut or Copy refuses top-level nodes. The source's document count is
// taken before pasting, and the clipboard is cleared on both outcomes before the tree is saved.
int paste(const Args& args, bool cut) {
    expectCount(args, 2, 2);
    TWordDocumentDbc& library = userLibrary().store();
    TreeNode* source = findNode(args[0]);
    TreeNode* target = findNode(args[1]);
    shell::Tcopynode clipboard;
    if (cut ? !clipboard.Cut(source, &library) : !clipboard.Copy(source, &library))
        throw CliError(args[0] + " is a top-level node and cannot be " + (cut ? "moved" : "copied"));
    // A paste that adds a child makes it the target's last child, so a higher count afterwards
    // means lastChild() is the pasted subtree.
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
        const int copied = store::countDocuments(added);
        report(std::string(cut ? "moved" : "copied") + " (" + std::to_string(copied) + " of " +
                   std::to_string(documents) + " documents) to",
               added);
        // Fewer documents in the pasted subtree than in the source means the copy stopped part
        // way. The tree with what was copied is already saved before the error. Example: 10 in the
        // source and 7 pasted reports "7 of 10", then "3 documents were not copied".
        if (copied < documents)
            throw CliError("stopped: " + std::to_string(documents - copied) + " documents were not copied");
    }
    return 0;
}

int runCopy(const Args& args) { return paste(args, false); }
int runMove(const Args& args) { return paste(args, true); }

// The bin is the first node in forEach order carrying the recycle bin icon, found by icon rather
// than caption. With create set and none found, a top-level bin is added; without create the
// result may be null.
TreeNode* recycleBin(store::NodeTree& tree, bool create) {
    TreeNode* bin = nullptr;
    tree.forEach([&](TreeNode& n) {
        if (!bin && n.imageIndex() == store::icons::kRecycleBin) bin = &n;
    });
    if (!bin && create)
        bin = tree.add(nullptr, shell::kRecycleBinCaption, store::icons::kRecycleBin, store::icons::kRecycleBin);
    return bin;
}

// True when root is node itself or one of its ancestors.
bool inSubtree(const TreeNode* node, const TreeNode* root) {
    for (const TreeNode* n = node; n; n = n->parent())
        if (n == root) return true;
    return false;
}

// Deleting for good: the node leaves the saved tree first, then its rows,
// document files and macro files go. An interruption between the two leaves
// files that no node names (library check --repair removes them), never a
// node whose document is gone.
int deleteForGood(TWordDocumentDbc& library, TreeNode* node, const std::string& path) {
    const store::TBookDataSource source = library.dataSource();
    std::vector<int> ids;
    std::vector<std::string> files;
    // Document ids and macro file names are gathered while the subtree is still in the tree. Books
    // whose macro number is negative contribute no file.
    node->forEachInSubtree([&](TreeNode& n) {
        if (store::nodeKind(&n) == store::kKindDocument && n.document()) ids.push_back(n.document()->contentId);
        if (store::nodeKind(&n) == store::kKindBook && n.bookId() && n.bookId()->macroNumber >= 0)
            files.push_back(store::macroFile(source, n.bookId()->macroNumber));
    });
    library.treeView()->remove(node);
    saveUserLibrary();
    for (int id : ids) {
        store::releaseContent(source, id);
        removeFile(store::documentFile(source, id));
    }
    for (const std::string& f : files) removeFile(f);
    std::cout << "deleted " << printable(path) << " for good (" << ids.size() << " documents)\n";
    return 0;
}

int runDelete(const Args& argsIn) {
    Args args = argsIn;
    // --for-good is taken out before the count check, so it may stand anywhere among the
    // arguments.
    const bool forGood = takeFlag(args, "--for-good");
    expectCount(args, 1, 1);
    TWordDocumentDbc& library = userLibrary().store();
    TreeNode* node = findNode(args[0]);
    // A node without a parent is top level; the warning goes through the UI port before the error.
    if (!node->parent()) {
        ui().message("不能删除顶级节点！", kCaptionWarning, MessageIcon::Warning);
        throw CliError(args[0] + " is a top-level node and cannot be deleted");
    }
    // The path is taken before anything changes, since moving puts the node under the bin and
    // deleting removes it.
    const std::string path = store::nodePath(node);
    // Looked up without creating, so deleting for good never makes a bin.
    TreeNode* bin = recycleBin(*library.treeView(), false);
    if (forGood || (bin && inSubtree(node, bin))) {
        // Any answer but Yes, including the default No, leaves the library unchanged.
        if (ui().question("真的要删除 '" + node->text() + "' 吗？", kCaptionWarning, Buttons::YesNo, Answer::No) !=
            Answer::Yes)
            throw CliError("nothing deleted (deleting for good needs a Yes, or --yes)");
        return deleteForGood(library, node, path);
    }
    bin = recycleBin(*library.treeView(), true);
    // Counted before the move, so the message reports the subtree as it left. The printed
    // destination is the node's new path inside the bin.
    const int documents = store::countDocuments(node);
    if (!store::moveSubtree(library, bin, node)) throw CliError("cannot move " + args[0] + " into the recycle bin");
    saveUserLibrary();
    std::cout << "moved " << printable(path) << " (" << documents << " documents) into the recycle bin: "
              << printable(store::nodePath(node)) << "\n";
    return 0;
}

// The library against its files: the tree file and the content database read
// whole, every document node's content present, every row in use named by a
// node, every document file named by a row in use.
int runCheck(const Args& argsIn) {
    Args args = argsIn;
    const bool repair = takeFlag(args, "--repair");
    expectCount(args, 0, 0);
    TWordDocumentDbc& library = userLibrary().store();
    const store::TBookDataSource& source = library.dataSource();
    std::set<int> named;
    std::vector<std::string> missing;
    library.treeView()->forEach([&](TreeNode& n) {
        // Only document nodes with a record are checked; every id they name is collected, each
        // only once in the set.
        if (store::nodeKind(&n) != store::kKindDocument || !n.document()) return;
        const int id = n.document()->contentId;
        named.insert(id);
        // A node counts as missing its content only when contentPresent fails and readContent
        // gives nothing or an empty string.
        if (!store::contentPresent(source, id) && store::readContent(source, id).value_or("").empty())
            missing.push_back(store::nodePath(&n) + " (document " + std::to_string(id) + ")");
    });
    std::vector<int> unnamed;
    for (int id : store::contentIdsInUse(source))
        if (!named.count(id)) unnamed.push_back(id);
    const std::vector<std::string> orphans = store::orphanDocumentFiles(source);
    std::cout << source.treeFile << ": readable, " << library.treeView()->count() << " nodes, " << named.size()
              << " documents\n";
    for (const auto& m : missing) std::cout << "document without content: " << printable(m) << "\n";
    for (int id : unnamed) std::cout << "row in use that no node names: " << id << "\n";
    for (const auto& f : orphans)
        std::cout << (repair ? "removed " : "") << "document file that no row names: " << printable(f) << "\n";
    // Repair touches only orphan files; missing content and unnamed rows are only reported.
    if (repair)
        for (const auto& f : orphans)
            if (!removeFile(f)) throw CliError("cannot remove " + f);
    // Orphans stop counting once repair removes them. Example: one node without content, no
    // unnamed row and two orphan files give 3 problems, or 1 with --repair; any problem makes the
    // return value 1.
    const std::size_t left = missing.size() + unnamed.size() + (repair ? 0 : orphans.size());
    if (left == 0) {
        std::cout << "the library is consistent\n";
        return 0;
    }
    std::cout << left << " problems"
              << (!repair && !orphans.empty() ? "; --repair removes the files that no row names" : "") << "\n";
    return 1;
}

int runCover(const Args& argsIn) {
    Args args = argsIn;
    const bool off = takeFlag(args, "--off");
    expectCount(args, 1, 1);
    TreeNode* node = findNode(args[0]);
    requireKind(node, {store::kKindDocument}, args[0], "only a document can be a book's cover");
    // The cover before the change is remembered, since marking this document unmarks it.
    TreeNode* before = store::coverOf(store::bookOf(node));
    // setCover returns false for a document outside a book, and nothing is saved then.
    if (!store::setCover(node, !off)) throw CliError(args[0] + " is not a document of a book");
    saveUserLibrary();
    // The former cover is reported only when marking a different document.
    if (!off && before && before != node) report("no longer the cover:", before);
    report(off ? "not the cover:" : "cover:", node);
    return 0;
}

CliRegistrar addFolder{{"library add-folder", "add a folder to the user library",
                        "bidbook-cli [-P DIR] library add-folder PARENT NAME\n"
                        "  PARENT (the library root or a folder) gets a new last child folder NAME.\n"
                        "  Node paths: captions from a top-level node joined by \"/\"; \"#k\" after a\n"
                        "  caption picks the k-th sibling of that caption (资料库/投标#2/第一章); \"\\/\",\n"
                        "  \"\\#\" and \"\\\\\" stand for those characters in a caption.",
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
// The stopped copy described here is the document-count check in paste: what was pasted stays
// saved and the command ends with an error.
CliRegistrar copy{{"library copy", "copy a subtree with its documents and macro files",
                   "bidbook-cli [-P DIR] library copy SOURCE TARGET-PARENT\n"
                   "  Pastes a copy of SOURCE as the last child of TARGET-PARENT: new document ids,\n"
                   "  new macro files; a folder or a book only under a folder, the library root or\n"
                   "  the recycle bin. Ctrl+C stops the copy, keeping what was copied (exit status 1).",
                   runCopy}};
CliRegistrar move{{"library move", "move a subtree within the user library",
                   "bidbook-cli [-P DIR] library move SOURCE TARGET-PARENT\n"
                   "  Cuts SOURCE and pastes it as the last child of TARGET-PARENT; ids, documents\n"
                   "  and macro files stay as they are.",
                   runMove}};
CliRegistrar del{{"library delete", "move a subtree into the recycle bin (or delete it for good)",
                  "bidbook-cli [-P DIR] [--yes] library delete PATH [--for-good]\n"
                  "  Moves PATH with everything below it into the recycle bin \"回收站\" (made when\n"
                  "  missing), from where library move brings it back. --for-good, or a PATH\n"
                  "  inside the recycle bin, deletes it permanently: document rows freed, document\n"
                  "  files and macro files deleted, after a Yes on the terminal (or --yes).\n"
                  "  Top-level nodes (the library root, the recycle bin) cannot be deleted.",
                  runDelete}};
CliRegistrar cover{{"library cover", "mark a document as its book's cover (or unmark it)",
                    "bidbook-cli [-P DIR] library cover DOCUMENT [--off]\n"
                    "  Generation puts the cover before the contents, on a page of its own without\n"
                    "  header, footer or page number. A book has one cover: marking a document\n"
                    "  unmarks the one marked before. --off unmarks DOCUMENT.",
                    runCover}};
// The exit status comes from the problem count in runCheck, with orphan files left out once
// --repair has removed them.
CliRegistrar check{{"library check", "check the user library against its files",
                    "bidbook-cli [-P DIR] library check [--repair]\n"
                    "  Reads the tree file and the content database whole and reports document\n"
                    "  nodes without content, rows in use that no node names and document files\n"
                    "  that no row names (left by an interrupted import). --repair removes those\n"
                    "  files, never a file a row names. Exit status 0 when nothing is left to report.",
                    runCheck}};

} // namespace
} // namespace bb::cli
