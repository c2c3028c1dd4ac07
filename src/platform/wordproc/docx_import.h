// Taking the body of one document into another, as Word's InsertFile does.
//
// - Styles: a style whose name (w:name, without regard to case) the target
//   already has keeps the target's definition, and the inserted content is
//   rewritten to the target's styleId. A missing style is copied with what it
//   is based on, linked to, followed by and numbered by (a new id on a clash).
// - Numbering: every abstract definition and list instance used is copied
//   with new ids, one w:num per source w:num, so each inserted list counts
//   and restarts as it did in the source. A paragraph numbered only through
//   its style gets an explicit w:numPr naming that copied list when the
//   target has the style already (its list would otherwise continue the
//   target's count); heading styles keep the book's running numbers.
// - Pictures, embedded objects, charts, diagrams, hyperlinks and the headers
//   and footers of inner section breaks come along with their parts and
//   relationships (renumbered, content types added); footnotes, endnotes and
//   comments are appended to the target's parts with new ids.
// - Bookmark, editable-range and drawing ids stay unique in the target; a
//   bookmark whose name the target already has is dropped from the copy.
// - Inner section breaks come along; the source's final w:sectPr does not.
#pragma once

#include "platform/wordproc/package.h"

#include <memory>

#include <pugixml.hpp>

namespace bb::wp {

struct ImportedBody {
    // Root element <body> holding the block-level nodes (w:p, w:tbl, w:sdt,
    // ...) ready to be moved into the target's main document. The root carries
    // the source document's namespace declarations; the target's main
    // document root has been given every declaration the nodes need.
    pugi::xml_document fragment;
};

// Scans the target (main story and the other stories) for bookmark names,
// bookmark and drawing ids itself; the target gets the styles, numbering,
// parts, relationships and notes the fragment refers to.
ImportedBody importBody(Package& target, Package& source);

// Appends the source's body at the end of the target's body, before the final
// w:sectPr.
void appendDocument(Package& target, Package& source);

// Copies one style definition of the source into the target as Word's
// Organizer does: a target style of the same name is replaced (keeping its
// styleId, so what uses it now shows the copied definition), a missing one is
// added; the styles it is based on, linked to or followed by are taken from
// the target when it has them by name and copied otherwise; its list
// definition comes along with new ids. Returns the style's id in the target.
std::string copyStyleInto(Package& target, Package& source, const std::string& sourceStyleId);

struct ImportIndex;

// For a run of insertions into one target: scans the target's stories once
// and keeps the bookmark names and the bookmark and drawing ids it hands out,
// so n insertions cost time linear in n. Valid while nothing but this
// importer adds bookmarks or drawings to the target (styles, numbering and
// notes are re-read on every insertion).
class Importer {
public:
    explicit Importer(Package& target);
    ~Importer();
    Importer(const Importer&) = delete;
    Importer& operator=(const Importer&) = delete;

    ImportedBody importBody(Package& source);
    void append(Package& source);
    // Re-reads the target's stories (after edits made elsewhere).
    void rescan();

private:
    std::unique_ptr<ImportIndex> state_;
};

} // namespace bb::wp
