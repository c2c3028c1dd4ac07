// The library tree file: format 2 (written), format 1 and the legacy text
// outline (read). Integers are 32-bit little-endian; texts are an int32 byte
// count and code page 936 bytes. Captions are UTF-8 in memory.
//
// Reading is all or nothing: a file is parsed whole into detached nodes
// before any tree is touched, and a file that does not hold what its format
// promises (a count or length past the end, a negative count, a legacy number
// that is not a whole number, nesting deeper than kMaxTreeDepth) raises
// TreeFileError. Nothing recurses, and nothing is allocated that the file's
// own bytes do not pay for.
#pragma once

#include "common/text.h"
#include "store/node_tree.h"
#include "store/records.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bb::store {

class TreeFileError : public FormatError {
public:
    using FormatError::FormatError;
};

inline constexpr std::int32_t kTreeSignature2 = -2;
inline constexpr std::int32_t kDocRecordSignature = -2;
// Deeper nesting than any outline needs (folders, a book, nine title levels).
inline constexpr int kMaxTreeDepth = 1000;
// The largest tree file read (a library of a million nodes is far smaller).
inline constexpr std::size_t kMaxTreeFileBytes = std::size_t(512) << 20;

enum class TreeFormat { Legacy = 0, Format1 = 1, Format2 = 2 };

struct TreeFileContent {
    TreeFormat format = TreeFormat::Format2;
    std::vector<TPopeDom> permissions; // none in a legacy file
    std::vector<std::unique_ptr<TreeNode>> nodes; // top-level, not in any tree
};

// Parses a whole tree file. New document records get `store`. The first int32
// tells the format: -2 format 2, 0 or more the text outline, other negative
// values format 1 — unless the file holds no zero byte at all, which only a
// text outline can (its first caption may begin with a double-byte character).
TreeFileContent readTreeFile(std::string_view bytes, TWordDocumentDbc* store = nullptr);

// Format 2 of the whole tree and its permission records. A tree nested deeper
// than kMaxTreeDepth raises TreeFileError: it would not read back.
std::string writeTreeFile(const NodeTree& tree, const std::vector<TPopeDom>& permissions);

// One node record (format 2) with its subtree; packages reuse it.
void writeNodeRecord(ByteWriter& out, const TreeNode& node);
// Reads one format-2 node record into `node` (appending its children);
// `depth` is the node's own level, counted against kMaxTreeDepth.
void readNodeRecord(ByteReader& in, TreeNode& node, TWordDocumentDbc* store, int depth = 0);

// Leading and trailing blanks (bytes up to and including the space) removed,
// as the system trims captions.
std::string trimBlanks(std::string_view text);

} // namespace bb::store
