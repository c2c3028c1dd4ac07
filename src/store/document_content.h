// A document's content and the word-processor container: storing the
// container's document as the document file, loading a document file or a
// "Content" value into a container, creating a new document and copying a
// document between libraries.
#pragma once

#include "platform/container/document_container.h"
#include "store/content.h"
#include "store/data_source.h"
#include "store/records.h"

#include <string>

namespace bb::store {

class TWordDocumentDbc;

using container::DocumentContainer;

namespace messages {
// Shown with caption "提示" and a warning icon.
inline const std::string kDocumentSaveFailed = "文档保存失败！";
// Our own: a "Content" value the engine cannot open (an older installation's
// container stream, a damaged document, no content at all), shown with
// caption "警告" and a warning icon, followed by the reason.
inline const std::string kContentUnreadable = "该文档的内容无法打开！";
} // namespace messages

// Saves the container's document as the document file of id (creating the
// document folder), then marks it saved. False when the word processor could
// not save it (two attempts).
bool saveDocumentFile(const TBookDataSource& source, DocumentContainer& container, int id);
// Appends the document file of id to the container's document; false when
// the content is not present as a file.
bool loadDocumentFile(const TBookDataSource& source, DocumentContainer& container, int id);
// Loads the row's "Content" into the container. False when there is no row,
// and (with kContentUnreadable and the reason) when the value is not a
// document the engine can read; the container is then left as it was.
bool loadContentInto(const TBookDataSource& source, DocumentContainer& container, int id);
// Shows a document record's content in the container C (which must be active
// in place and hold an open document), using the auxiliary container A for a
// content known only by its "Content" value. Editable: the recorded protection
// is applied; otherwise only form fields may be filled. Never writes the
// document file.
bool loadDocument(const TWordDocumentDbc& store, DocumentContainer& container, DocumentContainer& auxiliary,
                  const Tiddoc* record, bool editable);
// Writes the container's document to the document file of id; says
// kDocumentSaveFailed when that fails. The database is never touched.
void storeDocument(const TWordDocumentDbc& store, DocumentContainer& container, int id);
// A new id (row flagged in use, "Content" null) whose document file is the
// container's document; a failed save is not reported.
int createDocument(const TWordDocumentDbc& store, DocumentContainer& container);
void recordProtection(Tiddoc& record, int protectionType, const std::string& password);
// The protection type of the container's document (-1 none), when it is
// active in place; -1 otherwise.
int protectionTypeOf(DocumentContainer& container);

// Copies document n of library S into library T and returns its new id there.
// A valid document file is copied as a file (the new row's "Content" null); a
// document known only by its "Content" value is copied as that value, unless
// a container is given: then the value is first made the source's document
// file and copied as a file. Database and file errors reach the caller.
int copyDocument(const TBookDataSource& source, int id, const TBookDataSource& target, DocumentContainer* container);

// Why a file cannot become a document of a library ("" when it can): it must
// be a WordprocessingML package the engine opens (its main part parses), or
// an older installation's binary Word file, which the conversion takes.
std::string documentFileProblem(const std::string& path);

// The word-processor calls the storage needs, on the container's document.
// Quiet unless marked: they never raise.
bool saveContainerDocumentAs(DocumentContainer& container, const std::string& path);
// Raises wp::AutomationError (or container::ContainerError) when the engine
// cannot insert the file; false when there is no file.
bool insertFileIntoDocument(DocumentContainer& container, const std::string& path);

} // namespace bb::store
