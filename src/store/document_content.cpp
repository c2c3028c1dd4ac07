/*
 * Moves a document between a library's content store and a word processor container through
 * automation calls on the container's object. Loading prefers the document file. When there is
 * none, the row's Content bytes go into an auxiliary container, are saved to a temporary file and
 * inserted from there; afterwards the cursor goes to the start and protection is applied. Saving
 * writes the document file with SaveAs and marks the container saved. copyDocument carries a
 * document into another library as a file where possible and as bytes otherwise.
 */
#include "store/document_content.h"

#include "common/file_util.h"
#include "common/program_folder.h"
#include "common/ui_port.h"
#include "platform/wordproc/automation.h"
#include "platform/wordproc/package.h"
#include "store/word_document_dbc.h"
#include "platform/wordproc/word_constants.h"

#include <exception>
#include <fstream>
#include <string_view>

namespace bb::store {
namespace {

using wp::ObjectPtr;
using wp::Variant;

// The ProtectionType value that means "not protected".
constexpr int kNoProtection = -1;
// The protection type applied when a document is shown not editable.
constexpr int kFormFields = 2;

ObjectPtr documentOf(DocumentContainer& c) { return c.OleObject().toObject(); }

// Quiet: a failing call does nothing.
template <class F> void quietly(F f) {
    // Only std::exception is swallowed; anything else still propagates.
    try {
        f();
    } catch (const std::exception&) {
    }
}

void runUnlessRunning(DocumentContainer& c) {
    if (c.State() != container::kStateRunning) c.Run();
}

void markSaved(DocumentContainer& c) {
    quietly([&] { documentOf(c)->put("Saved", Variant(true)); });
}

void unprotectAny(DocumentContainer& c) {
    if (c.State() == container::kStateEmpty) return;
    quietly([&] {
        ObjectPtr doc = documentOf(c);
        // The unprotect call passes an empty password, so a password-protected document stays
        // protected; that failure is swallowed.
        if (doc->get("ProtectionType").toInt() != kNoProtection) doc->call("Unprotect", {Variant(std::string())});
    });
}

// Raises: a document protected with a password cannot be reprotected.
void protect(DocumentContainer& c, int type, const std::string& password) {
    // Does nothing unless the container is active. The unprotect call passes no password, so its
    // failure propagates to loadDocument's caller.
    if (c.State() != container::kStateActive) return;
    ObjectPtr doc = documentOf(c);
    if (doc->get("ProtectionType").toInt() != kNoProtection) doc->call("Unprotect");
    doc->call("Protect", {Variant(type), Variant(false), Variant(password)});
}

void goToDocumentStart(DocumentContainer& c) {
    quietly([&] {
        c.Run();
        ObjectPtr app = documentOf(c)->get("Application").toObject();
        app->get("Selection").toObject()->call("GoTo", {Variant(wp::wd::kGoToLine), Variant(wp::wd::kGoToFirst)});
    });
}

// Why a "Content" value cannot be opened, in words the user can act on.
std::string unreadableReason(const std::string& bytes, const std::exception& e) {
    static const std::string kCompoundFile("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // Empty bytes are checked before the signature comparison, so they get their own reason.
    if (bytes.empty()) return "the document has no content";
    if (bytes.compare(0, kCompoundFile.size(), kCompoundFile) == 0)
        return "the content is a container stream of an older installation (an OLE compound file), "
               "which this program cannot convert";
    return e.what();
}

} // namespace

bool saveContainerDocumentAs(DocumentContainer& c, const std::string& path) {
    // SaveAs is tried twice, running the container first when needed. If both attempts throw, the
    // result is false.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            runUnlessRunning(c);
            documentOf(c)->call("SaveAs", {Variant(path), Variant(0)});
            return true;
        } catch (const std::exception&) {
        }
    }
    return false;
}

bool insertFileIntoDocument(DocumentContainer& c, const std::string& path) {
    if (!fileExists(path)) return false;
    c.SetVisible(true);
    quietly([&] { c.Run(); });
    unprotectAny(c);
    // Unlike the steps above, a failing InsertFile raises to the caller.
    documentOf(c)->get("Content").toObject()->call("InsertFile", {Variant(path)});
    return true;
}

int protectionTypeOf(DocumentContainer& c) {
    if (c.State() != container::kStateActive) return kNoProtection;
    return documentOf(c)->get("ProtectionType").toInt();
}

bool saveDocumentFile(const TBookDataSource& source, DocumentContainer& c, int id) {
    // The folder result is ignored; a folder that cannot be created shows up as SaveAs failing.
    // markSaved runs whether or not the save succeeded.
    ensureDocumentFolder(source);
    bool saved = saveContainerDocumentAs(c, documentFile(source, id));
    markSaved(c);
    return saved;
}

bool loadDocumentFile(const TBookDataSource& source, DocumentContainer& c, int id) {
    // The file is used only when the row is also flagged in use, as contentPresent requires both.
    if (!contentPresent(source, id)) return false;
    insertFileIntoDocument(c, documentFile(source, id));
    return true;
}

bool loadContentInto(const TBookDataSource& source, DocumentContainer& c, int id) {
    ContentStream stream = readContent(source, id);
    // A missing row returns false without a message. Only a load that throws shows the warning.
    if (!stream) return false;
    try {
        c.LoadFromBytes(*stream);
    } catch (const std::exception& e) {
        // Nothing is loaded: the container keeps what it held.
        ui().message(messages::kContentUnreadable + "\n" + unreadableReason(*stream, e), kCaptionWarning,
                     MessageIcon::Warning);
        return false;
    }
    return true;
}

bool loadDocument(const TWordDocumentDbc& store, DocumentContainer& c, DocumentContainer& aux, const Tiddoc* record,
                  bool editable) {
    if (!record) return false;
    const int id = record->contentId;
    if (c.State() != container::kStateActive) return false;
    const TBookDataSource& source = store.dataSource();
    if (!loadDocumentFile(source, c, id)) {
        if (!loadContentInto(source, aux, id)) return false;
        const std::string temp = tempDocumentPath();
        // The destructor deletes the temporary file on every exit after this point, including a
        // failed save and an exception from InsertFile. It holds a reference to temp, which is
        // declared before it and so outlives it.
        struct Remove {
            const std::string& path;
            ~Remove() { removeFile(path); }
        } remove{temp};
        if (!saveContainerDocumentAs(aux, temp)) return false;
        insertFileIntoDocument(c, temp);
    }
    goToDocumentStart(c);
    if (editable) {
        // A record without a recorded protection leaves the document open
        // for typing; the word processor refuses "protect with none".
        if (record->protectionType != kNoProtection) protect(c, record->protectionType, record->protectionPassword);
        else unprotectAny(c);
    } else {
        // A read-only document gets form-field protection with no password.
        protect(c, kFormFields, std::string());
    }
    return true;
}

void storeDocument(const TWordDocumentDbc& store, DocumentContainer& c, int id) {
    // The document is marked saved here and again inside saveDocumentFile, which also covers a
    // failed save.
    markSaved(c);
    if (!saveDocumentFile(store.dataSource(), c, id))
        ui().message(messages::kDocumentSaveFailed, kCaptionInfo, MessageIcon::Warning);
}

int createDocument(const TWordDocumentDbc& store, DocumentContainer& c) {
    // The new row carries a null Content; the content lives only in the document file. A failed
    // save is not reported here.
    int id = allocateContent(store.dataSource(), std::nullopt);
    saveDocumentFile(store.dataSource(), c, id);
    return id;
}

void recordProtection(Tiddoc& record, int protectionType, const std::string& password) {
    record.protectionType = protectionType;
    record.protectionPassword = password;
}

int copyDocument(const TBookDataSource& source, int id, const TBookDataSource& target, DocumentContainer* c) {
    ContentStream stream;
    // If the source already has its file, stream stays empty, so the target row gets a null
    // Content and the file is copied.
    if (!contentPresent(source, id)) {
        stream = readContent(source, id);
        if (c && stream && !stream->empty()) {
            // Made a document file of the source first, so both libraries
            // hold it as a file. A value the engine cannot read is copied as
            // it stands instead: nothing of it is lost.
            bool loaded = false;
            try {
                c->LoadFromBytes(*stream);
                loaded = true;
            } catch (const std::exception&) {
            }
            // Once the bytes exist as a source file, the stream is dropped and the target relies
            // on the copied file. Otherwise the bytes themselves go into the target row.
            if (loaded && saveDocumentFile(source, *c, id) && fileExists(documentFile(source, id))) stream.reset();
        }
    }
    int m = allocateContent(target, stream);
    try {
        copyDocumentFile(source, id, target, m);
    } catch (...) {
        // The new target row is released before rethrowing, so a failed copy leaves no row in use.
        releaseContent(target, m); // no node will name this id
        throw;
    }
    return m;
}

// Returns an empty string when the file looks usable, otherwise words that complete "the file
// ...". A file that starts with the eight-byte kCompoundFile header is accepted without further
// checks. A shorter file, or one with another header, must open as a package whose main document
// part parses as XML.
std::string documentFileProblem(const std::string& path) {
    static constexpr std::string_view kCompoundFile("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    std::string head(kCompoundFile.size(), '\0');
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot be read";
    if (in.read(head.data(), static_cast<std::streamsize>(head.size())) && head == kCompoundFile) return {};
    try {
        wp::Package package = wp::Package::openFile(path);
        package.xml(package.mainDocumentPart());
    } catch (const std::exception& e) {
        return std::string("is not a Word document: ") + e.what();
    }
    return {};
}

} // namespace bb::store
