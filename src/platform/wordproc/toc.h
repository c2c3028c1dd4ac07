// Tables of contents as Word makes them: a TOC field whose result is already
// filled in — one paragraph per heading in the styles TOC 1 … 9, each a
// hyperlink to a "_Toc…" bookmark on its heading with the heading's number,
// its text, a tab and a PAGEREF field — so the contents show even where the
// reader does not update fields. Page numbers come from the pagination
// estimate. The settings ask Word and WPS to update fields when opened.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/wordproc/document.h"

namespace bb::wp {

struct TocField {
    pugi::xml_node begin;  // the w:r holding fldChar begin
    pugi::xml_node end;    // the w:r holding fldChar end
    std::string instruction;
    Span span;  // from the begin character to just after the end character
};

// The TOC fields of the main story in document order.
std::vector<TocField> tablesOfContents(DocumentModel& doc);

// Replaces [r.start, r.end) with a table of contents for outline levels
// `upper` … `lower` with hyperlinked entries, as TablesOfContents.Add with
// Word's defaults; r spans it afterwards.
void insertTableOfContents(DocumentModel& doc, LiveRange& r, int upper = 1, int lower = 9);

// Rewrites the page numbers of the entries of TOC `index` (0-based) from a
// fresh pagination estimate (TableOfContents.UpdatePageNumbers).
void updateTocPageNumbers(DocumentModel& doc, std::size_t index);

// The bookmark each PAGEREF field of TOC `index` names, in order.
std::vector<std::string> tocPageRefBookmarks(DocumentModel& doc, std::size_t index);
// Writes the number pageOf(bookmark) gives into the result of each PAGEREF
// field of TOC `index` (a number <= 0 leaves the result as it is). Returns
// how many results changed.
int setTocPageNumbers(DocumentModel& doc, std::size_t index,
                      const std::function<int(const std::string& bookmark)>& pageOf);

// w:updateFields in the settings: Word and WPS update fields on opening.
void requestFieldUpdate(Package& package);

// The shown number of each heading paragraph as its list numbering gives it
// ("第一章", "1.2", "（三）"), "" for a paragraph without numbering.
class ListNumbers {
public:
    explicit ListNumbers(DocumentModel& doc);
    // Must be called for the paragraphs in document order.
    std::string next(pugi::xml_node para);

private:
    struct Counters {
        int value[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
        bool seen[9] = {};
    };
    DocumentModel& doc_;
    pugi::xml_node numbering_;
    std::unordered_map<int, Counters> counters_;  // by abstract numbering id
};

} // namespace bb::wp
