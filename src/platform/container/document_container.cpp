/*
 * Keeps one word-processor application, and at most one document, moving through the states empty,
 * loaded, running and active as the automation calls ask, and mirrors the document into an
 * optional view. hold and release manage the application, the document and the model listener that
 * forwards content changes to the ContainerListener. showInView serializes the document and hands
 * a prepared copy to the view, recording the bytes it gave in shownBytes_. While the view edits,
 * PullFromView and ChangeStructurally take the view's bytes back through reload, which rebuilds
 * the engine's document under the old name and saved flag.
 */
#include "platform/container/document_container.h"

#include "common/file_util.h"
#include "common/text.h"
#include "common/ui_port.h"
#include "platform/wordproc/package.h"
#include "platform/wordproc/view_copy.h"

#include <algorithm>
#include <istream>
#include <iterator>
#include <ostream>

namespace bb::container {

DocumentContainer::DocumentContainer() = default;

DocumentContainer::~DocumentContainer() { release(); }

void DocumentContainer::setState(int state) {
    // Listeners hear only real transitions: setting the current state again is silent.
    if (state_ == state) return;
    state_ = state;
    if (listener_) listener_->stateChanged(state);
}

void DocumentContainer::release() {
    // The listener is removed while the document still exists; its lambda captures this, so it
    // must not fire after the container lets go of the document.
    if (document_ && modelListener_) document_->model().removeListener(modelListener_);
    modelListener_ = 0;
    // The application closes the document before both pointers are dropped; on an empty container
    // every step is skipped.
    if (document_ && app_) app_->close(document_.get());
    document_.reset();
    app_.reset();
}

void DocumentContainer::hold(std::shared_ptr<wp::DocumentModel> model) {
    release();
    // Each hold starts a fresh application, so a document never shares one with the content it
    // replaced.
    app_ = wp::Application::create();
    document_ = app_->adopt(std::move(model));
    // listener_ is read when the event fires, not when the lambda is made, so a later setListener
    // takes effect for this document too.
    modelListener_ = document_->model().addListener([this](const wp::ChangeEvent& e) {
        if (listener_) listener_->contentChanged(e);
    });
    showInView();
}

void DocumentContainer::showInView() {
    // Headless: nothing to show, and shownBytes_ is left as it was.
    if (!view_) return;
    if (!document_) {
        shownBytes_.clear();
        view_->clearDocument();
        return;
    }
    // These are the bytes a later takeBackFromView compares the view's save with, so they are
    // recorded before the copy is prepared from them.
    shownBytes_ = document_->model().package().saveBytes();
    wp::ViewCopy copy =
        wp::prepareViewCopy(shownBytes_, editing_ ? wp::ViewAccess::Editable : wp::ViewAccess::ReadOnly);
    view_->showDocument(copy.docx, !editing_, copy.guarded);
}

void DocumentContainer::setView(DocumentView* view) {
    // The old view is cleared so it does not keep showing a document it no longer follows.
    if (view_ == view) return;
    if (view_) view_->clearDocument();
    view_ = view;
    showInView();
}

void DocumentContainer::setEditing(bool editing) {
    if (editing_ == editing) return;
    // Pulling has to come first: showInView below replaces the view's content with the engine's,
    // which would drop what was typed.
    if (editing_ && !editing) PullFromView();  // keep what was typed
    editing_ = editing;
    showInView();
}

bool DocumentContainer::IsModified() const {
    // A structural change pushes the engine's result to the view, which then
    // holds it unmodified: the engine's own flag keeps that change counted.
    if (view_ && editing_ && document_) return view_->isModified() || !document_->model().saved();
    // Headless or read-only, only the engine's flag counts.
    return document_ && !document_->model().saved();
}

void DocumentContainer::SetSaved() {
    if (document_) document_->model().setSaved(true);
    // Both flags are reset, since IsModified ORs the view's flag with the engine's while editing.
    if (view_ && editing_ && document_) view_->setUnmodified();
}

void DocumentContainer::UndoClear() {
    if (view_ && editing_ && document_) view_->clearUndo();
}

void DocumentContainer::reload(const std::string& docx) {
    // Without a document the default name and saved = true are used.
    std::string name = document_ ? document_->model().fullName() : "Document in container";
    bool saved = document_ ? document_->model().saved() : true;
    std::shared_ptr<wp::DocumentModel> model;
    try {
        model = wp::loadFromBytes(docx, name);
    } catch (const std::exception& e) {
        // Load failures surface as ContainerError before hold runs, so the container still holds
        // its old document.
        throw ContainerError(e.what());
    }
    model->setFullName(name);
    model->setSaved(saved);
    DocumentView* view = view_;
    // With view_ null, hold's showInView returns at once: the view keeps its content and its undo
    // stack.
    view_ = nullptr;  // the view already shows this content
    hold(std::move(model));
    view_ = view;
    // The reloaded bytes become the comparison base for the next pull.
    shownBytes_ = docx;
}

std::string DocumentContainer::PullFromView() {
    if (!view_ || !editing_ || !document_) return {};
    // Read before reload; it then sets the engine's saved flag, so typing in the view counts as
    // unsaved in the engine.
    bool modified = view_->isModified();
    // With the range doubles, without the selection mark.
    wp::TakenBack back = wp::takeBackFromView(shownBytes_, view_->pullDocument(true, false));
    reload(back.docx);
    document_->model().setSaved(!modified);
    // The same text is shown to the user and returned to the caller.
    if (!back.message.empty()) ui().message(back.message, "标书工坊", MessageIcon::Warning);
    return back.message;
}

void DocumentContainer::ChangeStructurally(
    const std::function<void(wp::DocumentObject&, wp::Pos start, wp::Pos end)>& change) {
    if (!document_) throw ContainerError("the container holds no document");
    if (!view_) {
        // Headless, the engine's selection is used, or 0..0 when there is none.
        auto sel = document_->selection();
        change(*document_, sel ? sel->start : 0, sel ? sel->end : 0);
        return;
    }
    wp::Pos start = 0, end = 0;
    if (editing_) {
        bool modified = view_->isModified();
        // This pull also asks for the selection mark, so the user's selection arrives as a
        // bookmark in the bytes.
        wp::TakenBack back = wp::takeBackFromView(shownBytes_, view_->pullDocument(true, true));
        wp::Package pkg = wp::Package::openBytes(back.docx, "document from the view");
        wp::Story story(pkg.xml(pkg.mainDocumentPart()).document_element().child("w:body"));
        // Without the bookmark start and end stay 0.
        if (auto span = wp::takeBookmarkSpan(story, wp::kSelectionBookmark)) std::tie(start, end) = *span;
        reload(pkg.saveBytes());
        document_->model().setSaved(!modified);
        if (!back.message.empty()) ui().message(back.message, "标书工坊", MessageIcon::Warning);
    } else if (auto sel = document_->selection()) {
        start = sel->start;
        end = sel->end;
    }
    // The tracked range follows the edit, so keep holds the selection's positions after change has
    // run.
    auto keep = document_->model().track(start, end);
    change(*document_, start, end);
    // The view will show the result unmodified, so the engine's flag is what keeps this change
    // counted in IsModified.
    document_->model().setSaved(false);
    // Back to the view with the selection marked, so the cursor stays put.
    std::string clean = document_->model().package().saveBytes();
    {
        // The engine refuses hidden names for users' bookmarks; this one lives only in the bytes shown.
        wp::Story& story = document_->model().story();
        // For an empty selection the start is put directly before the end in the same parent, so
        // the pair stays in order.
        pugi::xml_node e = story.insertMarker(keep->end, "w:bookmarkEnd");
        pugi::xml_node s = keep->start == keep->end ? e.parent().insert_child_before("w:bookmarkStart", e)
                                                    : story.insertMarker(keep->start, "w:bookmarkStart");
        // An id no bookmark of the document has: ends pair with starts by id,
        // so a shared one would cut a bookmark of the document short.
        long long top = -1;
        // Worked example: starts with ids 0, 3 and 7 give top 7 and id "8"; no bookmarks gives top
        // -1 and id "0".
        for (pugi::xpath_node x : story.body().select_nodes(".//w:bookmarkStart"))
            top = std::max(top, x.node().attribute("w:id").as_llong(-1));
        const std::string id = std::to_string(top + 1);
        s.append_attribute("w:id") = id.c_str();
        s.append_attribute("w:name") = std::string(wp::kSelectionBookmark).c_str();
        e.append_attribute("w:id") = id.c_str();
        // Only the bytes for the view get the marker: it is taken out of the engine's story right
        // after.
        shownBytes_ = document_->model().package().saveBytes();
        story.removeMarker(s);
        story.removeMarker(e);
    }
    wp::ViewCopy copy =
        wp::prepareViewCopy(shownBytes_, editing_ ? wp::ViewAccess::Editable : wp::ViewAccess::ReadOnly);
    view_->showDocument(copy.docx, !editing_, copy.guarded);
    // Must follow showDocument, since it selects the span of the bookmark in the bytes just shown.
    view_->selectMarked();
    // The comparison base is the unmarked bytes, so the marker never counts as a user edit.
    shownBytes_ = clean;
}

void DocumentContainer::CreateObject(const std::string& progId) {
    // Case-insensitive match; any other progId raises.
    if (!equalsNoCase(progId, "Word.Application"))
        throw ContainerError("the class " + progId + " is not registered");
    // Any document held is dropped; the container then runs an application without a document.
    release();
    app_ = wp::Application::create();
    setState(kStateRunning);
}

void DocumentContainer::CreateObjectFromFile(const std::string& path, bool iconic) {
    // Both checks run before anything is released, so a failure leaves the container unchanged.
    if (iconic) throw ContainerError("documents are shown as content, not as icons");
    if (!fileExists(path)) throw ContainerError("file not found: " + path);
    std::shared_ptr<wp::DocumentModel> model;
    try {
        model = wp::loadEmbeddedCopy(path);
    } catch (const std::exception& e) {
        throw ContainerError(e.what());
    }
    hold(std::move(model));
    setState(kStateLoaded);
}

void DocumentContainer::Run() {
    // Loaded becomes running; running and active stay as they are.
    if (state_ == kStateEmpty) throw ContainerError("the container is empty");
    if (state_ == kStateLoaded) setState(kStateRunning);
}

void DocumentContainer::DoVerb(int verb) {
    if (state_ == kStateEmpty) throw ContainerError("the container is empty");
    switch (verb) {
    // Primary (kVerbPrimary or 0), show, and both in-place activations all lead to the active
    // state.
    case kVerbPrimary:
    case 0:   // primary
    case -1:  // show
    case -4:  // activate in place
    case -5:  // activate with its interface
        setState(kStateActive);
        return;
    case -3:  // hide
        // Hide drops to running from any non-empty state, loaded included.
        setState(kStateRunning);
        return;
    default:
        throw ContainerError("the object does not know the verb " + std::to_string(verb));
    }
}

wp::Variant DocumentContainer::OleObject() const {
    // The document is preferred; the application is returned only when no document is held.
    if (document_) return wp::ObjectPtr(document_);
    if (app_) return wp::ObjectPtr(app_);
    throw ContainerError("the container is empty");
}

void DocumentContainer::Close() {
    // Closing an empty container does nothing.
    if (state_ == kStateEmpty) return;
    if (!document_) {
        // An application without a document has nothing to keep.
        DestroyObject();
        return;
    }
    // The document stays held; only the state goes back to loaded.
    setState(kStateLoaded);
}

void DocumentContainer::DestroyObject() {
    release();
    // With document_ now null this clears the view and shownBytes_.
    showInView();
    setState(kStateEmpty);
}

void DocumentContainer::UpdateObject() {
    if (state_ == kStateEmpty) return;
    // Listeners are told only while something is held.
    if (listener_) listener_->objectUpdated();
}

void DocumentContainer::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    if (listener_) listener_->visibleChanged(visible);
}

std::string DocumentContainer::SaveToBytes() const {
    if (!document_) throw ContainerError("the container holds no document");
    return document_->model().package().saveBytes();
}

void DocumentContainer::SaveToStream(std::ostream& out) const {
    std::string bytes = SaveToBytes();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Failure is read from the stream's state after the single write.
    if (!out) throw ContainerError("the stream could not be written");
}

void DocumentContainer::LoadFromBytes(const std::string& bytes) {
    std::shared_ptr<wp::DocumentModel> model;
    try {
        // The previous content is replaced only after the bytes loaded, through hold.
        model = wp::loadFromBytes(bytes, "Document in container");
    } catch (const std::exception& e) {
        throw ContainerError(e.what());
    }
    hold(std::move(model));
    setState(kStateLoaded);
}

void DocumentContainer::LoadFromStream(std::istream& in) {
    // Reads up to the end of the stream; an empty stream reaches LoadFromBytes as empty bytes.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LoadFromBytes(bytes);
}

std::shared_ptr<wp::LiveRange> DocumentContainer::selection() const {
    // Null when no document is held.
    return document_ ? document_->selection() : nullptr;
}

void DocumentContainer::setListener(ContainerListener* listener) { listener_ = listener; }

} // namespace bb::container
