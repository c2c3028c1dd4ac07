// The four style sets and the two start documents of a fresh installation,
// made here rather than shipped: A4 with the usual Chinese margins, 宋体 body
// text and 黑体 headings (Times New Roman and Arial for Latin text, which a
// Linux desktop maps to metric twins), body text indented two characters with
// 1.5 line spacing, compact table text, TOC styles with dot leaders and
// right-aligned page numbers, multilevel heading numbering linked to the
// heading styles, and chapters (Heading 1) starting on a new page.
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

// "章标题另起一页": a style set's Heading 1 starts a new page. The switch is the
// style's own w:pageBreakBefore in the template, so it travels with the
// template file (its backups included) and every book generated from it.
// Missing Heading 1 or styles part: off.
bool chapterStartsNewPage(const std::string& templatePath);
// Sets the switch in the template file (replaced atomically). Throws
// std::runtime_error when the file cannot be read or written, or has no
// Heading 1 style.
void setChapterStartsNewPage(const std::string& templatePath, bool on);
// The same on package bytes: the switch's state, and the bytes with it set.
bool chapterStartsNewPageIn(const std::string& packageBytes);
std::string withChapterStartsNewPage(const std::string& packageBytes, bool on);

} // namespace bb::word
