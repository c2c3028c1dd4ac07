// Book generation: one book of the outline becomes one document in the word
// processor's container. It starts from the current style set's template,
// walks the outline typing titles as headings and appending documents (with
// their macro values), forces body text and tables into the style set, then
// writes headers and footers, the table of contents and the page numbers.
// Each step is an operation of its own; MakeBook runs them in order.
#pragma once

#include "platform/container/document_container.h"
#include "store/node_tree.h"
#include "store/records.h"
#include "word/book_style.h"
#include "word/qm_variant.h"

#include <cstdint>
#include <functional>
#include <string>

namespace bb {
class Progress;
}
namespace bb::store {
struct TBookDataSource;
}

namespace bb::word {

using Container = bb::container::DocumentContainer;

inline constexpr std::int32_t kMakeIdle = -1;
inline constexpr std::int32_t kMakeGenerating = 0;
inline constexpr std::int32_t kMakeBookShown = 1;

inline const std::string kMakeStatusText = "正在生成...";
inline const std::string kMakeDoneText = "制作完成！";

// The generation state the main window owns.
struct TMakeState {
    std::uint8_t stop = 0;          // 1 once the person asked to stop
    std::int32_t state = kMakeIdle;
    std::int32_t previousIcon = -1;
    std::int32_t currentIcon = -1;
};

// Puts a book's macro values into the bound spans of an inserted range. The
// tools layer provides it (batch replacement); generation only calls it.
using MacroApplier =
    std::function<void(const TQmVariant& range, int macroNumber, const store::TBookDataSource& source)>;

// What one generation works on.
struct TMakeBook {
    TMakeState& state;
    const TBookStyle& style;
    Container& oleword;        // receives the book
    Container& olewordold;     // loads documents kept only in the database
    store::NodeTree& outline;  // node 0 the edit root, node 1 the book
    const store::TreeNode* selected;  // the command acts only when this is the book
    MacroApplier applyMacros;  // may be empty: no values are put in
    Progress* progress = nullptr;  // position per node; cancelling it stops the walk
    // Switches the window to the book view once the book is finished, so the
    // closing message is read over the book (may be empty).
    std::function<void()> showBook;
};

// The page-break rule, noted on a document's record (or a scratch record for
// a title): a document right after another document starts on a new page.
void NoteIcon(TMakeState& state, int icon, store::Tiddoc& record);

void StartGeneration(TMakeState& state, const TBookStyle& style, Container& container);
// False when stopped. Errors escape to the caller (the generation body).
bool WalkOutline(TMakeBook& make);
void InsertTitle(Container& container, const std::string& text, int styleId);
// False when the document's content could not be loaded (it is skipped).
bool InsertDocument(Container& container, Container& auxiliary, const store::Tiddoc& record,
                    const store::TIdBiaoshu* bookId, const TBookStyle& style, const MacroApplier& applyMacros);
// The book's cover (a document marked in the outline): an empty section of its
// own is put before everything (no header, footer or page number; the pages
// after it numbered from 1) and the document's content, with its macro
// values, goes onto it. Its own formatting is kept. False when its content
// could not be loaded.
bool InsertCover(Container& container, Container& auxiliary, const store::Tiddoc& record,
                 const store::TIdBiaoshu* bookId, const MacroApplier& applyMacros);
// The book's name as the generated document's title property.
void SetBookTitle(Container& container, const std::string& title);
// Recomputes the page numbers of every table of contents (the estimate).
void UpdateTocPageNumbers(Container& container);
// Deletes the binding bookmarks inside a range of the book once their values
// are in. Binding names carry the span's positions, so two documents bound at
// the same place carry the same name, and inserting the second would drop its
// bookmark beside the first one's: its span would keep its placeholder.
void DropMacroBookmarks(const TQmVariant& range);
void WriteHeadersAndFooters(const TBookStyle& style, Container& container);
void AddPageNumbers(const TBookStyle& style, Container& container);
void AddSectionPageNumbers(const TBookStyle& style, const TQmVariant& section, bool restart);
void FinishGeneration(TMakeState& state, Container& container);
void LeaveBookView(TMakeState& state, Container& container);

// The command after the style dialog: nothing unless the state is idle and
// the selected node is the book; then the whole generation with progress,
// the book left shown and "制作完成！" said. False when nothing was generated.
// A book's cover is left out of the walk and put in front once the contents
// and page numbers are there; the document's title is the book's name.
bool MakeBook(TMakeBook& make);

} // namespace bb::word
