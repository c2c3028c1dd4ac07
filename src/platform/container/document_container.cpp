#include "platform/container/document_container.h"

#include "common/file_util.h"
#include "common/text.h"

#include <istream>
#include <iterator>
#include <ostream>

namespace bb::container {

DocumentContainer::DocumentContainer() = default;

DocumentContainer::~DocumentContainer() { release(); }

void DocumentContainer::setState(int state) {
    if (state_ == state) return;
    state_ = state;
    if (listener_) listener_->stateChanged(state);
}

void DocumentContainer::release() {
    if (document_ && modelListener_) document_->model().removeListener(modelListener_);
    modelListener_ = 0;
    if (document_ && app_) app_->close(document_.get());
    document_.reset();
    app_.reset();
}

void DocumentContainer::hold(std::shared_ptr<wp::DocumentModel> model) {
    release();
    app_ = wp::Application::create();
    document_ = app_->adopt(std::move(model));
    modelListener_ = document_->model().addListener([this](const wp::ChangeEvent& e) {
        if (listener_) listener_->contentChanged(e);
    });
}

void DocumentContainer::CreateObject(const std::string& progId) {
    if (!equalsNoCase(progId, "Word.Application"))
        throw ContainerError("the class " + progId + " is not registered");
    release();
    app_ = wp::Application::create();
    setState(kStateRunning);
}

void DocumentContainer::CreateObjectFromFile(const std::string& path, bool iconic) {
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
    if (state_ == kStateEmpty) throw ContainerError("the container is empty");
    if (state_ == kStateLoaded) setState(kStateRunning);
}

void DocumentContainer::DoVerb(int verb) {
    if (state_ == kStateEmpty) throw ContainerError("the container is empty");
    switch (verb) {
    case kVerbPrimary:
    case 0:   // primary
    case -1:  // show
    case -4:  // activate in place
    case -5:  // activate with its interface
        setState(kStateActive);
        return;
    case -3:  // hide
        setState(kStateRunning);
        return;
    default:
        throw ContainerError("the object does not know the verb " + std::to_string(verb));
    }
}

wp::Variant DocumentContainer::OleObject() const {
    if (document_) return wp::ObjectPtr(document_);
    if (app_) return wp::ObjectPtr(app_);
    throw ContainerError("the container is empty");
}

void DocumentContainer::Close() {
    if (state_ == kStateEmpty) return;
    if (!document_) {
        // An application without a document has nothing to keep.
        DestroyObject();
        return;
    }
    setState(kStateLoaded);
}

void DocumentContainer::DestroyObject() {
    release();
    setState(kStateEmpty);
}

void DocumentContainer::UpdateObject() {
    if (state_ == kStateEmpty) return;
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
    if (!out) throw ContainerError("the stream could not be written");
}

void DocumentContainer::LoadFromBytes(const std::string& bytes) {
    std::shared_ptr<wp::DocumentModel> model;
    try {
        model = wp::loadFromBytes(bytes, "Document in container");
    } catch (const std::exception& e) {
        throw ContainerError(e.what());
    }
    hold(std::move(model));
    setState(kStateLoaded);
}

void DocumentContainer::LoadFromStream(std::istream& in) {
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LoadFromBytes(bytes);
}

std::shared_ptr<wp::LiveRange> DocumentContainer::selection() const {
    return document_ ? document_->selection() : nullptr;
}

void DocumentContainer::setListener(ContainerListener* listener) { listener_ = listener; }

} // namespace bb::container
