// The small records tree nodes carry: a document's record, a book's
// identifier record, and the permission records of a tree file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bb::store {

class TWordDocumentDbc;

// Bit of Tiddoc::flags: the document is its book's cover, generated before the
// contents on a page of its own. Older installations write 0 in the flags and
// the other bits are kept as read, so their files load and save byte for byte.
inline constexpr std::int32_t kDocFlagCover = 0x10000;

// Document record: names the stored content of one document node.
struct Tiddoc {
    TWordDocumentDbc* store = nullptr;   // the store whose library holds the content; not owned
    std::int32_t flags = 0;              // kept as read; 0 for new records; kDocFlagCover
    bool isCover() const { return (flags & kDocFlagCover) != 0; }
    std::int32_t contentId = -1;         // document id in the content table; -1 = no content
    std::uint8_t pageBreakBefore = 0;    // 0 or 1, written back as the byte read
    std::int32_t protectionType = -1;    // -1 = none recorded
    std::string protectionPassword;      // code page 936 bytes, as stored
    std::vector<std::pair<std::int32_t, std::int32_t>> editRanges; // editing mode only; never written
};

// Book identifier record: the number of the book's macro file.
struct TIdBiaoshu {
    std::int32_t macroNumber = -1; // -1 = the book has no macro file
};

// Permission record of a tree file; kept in order and written back as read.
struct TPopeDom {
    std::string name;      // code page 936 bytes, as stored
    std::int32_t code = 2;
    bool operator==(const TPopeDom&) const = default;
};

} // namespace bb::store
