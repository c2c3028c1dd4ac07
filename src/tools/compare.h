// Document comparison: the differences between an older and a newer Word
// document, written as tracked changes into a copy of the newer one, so that
// accepting every change gives the newer document and rejecting every change
// gives the older one (in Word, WPS and LibreOffice alike).
//
// How it compares:
// - The stories: the body, each header and footer (matched by section and
//   kind), and the footnotes and endnotes (matched by their references).
// - Paragraphs and tables of a story are diffed as a sequence (Myers); within
//   a stretch of differing ones, paragraphs that are alike are paired and
//   diffed by words, the rest are removed or inserted whole with their
//   paragraph marks. Tables are diffed by rows (removed and added rows are
//   row revisions) and then cell by cell.
// - Words are ICU's word boundaries; Chinese, Japanese and Korean text is
//   compared per character. A word moved elsewhere is a removal and an
//   insertion.
// - Formatting: a run whose text stayed but whose properties changed gets
//   w:rPrChange; a paragraph whose properties changed gets w:pPrChange.
// - What came only from the older document (its pictures, styles, lists and
//   notes) is copied into the result with new ids.
#pragma once

#include "platform/wordproc/package.h"

#include <string>
#include <vector>

namespace bb::tools {

namespace messages {
inline const std::string kSameFile = "选取的文件不能为同一个文件！";
inline const std::string kSourceMissing = "源文件不存在！";
inline const std::string kComparedMissing = "比较文件不存在！";
} // namespace messages

// The comparison dialog's checks of the two paths as typed, in order: the
// same text (each trimmed of blanks; no other likeness of paths counts), no
// file at the source, no file at the compared path. Returns the message to
// show, or "" when the comparison may run.
std::string comparisonRefusal(const std::string& sourcePath, const std::string& comparedPath);

struct CompareOptions {
    std::string author = "BidBook";
    // The revisions' date, "2026-01-31T09:00:00Z"; empty: now.
    std::string date;
    // Puts a hidden bookmark "_BbChange_<n>" around change n, so a view can
    // go to it (the result window does; a file for the user goes without).
    bool markChanges = false;
};

enum class ChangeKind { Inserted, Deleted, Formatted };

struct Change {
    ChangeKind kind = ChangeKind::Inserted;
    std::string story;  // "正文", "页眉", "页脚", "脚注", "尾注"
    std::string text;   // the text inserted, removed or reformatted (a table row's cells joined by tabs)
    std::string mark;   // the bookmark around it when CompareOptions::markChanges, else ""
};

struct Comparison {
    wp::Package document;  // the newer document with the differences as tracked changes
    std::vector<Change> changes;
};

// Compares two packages. Raises wp::PackageError for damaged input.
Comparison compareDocuments(const wp::Package& older, const wp::Package& newer, const CompareOptions& options = {});
Comparison compareFiles(const std::string& olderPath, const std::string& newerPath,
                        const CompareOptions& options = {});

// Removes the bookmarks CompareOptions::markChanges put in.
void removeChangeMarks(wp::Package& document);

// The text of a document as a reader sees it with its tracked changes
// applied (removed text left out): the body's paragraphs (table cells
// included; a picture reads "[图片]", field results are left out), then the
// footnotes and endnotes, then the distinct non-empty header and footer
// paragraphs. Empty paragraphs are left out, so documents
// that differ only in empty paragraphs a word processor adds read the same.
std::string visibleText(wp::Package& document);

// "插入", "删除", "格式".
const char* changeKindName(ChangeKind kind);

} // namespace bb::tools
