// The copy of a document the document view (LibreOffice) shows, and taking
// what the view saved back into the engine.
//
// LibreOffice 7.4 makes a document with read-only protection wholly read-only
// and ignores its editable ranges (w:permStart / w:permEnd). So a document
// opened for editing goes to the view without its w:documentProtection, the
// ranges kept (LibreOffice keeps them as bookmarks "permission-for-group:…"),
// and a guard inside the view refuses edits outside them. When the view saves,
// its .docx export writes a range's w:permEnd one run too late (and may repeat
// a start), so before saving the guard doubles each range with an ordinary
// bookmark "_BbPerm_<id>"; taking the file back puts every range exactly at
// its double, drops the doubles and restores the protection. Behind the guard,
// a backstop: text changed outside the ranges is put back from the document
// as it was, paragraph by paragraph, and the caller is told.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/wordproc/story.h"

namespace bb::wp {

class Package;

// Bookmarks the view's guard sets in the documents it saves.
inline constexpr std::string_view kRangeShadowPrefix = "_BbPerm_";
inline constexpr std::string_view kSelectionBookmark = "_BbSelection";

enum class ViewAccess {
    ReadOnly,  // shown for reading: no input changes it
    Editable,  // the editor; a protected document only inside its editable ranges
};

struct ViewCopy {
    std::string docx;
    // True when the view must guard editable ranges (a document with read-only
    // protection opened for editing); false for an unprotected document and
    // for a read-only copy, which LibreOffice itself keeps from changing.
    bool guarded = false;
};

// The bytes the view loads. ReadOnly: a copy without editable ranges, with
// read-only protection. Editable: a document protected read-only loses its
// w:documentProtection and keeps its ranges; any other document goes as it is.
// Raises PackageError for bytes that are not a package.
ViewCopy prepareViewCopy(std::string_view docx, ViewAccess access);

struct TakenBack {
    std::string docx;
    // Paragraphs (0-based ordinals of the returned document) whose text
    // outside the editable ranges was put back as it was.
    std::vector<std::int64_t> restoredParagraphs;
    // What to tell the user when something was put back; "" otherwise.
    std::string message;
};

// Takes a .docx the view saved back: ranges placed at their doubles, doubles
// removed, the protection of `original` (the bytes handed to
// prepareViewCopy) restored, and, when the original is protected with
// editable ranges, the text outside them restored where it changed. Raises
// PackageError for bytes that are not a package.
TakenBack takeBackFromView(std::string_view original, std::string_view saved);

// The range a bookmark named `name` covers in the story, removing its
// markers; nullopt when the story has none. (LibreOffice's export may repeat
// a bookmark's start: the first start and the matching end count.)
std::optional<std::pair<Pos, Pos>> takeBookmarkSpan(Story& story, std::string_view name);

} // namespace bb::wp
