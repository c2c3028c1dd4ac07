// The automation objects of the engine, as Word's object model names them:
// Application, Documents, Document, Range, Selection, Paragraphs, Tables,
// Bookmarks, Words, Options. Each is a handle over a DocumentModel; members
// are reached by name through Object::invoke (automation.h).
#pragma once

#include "platform/wordproc/automation.h"
#include "platform/wordproc/document.h"

#include <memory>
#include <string>
#include <vector>

namespace bb::wp {

class DocumentObject;
struct WindowState;

// What Copy fills and Paste reads: a package cut down to the copied range.
// Like the desktop's clipboard it is shared by the applications given the
// same one: each container runs its own Application, and generation copies
// in the auxiliary container and pastes in the book's.
class Clipboard {
public:
    void set(std::shared_ptr<Package> content) { content_ = std::move(content); }
    const std::shared_ptr<Package>& content() const { return content_; }

private:
    std::shared_ptr<Package> content_;
};
// The process's clipboard, which applications get unless given another.
std::shared_ptr<Clipboard> desktopClipboard();

class Application : public Object {
public:
    static std::shared_ptr<Application> create(std::shared_ptr<Clipboard> clipboard = desktopClipboard());
    explicit Application(std::shared_ptr<Clipboard> clipboard = desktopClipboard()) : clipboard_(std::move(clipboard)) {}
    std::string typeName() const override { return "Application"; }

    // Documents.Open: the document is bound to its file (FullName is the path).
    std::shared_ptr<DocumentObject> openDocument(const std::string& path);
    // Takes a document model in (an embedded copy made by a container).
    std::shared_ptr<DocumentObject> adopt(std::shared_ptr<DocumentModel> model);
    void close(const DocumentObject* doc);
    std::shared_ptr<DocumentObject> activeDocument() const;
    void activate(const std::shared_ptr<DocumentObject>& doc);
    const std::vector<std::shared_ptr<DocumentObject>>& documents() const { return documents_; }
    ObjectPtr selection();
    bool quitCalled() const { return quit_; }
    Clipboard& clipboard() { return *clipboard_; }
    // Times PrintOut was called (headless there is no printer).
    int printOutCount() const { return printed_; }
    void notePrintOut() { ++printed_; }

    bool checkSpelling = true;
    bool checkGrammar = true;
    bool visible = false;

protected:
    bool dispatch(const std::string& lowerName, CallKind kind, const Args& args, Variant& result) override;

private:
    std::vector<std::shared_ptr<DocumentObject>> documents_;
    std::weak_ptr<DocumentObject> active_;
    ObjectPtr selection_;
    bool quit_ = false;
    std::shared_ptr<Clipboard> clipboard_;
    int printed_ = 0;
};

class DocumentObject : public Object {
public:
    DocumentObject(std::shared_ptr<DocumentModel> model, std::weak_ptr<Application> app);
    std::string typeName() const override { return "Document"; }

    DocumentModel& model() { return *model_; }
    const std::shared_ptr<DocumentModel>& modelPtr() const { return model_; }
    std::shared_ptr<Application> application() const { return app_.lock(); }
    // The document's selection (the insertion point of its window).
    const std::shared_ptr<LiveRange>& selection() const { return selection_; }
    ObjectPtr range(Pos start, Pos end);

    // Saves as Word does: 0, 12, 16 a package as a document whatever the
    // extension (13 macro-enabled), 1, 14, 15 as a template, 11 Word 2003 XML,
    // 19–22 the Flat OPC single-file package. The document then carries the
    // new name and the content type of the form it was saved in.
    void saveAs(const std::string& path, int format);
    // What the document's headless window remembers (zoom, bars, XML options).
    const std::shared_ptr<WindowState>& windowState();

protected:
    bool dispatch(const std::string& lowerName, CallKind kind, const Args& args, Variant& result) override;

private:
    std::shared_ptr<DocumentModel> model_;
    std::weak_ptr<Application> app_;
    std::shared_ptr<LiveRange> selection_;
    std::shared_ptr<WindowState> window_;
};

// Word's segmentation of a stretch of text into words (Range.Words): a word
// with the spaces after it, every punctuation mark and paragraph mark on its
// own, Chinese split into dictionary words. `text` has one unit per position;
// the spans are offsets into it.
std::vector<Span> segmentWords(const std::u16string& text);

// Opens a document file as an embedded copy: read into memory, bound to no
// file, so nothing reaches the file unless saved explicitly.
std::shared_ptr<DocumentModel> loadEmbeddedCopy(const std::string& path);
std::shared_ptr<DocumentModel> loadFromBytes(const std::string& bytes, const std::string& name);

} // namespace bb::wp
