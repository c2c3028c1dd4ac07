/*
 * Each rule decides, from an entry's caption, the selected node's kind and a few flags, whether
 * that entry is shown and enabled. It starts from a CommandState that is both visible and enabled
 * and applies its conditions in order, so a later condition overrides an earlier one. Callers use
 * acts() to ask whether the entry may run.
 */
#include "shell/menu_rules.h"

#include <algorithm>
#include <initializer_list>

namespace bb::shell {
namespace {

using namespace store;

// True when the caption equals any of the listed constants, compared by value through their
// addresses; an empty list gives false.
bool among(const std::string& entry, std::initializer_list<const std::string*> entries) {
    return std::any_of(entries.begin(), entries.end(), [&](const std::string* e) { return *e == entry; });
}

} // namespace

CommandState libraryMenuRule(const std::string& entry, const TreeNode* node, bool clipboardFull) {
    using namespace library_entry;
    const int kind = nodeKind(node);
    CommandState s;
    // Shown to begin with: paste, delete, copy, cut, up, down, promote,
    // rename, backup; hidden: add folder, add book, edit, import.
    if (among(entry, {&kAddFolder, &kAddBook, &kEditBook, &kImport})) s.visible = false;
    if (entry == kPaste) s.enabled = clipboardFull;
    if (kind == kKindBook && entry == kEditBook) s.visible = true;
    if ((kind == kKindLibraryRoot || kind == kKindFolder) && among(entry, {&kAddFolder, &kAddBook, &kImport}))
        s.visible = true;
    // The library root and the recycle bin cannot be deleted, copied, cut, moved or renamed; paste
    // is not in this list, so it stays shown on them.
    if ((kind == kKindLibraryRoot || kind == kKindRecycleBin) &&
        among(entry, {&kDelete, &kCopy, &kCut, &kUp, &kDown, &kPromote, &kRename}))
        s.visible = false;
    // Set outright from the kind, whatever came before: empty-bin shows only on the recycle bin.
    if (entry == kEmptyBin) s.visible = kind == kKindRecycleBin;
    // Documents take no pasted children, so paste is hidden on them even when the clipboard is
    // full.
    if (kind == kKindDocument && entry == kPaste) s.visible = false;
    return s;
}

CommandState outlineMenuRule(const std::string& entry, const TreeNode* node, bool clipboardFull, bool editing) {
    using namespace library_entry;
    using namespace outline_entry;
    const int kind = nodeKind(node);
    CommandState s;
    if (entry == kPaste) s.enabled = clipboardFull;
    const bool editGroup = among(entry, {&kCut, &kCopy, &kPaste, &kDelete, &kUp, &kDown, &kPromote});
    // Every node-dependent entry starts hidden, and the kind branches below turn entries back on.
    // Example: cover on a document while editing ends visible but disabled, so acts() is false.
    if (editGroup || among(entry, {&kAddTitle, &kAddDocument, &kEditDocument, &kCover, &kGenerate})) s.visible = false;
    if (entry == kEmptyBin) s.visible = kind == kKindRecycleBin;
    if (among(entry, {&kFind, &kRename, &kExpand, &kCollapse, &kImportWord})) return s; // always shown
    const bool topLevel = node && !node->parent();
    // With nothing selected or a top-level node selected, only the always-shown entries remain,
    // plus empty-bin on a recycle bin.
    if (!node || topLevel) return s;
    if (kind == kKindBook) {
        if (among(entry, {&kAddTitle, &kAddDocument, &kPaste})) s.visible = true;
        // Generate is offered on a book only while not editing.
        if (entry == kGenerate) s.visible = !editing;
    } else if (kind == kKindTitle) {
        // Titles get the whole edit group, paste included, plus adding titles and documents.
        if (editGroup || among(entry, {&kAddTitle, &kAddDocument})) s.visible = true;
    } else if (kind == kKindDocument) {
        if (among(entry, {&kEditDocument, &kPromote, &kCut, &kCopy, &kDelete, &kUp, &kDown})) s.visible = true;
        // The cover is chosen while not editing or generating (it is saved at once).
        if (entry == kCover) {
            s.visible = true;
            s.enabled = !editing;
        }
    }
    return s;
}

CommandState templateMenuRule(const std::string& entry, const TreeNode* node, bool templateStore) {
    CommandState s;
    // With nothing selected only copy is hidden; every other entry stays shown and enabled.
    if (!node) {
        if (entry == library_entry::kCopy) s.visible = false;
        return s;
    }
    if (entry == template_entry::kEditTemplates) s.enabled = templateStore;
    // A top-level template node cannot be copied.
    if (entry == library_entry::kCopy) s.visible = node->parent() != nullptr;
    return s;
}

} // namespace bb::shell
