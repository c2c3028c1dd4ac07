// Automation members for page layout, protection and the window of a
// document: Sections / Section / HeadersFooters / HeaderFooter / PageNumbers,
// TablesOfContents / TableOfContents, Editors, Protect / Unprotect /
// ProtectionType / DeleteAllEditableRanges, ActiveWindow (View.Zoom,
// DocumentMap), CommandBars, Dialogs, PrintOut and the XML save options.
// The engine's Document, Range, Selection and Application tables hand the
// names they do not know to the functions below.
#pragma once

#include <memory>
#include <string>

#include "platform/wordproc/objects.h"

namespace bb::wp {

// What a headless window remembers of a document.
struct WindowState {
    int zoomPercentage = 100;
    int pageFit = 0;
    bool documentMap = false;
    std::vector<bool> commandBarsEnabled = std::vector<bool>(12, true);
    bool xmlSaveDataOnly = false;
    bool xmlUseXsltWhenSaving = false;
    std::string xmlSaveThroughXslt;
    bool xmlHideNamespaces = false;
    bool xmlShowAdvancedErrors = false;
    bool automaticValidation = true;
    bool ignoreMixedContent = false;
    bool allowSaveAsXmlWithoutValidation = false;
    bool showPlaceholderText = false;
};

// Members of Document: Sections, TablesOfContents, Protect, Unprotect,
// ProtectionType, DeleteAllEditableRanges, ActiveWindow, CommandBars and the
// XML options. False when the name is none of them.
bool dispatchDocumentLayout(const std::shared_ptr<DocumentObject>& doc, const std::string& lowerName, CallKind kind,
                            const Args& args, Variant& result);
// Members of Range and Selection: InsertBreak, Editors.
bool dispatchRangeLayout(const std::shared_ptr<DocumentObject>& doc, const std::shared_ptr<LiveRange>& range,
                         const std::string& lowerName, CallKind kind, const Args& args, Variant& result);
// Members of Application: Dialogs, PrintOut, ActiveWindow (of the active document).
bool dispatchApplicationLayout(Application& app, const std::string& lowerName, CallKind kind, const Args& args,
                               Variant& result);

} // namespace bb::wp
