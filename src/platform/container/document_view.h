// The document view as the container drives it. The desktop program binds it
// to the view server (LibreOffice in a process of its own) and the page
// widget; the headless core, the command-line tool and most tests run
// without one. The container stays the one owner of the document: the view
// gets .docx bytes to show and gives .docx bytes back.
#pragma once

#include <string>

namespace bb::container {

class DocumentView {
public:
    virtual ~DocumentView() = default;

    // Shows a document (bytes prepared by wp::prepareViewCopy). `readOnly`:
    // no input may change it; `guarded`: edits only inside its editable
    // ranges. Replaces what the view showed.
    virtual void showDocument(const std::string& docx, bool readOnly, bool guarded) = 0;
    virtual void clearDocument() = 0;

    // The editor's state, while the view edits.
    virtual bool isModified() = 0;
    virtual void setUnmodified() = 0;
    virtual void clearUndo() = 0;

    // The .docx of what the view shows, for wp::takeBackFromView.
    // `rangeDoubles`: with the guard's doubles of the editable ranges
    // ("_BbPerm_<id>"); `selectionMark`: with the user's selection as the
    // bookmark "_BbSelection".
    virtual std::string pullDocument(bool rangeDoubles, bool selectionMark) = 0;
    // After showDocument of bytes holding "_BbSelection": selects its span
    // and removes the bookmark, so the cursor stays where the user had it.
    virtual void selectMarked() = 0;
};

} // namespace bb::container
