#include "store/content.h"

#include "common/file_util.h"
#include "platform/ado/ado.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace bb::store {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<ado::Query> query(const TBookDataSource& source, const std::string& sql) {
    auto q = ado::newQuery(source.contentDb, sql, kContentDbPassword);
    if (!q) throw ado::DatabaseError("cannot create a query on " + source.contentDb);
    return q;
}

// ":content" is bound only when there is content; an unbound parameter is
// sent without a value and leaves the column null.
void bindContent(ado::Query& q, const ContentStream& stream) {
    if (stream && !stream->empty()) q.setBlob(":content", *stream);
}

} // namespace

int allocateContent(const TBookDataSource& source, const ContentStream& stream) {
    const std::string& t = source.contentTable;
    {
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
    if (q->isEmpty()) return std::nullopt;
    const ado::Value& v = q->field("Content");
    return v.isNull() ? std::string() : v.toBytes();
}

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

bool ensureDocumentFolder(const TBookDataSource& source) {
    const std::string folder = documentFolder(source);
    if (folderExists(folder)) return true;
    std::error_code ec;
    fs::create_directory(fs::path(folder), ec);
    return folderExists(folder);
}

void copyDocumentFile(const TBookDataSource& source, int n, const TBookDataSource& target, int m) {
    const std::string from = documentFile(source, n);
    if (!fileExists(from)) return;
    if (!ensureDocumentFolder(target))
        throw std::runtime_error("cannot create the document folder " + documentFolder(target));
    const std::string to = documentFile(target, m);
    std::error_code ec;
    fs::copy_file(fs::path(from), fs::path(to), fs::copy_options::overwrite_existing, ec);
    if (ec) throw std::runtime_error("cannot copy " + from + " to " + to + ": " + ec.message());
}

} // namespace bb::store
