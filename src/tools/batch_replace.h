// Batch replacement: the macro set of one book (named values), its file in the
// library's document folder, binding text spans of a document to a macro, and
// putting the values in during generation. TMacroSet is the headless model of
// the window "批量替换设置": the desktop program's grid shows its rows and
// calls its operations; the command-line tool calls them directly.
#pragma once

#include "platform/container/document_container.h"
#include "store/data_source.h"
#include "store/node_tree.h"
#include "word/qm_variant.h"

#include <string>
#include <vector>

namespace bb::store {
class TWordDocumentDbc;
}

namespace bb::tools {

namespace messages {
inline const std::string kNameEmpty = "替换名不能为空！";
inline const std::string kNameExists = "该替换名已存在！";
inline const std::string kSelectTextFirst = "请先选择要修改的文本！";
inline const std::string kCursorOutsideBookmark = "选择点要位于书签之间！";
} // namespace messages

struct TMacro {
    std::string name;   // trimmed; empty in a deleted row
    std::string value;
};

// Trims what the system trims around names and values (blanks and control
// characters at both ends).
std::string trimMacroText(const std::string& text);

// The macro file of a book: the library's document folder + "bsMarco" + n +
// ".ini"; empty when the book node carries no identifier record.
std::string macroFileOf(const store::TreeNode* bookNode, const store::TBookDataSource& source);

class TMacroSet {
public:
    // Rows as the window shows them: row 0 is the header, rows 1 … count()
    // are macros. A book node without identifier record, or a book without
    // macro file, gives no rows.
    TMacroSet() = default;
    // `libraryBook`: the book of the library tree when `bookNode` is the
    // outline's working copy of it; a number assigned on saving goes to both,
    // since the library's tree file is what keeps it.
    TMacroSet(store::TreeNode* bookNode, store::TWordDocumentDbc* store, store::TreeNode* libraryBook = nullptr);
    void load();

    int count() const { return static_cast<int>(rows_.size()); }
    const TMacro& row(int i) const { return rows_.at(static_cast<std::size_t>(i - 1)); }
    const std::vector<TMacro>& rows() const { return rows_; }
    // Row of a macro name (exact comparison), 0 when none.
    int find(const std::string& name) const;

    // "添加": appends a row named by the trimmed text with an empty value.
    // Refusals are shown ("提示", warning icon); false then.
    bool add(const std::string& editText);
    // "修改": renames row `row` (1 … count()); its value stays.
    bool rename(int row, const std::string& editText);
    // "删除": empties both cells of the row; the row stays until saved.
    void clear(int row);
    // Editing column 2 in place.
    void setValue(int row, const std::string& value);

    // Saving ("退出"): only for a book node with its identifier record. A book
    // without a number gets the first free bsMarco<n>.ini; the file is written
    // anew in row order without empty rows, then the library's tree is saved
    // so the number is kept. False when nothing could be saved.
    bool save();

    store::TreeNode* bookNode() const { return bookNode_; }

private:
    store::TreeNode* bookNode_ = nullptr;
    store::TWordDocumentDbc* store_ = nullptr;
    store::TreeNode* libraryBook_ = nullptr;
    std::vector<TMacro> rows_;
};

// "绑定": binds the container's selection to the macro `name`. Nothing unless
// the container holds a document active in place. An empty selection shows
// "请先选择要修改的文本！" and gives false.
bool bindSelection(container::DocumentContainer& container, const std::string& name);
// Binds every occurrence of `text` in the container's document to the macro
// `name`, as selecting each occurrence and pressing "绑定" would. Returns the
// number of spans bound; 0 without an active document or an empty text.
int bindText(container::DocumentContainer& container, const std::string& name, const std::string& text);
// "解除": deletes the first bookmark around the selection's start. -1 (and
// "选择点要位于书签之间！") when none holds it, -2 without an active document.
int unbindAtSelection(container::DocumentContainer& container);

// Generation: replaces every bound span inside `range` by its macro's value
// from the book's macro file. Nothing when the book has no macro file.
void applyMacros(const word::TQmVariant& range, int macroNumber, const store::TBookDataSource& source);

} // namespace bb::tools
