// The main story of a document as Word counts it: character positions over
// the w:body of word/document.xml. Text counts in UTF-16 code units; every
// paragraph mark, tab, break, symbol, picture or object, field character,
// note reference, end of table cell and end of table row is one position.
//
// The XML is the model: the story reads and edits the pugixml tree in place,
// and whatever it does not understand stays where it is. Lengths are kept per
// child of w:body with prefix sums that are recomputed only from the first
// changed child on, so asking for the end of the story or a position near the
// end after an edit near the end costs no walk over the whole document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <pugixml.hpp>

namespace bb::wp {

using Pos = std::int64_t;

// A removed stretch [first, second) in positions before the edit.
using Piece = std::pair<Pos, Pos>;

struct ParagraphSpot {
    pugi::xml_node para;  // the w:p
    Pos start = 0;        // position of its first character
    Pos offset = 0;       // offset inside it, 0 … content length
    Pos contentLength = 0;  // characters before its mark
};

struct Span {
    Pos start = 0;
    Pos end = 0;
};

class Story {
public:
    explicit Story(pugi::xml_node body);

    pugi::xml_node body() const { return body_; }
    Pos length();            // position after the final paragraph mark
    std::int64_t paragraphCount();

    // Text of [a, b) as Word's Range.Text gives it (UTF-8): "\r" for a
    // paragraph mark, "\r\a" for the end of a cell or row, field codes left out.
    std::string text(Pos a, Pos b);
    // One UTF-16 unit for every position of [a, b): the base for word
    // segmentation and searches that must map back to positions.
    std::u16string positionText(Pos a, Pos b);

    // The paragraph holding `pos` (a position on a row end belongs to the next
    // paragraph; a position at or past the end to the last one, at its end).
    ParagraphSpot locate(Pos pos);
    // Position just before an element of the story (a w:p, w:tbl, a bookmark
    // marker ...); -1 when it is not in the story.
    Pos positionOf(pugi::xml_node node);
    Span spanOf(pugi::xml_node block);  // a w:p (with its mark), w:tbl, w:tr, w:tc
    // Paragraph by 0-based ordinal over all story paragraphs (tables included).
    pugi::xml_node paragraphAt(std::int64_t ordinal);
    std::int64_t paragraphOrdinal(Pos pos);
    std::vector<pugi::xml_node> paragraphsIn(Pos a, Pos b);
    // Top-level tables overlapping [a, b] (a table touched by a collapsed range counts).
    std::vector<pugi::xml_node> tablesIn(Pos a, Pos b);
    bool inTable(Pos pos);

    // Edits. Each returns what it did in positions so that live ranges can
    // follow: an insertion as (position, length), a removal as pieces.
    // Returns the length inserted; "\r" or "\n" makes a paragraph. Text lands
    // after bookmarks that end at `pos` unless `insideEndingBookmarks`.
    Pos insertText(Pos pos, std::string_view utf8, bool insideEndingBookmarks = false);
    // Removes the bookmarks lying wholly in [a, b] (a collapsed one only
    // strictly inside), as deleting or replacing that text does in Word.
    void removeBookmarksWithin(Pos a, Pos b);
    Pos insertParagraphMark(Pos pos);                  // one position; returns where it went
    std::vector<Piece> remove(Pos a, Pos b);
    // Copies the block-level children of `source` into the story at `pos`,
    // splitting the paragraph there when `pos` is inside its text. Returns
    // where the new content starts and how many positions were added.
    std::pair<Pos, Pos> insertBlocks(Pos pos, pugi::xml_node source);
    // Puts a marker element (bookmarkStart/End) at a position.
    pugi::xml_node insertMarker(Pos pos, const char* name);
    // Bookmarks (start and end markers with their positions) lying in [a, b],
    // found by walking only that stretch of the story.
    struct BookmarkSpot {
        pugi::xml_node start, end;
        Pos s = 0, e = 0;
    };
    std::vector<BookmarkSpot> bookmarksIn(Pos a, Pos b);
    // Removes a marker element put into the story (a bookmark's start or end).
    void removeMarker(pugi::xml_node marker);
    // The runs that hold the characters of [a, b), split at both ends.
    std::vector<pugi::xml_node> runsIn(Pos a, Pos b);

    // Paragraph style of a paragraph ("" for the default).
    static std::string paragraphStyleId(pugi::xml_node para);
    static void setParagraphStyleId(pugi::xml_node para, const std::string& styleId);
    // Character count of a paragraph before its mark.
    static Pos contentLength(pugi::xml_node para);

    // Recounts everything after the XML of the story was changed from outside.
    void rebuild();
    // Where a recount must start for a change at `node`: the index of the
    // top-level child holding it (a new child not counted yet: the counted one
    // before it). npos for a node outside the story, 0 for the body itself.
    // Ask before removing a node; ask after adding one.
    static constexpr std::size_t npos = std::size_t(-1);
    std::size_t recountIndexFor(pugi::xml_node node);
    // Recounts the top-level children from index `first` to the end; the
    // counts before it stay.
    void recountFrom(std::size_t first);

    // Looks up the style that follows a style (w:next) when a paragraph mark is
    // typed at the end of a paragraph; empty when there is none.
    using NextStyleLookup = std::string (*)(void* context, const std::string& styleId);
    void setNextStyleLookup(NextStyleLookup fn, void* context) {
        nextStyle_ = fn;
        nextStyleContext_ = context;
    }

private:
    struct Entry {
        pugi::xml_node node;
        Pos len = 0;
        std::int64_t paras = 0;
    };

    void measure(Entry& e);
    void ensurePrefix(std::size_t upTo);  // prefixes valid for indexes < upTo
    std::size_t entryAtPos(Pos pos);      // entry whose span holds pos (ends beyond pos)
    std::size_t entryAtParagraph(std::int64_t ordinal);
    std::size_t topIndex(pugi::xml_node node);  // index of the body child holding node
    Pos entryStart(std::size_t i);
    std::int64_t entryParas(std::size_t i);
    // Re-reads the body children from entry `first` to entry `last` (both
    // kept as they are now in the XML between their untouched neighbours).
    void reindex(std::size_t first, std::size_t last);
    void invalidateFrom(std::size_t i);
    void ensureFinalParagraph();

    pugi::xml_node body_;
    std::vector<Entry> entries_;
    std::vector<Pos> prefixLen_;          // size entries_+1
    std::vector<std::int64_t> prefixParas_;
    std::size_t valid_ = 0;               // prefix_[0..valid_] are valid
    Pos totalLen_ = 0;
    std::int64_t totalParas_ = 0;
    std::unordered_map<pugi::xml_node_struct*, std::size_t> indexOf_;
    NextStyleLookup nextStyle_ = nullptr;
    void* nextStyleContext_ = nullptr;
};

} // namespace bb::wp
