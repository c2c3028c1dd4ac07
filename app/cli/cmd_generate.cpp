// Book generation from the command line: generate BOOK OUT.
#include "cli.h"
#include "user_library.h"

#include "common/file_util.h"
#include "common/ui_port.h"
#include "store/content.h"
#include "store/node_path.h"
#include "platform/container/document_container.h"
#include "shell/core/outline.h"
#include "store/word_document_dbc.h"
#include "tools/batch_replace.h"
#include "platform/docview/client.h"
#include "word/book_style.h"
#include "word/exact_pages.h"
#include "word/make_book.h"
#include "word/ole_word_command.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <set>
#include <unistd.h>

namespace bb::cli {
namespace {

using word::TQmVariant;

// An absent option gives the fallback; the value must be wholly a number within min..max, so with
// 1..4, "5", "3x" (stoi uses 1 of 2 characters) and "x" (stoi throws) all give the same usage
// error.
int intOption(Args& args, const std::string& option, int min, int max, int fallback) {
    std::string v = takeOption(args, option);
    if (v.empty()) return fallback;
    try {
        std::size_t used = 0;
        int n = std::stoi(v, &used);
        if (used == v.size() && n >= min && n <= max) return n;
    } catch (const std::exception&) {
    }
    throw UsageError(option + " takes a number from " + std::to_string(min) + " to " + std::to_string(max));
}

// Switch pairs: --x sets, --no-x clears, neither keeps the stored setting.
void switchPair(Args& args, const std::string& on, const std::string& off, bool& value) {
    // Both flags are taken before the check, so neither is left to fail expectCount; the value
    // changes only when one of them is present.
    bool a = takeFlag(args, on), b = takeFlag(args, off);
    if (a && b) throw UsageError(on + " and " + off + " exclude each other");
    if (a) value = true;
    if (b) value = false;
}

// Needed because takeOption returns an empty fallback when the option is absent: only this check
// tells --header "" (an empty header) apart from no --header at all.
bool hasOption(const Args& args, const std::string& option) {
    for (const auto& a : args)
        if (a == option) return true;
    return false;
}

// The terminal, except that the generation's "done" is held back until the
// book is saved whole: nothing is said to be done that is not.
class HoldDone : public UiPort {
public:
    explicit HoldDone(UiPort& terminal) : terminal_(terminal) {}
    bool held = false;
    void message(const std::string& text, const std::string& caption, MessageIcon icon) override {
        // Only the exact done text is held; every other message and every other call goes straight
        // to the terminal.
        if (text == word::kMakeDoneText) held = true;
        else terminal_.message(text, caption, icon);
    }
    Answer question(const std::string& text, const std::string& caption, Buttons buttons, Answer defaultAnswer,
                    MessageIcon icon) override {
        return terminal_.question(text, caption, buttons, defaultAnswer, icon);
    }
    std::optional<std::string> openFileName(const FileDialog& d) override { return terminal_.openFileName(d); }
    std::optional<std::string> saveFileName(const FileDialog& d) override { return terminal_.saveFileName(d); }
    std::unique_ptr<Progress> progress(const std::string& text, int maximum, bool cancellable) override {
        return terminal_.progress(text, maximum, cancellable);
    }
    void processEvents() override { terminal_.processEvents(); }
    bool openWithDesktop(const std::string& p) override { return terminal_.openWithDesktop(p); }

private:
    UiPort& terminal_;
};

// The generation's progress, remembering how far the walk of the outline got.
class WalkProgress : public Progress {
public:
    explicit WalkProgress(std::unique_ptr<Progress> shown) : shown_(std::move(shown)) {}
    int furthest = 0;
    void setText(const std::string& text) override { shown_->setText(text); }
    void setMaximum(int maximum) override { shown_->setMaximum(maximum); }
    // Positions only ever raise furthest, so a later, smaller position does not hide how far the
    // walk got.
    void setPosition(int position) override {
        furthest = std::max(furthest, position);
        shown_->setPosition(position);
    }
    int position() const override { return shown_->position(); }
    bool cancelled() const override { return shown_->cancelled(); }
    void hideCancel() override { shown_->hideCancel(); }

private:
    std::unique_ptr<Progress> shown_;
};

// The document nodes of a book whose content is gone: no document file and
// no stored content.
std::vector<std::string> documentsWithoutContent(store::TWordDocumentDbc& library, shell::TreeNode* book) {
    // Read before generation, from the library store itself rather than the outline's working
    // copy.
    const auto& source = library.dataSource();
    const std::vector<int> ids = store::contentIdsInUse(source);
    const std::set<int> inUse(ids.begin(), ids.end());
    std::vector<std::string> lost;
    book->forEachInSubtree([&](shell::TreeNode& n) {
        // Only document nodes that carry a document record are checked.
        if (store::nodeKind(&n) != store::kKindDocument || !n.document()) return;
        const int id = n.document()->contentId;
        // A node counts as lost only when its content id is unused or its file is absent, and its
        // stored content is also missing or empty.
        if (inUse.count(id) && fileExists(store::documentFile(source, id))) return;
        if (!store::readContent(source, id).value_or("").empty()) return;
        lost.push_back(store::nodePath(&n));
    });
    return lost;
}

// The library node whose working copy in the outline is `node`.
const shell::TreeNode* libraryCounterpart(const shell::TreeNode* outlineBook, const shell::TreeNode* libraryBook,
                                          const shell::TreeNode* node) {
    // Child indices from node up to outlineBook, outermost first, replayed from libraryBook; an
    // index past a node's children leaves the walk on that node for the next index.
    std::vector<std::size_t> path;
    for (const shell::TreeNode* n = node; n && n != outlineBook; n = n->parent()) path.insert(path.begin(), n->index());
    const shell::TreeNode* in = libraryBook;
    for (std::size_t i : path) in = i < in->childCount() ? in->child(i) : in;
    return in;
}

// Says (with the system's reason) why a file cannot be written there, before
// minutes of work go into it; a file it made for the test is removed again.
void requireWritable(const std::string& path) {
    const bool existed = fileExists(path);
    // O_CREAT without O_TRUNC, so an existing book keeps its content; only a file created here is
    // unlinked.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) throw CliError("cannot write the book to " + path + ": " + std::strerror(errno) + "; nothing generated");
    ::close(fd);
    if (!existed) ::unlink(path.c_str());
}

// The book view's save: a name ending exactly in ".XML" gives Word XML, any
// other a Word document (a .docx package).
void saveBook(container::DocumentContainer& c, const std::string& path) {
    TQmVariant doc(c.OleObject());
    // Case-sensitive: "book.XML" gives Word XML and "book.xml" a .docx package.
    const bool xml = path.size() >= 4 && path.compare(path.size() - 4, 4, ".XML") == 0;
    if (xml) {
        // Every XML save setting is set here explicitly, rather than taken from the document,
        // before the SaveAs call that writes the file in this branch.
        word::SetProp(doc, "XMLSaveDataOnly", false);
        word::SetProp(doc, "XMLUseXSLTWhenSaving", false);
        word::SetProp(doc, "XMLSaveThroughXSLT", "");
        word::SetProp(doc, "XMLHideNamespaces", false);
        word::SetProp(doc, "XMLShowAdvancedErrors", false);
        TQmVariant refs = word::GetProp(doc, "XMLSchemaReferences");
        word::SetProp(refs, "AutomaticValidation", true);
        word::SetProp(refs, "IgnoreMixedContent", false);
        word::SetProp(refs, "AllowSaveAsXMLWithoutValidation", true);
        word::SetProp(refs, "ShowPlaceholderText", false);
        word::ExecRaising(doc, "SaveAs", {wp::Variant(path), wp::Variant(std::int32_t(11)), false, "", false, "", false,
                                          false, false, false, false});
    } else if (!word::TOleWordCommand().SaveDocumentAs(c, path)) {
        // Opened only to learn the system's reason; when the path opens, the word processor is
        // named as the cause instead.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        const std::string reason = fd < 0 ? std::strerror(errno) : "the word processor could not write it";
        if (fd >= 0) ::close(fd);
        throw CliError("cannot save the book as " + path + ": " + reason);
    }
    // Marked saved after either branch has written it.
    word::SetProp(doc, "Saved", true);
}

int runGenerate(const Args& argsIn) {
    Args args = argsIn;
    word::TBookStyle style;
    style.InitStyle();
    // Each option below changes the style InitStyle set up, for this run only.
    const int set = intOption(args, "--style", 1, 4, 0);
    // --style counts from 1 and SelectTemplate from 0; 0, the fallback, means the option was
    // absent and the style set is kept.
    if (set) style.SelectTemplate(set - 1);
    switchPair(args, "--toc", "--no-toc", style.tocOn);
    if (hasOption(args, "--toc-title")) style.SetTocTitle(takeOption(args, "--toc-title"));
    if (hasOption(args, "--header")) {
        style.SetHeaderContent(takeOption(args, "--header"));
        style.headerOn = true;
    }
    if (hasOption(args, "--footer")) {
        style.SetFooterContent(takeOption(args, "--footer"));
        style.footerOn = true;
    }
    std::string pages = takeOption(args, "--page-numbers");
    // top sets position 1 and bottom 0; an empty value means the option was absent and leaves the
    // setting alone.
    if (pages == "top" || pages == "bottom") {
        style.pageNumbersOn = true;
        style.pageNumberPosition = pages == "top" ? 1 : 0;
    } else if (pages == "none") {
        style.pageNumbersOn = false;
    } else if (!pages.empty()) {
        throw UsageError("--page-numbers takes top, bottom or none");
    }
    std::string align = takeOption(args, "--align");
    if (align == "left") style.pageNumberAlignment = 0;
    else if (align == "center") style.pageNumberAlignment = 1;
    else if (align == "right") style.pageNumberAlignment = 2;
    else if (!align.empty()) throw UsageError("--align takes left, center or right");
    switchPair(args, "--restart-after-toc", "--no-restart-after-toc", style.numberingAfterToc);
    if (takeFlag(args, "--keep-body-styles")) style.SetKeepBodyStyle(true);
    if (takeFlag(args, "--keep-table-styles")) style.SetKeepTableStyle(true);
    const bool exactPages = takeFlag(args, "--exact-pages");
    // Every known option is taken out by now, so a misspelled one is left over and fails the count
    // as a usage error.
    expectCount(args, 2, 2);
    const std::string out = absolutePath(args[1]);

    shell::TUserLibrary& library = userLibrary();
    // Before any generation the book must be found, OUT must lie outside the program folder and be
    // writable, and lost documents are collected from the library as it is now.
    shell::TreeNode* bookNode = findNode(args[0], store::kKindBook);
    refuseProgramFolderTarget(out, "the book");
    requireWritable(out);
    const std::vector<std::string> lost = documentsWithoutContent(library.store(), bookNode);

    UiPort& terminal = ui();
    HoldDone hold(terminal);
    // For the rest of this function generation messages go through hold, while terminal, taken
    // earlier, still reaches the real output for the final done message.
    ScopedUi scoped(hold);
    container::DocumentContainer oleword, olewordold;
    shell::TOutline outline(library.store(), oleword);
    outline.openBook(bookNode);
    WalkProgress progress(ui().progress(word::kMakeStatusText, 0, true));
    word::TMakeBook make{outline.makeState(), style, oleword, olewordold, outline.tree(), outline.book(),
                         tools::applyMacros};
    // Progress goes through the wrapper so that furthest tells afterwards where the walk ended.
    make.progress = &progress;
    if (!outline.makeBook(make)) throw CliError("nothing generated");
    // makeBook can succeed yet leave the container empty when the style set could not be opened.
    if (oleword.State() == container::kStateEmpty) throw CliError("the style set could not be opened; nothing generated");
    const int nodes = static_cast<int>(outline.book()->descendantCount());
    // Read once; both the exact-pages step and the final report use this value.
    const bool stopped = progress.cancelled();
    std::string pagesProblem;
    // Skipped after a stop; a layout failure is only recorded, so the book with estimated page
    // numbers is still saved before the error is reported.
    if (exactPages && !stopped) {
        try {
            docview::Client view;
            const word::ExactPages pages = word::SetExactTocPages(oleword, view);
            // With no entries there are no contents to correct, and nothing is printed.
            if (pages.entries > 0 && !pages.stable)
                pagesProblem = "the contents' page numbers still changed after " + std::to_string(pages.passes) +
                               " layouts; check the contents of " + out;
            else if (pages.entries > 0)
                std::cout << "contents: " << pages.entries << " entries with the pages of the laid-out book ("
                          << pages.passes << (pages.passes == 1 ? " layout)\n" : " layouts)\n");
        } catch (const docview::DocViewError& e) {
            pagesProblem = std::string("the book could not be laid out for its page numbers (") + e.what() +
                           "); the contents of " + out + " carry estimated page numbers";
        }
    }
    // Saved before any of the errors below, which name the written file; only the first that
    // applies is raised: stop, page numbers, incompleteness, lost documents.
    saveBook(oleword, out);
    word::LeaveBookView(outline.makeState(), oleword);
    std::cout << out << "\n";
    if (stopped) throw CliError("stopped: the book " + out + " holds only the part generated before the stop");
    if (!pagesProblem.empty()) throw CliError(pagesProblem);
    // With 10 nodes and furthest 6, node 7 is named by its path in the library; when the outline
    // has no node there, only its number is given.
    if (progress.furthest < nodes) {
        // The walk ends at the first node that could not be inserted.
        const shell::TreeNode* at = outline.tree().nodeAt(static_cast<std::size_t>(progress.furthest) + 1);
        throw CliError("the book " + out + " is incomplete: generation stopped at " +
                       printable(at ? store::nodePath(libraryCounterpart(outline.book(), bookNode, at))
                                    : "node " + std::to_string(progress.furthest + 1)) +
                       ", which could not be inserted");
    }
    if (!lost.empty()) {
        // Lost documents are listed on standard error, one path per line, before their count
        // becomes the error.
        std::cerr << "the book " << out << " lacks " << lost.size() << " documents whose content is missing:\n";
        for (const auto& p : lost) std::cerr << "  " << printable(p) << "\n";
        throw CliError(std::to_string(lost.size()) + " documents missing from the book");
    }
    // The held done message reaches the terminal only when none of the errors above was raised.
    if (hold.held) terminal.message(word::kMakeDoneText, kCaptionInfo, MessageIcon::Warning);
    return 0;
}

// No false flag here: generate runs only in a program folder.
CliRegistrar generate{{"generate", "generate a book of the user library into one document",
                       "bidbook-cli [-P DIR] generate BOOK OUT [options]\n"
                       "  BOOK is the book's path in the user library, captions joined by \"/\"\n"
                       "  (\"资料库/2026年投标项目/某工程投标文件\"; the top caption may be left out).\n"
                       "  OUT ending in \".XML\" is written as Word XML, anything else as a Word\n"
                       "  document (.docx package). The stored style settings are used; these\n"
                       "  options override them for this run:\n"
                       "    --style 1..4              the style set\n"
                       "    --toc | --no-toc          table of contents; --toc-title TEXT its title\n"
                       "    --header TEXT             header on with TEXT (\"\" for an empty header)\n"
                       "    --footer TEXT             footer on with TEXT\n"
                       "    --page-numbers top|bottom|none, --align left|center|right\n"
                       "    --restart-after-toc | --no-restart-after-toc\n"
                       "    --keep-body-styles, --keep-table-styles\n"
                       "  --exact-pages lays the book out with the document view (LibreOffice) and\n"
                       "  writes the page each heading is on into its contents entry; without it the\n"
                       "  contents carry the engine's estimate. A book's cover (library cover) comes\n"
                       "  before the contents on a page of its own.",
                       runGenerate}};

} // namespace
} // namespace bb::cli
