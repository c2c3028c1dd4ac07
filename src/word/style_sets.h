// The four style sets and the two start documents of a fresh installation,
// made here rather than shipped: A4 with the usual Chinese margins, 宋体 body
// text and 黑体 headings (Times New Roman and Arial for Latin text, which a
// Linux desktop maps to metric twins), body text indented two characters with
// 1.5 line spacing, compact table text, TOC styles with dot leaders and
// right-aligned page numbers, and multilevel heading numbering linked to the
// heading styles.
#pragma once

#include <string>
#include <vector>

namespace bb::word {

// The heading numbering of each set.
enum class HeadingNumbering {
    Chapters,  // set 1: 第一章 / 第一节 / 一、/（一）/ 1. / （1）
    Decimal,   // set 2: 1 / 1.1 / 1.1.1 …
    Chinese,   // set 3: 一、/（一）/ 1. / （1）
    None,      // set 4
};

// The .dotx package bytes of style set `set` (1 … 4).
std::string styleSetPackage(int set);
// A start document: the styles of the first set, an empty page; a template
// package when `asTemplate`, else a document package.
std::string startDocumentPackage(bool asTemplate);

// The files of a style folder a fresh installation needs.
inline const std::vector<std::string>& styleFolderFiles() {
    static const std::vector<std::string> names = {"style1.dot", "style2.dot", "style3.dot",
                                                   "style4.dot", "startdot.dot", "startdot2007.docx"};
    return names;
}

// Writes each file of styleFolderFiles() into `folder` (ending with the
// separator; created if missing). Files that exist are never overwritten
// unless `overwrite`. Returns the names written.
std::vector<std::string> writeStyleSets(const std::string& folder, bool overwrite = false);

} // namespace bb::word
