// The headless core of the document container: it holds one automation
// object (the word processor's application, or a document embedded as a
// copy), runs it, activates it in place and keeps it in a stream. A view (the
// Qt widget of the desktop program) shows the document, edits it through the
// same objects and follows it through the listener; the container's selection
// is the editor's selection.
#pragma once

#include "platform/container/document_view.h"
#include "platform/wordproc/objects.h"

#include <functional>

#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>

namespace bb::container {

class ContainerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// States as the container control numbers them.
inline constexpr int kStateEmpty = 0;
inline constexpr int kStateLoaded = 1;
inline constexpr int kStateRunning = 2;
inline constexpr int kStateActive = 5;  // active in place
inline constexpr int kVerbPrimary = -65536;

class ContainerListener {
public:
    virtual ~ContainerListener() = default;
    virtual void stateChanged(int /*state*/) {}
    virtual void visibleChanged(bool /*visible*/) {}
    // The document's content changed (positions before the change).
    virtual void contentChanged(const wp::ChangeEvent&) {}
    // UpdateObject: the view should repaint from the document.
    virtual void objectUpdated() {}
};

class DocumentContainer {
public:
    DocumentContainer();
    ~DocumentContainer();
    DocumentContainer(const DocumentContainer&) = delete;
    DocumentContainer& operator=(const DocumentContainer&) = delete;

    int State() const { return state_; }
    // "Word.Application" (case-insensitive): the container holds a fresh
    // application object, running. Anything else raises.
    void CreateObject(const std::string& progId);
    // Embeds a copy of the file (never linked): edits stay in memory until a
    // SaveAs names a file. `iconic` must be false. Raises for a missing or
    // unreadable file, leaving the container as it was.
    void CreateObjectFromFile(const std::string& path, bool iconic);
    void Run();
    void DoVerb(int verb);
    // The automation object: the document, or the application after
    // CreateObject. Raises when the container is empty.
    wp::Variant OleObject() const;
    void Close();          // back to loaded; the content stays
    void DestroyObject();  // empty
    void UpdateObject();
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    // The stream form is the .docx bytes of the document.
    void SaveToStream(std::ostream& out) const;
    void LoadFromStream(std::istream& in);
    std::string SaveToBytes() const;
    void LoadFromBytes(const std::string& bytes);

    // For the view.
    std::shared_ptr<wp::DocumentObject> document() const { return document_; }
    std::shared_ptr<wp::Application> application() const { return app_; }
    std::shared_ptr<wp::LiveRange> selection() const;
    void setListener(ContainerListener* listener);  // one view at a time; null to stop

    // The document view (none: headless). Showing content hands it the
    // .docx bytes: a read-only copy, or, in editing mode, the document
    // itself, the view then being the editor.
    void setView(DocumentView* view);
    DocumentView* view() const { return view_; }
    void setEditing(bool editing);
    bool editing() const { return editing_; }

    // Whether the document has changes not saved: the view's editor state
    // while it edits (or a structural change the engine made meanwhile), the
    // engine's otherwise.
    bool IsModified() const;
    void SetSaved();   // as after a save: not modified
    void UndoClear();
    // Takes what the view edited into the engine (ranges, protection and the
    // text outside the ranges kept as they were; see wp::takeBackFromView).
    // Returns the message for the user when text outside the ranges was put
    // back ("" otherwise). Without an editing view it does nothing.
    std::string PullFromView();
    // A structural change of a shown document: the view's content and the
    // user's selection (engine positions) are pulled into the engine, `change`
    // edits the engine's document, and the result goes back to the view with
    // the selection where it was. Headless, `change` gets the engine's
    // selection.
    void ChangeStructurally(const std::function<void(wp::DocumentObject&, wp::Pos start, wp::Pos end)>& change);

private:
    void setState(int state);
    void showInView();
    // Replaces the engine's document by these bytes, keeping its name and state.
    void reload(const std::string& docx);
    void hold(std::shared_ptr<wp::DocumentModel> model);
    void release();

    int state_ = kStateEmpty;
    bool visible_ = false;
    std::shared_ptr<wp::Application> app_;
    std::shared_ptr<wp::DocumentObject> document_;
    int modelListener_ = 0;
    ContainerListener* listener_ = nullptr;
    DocumentView* view_ = nullptr;
    bool editing_ = false;
    // The bytes the engine held when the view got them: what its save is
    // compared with.
    std::string shownBytes_;
};

} // namespace bb::container
