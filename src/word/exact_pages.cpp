/*
 * Makes the page numbers in a book's tables of contents exact by having the document view lay out
 * a copy of the book and report the physical page of each bookmark. SetExactTocPages saves the
 * model and adds a start bookmark to each section after the first in that copy (withSectionMarks).
 * It gets the bookmark-to-page map from bookmarkPages, turns physical pages into shown numbers
 * with shownPageNumber, and writes them into the contents entries. It repeats because rewritten
 * numbers can change the contents' length and move later headings, and stops when a pass changes
 * nothing or maxPasses is reached.
 */
#include "word/exact_pages.h"

#include "common/file_util.h"
#include "platform/wordproc/sections.h"
#include "platform/wordproc/toc.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace bb::word {

namespace {

// Prefix of the added section bookmarks; the suffix is the 0-based index of the section the mark
// starts, so "_BbSection1" opens the second section, which is how SetExactTocPages looks them up.
const char* kSectionMark = "_BbSection";

// True only for a non-null node whose qualified name, prefix included, equals `name`.
bool is(pugi::xml_node n, const char* name) { return n && std::string_view(n.name()) == name; }

// The block itself when it is a paragraph, else its first descendant paragraph in document order
// (a table gives its first cell's paragraph), else a null node.
pugi::xml_node firstParagraphIn(pugi::xml_node block) {
    if (is(block, "w:p")) return block;
    for (auto p : block.select_nodes(".//w:p")) return p.node();
    return {};
}

// A copy of the book with a bookmark on the first paragraph of every section
// after the first, so the view also tells where each section starts.
std::string withSectionMarks(const std::string& docx, std::size_t& sections) {
    wp::Package pkg = wp::Package::openBytes(docx, "book");
    pugi::xml_node body = pkg.xml(pkg.mainDocumentPart()).document_element().child("w:body");
    // New bookmark ids start above every existing w:id so the added marks never share one: with
    // ids 0, 3 and 7 present, the first new mark gets 8.
    int nextId = 0;
    for (auto b : body.select_nodes(".//w:bookmarkStart"))
        nextId = std::max(nextId, b.node().attribute("w:id").as_int() + 1);
    auto sects = wp::sectionProperties(body);
    // Every section is counted, even those that end up without a mark, so the caller can size its
    // table to all of them.
    sections = sects.size();
    for (std::size_t i = 0; i + 1 < sects.size(); ++i) {
        // A section's w:sectPr sits in the w:pPr of its last paragraph, hence two steps up; the
        // last section is excluded by the loop bound because no section follows it.
        pugi::xml_node ends = sects[i].parent().parent();  // the w:p whose mark ends section i
        pugi::xml_node next = ends.next_sibling();
        while (next && next.type() != pugi::node_element) next = next.next_sibling();
        pugi::xml_node para = firstParagraphIn(next);
        // No paragraph to mark: the section gets no bookmark, and the caller then uses the
        // previous section's start page.
        if (!para) continue;
        // The bookmark goes right after w:pPr when there is one, since paragraph properties must
        // stay the first child; otherwise it becomes the first child.
        pugi::xml_node start = para.child("w:pPr") ? para.insert_child_after("w:bookmarkStart", para.child("w:pPr"))
                                                   : para.prepend_child("w:bookmarkStart");
        const std::string id = std::to_string(nextId++);
        start.append_attribute("w:id") = id.c_str();
        start.append_attribute("w:name") = (kSectionMark + std::to_string(i + 1)).c_str();
        // The end follows the start directly, making an empty bookmark that only marks a position.
        para.insert_child_after("w:bookmarkEnd", start).append_attribute("w:id") = id.c_str();
    }
    return pkg.saveBytes();
}

// A file of our own for the view's answer; removed when done.
struct AnswerFile {
    std::string path;
    AnswerFile() {
        // mkstemp fills in the XXXXXX in place and creates the file, so the name is reserved
        // before the view writes to it; only the path is needed, so the descriptor is closed at
        // once.
        std::string pattern = (std::filesystem::temp_directory_path() / "bidbook-pages-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) throw docview::DocViewError("cannot make a temporary file for the page numbers");
        ::close(fd);
        path = pattern;
    }
    // The file is removed when the object leaves scope, including when bookmarkPages throws.
    ~AnswerFile() { ::unlink(path.c_str()); }
};

} // namespace

// Walks the sections whose start page is at or before `physicalPage`, the first always counting as
// starting on page 1, and keeps the number shown on the current section's first page: restartAt >
// 0 sets it, otherwise it continues from the previous section.
int shownPageNumber(const std::vector<SectionStart>& sections, int physicalPage) {
    int shownAtStart = 1;  // the number the current section's first page shows
    int startPage = 1;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const SectionStart& s = sections[i];
        // Sections are taken to be in page order: the first one starting after the page ends the
        // walk.
        if (i > 0 && s.physicalPage > physicalPage) break;
        // Sections on pages 1, 3 (restart at 1) and 10 (continue), page 12: the third starts at 1
        // + (10 − 3) = 8, so page 12 shows 8 + 2 = 10.
        const int shown = s.restartAt > 0 ? s.restartAt : i == 0 ? 1 : shownAtStart + (s.physicalPage - startPage);
        shownAtStart = shown;
        startPage = i == 0 ? 1 : s.physicalPage;
    }
    return shownAtStart + (physicalPage - startPage);
}

// The view loads the .docx bytes and runs a macro given the document's URL and the answer file's
// path; the answer is read back as lines of name, tab, page.
std::map<std::string, int> bookmarkPages(docview::Client& view, const std::string& docx) {
    AnswerFile answer;
    const docview::DocId doc = view.load(docx, "docx");
    bool ran = false;
    // The document is closed on both paths: before rethrowing a failure, and after a normal
    // return.
    try {
        ran = view.runMacro(doc, "macro:///BidBookGuard.Guard.Run(\"bookmark_pages\",\"$(DOCURL)\",\"" + answer.path +
                                     "\")");
    } catch (...) {
        view.close(doc);
        throw;
    }
    view.close(doc);
    if (!ran) throw docview::DocViewError("the document view did not report the pages of the headings");
    std::map<std::string, int> pages;
    // A 64 MiB limit is passed to the read; a missing or unread file yields an empty map.
    std::istringstream lines(readFile(answer.path, 64u << 20).value_or(""));
    for (std::string line; std::getline(lines, line);) {
        // The last tab splits the line, so a name containing tabs stays whole; lines without a tab
        // are skipped.
        const auto tab = line.rfind('\t');
        if (tab == std::string::npos) continue;
        const int page = std::atoi(line.c_str() + tab + 1);
        // Pages of 0 or less, including text atoi cannot read, are dropped; a repeated name keeps
        // its last page.
        if (page > 0) pages[line.substr(0, tab)] = page;
    }
    return pages;
}

ExactPages SetExactTocPages(container::DocumentContainer& book, docview::Client& view, int maxPasses) {
    ExactPages result;
    // No document, no table of contents or no PAGEREF entry: nothing is laid out, and passes stays
    // 0 with stable false.
    if (!book.document()) return result;
    wp::DocumentModel& model = book.document()->model();
    const std::size_t tocs = wp::tablesOfContents(model).size();
    if (tocs == 0) return result;
    for (std::size_t t = 0; t < tocs; ++t) result.entries += static_cast<int>(wp::tocPageRefBookmarks(model, t).size());
    if (result.entries == 0) return result;

    while (result.passes < maxPasses) {
        std::size_t sectionCount = 0;
        // Each pass measures the model as it now stands, including the numbers written by earlier
        // passes.
        const std::string measured = withSectionMarks(model.package().saveBytes(), sectionCount);
        const std::map<std::string, int> pages = bookmarkPages(view, measured);
        ++result.passes;

        std::vector<SectionStart> sections(sectionCount);
        auto sects = model.sectionProperties();
        for (std::size_t i = 0; i < sections.size(); ++i) {
            if (i > 0) {
                auto it = pages.find(kSectionMark + std::to_string(i));
                // A section whose mark the view did not report takes the previous section's start
                // page.
                sections[i].physicalPage = it != pages.end() ? it->second : sections[i - 1].physicalPage;
            }
            // An absent w:pgNumType w:start reads as 0, meaning the count continues.
            if (i < sects.size()) sections[i].restartAt = sects[i].child("w:pgNumType").attribute("w:start").as_int(0);
        }
        int changed = 0, missing = 0;
        for (std::size_t t = 0; t < tocs; ++t)
            changed += wp::setTocPageNumbers(model, t, [&](const std::string& bookmark) {
                auto it = pages.find(bookmark);
                if (it == pages.end()) {
                    ++missing;
                    return 0;
                }
                return shownPageNumber(sections, it->second);
            });
        // A heading the view did not place would keep its estimate unnoticed.
        if (missing > 0)
            throw docview::DocViewError("the document view did not find " + std::to_string(missing) + " of the " +
                                        std::to_string(result.entries) + " headings of the contents");
        result.changed += changed;
        // A pass that changes no number confirms the layout; otherwise the next pass measures the
        // shifted layout, until maxPasses is reached.
        if (changed == 0) {
            result.stable = true;
            break;
        }
    }
    return result;
}

} // namespace bb::word
