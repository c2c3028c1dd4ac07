// Batch replacement from the command line: the macro set of a book and the
// binding of text in its documents.
#include "cli.h"
#include "user_library.h"

#include "platform/container/document_container.h"
#include "shell/core/outline.h"
#include "store/content.h"
#include "store/document_content.h"
#include "store/word_document_dbc.h"
#include "tools/batch_replace.h"
#include "word/ole_word_command.h"

#include <iostream>

namespace bb::cli {
namespace {

using shell::TreeNode;

// The user library, a book of it named by its path, and the book's macro set.
struct BookMacros {
    shell::TUserLibrary& library;
    TreeNode* book;
    tools::TMacroSet set;
    // Members are initialised in declaration order, not in the order of the initialiser list, so
    // library and book are set before set is built from them. Moving set above either of them
    // would build it from an unset book or library.
    explicit BookMacros(const std::string& path)
        : library(userLibrary()), book(findNode(path, store::kKindBook)), set(book, &library.store()) {}
};

int runList(const Args& argsIn) {
    Args args = argsIn;
    expectCount(args, 1, 1);
    BookMacros b(args[0]);
    // An empty file name means the book has no macro record, and the listing below then comes from
    // whatever rows the set holds.
    const std::string file = tools::macroFileOf(b.book, b.library.store().dataSource());
    std::cout << "macro file: " << (file.empty() ? "(the book has no record)" : file) << "\n";
    for (const auto& m : b.set.rows()) std::cout << printable(m.name) << " = " << printable(m.value) << "\n";
    return 0;
}

int runSet(const Args& argsIn) {
    Args args = argsIn;
    expectCount(args, 3, 3);
    BookMacros b(args[0]);
    tools::TMacroSet& set = b.set;
    // find answers 0 when no macro has the trimmed name, so rows are numbered from 1. After a
    // successful add, the new macro is taken to be the last row. For example, a set of 3 macros
    // gets the new one as row 4.
    int row = set.find(tools::trimMacroText(args[1]));
    if (!row) {
        if (!set.add(args[1])) throw CliError("the macro was not added");
        row = set.count();
    }
    // Only the in-memory row changes here; nothing reaches the macro file until save succeeds.
    set.setValue(row, args[2]);
    if (!set.save()) throw CliError("the macro set of " + args[0] + " could not be saved");
    // The echo shows the trimmed value, as it is stored, rather than the raw argument.
    std::cout << printable(set.row(row).name) << " = " << printable(tools::trimMacroText(args[2])) << "\n";
    return 0;
}

int runDelete(const Args& argsIn) {
    Args args = argsIn;
    expectCount(args, 2, 2);
    BookMacros b(args[0]);
    tools::TMacroSet& set = b.set;
    // The name is trimmed the same way as in runSet, so a name with stray spaces still finds its
    // macro.
    const int row = set.find(tools::trimMacroText(args[1]));
    if (!row) throw CliError("no macro " + args[1] + " in " + args[0]);
    // The cleared row reaches the macro file only through the save that follows.
    set.clear(row);
    if (!set.save()) throw CliError("the macro set of " + args[0] + " could not be saved");
    return 0;
}

// A stored document shown editable in a container, and stored back.
struct OpenDocument {
    // c holds the document that bindText and unbindAtSelection edit, and store writes c back.
    container::DocumentContainer c, aux;
    store::TWordDocumentDbc& dbc;
    int id;
    // node->document() is used without a check, so callers must first make sure the node carries a
    // document record; runBind and runUnbind both do.
    OpenDocument(shell::TUserLibrary& library, TreeNode* node) : dbc(library.store()), id(node->document()->contentId) {
        word::TOleWordCommand cmd;
        const auto& source = dbc.dataSource();
        // A content file on disk is opened directly; otherwise the content is loaded from the
        // store into c. With neither, construction fails and nothing is stored.
        if (store::contentPresent(source, id)) {
            if (cmd.OpenDocumentFile(store::documentFile(source, id), c) != 0) throw CliError("cannot open the document");
        } else if (!store::loadContentInto(source, c, id)) {
            throw CliError("the document has no content");
        }
        // The document is shown in the container before any edit runs on it.
        cmd.ShowInPlace(c, false, 100);
    }
    // The document is stored back under the id it was read from, so the node keeps pointing at the
    // same content.
    void store() { store::storeDocument(dbc, c, id); }
};

int runBind(const Args& argsIn) {
    Args args = argsIn;
    const std::string text = takeOption(args, "--text");
    expectCount(args, 2, 2);
    if (text.empty()) throw UsageError("--text TEXT is needed");
    shell::TUserLibrary& library = userLibrary();
    TreeNode* node = findNode(args[0], store::kKindDocument);
    if (!node->document()) throw CliError(args[0] + " carries no document record");
    OpenDocument doc(library, node);
    // bindText answers how many spans it bound. The document is stored only when that is at least
    // one, so an unmatched text leaves the stored content untouched.
    const int n = tools::bindText(doc.c, args[1], text);
    if (n) doc.store();
    std::cout << n << " spans bound to " << args[1] << "\n";
    // The count is printed even when it is 0, but the exit status is then 1.
    return n ? 0 : 1;
}

int runUnbind(const Args& argsIn) {
    Args args = argsIn;
    const std::string at = takeOption(args, "--at");
    expectCount(args, 1, 1);
    int position = 0;
    try {
        // A missing --at leaves an empty string, which std::stoi rejects, as it does a number out
        // of int range; both become the usage error. A leading number is accepted, so "--at 12abc"
        // gives 12.
        position = std::stoi(at);
    } catch (const std::exception&) {
        throw UsageError("--at POSITION is needed");
    }
    shell::TUserLibrary& library = userLibrary();
    TreeNode* node = findNode(args[0], store::kKindDocument);
    if (!node->document()) throw CliError(args[0] + " carries no document record");
    OpenDocument doc(library, node);
    // The selection is collapsed to one point at the position, so unbindAtSelection looks for a
    // bookmark holding that single point.
    doc.c.selection()->start = position;
    doc.c.selection()->end = position;
    const int r = tools::unbindAtSelection(doc.c);
    // A result of 0 is success; any other result leaves the stored document unchanged and exits
    // with 1.
    if (r == 0) doc.store();
    return r == 0 ? 0 : 1;
}

CliRegistrar list{{"macro list", "list the macro set of a book", "bidbook-cli [-P DIR] macro list BOOK", runList}};
CliRegistrar set{{"macro set", "add or change a macro of a book",
                  "bidbook-cli [-P DIR] macro set BOOK NAME VALUE\n"
                  "  Adds NAME (trimmed) when the book has no such macro, sets its value and saves\n"
                  "  the macro file (numbered on its first save).",
                  runSet}};
CliRegistrar del{{"macro delete", "delete a macro of a book", "bidbook-cli [-P DIR] macro delete BOOK NAME", runDelete}};
CliRegistrar bind{{"macro bind", "bind every occurrence of a text in a document to a macro",
                   "bidbook-cli [-P DIR] macro bind DOCUMENT NAME --text TEXT\n"
                   "  DOCUMENT is the document's path in the user library. Every occurrence of\n"
                   "  TEXT is bound to NAME, as selecting it and pressing \"绑定\" would; the\n"
                   "  document is stored.",
                   runBind}};
CliRegistrar unbind{{"macro unbind", "remove the bookmark around a position of a document",
                     "bidbook-cli [-P DIR] macro unbind DOCUMENT --at POSITION\n"
                     "  Deletes the first bookmark holding POSITION (ends included), as \"解除\" does.",
                     runUnbind}};

} // namespace
} // namespace bb::cli
