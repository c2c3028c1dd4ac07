// Sections of the main story and their primary headers and footers, as Word
// keeps them: a w:sectPr in the last paragraph of each section but the last,
// whose w:sectPr is the body's own; w:headerReference / w:footerReference of
// type "default" naming a header or footer part. A section without its own
// reference shows the previous section's (Word's "link to previous").
#pragma once

#include <string>
#include <vector>

#include <pugixml.hpp>

#include "platform/wordproc/document.h"

namespace bb::wp {

enum class HeaderFooterKind { Header, Footer };

// The w:sectPr of every section in order; the body's own is created when the
// body has none, so there is always at least one.
std::vector<pugi::xml_node> sectionProperties(pugi::xml_node body);
// [start, end) of each section in positions, in the same order.
std::vector<Span> sectionSpans(Story& story);

// Replaces [r.start, r.end) with a next-page section break, as
// Range.InsertBreak(2): a paragraph mark carrying a copy of the section's
// properties ends the first part; the part after it shows the same headers
// and footers (linked). r ends collapsed after the break.
void insertSectionBreak(DocumentModel& doc, LiveRange& r);
// Puts an empty section of its own before the document, as a cover page: a
// next-page section break at the very start whose paragraph carries nothing
// but the section's properties. The new first section shows no header or
// footer; the rest keeps its page setup, headers, footers and numbering as
// they were, its page numbers starting at 1 (unless it restarted them at
// another number already), so the cover is not counted. What is inserted at
// position 0 afterwards lands on the cover.
void insertLeadingSection(DocumentModel& doc);
// Removes each empty paragraph that opens a section starting on a new page
// when the paragraph after it starts a new page by itself (page break before,
// directly or through its style, as chapters do): it would leave a page blank
// but for itself. Returns how many went.
int dropBlankLeadParagraphs(DocumentModel& doc);
// Replaces [r.start, r.end) with a page break (Range.InsertBreak(7)).
void insertPageBreak(DocumentModel& doc, LiveRange& r);

// Section `index` (0-based) has no primary header or footer of its own. The
// first section is never linked.
bool linkedToPrevious(DocumentModel& doc, std::size_t index, HeaderFooterKind kind);
// Linking drops the section's own part reference; unlinking gives it its own
// part holding a copy of what it showed, as Word does.
void setLinkedToPrevious(DocumentModel& doc, std::size_t index, HeaderFooterKind kind, bool linked);
// The part (e.g. "word/footer2.xml") whose text section `index` shows: its
// own, or the nearest previous section's. With `create`, a section chain with
// no part at all gets one on the first section of the chain. "" if none.
std::string shownPart(DocumentModel& doc, std::size_t index, HeaderFooterKind kind, bool create);

// Text of a header or footer part, paragraphs ended by "\r" (fields give
// their shown result).
std::string headerFooterText(DocumentModel& doc, const std::string& part);
// Replaces the whole content with `text` ("\r" starts a new paragraph), in
// paragraphs of style `styleId` ("" for none).
void setHeaderFooterText(DocumentModel& doc, const std::string& part, const std::string& text,
                         const std::string& styleId);
// Sets the paragraph style of every paragraph of the part.
void setHeaderFooterStyle(DocumentModel& doc, const std::string& part, const std::string& styleId);
// Adds a PAGE field aligned 0 left, 1 centre, 2 right, as PageNumbers.Add,
// in its own paragraph beside the text there. A part that already shows a
// page number gets its alignment changed instead of a second one.
void addPageNumber(DocumentModel& doc, const std::string& part, int alignment, const std::string& styleId);
// Number of PAGE fields in the part.
int pageNumberCount(DocumentModel& doc, const std::string& part);

// Page numbering of section `index` restarts at 1 (w:pgNumType w:start).
bool restartsNumbering(DocumentModel& doc, std::size_t index);
void setRestartNumbering(DocumentModel& doc, std::size_t index, bool restart);

} // namespace bb::wp
