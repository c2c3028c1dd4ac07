// Word document import into a book of the user library: by headings, or a
// whole file into one document.
#include "cli.h"
#include "user_library.h"

#include "platform/container/document_container.h"
#include "shell/core/heading_import.h"
#include "shell/core/outline.h"
#include "store/content.h"
#include "store/document_content.h"
#include "store/node_path.h"
#include "store/word_document_dbc.h"
#include "word/ole_word_command.h"

#include <iostream>

namespace bb::cli {
namespace {

using shell::TreeNode;

// Prints the working copy's outline depth first: each node's printable caption and icon index,
// indented two spaces per level. Children follow their parent in child order.
void printOutline(const TreeNode* node, int depth) {
    std::cout << std::string(static_cast<std::size_t>(depth) * 2, ' ') << printable(node->text()) << "  [icon "
              << node->imageIndex() << "]\n";
    for (std::size_t i = 0; i < node->childCount(); ++i) printOutline(node->child(i), depth + 1);
}

// The outline node that is the working copy of a library node of the open book.
TreeNode* counterpart(shell::TOutline& outline, const TreeNode* bookInLibrary, const TreeNode* node) {
    // Precondition: node is bookInLibrary or lies below it, and the outline opened that book with
    // the same child order. The index path from the book down to node is built by walking parents
    // and prepending each index, then followed from outline.book(). For example, child 2 of the
    // book's child 0 gives {0, 2} and returns outline.book()->child(0)->child(2); node ==
    // bookInLibrary gives an empty path and the outline's book itself.
    std::vector<std::size_t> path;
    for (const TreeNode* n = node; n != bookInLibrary; n = n->parent()) path.insert(path.begin(), n->index());
    TreeNode* copy = outline.book();
    for (std::size_t i : path) copy = copy->child(i);
    return copy;
}

// BOOK must name a book node. FILE is split into the book's working copy by ImportByHeadings, and
// a false result ends the command with an error before anything is printed.
int runHeadings(const Args& argsIn) {
    Args args = argsIn;
    expectCount(args, 2, 2);
    shell::TUserLibrary& library = userLibrary();
    TreeNode* book = findNode(args[0], store::kKindBook);
    container::DocumentContainer oleword, olewordold;
    shell::TOutline outline(library.store(), oleword);
    // The outline must hold the book before outline.book() is passed on as the import's parent.
    outline.openBook(book);
    word::TBookStyle style;
    style.InitStyle();
    if (!shell::ImportByHeadings(outline, outline.book(), args[1], oleword, olewordold, style))
        throw CliError("nothing imported from " + args[1] + "; the library is unchanged");
    printOutline(outline.book(), 0);
    return 0;
}

int runDocument(const Args& argsIn) {
    Args args = argsIn;
    expectCount(args, 2, 2);
    shell::TUserLibrary& library = userLibrary();
    TreeNode* node = findNode(args[0]);
    const TreeNode* book = node;
    while (book && store::nodeKind(book) != store::kKindBook) book = book->parent();
    if (!book) throw CliError(args[0] + " does not lie in a book");
    container::DocumentContainer oleword;
    word::TBookStyle style;
    style.InitStyle();
    shell::TOutline outline(library.store(), oleword);
    outline.openBook(const_cast<TreeNode*>(book));
    // The import works on the outline's copy, so NODE's position is carried over to it.
    TreeNode* target = counterpart(outline, book, node);
    word::TOleWordCommand cmd;
    if (store::nodeKind(target) == store::kKindDocument) {
        // The document is shown for editing, the file goes in at its end, and
        // the editing save stores it.
        if (!target->document()) throw CliError(args[0] + " carries no document record");
        const auto& source = library.store().dataSource();
        const int id = target->document()->contentId;
        // Content already present is opened from its document file; otherwise the stored content
        // is loaded into the container. If neither succeeds, the command ends.
        if (store::contentPresent(source, id)) {
            if (cmd.OpenDocumentFile(store::documentFile(source, id), oleword) != 0) throw CliError("cannot open " + args[0]);
        } else if (!store::loadContentInto(source, oleword, id)) {
            throw CliError(args[0] + " has no content");
        }
        cmd.ShowInPlace(oleword, false, 100);
        auto sel = oleword.selection();
        // The selection collapses to one before the story's length, so the imported file lands
        // after the existing text instead of replacing a selection.
        sel->start = sel->end = oleword.document()->model().story().length() - 1;
        if (!shell::ImportWholeDocument(outline, target, args[1], oleword, style))
            throw CliError("nothing imported from " + args[1] + "; " + args[0] + " is unchanged");
        // Stored back under the same content id, so the node and its path stay the same and the
        // path printed is NODE's own.
        store::storeDocument(library.store(), oleword, id);
        std::cout << printable(store::nodePath(node)) << "\n";
    } else {
        // Under a title or a book, the import returns the new document node in the working copy,
        // or null when nothing came in.
        TreeNode* made = shell::ImportWholeDocument(outline, target, args[1], oleword, style);
        if (!made) throw CliError("nothing imported from " + args[1] + "; the library is unchanged");
        // The path in the user library, which every command takes back.
        std::vector<std::size_t> at;
        // The same index-path walk as counterpart, but upward from the new node to the outline's
        // book. Descending those indexes from the library book gives the node whose path is
        // printed.
        for (const TreeNode* n = made; n && n != outline.book(); n = n->parent()) at.insert(at.begin(), n->index());
        const TreeNode* inLibrary = book;
        for (std::size_t i : at) inLibrary = inLibrary->child(i);
        std::cout << printable(store::nodePath(inLibrary)) << "\n";
    }
    return 0;
}

CliRegistrar headings{{"import-headings", "import a Word file into a book along its headings (按标题导入)",
                       "bidbook-cli [-P DIR] import-headings BOOK FILE\n"
                       "  Splits FILE along its headings: each heading becomes a title under the\n"
                       "  nearest preceding heading of a smaller level, the text between headings a\n"
                       "  document. Prints the book's outline afterwards.",
                       runHeadings}};
CliRegistrar document{{"import-document", "import a whole Word file into one document (整篇文档导入)",
                       "bidbook-cli [-P DIR] import-document NODE FILE\n"
                       "  NODE a document: FILE is appended to it and the document is stored.\n"
                       "  NODE a title or a book: a new document holding FILE is added under it.",
                       runDocument}};

} // namespace
} // namespace bb::cli
