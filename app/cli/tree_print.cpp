/*
 * Renders a node and its whole subtree, either as one nested JSON object or as indented text
 * lines, recursing through each child in order. Both forms give the caption, both icon indices,
 * the kind, and the record fields of a document or book node; JSON writes null for any other
 * record. kindName turns a kind number into a word and gives "none" for any value it does not
 * list.
 */
#include "tree_print.h"

#include "cli.h"
#include "common/text.h"

namespace bb::cli {

using namespace bb::store;

const char* kindName(int kind) {
    switch (kind) {
    case kKindDocument: return "document";
    case kKindTitle: return "title";
    case kKindBook: return "book";
    case kKindFolder: return "folder";
    case kKindRecycleBin: return "recycle bin";
    case kKindLibraryRoot: return "library root";
    case kKindEditRoot: return "edit root";
    default: return "none";
    }
}

// JSON keeps the kind as its number, while the text form uses kindName. The recursion goes as deep
// as the tree does.
void printNodeJson(std::ostream& out, const TreeNode& n) {
    out << "{\"caption\":" << jsonString(n.text()) << ",\"icon\":" << n.imageIndex()
        << ",\"selectedIcon\":" << n.selectedIndex() << ",\"kind\":" << nodeKind(&n) << ",\"record\":";
    if (const Tiddoc* d = n.document())
        out << "{\"type\":\"document\",\"flags\":" << d->flags << ",\"contentId\":" << d->contentId
            << ",\"pageBreakBefore\":" << int(d->pageBreakBefore) << ",\"protectionType\":" << d->protectionType
            << ",\"protectionPassword\":" << jsonString(toWide(d->protectionPassword)) << "}";
    else if (const TIdBiaoshu* b = n.bookId())
        out << "{\"type\":\"book\",\"macroNumber\":" << b->macroNumber << "}";
    else
        out << "null";
    out << ",\"children\":[";
    for (std::size_t i = 0; i < n.childCount(); ++i) {
        if (i) out << ",";
        printNodeJson(out, *n.child(i));
    }
    out << "]}";
}

// Indents two blanks per level, so depth 2 gives four blanks. The caption goes through printable,
// so control bytes show as \xNN; the password is quoted with jsonString in this form too.
void printNodeText(std::ostream& out, const TreeNode& n, int depth) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << printable(n.text()) << "  [icon " << n.imageIndex() << "/"
        << n.selectedIndex() << ", " << kindName(nodeKind(&n)) << "]";
    if (const Tiddoc* d = n.document())
        out << " flags=" << d->flags << " contentId=" << d->contentId << " pageBreakBefore=" << int(d->pageBreakBefore)
            << " protectionType=" << d->protectionType
            << " protectionPassword=" << jsonString(toWide(d->protectionPassword));
    else if (const TIdBiaoshu* b = n.bookId())
        out << " macroNumber=" << b->macroNumber;
    out << "\n";
    for (std::size_t i = 0; i < n.childCount(); ++i) printNodeText(out, *n.child(i), depth + 1);
}

} // namespace bb::cli
