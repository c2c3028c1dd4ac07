/*
 * Reads tree files in three layouts into detached top-level nodes, and writes format 2.
 * readTreeFile tells the format apart by the first int32 and by whether any zero byte exists, then
 * hands off to readBinary or readLegacy. The binary path is readBinary, then readSubtree per
 * top-level node, then readNodeHeader per node, then the record readers. Every walk uses an
 * explicit stack and is checked against kMaxTreeDepth. The writer emits nodes in the same
 * pre-order, each followed by its child count, which is how the reader knows how many child
 * records follow.
 */
#include "store/tree_file.h"

#include <charconv>
#include <limits>

#include "common/text.h"

namespace bb::store {
namespace {

// Caption and icons a node has before its record is read: what the tree
// control gives a new node.
const char* const kNewTopCaption = "标书";
// Placeholder caption of a new child. It stays only when a format-2 node has a nonzero body mark,
// since no caption is then read.
const char* const kNewChildCaption = "s";
constexpr int kDefaultIcon = 0;

std::int32_t readCount(ByteReader& in, const char* what) {
    // The position is taken before reading, so the error names the offset where the bad count
    // starts.
    std::size_t at = in.position();
    std::int32_t n = in.getInt32();
    if (n < 0) throw TreeFileError("negative " + std::string(what) + " " + std::to_string(n) + " at byte " + std::to_string(at));
    return n;
}

// ---- records ------------------------------------------------------------------

void writeDocRecord(ByteWriter& out, const Tiddoc* doc) {
    static const Tiddoc kDefault;
    // A null record is written as a default record: flags 0, contentId -1, no page break,
    // protectionType -1 and an empty password.
    const Tiddoc& d = doc ? *doc : kDefault;
    out.putInt32(kDocRecordSignature);
    out.putInt32(d.flags);
    out.putInt32(d.contentId);
    // The page-break flag is written as one raw byte, matching the one-byte read in readDocRecord.
    out.putBytes(std::string_view(reinterpret_cast<const char*>(&d.pageBreakBefore), 1));
    out.putInt32(d.protectionType);
    writeCountedText(out, d.protectionPassword);
}

std::unique_ptr<Tiddoc> readDocRecord(ByteReader& in, TWordDocumentDbc* store) {
    auto doc = std::make_unique<Tiddoc>();
    doc->store = store;
    std::int32_t v = in.getInt32();
    // Any first value of -1 or more is the whole record. Values below -1, which the writer sets to
    // kDocRecordSignature, announce the long form that follows.
    if (v >= -1) { // short form: the content id alone
        doc->contentId = v;
        return doc;
    }
    doc->flags = in.getInt32();
    doc->contentId = in.getInt32();
    doc->pageBreakBefore = static_cast<std::uint8_t>(in.getBytes(1)[0]);
    doc->protectionType = in.getInt32();
    doc->protectionPassword = readCountedText(in);
    return doc;
}

void writeBookRecord(ByteWriter& out, const TIdBiaoshu* book) {
    // The 0 tells readBookRecord that a macro number follows.
    out.putInt32(0);
    out.putInt32(book ? book->macroNumber : -1);
}

std::unique_ptr<TIdBiaoshu> readBookRecord(ByteReader& in) {
    auto book = std::make_unique<TIdBiaoshu>();
    // Any nonzero leading int is the whole record, and the macro number stays -1.
    if (in.getInt32() == 0) book->macroNumber = in.getInt32();
    return book;
}

std::vector<TPopeDom> readPermissions(ByteReader& in) {
    std::vector<TPopeDom> list;
    // Only the first text and the first integer of each entry are kept, and the rest are read and
    // discarded. An entry with no integers keeps code 2, and one with no texts keeps an empty
    // name.
    std::int32_t count = readCount(in, "permission count");
    for (std::int32_t i = 0; i < count; ++i) {
        TPopeDom p;
        std::int32_t texts = readCount(in, "text count");
        for (std::int32_t t = 0; t < texts; ++t) {
            std::string s = readCountedText(in);
            if (t == 0) p.name = std::move(s);
        }
        std::int32_t ints = readCount(in, "integer count");
        for (std::int32_t k = 0; k < ints; ++k) {
            std::int32_t v = in.getInt32();
            if (k == 0) p.code = v;
        }
        list.push_back(std::move(p));
    }
    return list;
}

void writePermissions(ByteWriter& out, const std::vector<TPopeDom>& list) {
    out.putInt32(static_cast<std::int32_t>(list.size()));
    for (const auto& p : list) {
        // Exactly one text and one integer are written per entry, whatever counts were read.
        out.putInt32(1);
        writeCountedText(out, p.name);
        out.putInt32(1);
        out.putInt32(p.code);
    }
}

// ---- node records -------------------------------------------------------------

// Reads a node's own fields up to and including its child count.
std::int32_t readNodeHeader(ByteReader& in, TreeNode& node, TreeFormat format, TWordDocumentDbc* store) {
    // Format 2 names the kind explicitly. Format 1 infers it from the icon and stores no book
    // record.
    if (format == TreeFormat::Format2) {
        in.getInt32(); // node mark, carries nothing
        std::int32_t kind = in.getInt32();
        // When the body mark is nonzero, no caption, icons or record follow, and the node keeps
        // its placeholder values. The child count is still read.
        if (in.getInt32() == 0) { // body mark
            std::string caption = readCountedText(in);
            int icon = in.getInt32();
            int selected = in.getInt32();
            node.setText(toWide(caption));
            node.setIcons(icon, selected);
            if (kind == kKindDocument) node.setDocument(readDocRecord(in, store));
            else if (kind == kKindBook) node.setBookId(readBookRecord(in));
        }
    } else {
        std::string caption = readCountedText(in);
        int icon = in.getInt32();
        int selected = in.getInt32();
        node.setText(toWide(caption));
        node.setIcons(icon, selected);
        // In format 1, a book gets a fresh record whose macro number is -1.
        int kind = kindOfIcon(icon);
        if (kind == kKindDocument) node.setDocument(readDocRecord(in, store));
        else if (kind == kKindBook) node.setBookId(std::make_unique<TIdBiaoshu>());
    }
    // Every node header ends with its child count, and readSubtree uses it to know how many child
    // records follow.
    return readCount(in, "child count");
}

// Reads a node record and its whole subtree with an explicit stack.
void readSubtree(ByteReader& in, TreeNode& top, TreeFormat format, TWordDocumentDbc* store, int depth) {
    // Each frame holds a node and the number of its children whose records are still unread.
    struct Frame {
        TreeNode* node;
        std::int32_t left;
    };
    if (depth > kMaxTreeDepth) throw TreeFileError("the tree is nested deeper than " + std::to_string(kMaxTreeDepth) + " levels");
    std::vector<Frame> stack;
    stack.push_back({&top, readNodeHeader(in, top, format, store)});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.left == 0) {
            stack.pop_back();
            continue;
        }
        --f.left;
        // A child created now sits at level depth + stack size. Example: with depth 0 and three
        // open frames, the child is at level 3. The deepest level accepted is kMaxTreeDepth, the
        // same limit writeNodeRecord enforces.
        if (depth + static_cast<int>(stack.size()) > kMaxTreeDepth)
            throw TreeFileError("the tree is nested deeper than " + std::to_string(kMaxTreeDepth) + " levels");
        // The child is appended before its record is read, so siblings keep the file's order.
        TreeNode* child = f.node->addChild(kNewChildCaption, kDefaultIcon, kDefaultIcon);
        std::int32_t count = readNodeHeader(in, *child, format, store);
        stack.push_back({child, count});
    }
}

TreeFileContent readBinary(std::string_view bytes, TreeFormat format, TWordDocumentDbc* store) {
    TreeFileContent content;
    content.format = format;
    ByteReader in(bytes);
    // The signature was already used by readTreeFile to choose the format, so here it is skipped.
    in.getInt32(); // signature
    content.permissions = readPermissions(in);
    // Each top-level node is preceded by a nonzero int32, and a 0 ends the list.
    while (in.getInt32() != 0) {
        auto node = std::make_unique<TreeNode>(kNewTopCaption, kDefaultIcon, kDefaultIcon);
        readSubtree(in, *node, format, store, 0);
        content.nodes.push_back(std::move(node));
    }
    return content;
}

// ---- legacy text outline --------------------------------------------------------

std::int32_t parseWhole(std::string_view s, std::size_t line) {
    std::int64_t v = 0;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    // A leading '+' is skipped here because from_chars does not accept it.
    if (b != e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, v);
    // Reading into 64 bits and then checking the int32 range also rejects values that fit 64 bits
    // but not 32. Example: "12" gives 12, while "", "12a" and "+" all throw.
    if (b == e || ec != std::errc() || p != e || v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
        throw TreeFileError("line " + std::to_string(line) + ": \"" + toWide(s) + "\" is not a whole number");
    return static_cast<std::int32_t>(v);
}

// Splits the text at its last space: the part after it, and the text before
// it (all of the text and nothing when there is no space).
std::string_view cutLast(std::string_view& text) {
    // Example: "Intro 3 4" returns "4" and leaves "Intro 3".
    std::size_t sp = text.rfind(' ');
    std::string_view part = sp == std::string_view::npos ? text : text.substr(sp + 1);
    text = sp == std::string_view::npos ? std::string_view() : text.substr(0, sp);
    return part;
}

void decodeLegacyLine(std::string_view text, std::size_t line, TreeNode& node, TWordDocumentDbc* store) {
    std::unique_ptr<Tiddoc> doc;
    // A line ending in 'd' carries a content id as its last field. Example: "Intro 3 4 7d" yields
    // content id 7, selected icon 4, icon 3 and caption "Intro".
    if (!text.empty() && text.back() == 'd') {
        std::string_view part = cutLast(text);
        part.remove_suffix(1);
        doc = std::make_unique<Tiddoc>();
        doc->store = store;
        doc->contentId = parseWhole(part, line);
    }
    // Selected comes before icon because fields are cut from the end, and the selected icon is the
    // last number.
    int selected = parseWhole(cutLast(text), line);
    int icon = parseWhole(cutLast(text), line);
    node.setText(toWide(trimBlanks(text)));
    node.setIcons(icon, selected);
    if (doc) node.setDocument(std::move(doc));
}

TreeFileContent readLegacy(std::string_view bytes, TWordDocumentDbc* store) {
    TreeFileContent content;
    content.format = TreeFormat::Legacy;
    struct Open {
        std::size_t level;
        TreeNode* node;
    };
    std::vector<Open> stack;
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Each leading space or tab counts as one level.
        std::size_t level = 0;
        while (level < line.size() && (line[level] == ' ' || line[level] == '\t')) ++level;
        if (level == line.size()) continue; // blank line: no node
        while (!stack.empty() && stack.back().level >= level) stack.pop_back();
        TreeNode* node;
        if (stack.empty()) {
            content.nodes.push_back(std::make_unique<TreeNode>());
            node = content.nodes.back().get();
        } else {
            // The open stack holds the new node's ancestors, so its size is the new node's depth.
            if (stack.size() > static_cast<std::size_t>(kMaxTreeDepth))
                throw TreeFileError("the tree is nested deeper than " + std::to_string(kMaxTreeDepth) + " levels");
            node = stack.back().node->addChild({}, kDefaultIcon, kDefaultIcon);
        }
        decodeLegacyLine(line.substr(level), lineNo, *node, store);
        stack.push_back({level, node});
    }
    return content;
}

} // namespace

std::string trimBlanks(std::string_view text) { return std::string(trimSpacesAndControls(text)); }

TreeFileContent readTreeFile(std::string_view bytes, TWordDocumentDbc* store) {
    // The size limits are checked before any parsing. The 4-byte minimum guarantees that the first
    // int32 can be read.
    if (bytes.size() > kMaxTreeFileBytes)
        throw TreeFileError("the file is too large for a tree file (" + std::to_string(bytes.size()) + " bytes)");
    if (bytes.size() < 4)
        throw TreeFileError("the file is too short for a tree file (" + std::to_string(bytes.size()) + " bytes)");
    // This separate reader only peeks at the first int32. The chosen reader starts again from byte
    // 0.
    std::int32_t first = ByteReader(bytes).getInt32();
    try {
        // A text outline whose first character is a double-byte one reads as a
        // negative number; no binary tree file is free of zero bytes (its
        // counts are small), so a file without any is read as text.
        if (first >= 0 || bytes.find('\0') == std::string_view::npos) return readLegacy(bytes, store);
        // -2 selects format 2. Any other negative first value with a zero byte somewhere selects
        // format 1.
        return readBinary(bytes, first == kTreeSignature2 ? TreeFormat::Format2 : TreeFormat::Format1, store);
    } catch (const TreeFileError&) {
        throw;
    } catch (const FormatError& e) { // lengths checked by the byte reader
        throw TreeFileError(e.what());
    }
}

// Converts byte-reader errors to TreeFileError as readTreeFile does. The node is read as format 2,
// and `depth` is where the depth check starts.
void readNodeRecord(ByteReader& in, TreeNode& node, TWordDocumentDbc* store, int depth) {
    try {
        readSubtree(in, node, TreeFormat::Format2, store, depth);
    } catch (const TreeFileError&) {
        throw;
    } catch (const FormatError& e) {
        throw TreeFileError(e.what());
    }
}

void writeNodeRecord(ByteWriter& out, const TreeNode& top) {
    // Never write what the reader would refuse: a tree nested too deep.
    std::vector<std::pair<const TreeNode*, int>> stack{{&top, 0}};
    // Children are pushed last to first, so records come out in the same pre-order that
    // readSubtree consumes.
    while (!stack.empty()) {
        auto [n, depth] = stack.back();
        stack.pop_back();
        if (depth > kMaxTreeDepth)
            throw TreeFileError("the tree is nested deeper than " + std::to_string(kMaxTreeDepth) + " levels");
        int kind = nodeKind(n);
        out.putInt32(0); // node mark
        out.putInt32(kind);
        // A zero body mark is always written, so the reader always reads the caption, icons and
        // record.
        out.putInt32(0); // body mark
        // The caption is converted to the narrow form and trimmed before it is written, so leading
        // and trailing blanks do not survive a save.
        writeCountedText(out, trimBlanks(toNarrow(n->text())));
        out.putInt32(n->imageIndex());
        out.putInt32(n->selectedIndex());
        if (kind == kKindDocument) writeDocRecord(out, n->document());
        else if (kind == kKindBook) writeBookRecord(out, n->bookId());
        // The child count closes each node header, and the child records follow directly after it.
        out.putInt32(static_cast<std::int32_t>(n->childCount()));
        for (std::size_t i = n->childCount(); i > 0; --i) stack.push_back({n->child(i - 1), depth + 1});
    }
}

std::string writeTreeFile(const NodeTree& tree, const std::vector<TPopeDom>& permissions) {
    ByteWriter out;
    // Leads with kTreeSignature2, so readTreeFile reads the file back as format 2.
    out.putInt32(kTreeSignature2);
    writePermissions(out, permissions);
    for (std::size_t i = 0; i < tree.topLevelCount(); ++i) {
        // readBinary treats any nonzero value as "another top-level node follows", and the final 0
        // ends the list.
        out.putInt32(1); // any value but 0
        writeNodeRecord(out, *tree.topLevel(i));
    }
    out.putInt32(0);
    return out.take();
}

} // namespace bb::store
