// True page numbers in a generated book's table of contents. The engine only
// estimates where pages break; the document view (LibreOffice's Writer) lays
// the book out, tells on which page each heading's bookmark falls, and the
// number that page shows is written into the PAGEREF result of its contents
// entry. The contents keep our own TOC field and entries.
#pragma once

#include "platform/container/document_container.h"
#include "platform/docview/client.h"

#include <map>
#include <string>

namespace bb::word {

struct ExactPages {
    int entries = 0;   // PAGEREF results of the book's tables of contents
    int changed = 0;   // results rewritten over all passes
    int passes = 0;    // layouts made
    bool stable = false;  // the last layout confirmed every number
};

// The number a page shows, from the physical page (1-based) each section starts
// on and the number it restarts at (0: it continues the count).
struct SectionStart {
    int physicalPage = 1;
    int restartAt = 0;
};
int shownPageNumber(const std::vector<SectionStart>& sections, int physicalPage);

// Lays the book in `book` out through `view` and writes the page each contents
// entry's heading is on into the entry. The contents page itself may grow or
// shrink when numbers change width, moving what follows: the layout is made
// again until no number changes (at most `maxPasses` layouts). A book without
// a table of contents is left alone. Raises docview::DocViewError when the
// view cannot lay it out; the numbers already written stay.
ExactPages SetExactTocPages(container::DocumentContainer& book, docview::Client& view, int maxPasses = 4);

// The physical page (1-based) of every bookmark of a .docx as the view lays it
// out (bookmark name → page).
std::map<std::string, int> bookmarkPages(docview::Client& view, const std::string& docx);

} // namespace bb::word
