/*
 * Keeps document content in a content table whose rows carry a blContent flag: 1 means the id is
 * in use, 0 means the row is free to reuse. Each function opens its own query through query() and
 * builds its SQL from the table name and the integer id. The document file named after an id in
 * the document folder works together with the row. checkContentDatabase and orphanDocumentFiles
 * inspect the store as a whole.
 */
#include "store/content.h"

#include "common/file_util.h"
#include "platform/ado/ado.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace bb::store {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<ado::Query> query(const TBookDataSource& source, const std::string& sql) {
    auto q = ado::newQuery(source.contentDb, sql, kContentDbPassword);
    // A null query object is reported as a DatabaseError instead of being dereferenced later.
    if (!q) throw ado::DatabaseError("cannot create a query on " + source.contentDb);
    return q;
}

// ":content" is bound only when there is content; an unbound parameter is
// sent without a value and leaves the column null.
void bindContent(ado::Query& q, const ContentStream& stream) {
    // An absent stream and an empty string both leave ":content" unbound, so both store a null
    // Content, which readContent returns as an empty string.
    if (stream && !stream->empty()) q.setBlob(":content", *stream);
}

} // namespace

int allocateContent(const TBookDataSource& source, const ContentStream& stream) {
    const std::string& t = source.contentTable;
    {
        // A free row is reused through writeContent, which also sets its flag back to 1. The block
        // ends this query before the insert path opens another.
        auto free = query(source, "Select Id from " + t + " WHERE blContent=0");
        free->open();
        if (!free->isEmpty()) {
            int id = static_cast<int>(free->field("Id").toInt());
            free->close();
            writeContent(source, stream, id);
            return id;
        }
    }
    auto q = query(source, "INSERT INTO " + t + "([Blcontent],[Content]) VALUES(:blcontent,:content)");
    q->setInteger(":blcontent", 1);
    bindContent(*q, stream);
    q->execSql();
    // Same object, same connection: the identity is this insert's.
    q->setSql("SELECT @@IDENTITY AS Id");
    q->open();
    if (q->isEmpty()) throw ado::DatabaseError("no identity after the insert into " + source.contentDb);
    return static_cast<int>(q->field("Id").toInt());
}

void writeContent(const TBookDataSource& source, const ContentStream& stream, int id) {
    auto q = query(source, "UPDATE " + source.contentTable + " SET Content=:content,blContent=1 WHERE Id=" +
                               std::to_string(id));
    bindContent(*q, stream);
    q->execSql();
}

ContentStream readContent(const TBookDataSource& source, int id) {
    auto q = query(source, "Select * from " + source.contentTable + " WHERE Id=" + std::to_string(id));
    q->open();
    // A missing row gives no value at all, while a row whose Content is null gives an empty
    // string; callers tell these two cases apart.
    if (q->isEmpty()) return std::nullopt;
    const ado::Value& v = q->field("Content");
    return v.isNull() ? std::string() : v.toBytes();
}

// Both conditions must hold: a row flagged in use whose file is missing counts as absent.
bool contentPresent(const TBookDataSource& source, int id) {
    auto q = query(source, "Select ID from " + source.contentTable + " WHERE blContent=1 AND Id=" + std::to_string(id));
    q->open();
    if (q->isEmpty()) return false;
    return fileExists(documentFile(source, id));
}

void releaseContent(const TBookDataSource& source, int id) {
    auto q = query(source, "UPDATE " + source.contentTable + " SET blContent=0 WHERE Id=" + std::to_string(id));
    q->execSql();
}

void checkContentDatabase(const TBookDataSource& source) {
    if (!fileExists(source.contentDb)) throw ado::DatabaseError("the content database " + source.contentDb + " is missing");
    try {
        auto check = query(source, "PRAGMA quick_check");
        check->open();
        // Anything other than exactly "ok" fails, including an empty result, which is reported as
        // "no answer".
        std::string verdict = check->eof() ? std::string("no answer") : check->field("quick_check").toBytes();
        if (verdict != "ok") throw ado::DatabaseError("the integrity check failed: " + verdict);
        // The count is only opened, never read; opening it makes a missing content table raise
        // here.
        auto table = query(source, "SELECT count(*) AS n FROM " + source.contentTable);
        table->open();
    } catch (const std::exception& e) {
        const std::string what = e.what();
        throw ado::DatabaseError("the content database " + source.contentDb + " is damaged" +
                                 (what.find(source.contentDb) == std::string::npos ? " (" + what + ")"
                                                                                    : ": " + what));
    }
}

std::vector<int> contentIdsInUse(const TBookDataSource& source) {
    // The ascending order is needed because orphanDocumentFiles binary-searches this list.
    auto q = query(source, "Select Id from " + source.contentTable + " WHERE blContent=1 ORDER BY Id");
    q->open();
    std::vector<int> ids;
    for (; !q->eof(); q->next()) ids.push_back(static_cast<int>(q->field("Id").toInt()));
    return ids;
}

std::vector<std::string> orphanDocumentFiles(const TBookDataSource& source) {
    const std::vector<int> inUse = contentIdsInUse(source);
    std::vector<std::string> orphans;
    std::error_code ec;
    const std::string folder = documentFolder(source);
    // A directory error ends the scan without raising, so a missing folder yields an empty list.
    for (fs::directory_iterator it(fs::path(folder), ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        // Only names the store makes: the table's name, digits, ".doc".
        const std::string& t = source.contentTable;
        // With table "book", "book12.doc" (10 characters, more than 4 + 4) passes this test and
        // leaves the digits "12".
        if (name.size() <= t.size() + 4 || name.compare(0, t.size(), t) != 0 ||
            name.compare(name.size() - 4, 4, ".doc") != 0)
            continue;
        const std::string digits = name.substr(t.size(), name.size() - t.size() - 4);
        // Leading zeros are rejected because documentFile never writes them, so "book012.doc" is
        // not taken for id 12. At most nine digits keeps stoi within int range.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos ||
            (digits.size() > 1 && digits[0] == '0'))
            continue;
        const int id = std::stoi(digits);
        if (!std::binary_search(inUse.begin(), inUse.end(), id)) orphans.push_back(folder + name);
    }
    std::sort(orphans.begin(), orphans.end());
    return orphans;
}

bool ensureDocumentFolder(const TBookDataSource& source) {
    const std::string folder = documentFolder(source);
    // Only one level is created. Success is judged by checking again whether the folder exists,
    // and the error code is ignored.
    if (folderExists(folder)) return true;
    std::error_code ec;
    fs::create_directory(fs::path(folder), ec);
    return folderExists(folder);
}

void copyDocumentFile(const TBookDataSource& source, int n, const TBookDataSource& target, int m) {
    const std::string from = documentFile(source, n);
    // A missing source file is not an error: the copy is skipped and the target keeps only its
    // row.
    if (!fileExists(from)) return;
    if (!ensureDocumentFolder(target))
        throw std::runtime_error("cannot create the document folder " + documentFolder(target));
    const std::string to = documentFile(target, m);
    std::error_code ec;
    fs::copy_file(fs::path(from), fs::path(to), fs::copy_options::overwrite_existing, ec);
    if (ec) throw std::runtime_error("cannot copy " + from + " to " + to + ": " + ec.message());
}

} // namespace bb::store
