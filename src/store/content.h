// Document content storage in a library: the content table hands out document
// ids and marks them in use or free; the document file in the library's
// document folder is the working copy of a document's content.
//
// Every operation runs one of the system's statements through its own query
// object. Database errors are not caught here: they reach the caller as
// ado::DatabaseError.
#pragma once

#include "store/data_source.h"

#include <optional>
#include <string>
#include <vector>

namespace bb::store {

// The bytes of a "Content" value while they are moved (the container's stream
// form). None: no value at all.
using ContentStream = std::optional<std::string>;

// A free row (the first the database returns) is reused before the table
// grows; otherwise a new row is inserted and its AutoNumber returned. The row
// is flagged in use and carries the stream (null when there is none).
int allocateContent(const TBookDataSource& source, const ContentStream& stream);
// The row gets the stream (null when none, or when it holds no bytes) and is
// flagged in use.
void writeContent(const TBookDataSource& source, const ContentStream& stream, int id);
// None when no row has this id; otherwise the row's "Content" (empty when the
// column is null).
ContentStream readContent(const TBookDataSource& source, int id);
// True when the row is flagged in use and the document file exists.
bool contentPresent(const TBookDataSource& source, int id);
// The row becomes free; "Content" and the document file are left as they are.
void releaseContent(const TBookDataSource& source, int id);

// Copies the source's document file of n to the target's document file of m
// (replacing a file there, creating the target's document folder) when the
// source file exists; otherwise nothing. Raises std::runtime_error when a
// file that exists cannot be copied.
void copyDocumentFile(const TBookDataSource& source, int n, const TBookDataSource& target, int m);

// Raises ado::DatabaseError naming the file when the content database is not
// one the store can read whole: missing, not SQLite, damaged (its integrity
// check fails) or without its content table. Run before work that would
// otherwise find the damage half-way.
void checkContentDatabase(const TBookDataSource& source);
// The ids of the rows flagged in use, ascending.
std::vector<int> contentIdsInUse(const TBookDataSource& source);

// The document files ("book" + n + ".doc") of the document folder whose id
// is no row in use: left by an interrupted import or deletion. A file a row
// in use names is never listed.
std::vector<std::string> orphanDocumentFiles(const TBookDataSource& source);

// Creates a library's document folder (one level) when it is missing.
bool ensureDocumentFolder(const TBookDataSource& source);

} // namespace bb::store
