/*
 * Keeps one book's macro rows in memory. They are loaded from the macro section of the book's INI
 * file and written back by save, which first gives the book a free file number if it has none,
 * then saves the library's tree so that number persists. Rows are addressed from 1, and find gives
 * 0 for none. The free functions bind document spans to a macro name through TOleWordCommand
 * bookmarks, unbind them, and during generation hand a range's bookmarks to TOleWordCommand with
 * the macro file.
 */
#include "tools/batch_replace.h"

#include "common/file_util.h"
#include "common/ini.h"
#include "common/program_folder.h"
#include "common/text.h"
#include "common/ui_port.h"
#include "store/word_document_dbc.h"
#include "word/ole_word_command.h"

#include <algorithm>
#include <functional>

namespace bb::tools {

using store::TreeNode;

// Bytes are compared as unsigned, so every byte at or below the space is cut at both ends. Bytes
// of multi-byte UTF-8 characters are all 0x80 or above and stay. Example: " \tA B\r\n" gives "A
// B"; an all-blank text gives an empty string.
std::string trimMacroText(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return text.substr(b, e - b);
}

// Returns an empty path unless the node is a book that carries an identifier record; the record's
// macroNumber selects the file.
std::string macroFileOf(const TreeNode* bookNode, const store::TBookDataSource& source) {
    if (!bookNode || store::nodeKind(bookNode) != store::kKindBook || !bookNode->bookId()) return {};
    return store::macroFile(source, bookNode->bookId()->macroNumber);
}

namespace {

void refuse(const std::string& text) { ui().message(text, kCaptionInfo, MessageIcon::Warning); }

// A null store yields a default-constructed source, so load still runs. The static keeps the
// returned reference valid after the call.
const store::TBookDataSource& sourceOf(const store::TWordDocumentDbc* s) {
    static const store::TBookDataSource none;
    return s ? s->dataSource() : none;
}

} // namespace

TMacroSet::TMacroSet(TreeNode* bookNode, store::TWordDocumentDbc* store, TreeNode* libraryBook)
    : bookNode_(bookNode), store_(store), libraryBook_(libraryBook) {
    load();
}

// Rows are cleared first, so a node without a path or a book without a file ends with no rows.
// Otherwise each entry of the macro section becomes one row, in the order entries() gives them.
void TMacroSet::load() {
    rows_.clear();
    const std::string path = macroFileOf(bookNode_, sourceOf(store_));
    if (path.empty() || !fileExists(path)) return;
    IniFile ini = IniFile::load(path);
    for (auto& [key, value] : ini.entries(word::kMacroSection)) rows_.push_back({key, value});
}

// A linear scan with exact byte comparison; the 1-based result lets 0 mean "absent" and lets
// callers test it as a bool.
int TMacroSet::find(const std::string& name) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].name == name) return static_cast<int>(i) + 1;
    return 0;
}

bool TMacroSet::add(const std::string& editText) {
    const std::string name = trimMacroText(editText);
    // Each refusal shows its message and gives false through the comma operator, leaving rows_
    // unchanged.
    if (name.empty()) return refuse(messages::kNameEmpty), false;
    if (find(name)) return refuse(messages::kNameExists), false;
    rows_.push_back({name, {}});
    return true;
}

bool TMacroSet::rename(int row, const std::string& editText) {
    const std::string name = trimMacroText(editText);
    if (name.empty()) return refuse(messages::kNameEmpty), false;
    // The duplicate check skips the row itself, so renaming a row to its own name succeeds.
    // Example: with rows A and B, rename(2, " A ") is refused and rename(1, "A") passes. This
    // check runs before the range check, so an out-of-range row whose name is taken still shows
    // the message.
    for (int i = 1; i <= count(); ++i)
        if (i != row && rows_[static_cast<std::size_t>(i - 1)].name == name) return refuse(messages::kNameExists), false;
    if (row < 1 || row > count()) return false;
    rows_[static_cast<std::size_t>(row - 1)].name = name;
    return true;
}

void TMacroSet::clear(int row) {
    if (row < 1 || row > count()) return;
    // The row stays in place with both cells empty, keeping later row numbers stable; save skips
    // it because its trimmed name is empty.
    rows_[static_cast<std::size_t>(row - 1)] = TMacro{};
}

void TMacroSet::setValue(int row, const std::string& value) {
    if (row < 1 || row > count()) return;
    rows_[static_cast<std::size_t>(row - 1)].value = value;
}

bool TMacroSet::save() {
    // Refuses without a message unless the node is a book with an identifier record and a store
    // exists.
    if (!bookNode_ || store::nodeKind(bookNode_) != store::kKindBook || !bookNode_->bookId() || !store_) return false;
    store::TIdBiaoshu& id = *bookNode_->bookId();
    const store::TBookDataSource& source = store_->dataSource();
    // -1 marks a book with no macro file yet. numberedFreeName picks the number starting from the
    // path built for -1, and the number is stored in the node's record at once.
    if (id.macroNumber == -1) {
        std::string path = store::macroFile(source, -1);
        id.macroNumber = numberedFreeName(path);
    }
    // The library's own book node gets the same number, so the library tree saved below keeps it
    // even when bookNode_ is a working copy.
    if (libraryBook_ && libraryBook_ != bookNode_ && libraryBook_->bookId())
        libraryBook_->bookId()->macroNumber = id.macroNumber;
    // The folder is created before the file is written into it.
    const std::string path = store::macroFile(source, id.macroNumber);
    makeFolders(folderOf(path));
    IniFile ini;
    for (const TMacro& m : rows_) {
        // Names and values are trimmed again, since setValue stores values as given. Cleared rows
        // have empty names and are left out.
        std::string name = trimMacroText(m.name);
        if (!name.empty()) ini.set(word::kMacroSection, name, trimMacroText(m.value));
    }
    // Written anew from the rows (keys that are no longer rows do not
    // survive) over the old file in one rename, so a failed write keeps the
    // old set instead of none.
    ini.save(path);
    // The result reports only the tree save.
    return store_->saveTree();
}

namespace {

// The selection of the document being edited, in engine positions, handed to
// `act`. With a document view the view's selection is what the person sees:
// the view's document is pulled with it, `act` changes the engine's document
// and the result goes back to the view with the selection where it was.
void atSelection(container::DocumentContainer& container, const std::function<void(int start, int end)>& act) {
    // With a view being edited, the document is changed through ChangeStructurally, and the
    // model's version shows whether `act` changed anything.
    if (container.view() && container.editing()) {
        const bool wasModified = container.IsModified();
        bool changed = true;
        container.ChangeStructurally([&](wp::DocumentObject& doc, wp::Pos start, wp::Pos end) {
            const std::uint64_t before = doc.model().version();
            act(static_cast<int>(start), static_cast<int>(end));
            changed = doc.model().version() != before;
        });
        // A refusal changed nothing: the document is as modified as it was.
        if (!changed && !wasModified) container.SetSaved();
        return;
    }
    // Without an editing view, the container's selection is used, or 0..0 when it has none.
    auto sel = container.selection();
    act(sel ? static_cast<int>(sel->start) : 0, sel ? static_cast<int>(sel->end) : 0);
}

bool activeDocument(const container::DocumentContainer& container) {
    return container.State() == container::kStateActive && container.document();
}

} // namespace

bool bindSelection(container::DocumentContainer& container, const std::string& name) {
    if (!activeDocument(container)) return false;
    bool emptySelection = false;
    // A collapsed selection (start not before end) binds nothing and is reported after atSelection
    // returns.
    atSelection(container, [&](int start, int end) {
        if (start >= end) emptySelection = true;
        else word::TOleWordCommand().AddMacroBookmark(container, start, end, name);
    });
    // Told after the view has its document back.
    if (emptySelection) ui().message(messages::kSelectTextFirst, kCaptionWarning, MessageIcon::Warning);
    return !emptySelection;
}

int bindText(container::DocumentContainer& container, const std::string& name, const std::string& text) {
    // Returns 0 before any search unless the container is active and has a document and the text
    // is non-empty.
    if (container.State() != container::kStateActive || !container.document() || text.empty()) return 0;
    wp::DocumentModel& model = container.document()->model();
    const std::u16string needle = utf8ToUtf16(text);
    std::vector<std::pair<int, int>> spans;
    {
        // The whole story text is searched in UTF-16 without overlaps, each search resuming after
        // the previous match. Example: searching "aa" in "aaaa" gives spans 0..2 and 2..4.
        const std::u16string all = model.story().positionText(0, model.story().length());
        for (auto at = all.find(needle); at != std::u16string::npos; at = all.find(needle, at + needle.size()))
            spans.emplace_back(static_cast<int>(at), static_cast<int>(at + needle.size()));
    }
    // Binding adds no text, so the positions found stay valid.
    int bound = 0;
    for (auto [start, end] : spans) {
        const auto before = model.bookmarks().size();
        word::TOleWordCommand().AddMacroBookmark(container, start, end, name);
        // A span counts as bound only if the model gained a bookmark, so a refused binding is not
        // counted.
        if (model.bookmarks().size() > before) ++bound;
    }
    return bound;
}

int unbindAtSelection(container::DocumentContainer& container) {
    // -2 is replaced by DeleteBookmarkAt's result on both paths. Without an active document it is
    // called at position 0, and its result is returned as it is.
    int r = -2;
    if (activeDocument(container))
        atSelection(container, [&](int start, int) { r = word::TOleWordCommand().DeleteBookmarkAt(container, start); });
    else
        r = word::TOleWordCommand().DeleteBookmarkAt(container, 0);
    // Only -1 shows a message; other results go back to the caller as they are.
    if (r == -1) refuse(messages::kCursorOutsideBookmark);
    return r;
}

void applyMacros(const word::TQmVariant& range, int macroNumber, const store::TBookDataSource& source) {
    const std::string path = store::macroFile(source, macroNumber);
    if (!fileExists(path)) return;
    // Collected first: replacing text must not disturb the enumeration.
    word::TQmVariant marks = word::GetProp(range, "Bookmarks");
    // Word collections are 1-based, hence items 1 … n. The reservation clamps a negative count to
    // 0.
    const int n = word::GetProp(marks, "Count").toInt();
    word::TQmVariantList list;
    list.reserve(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 1; i <= n; ++i) list.push_back(word::GetPropAt(marks, "Item", i));
    word::TOleWordCommand().ApplyMacroValues(list, path);
}

} // namespace bb::tools
