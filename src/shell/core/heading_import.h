// Word document import into the outline: "按标题导入" splits a file along its
// headings into titles and documents under the open book; "整篇文档导入"
// brings a whole file into one document.
#pragma once

#include "platform/container/document_container.h"
#include "shell/core/outline.h"
#include "word/book_style.h"

#include <string>

namespace bb::shell {

inline const std::string kImportProgressText = "请稍后...(文档导入中禁止复制与粘贴！)";
inline const std::string kImportDone = "文档导入完成！";
inline const std::string kImportFileMissing = "该文件不存在！";   // "提示"
inline const std::string kInsertFileMissing = "文件不存在！";     // "警告"
inline const std::string kImportFilter = "doc;docx|*.doc;*.docx";
// Our own: a file that is no Word document, refused before anything changes
// ("警告", warning icon, followed by the file and its problem).
inline const std::string kImportNotADocument = "该文件不是Word文档，没有导入任何内容！";

// "按标题导入" of `file` under the working copy of the book (`selected` must
// be that node). Text before the first heading becomes a document under the
// book, text between headings a document under the heading before it; each
// heading hangs under the nearest preceding heading of a smaller level. The
// progress window can stop it; what was imported stays. Written back and
// saved. False when nothing could be done (wrong node, missing file, a file
// the word processor cannot open).
bool ImportByHeadings(TOutline& outline, TreeNode* selected, const std::string& file,
                      container::DocumentContainer& oleword, container::DocumentContainer& olewordold,
                      const word::TBookStyle& style);
// The menu command: asks for the file first.
bool popminputwordbookeditClick(TOutline& outline, TreeNode* selected, container::DocumentContainer& oleword,
                                container::DocumentContainer& olewordold, const word::TBookStyle& style);

// "整篇文档导入" of `file`. On a document the file goes in at the container's
// selection (the document shown there; the editing save stores it). On a
// title or a book a new document is added under the node, holding the whole
// file, and stored at once, so the import is never lost. Written back and
// saved. Returns the node that received the file, or none.
// `style` gives the template a new document starts from.
TreeNode* ImportWholeDocument(TOutline& outline, TreeNode* selected, const std::string& file,
                              container::DocumentContainer& oleword, const word::TBookStyle& style);
TreeNode* popminputdoceditClick(TOutline& outline, TreeNode* selected, container::DocumentContainer& oleword,
                                const word::TBookStyle& style);

} // namespace bb::shell
