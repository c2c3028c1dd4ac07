// The command layer: every task the system asks of the word processor, made
// of late-bound calls on the document held in a container. Calls go through
// the quiet primitives of TQmVariant unless an operation is marked as raising;
// a failing quiet call leaves an empty handle and the calls after it do
// nothing. The class holds no state; make one, call, drop it.
#pragma once

#include <string>

#include "platform/container/document_container.h"
#include "word/qm_variant.h"

namespace bb::word {

using Container = bb::container::DocumentContainer;

// The marker between a macro's name and the positions in a macro bookmark's name.
inline constexpr const char* kMacroBookmarkMarker = "___VuVezoVod_BookMark____";
inline constexpr const char* kMacroSection = "bsMarco";

class TOleWordCommand {
public:
    // Container and document.
    int OpenDocumentFile(const std::string& path, Container& container);
    void CloseObject(Container& container);
    void ActivateObject(Container& container);
    void ShowInPlace(Container& container, bool disableBars, int zoom);
    void SetZoom(Container& container, int percent);  // raises
    void EnableCommandBars(Container& container);
    void DisableCommandBars(Container& container);
    bool IsModified(Container& container);
    bool SaveDocumentAs(Container& container, const std::string& path);
    int GetWordVersion(const TQmVariant& app);

    // Content.
    void ClearDocument(Container& container);
    bool InsertFileIntoDocument(Container& container, const std::string& path);  // raises
    void InsertPageBreakBefore(const TQmVariant& range);
    void GoToDocumentStart(Container& container);
    std::string FirstWords(const TQmVariant& range, int n);  // raises on the word count
    std::string OpeningWords(Container& container, int n);   // raises on the first paragraph
    int GetParagraphs(Container& container, TQmVariant& paragraphs);
    int GetParagraphLevel(const TQmVariant& paragraphs, int i, TQmVariant& range);

    // Styles.
    void SetRangeStyle(const TQmVariant& range, int styleId);
    void ResetRangeStyle(const TQmVariant& range, int styleId);  // raises on the selection
    void SetTableStyles(const TQmVariant& range, int styleId);
    void SetAllTableStyles(Container& container, int styleId);
    void CopyFont(const TQmVariant& source, const TQmVariant& target);

    // Word's formatting dialogs on a style template; the template on disk gets the result.
    void ShowPageSetupDialog(Container& container, const std::string& path);
    void ShowPageNumberDialog(Container& container, const std::string& path);
    void ShowNumberingDialog(Container& container, const std::string& path, int styleId);
    void ShowParagraphDialog(Container& container, const std::string& path, int styleId);
    void ShowFontDialog(Container& container, const std::string& path, int styleId);

    // Table of contents, headers and footers.
    void InsertToc(Container& container, const std::string& title);  // all failures ignored
    bool InsertBreakAfterToc(Container& container, int breakType);
    void SetHeaderText(const TQmVariant& section, const std::string& text, int styleId);
    void SetFooterText(const TQmVariant& section, const std::string& text, int styleId);

    // Protection and editable ranges.
    int GetProtectionType(Container& container);  // raises
    bool IsFormProtected(Container& container);
    void Protect(Container& container, int type, const std::string& password);  // raises
    void ProtectFormFields(Container& container);
    void Unprotect(Container& container, int type, const std::string& password);
    void AddEditableRange(Container& container, int start, int end);  // all failures ignored

    // Document map.
    void ShowDocumentMap(Container& container);
    void HideDocumentMap(Container& container);

    // Macro bookmarks.
    void AddMacroBookmark(Container& container, int start, int end, const std::string& macroName);
    int DeleteBookmarkAt(Container& container, int position);
    void ApplyMacroValues(const TQmVariantList& bookmarks, const std::string& iniPath);

private:
    void showTemplateDialog(Container& container, const std::string& path, int dialog);
    void showStyleDialog(Container& container, const std::string& path, int styleId, int dialog, int carry);
    void setHeaderFooterText(const TQmVariant& section, const char* which, const std::string& text, int styleId);
};

// Word's number for each of its dialogs the system shows.
inline constexpr int kDialogFont = 174;
inline constexpr int kDialogParagraph = 175;
inline constexpr int kDialogPageSetup = 178;
inline constexpr int kDialogPageNumbers = 298;
inline constexpr int kDialogZoom = 577;
inline constexpr int kDialogBulletsAndNumbering = 824;

} // namespace bb::word
