/*
 * Provides table and query data sets over SQLite. Each Table or Query gets its Connection through
 * connectionFor, which hands out the connection of an open Transaction on that path, or else takes
 * one from a small pool of idle connections. Every connection is opened only after
 * probeDatabaseFile has found the SQLite header. Tables and queries read their whole result into
 * RowSet rows when opened, and Table keeps each row's rowid alongside so post() and remove() can
 * address rows with UPDATE or DELETE by _rowid_. Values cross to and from SQLite as Value, with
 * text and blobs carried as raw bytes both ways. Database creation builds a missing file under a
 * temporary name and renames it into place.
 */
#include "platform/ado/ado.h"

#include "common/file_util.h"
#include "common/text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>

namespace bb::ado {
namespace {

// How long a statement waits for another program's write lock on the same
// database before it fails, as Jet waits on a locked page.
constexpr int kBusyTimeoutMs = 5000;

// Wraps an identifier in double quotes and doubles any quote inside it, so a name with spaces or
// quotes stays one name: a"b becomes "a""b".
std::string quoteName(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Picks the Value kind from the storage type of this row's cell, not the declared column type, so
// one column can yield different kinds on different rows. Text and blobs are copied using the
// length from sqlite3_column_bytes, so zero bytes and non-UTF-8 bytes survive; a zero-length value
// may come back as a null pointer, hence the "" fallback.
Value readColumn(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return Value::integer(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT: return Value::real(sqlite3_column_double(st, i));
    case SQLITE_TEXT: {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        return Value::text(std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st, i))));
    }
    case SQLITE_BLOB: {
        auto p = static_cast<const char*>(sqlite3_column_blob(st, i));
        return Value::blob(std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st, i))));
    }
    default: return Value::null();
    }
}

// Calls the bind function matching the Value kind and returns SQLite's result code; a kind outside
// the enum yields SQLITE_MISUSE.
int bindValue(sqlite3_stmt* st, int i, const Value& v) {
    switch (v.type()) {
    case Value::Type::Null: return sqlite3_bind_null(st, i);
    case Value::Type::Integer: return sqlite3_bind_int64(st, i, v.toInt());
    case Value::Type::Real: return sqlite3_bind_double(st, i, v.toReal());
    case Value::Type::Text: {
        // The bytes live in a local that dies at return, so SQLITE_TRANSIENT makes SQLite take its
        // own copy during the bind.
        std::string b = v.toBytes();
        return sqlite3_bind_text64(st, i, b.data(), b.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    case Value::Type::Blob: {
        std::string b = v.toBytes();
        // An empty long binary is a value, not NULL.
        if (b.empty()) return sqlite3_bind_zeroblob(st, i, 0);
        return sqlite3_bind_blob64(st, i, b.data(), b.size(), SQLITE_TRANSIENT);
    }
    }
    return SQLITE_MISUSE;
}

// A prepared statement released with its scope.
struct Statement {
    sqlite3_stmt* st = nullptr;
    // Only the first statement of the text is compiled. A text holding no statement (empty, or
    // only a comment) prepares successfully with a null handle, which the second check turns into
    // a DatabaseError; fail() never returns, so a constructed Statement always has a handle.
    Statement(const Connection& c, const std::string& sql) {
        if (sqlite3_prepare_v2(c.handle(), sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK)
            c.fail("cannot run \"" + sql + "\"");
        if (!st) c.fail("no statement in \"" + sql + "\"");
    }
    // Finalizing runs however the scope is left, including when a bind or step threw.
    ~Statement() { sqlite3_finalize(st); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
};

// Runs every statement of the text in turn, as a schema script needs, and stops at the first
// error; SQLite allocates that message, so it is freed before the throw.
void execute(const Connection& c, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(c.handle(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw DatabaseError(c.path() + ": " + text);
    }
}

// Called only for kinds other than Sqlite, so the empty text for Sqlite is never shown.
std::string refusal(const std::string& path, FileKind kind) {
    switch (kind) {
    case FileKind::Missing: return "database " + path + " does not exist";
    case FileKind::Empty: return path + " is empty, not a database";
    case FileKind::Jet:
        return path + " is an Access (Jet) database from an older installation; it cannot be used until it is converted";
    case FileKind::Other: return path + " is not a database of this program";
    case FileKind::Sqlite: break;
    }
    return {};
}

} // namespace

// The password is inserted into the string as given, without quoting.
std::string connectionString(const std::string& databasePath, const std::string& password) {
    return "Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=" + password + ";Password=;Data Source=" +
           databasePath + ";Persist Security Info=False;";
}

// ---- Value ----------------------------------------------------------------

Value Value::integer(std::int64_t v) {
    // Each factory sets only the member for its kind and leaves the others at their defaults, so
    // the defaulted operator== compares two values of one kind by that member alone.
    Value r;
    r.type_ = Type::Integer;
    r.int_ = v;
    return r;
}
Value Value::real(double v) {
    Value r;
    r.type_ = Type::Real;
    r.real_ = v;
    return r;
}
Value Value::text(std::string bytes) {
    Value r;
    r.type_ = Type::Text;
    r.bytes_ = std::move(bytes);
    return r;
}
Value Value::blob(std::string bytes) {
    Value r;
    r.type_ = Type::Blob;
    r.bytes_ = std::move(bytes);
    return r;
}

// A real is truncated toward zero (2.9 gives 2, -2.9 gives -2). A text goes through strtoll, so
// "12abc" gives 12 and "abc" gives 0. Null and blob give 0.
std::int64_t Value::toInt() const {
    switch (type_) {
    case Type::Integer: return int_;
    case Type::Real: return static_cast<std::int64_t>(real_);
    case Type::Text: return std::strtoll(bytes_.c_str(), nullptr, 10);
    default: return 0;
    }
}

double Value::toReal() const {
    switch (type_) {
    case Type::Integer: return static_cast<double>(int_);
    case Type::Real: return real_;
    case Type::Text: return std::strtod(bytes_.c_str(), nullptr);
    default: return 0;
    }
}

// Reals print with 15 significant digits, so 0.1 gives "0.1" and 1e20 gives "1e+20".
std::string Value::toBytes() const {
    switch (type_) {
    case Type::Integer: return std::to_string(int_);
    case Type::Real: {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.15g", real_);
        return buf;
    }
    case Type::Text:
    case Type::Blob: return bytes_;
    default: return {};
    }
}

// ---- RowSet -----------------------------------------------------------------

std::optional<std::size_t> RowSet::column(std::string_view name) const {
    // A linear scan in column order, so when two columns share a name (case ignored) the first one
    // wins.
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (equalsNoCase(names_[i], name)) return i;
    return std::nullopt;
}

void RowSet::requireRow(const char* what) const {
    if (eof()) throw DatabaseError(database_ + ": " + what + " without a current row");
}

// The column is checked before the row, so an unknown name is reported even on an empty set.
const Value& RowSet::field(std::string_view name) const {
    auto c = column(name);
    if (!c) throw DatabaseError(database_ + ": no column " + std::string(name));
    requireRow("field read");
    return rows_[pos_][*c];
}

// ---- probing and connections ----------------------------------------------

FileKind probeDatabaseFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing file, or a missing folder on the path, counts as Missing, which createDatabase may
    // create. Any other open failure, such as no permission, counts as Other and is refused.
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileKind::Missing : FileKind::Other;
    unsigned char head[32] = {};
    // Reads at most 32 bytes from offset 0. A shorter file leaves fewer bytes to compare, so a
    // 10-byte file ends up as Other.
    ssize_t n = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    if (n < 0) return FileKind::Other;
    if (n == 0) return FileKind::Empty;
    static const char kSqlite[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    if (n >= 16 && std::memcmp(head, kSqlite, 16) == 0) return FileKind::Sqlite;
    // Jet 3/4 and ACE files: 00 01 00 00 then "Standard Jet DB" / "Standard ACE DB".
    if (n >= 19 && head[0] == 0 && head[1] == 1 && head[2] == 0 && head[3] == 0 &&
        (std::memcmp(head + 4, "Standard Jet DB", 15) == 0 || std::memcmp(head + 4, "Standard ACE DB", 15) == 0))
        return FileKind::Jet;
    return FileKind::Other;
}

namespace {

// A function-local static built on first use. Folders are matched as plain string prefixes of the
// database path, so a folder must be spelled the way callers spell database paths.
std::vector<std::string>& nonDurableFolders() {
    static std::vector<std::string> folders;
    return folders;
}

bool inNonDurableFolder(const std::string& path) {
    for (const auto& f : nonDurableFolders())
        if (path.compare(0, f.size(), f) == 0) return true;
    return false;
}

} // namespace

// The registration lasts as long as this object, and connections opened meanwhile under the folder
// skip disk syncs.
NonDurableFolder::NonDurableFolder(std::string folder) : folder_(std::move(folder)) {
    nonDurableFolders().push_back(folder_);
}

// Removes only one matching entry, so a folder registered twice stays non-durable until both
// objects are gone. Connections already opened keep the setting they got.
NonDurableFolder::~NonDurableFolder() {
    auto& folders = nonDurableFolders();
    for (auto it = folders.begin(); it != folders.end(); ++it)
        if (*it == folder_) {
            folders.erase(it);
            break;
        }
}

// The probe comes first so SQLite never opens a file that is not SQLite. Opening without
// SQLITE_OPEN_CREATE means a file removed between the probe and the open makes the open fail
// instead of creating an empty database.
Connection::Connection(const std::string& path) : path_(path) {
    FileKind kind = probeDatabaseFile(path);
    if (kind != FileKind::Sqlite) throw DatabaseError(refusal(path, kind));
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can return a handle even when the open fails. Its message is read from that
        // handle, and then the handle is closed so the destructor finds nothing left.
        std::string text = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw DatabaseError("cannot open database " + path + ": " + text);
    }
    // Statements on this connection then retry a locked database for up to kBusyTimeoutMs instead
    // of failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db_, 1);
    if (inNonDurableFolder(path)) sqlite3_exec(db_, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
}

Connection::~Connection() { sqlite3_close_v2(db_); }

void Connection::fail(const std::string& what) const {
    throw DatabaseError(path_ + ": " + what + ": " + (db_ ? sqlite3_errmsg(db_) : "not open"));
}

// ---- Transaction --------------------------------------------------------------

namespace {

// The connection of the open transaction on each file.
std::map<std::string, std::shared_ptr<Connection>>& transactionConnections() {
    // Keyed by the path string exactly as given, so the same file reached through another spelling
    // of its path does not share the transaction's connection.
    static std::map<std::string, std::shared_ptr<Connection>> open;
    return open;
}

// Connections no table or query holds any more, kept open for the next one on
// the same file: opening SQLite and reading the schema again costs more than
// most statements the store sends (generation asks once per document). A
// kept connection is reused only for the very file it was opened on (same
// device and inode, so a file replaced by a rename gets a new connection) and
// only outside any transaction; every reuse probes the file again, so a file
// that stopped being SQLite is refused as before.
class IdleConnections {
public:
    // Never destroyed: a connection given back while statics are torn down
    // must still find it. What it keeps is closed by the process's end.
    static IdleConnections& instance() {
        static auto* pool = new IdleConnections;
        return *pool;
    }

    // The probe runs on every take, before the pool is searched, so a pooled connection is never
    // handed out for a file that has since stopped being SQLite.
    std::shared_ptr<Connection> take(const std::string& path) {
        FileKind kind = probeDatabaseFile(path);
        if (kind != FileKind::Sqlite) throw DatabaseError(refusal(path, kind));
        struct stat now {};
        // When stat fails, known is false and no pooled entry can match, so a new connection is
        // opened.
        const bool known = ::stat(path.c_str(), &now) == 0;
        const bool nonDurable = inNonDurableFolder(path);
        std::unique_ptr<Entry> found;
        {
            std::lock_guard lock(mutex_);
            for (auto it = idle_.begin(); it != idle_.end(); ++it) {
                Entry& e = **it;
                // nonDurable must match because synchronous=OFF was set when the connection
                // opened. Autocommit must be on, which means no transaction is left open on it.
                if (known && e.connection->path() == path && e.device == now.st_dev && e.inode == now.st_ino &&
                    e.nonDurable == nonDurable && sqlite3_get_autocommit(e.connection->handle())) {
                    found = std::move(*it);
                    idle_.erase(it);
                    break;
                }
            }
        }
        if (!found) {
            found = std::make_unique<Entry>();
            found->connection = std::make_unique<Connection>(path);
            found->nonDurable = nonDurable;
            // Device and inode are read after the open; if this stat fails they stay zero.
            struct stat opened {};
            if (::stat(path.c_str(), &opened) == 0) {
                found->device = opened.st_dev;
                found->inode = opened.st_ino;
            }
        }
        // Here the entry leaves unique ownership. The shared_ptr points at the connection, but its
        // deleter owns the entry, so when the last Table or Query holding it lets go, the entry
        // goes back to the pool instead of being closed.
        Entry* entry = found.release();
        return std::shared_ptr<Connection>(entry->connection.get(), [entry](Connection*) {
            IdleConnections::instance().giveBack(std::unique_ptr<Entry>(entry));
        });
    }

private:
    struct Entry {
        std::unique_ptr<Connection> connection;
        dev_t device = 0;
        ino_t inode = 0;
        bool nonDurable = false;
    };
    // At most eight idle connections are kept; pushing a ninth closes the oldest.
    static constexpr std::size_t kMaxIdle = 8;

    // Runs from the deleter of the last shared_ptr. An entry that is not pushed back is destroyed
    // on return, which closes its connection, and SQLite then rolls back the transaction still
    // open on it.
    void giveBack(std::unique_ptr<Entry> entry) {
        // A connection left inside a transaction is not handed to anyone else.
        if (!sqlite3_get_autocommit(entry->connection->handle())) return;
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(entry));
        // Erasing the front drops the entry that has been idle longest. Takes remove from the
        // middle, so the vector stays oldest first.
        if (idle_.size() > kMaxIdle) idle_.erase(idle_.begin());
    }

    // Guards idle_ only; the probe and the stat calls in take run outside it.
    std::mutex mutex_;
    std::vector<std::unique_ptr<Entry>> idle_;  // oldest first
};

// The open transaction's connection on that file, or one of our own.
std::shared_ptr<Connection> connectionFor(const std::string& path) {
    // A transaction open on this exact path wins, so a table or query opened while it lives writes
    // through its connection and inside it.
    auto& open = transactionConnections();
    if (auto it = open.find(path); it != open.end()) return it->second;
    return IdleConnections::instance().take(path);
}

} // namespace

// Not nested: a second Transaction on the same path throws before opening anything. The
// transaction always opens its own connection and never takes a pooled one.
Transaction::Transaction(const std::string& databasePath) : path_(databasePath) {
    if (transactionConnections().count(path_)) throw DatabaseError(path_ + ": a transaction is already open");
    connection_ = std::make_shared<Connection>(path_);
    // BEGIN IMMEDIATE takes the write lock at once, so a file held by another writer fails here,
    // after the busy timeout, instead of at the first write.
    if (sqlite3_exec(connection_->handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        connection_->fail("cannot begin a transaction");
    // Registered only after BEGIN succeeded, so a constructor that throws leaves no entry behind.
    transactionConnections()[path_] = connection_;
    open_ = true;
}

Transaction::~Transaction() {
    // Unregistered first, so later opens on the path get pooled connections. Tables or queries
    // that still hold this connection keep it alive after this object is gone.
    transactionConnections().erase(path_);
    // Without a commit, this discards everything written through the shared connection.
    if (open_) sqlite3_exec(connection_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    if (!open_) return;
    // open_ and the map entry are cleared before COMMIT, so whether the commit succeeds or throws,
    // the destructor does not issue a second ROLLBACK.
    open_ = false;
    transactionConnections().erase(path_);
    if (sqlite3_exec(connection_->handle(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // A failed COMMIT can leave the transaction open, so it is rolled back explicitly before
        // the error is raised.
        sqlite3_exec(connection_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        connection_->fail("cannot commit");
    }
}

// ---- Table ------------------------------------------------------------------

Table::Table(std::shared_ptr<Connection> connection, std::string table)
    : connection_(std::move(connection)), table_(std::move(table)) {
    // The path is copied for RowSet's error messages. Because the whole table is read here, a
    // missing table throws from the constructor.
    database_ = connection_->path();
    load();
}

void Table::load() {
    // _rowid_ is read as column 0, ahead of the table's own columns, and kept in rowIds_ parallel
    // to rows_. That lets post() and remove() address a row even when the table declares no key.
    Statement s(*connection_, "SELECT _rowid_, * FROM " + quoteName(table_) + " ORDER BY _rowid_");
    int n = sqlite3_column_count(s.st);
    names_.clear();
    // Names start at index 1, so names_ holds only the table's own columns and its indexes match
    // those of each cached row.
    for (int i = 1; i < n; ++i) names_.emplace_back(sqlite3_column_name(s.st, i));
    rows_.clear();
    rowIds_.clear();
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        rowIds_.push_back(sqlite3_column_int64(s.st, 0));
        std::vector<Value> row;
        row.reserve(names_.size());
        for (int i = 1; i < n; ++i) row.push_back(readColumn(s.st, i));
        rows_.push_back(std::move(row));
    }
    // Any end other than SQLITE_DONE, such as a busy or damaged file, throws.
    if (rc != SQLITE_DONE) connection_->fail("cannot read table " + table_);
    pos_ = 0;
}

void Table::edit() {
    // Editing needs a current row, so on an empty table or past the end this throws.
    requireRow("edit");
    state_ = State::Edit;
    pending_.clear();
}

// Appending needs no current row; nothing is written until post().
void Table::append() {
    state_ = State::Insert;
    pending_.clear();
}

void Table::setField(std::string_view name, Value value) {
    // Setting a field while browsing starts an edit of the current row, which throws when there is
    // none.
    if (state_ == State::Browse) edit();
    auto c = column(name);
    if (!c) throw DatabaseError(database_ + ": table " + table_ + " has no column " + std::string(name));
    // A column set twice keeps only its last value, so each column appears once in pending_ and
    // once in the SQL.
    for (auto& [col, v] : pending_)
        if (col == *c) {
            v = std::move(value);
            return;
        }
    pending_.emplace_back(*c, std::move(value));
}

void Table::cancel() {
    state_ = State::Browse;
    pending_.clear();
}

void Table::post() {
    if (!connection_) throw DatabaseError(database_ + ": table " + table_ + " is closed");
    if (state_ == State::Edit) {
        // An edit with no field set writes nothing and just returns to browsing.
        if (!pending_.empty()) {
            // Example: fields set on columns 2 and then 0 give UPDATE "t" SET "c2"=?,"c0"=? WHERE
            // _rowid_=?, with the values bound to slots 1 and 2 and the rowid to slot 3.
            std::string sql = "UPDATE " + quoteName(table_) + " SET ";
            for (std::size_t i = 0; i < pending_.size(); ++i)
                sql += (i ? "," : "") + quoteName(names_[pending_[i].first]) + "=?";
            sql += " WHERE _rowid_=?";
            Statement s(*connection_, sql);
            int k = 1;
            for (const auto& [col, v] : pending_) bindValue(s.st, k++, v);
            sqlite3_bind_int64(s.st, k, rowIds_[pos_]);
            if (sqlite3_step(s.st) != SQLITE_DONE) connection_->fail("cannot update table " + table_);
            // The cached row changes only after the UPDATE succeeded, so a failure leaves the
            // cache and the file agreeing.
            for (auto& [col, v] : pending_) rows_[pos_][col] = v;
        }
    } else if (state_ == State::Insert) {
        std::string sql = "INSERT INTO " + quoteName(table_);
        if (pending_.empty()) {
            // An insert with no field set still makes a row, with every column at its default.
            sql += " DEFAULT VALUES";
        } else {
            std::string cols, marks;
            for (std::size_t i = 0; i < pending_.size(); ++i) {
                cols += (i ? "," : "") + quoteName(names_[pending_[i].first]);
                marks += i ? ",?" : "?";
            }
            sql += "(" + cols + ") VALUES(" + marks + ")";
        }
        Statement s(*connection_, sql);
        int k = 1;
        for (const auto& [col, v] : pending_) bindValue(s.st, k++, v);
        if (sqlite3_step(s.st) != SQLITE_DONE) connection_->fail("cannot append to table " + table_);
        // Read right after the step on the same connection, before anything else can insert
        // through it.
        std::int64_t id = sqlite3_last_insert_rowid(connection_->handle());
        // Read the row back so columns left unset show their defaults.
        Statement back(*connection_, "SELECT * FROM " + quoteName(table_) + " WHERE _rowid_=?");
        sqlite3_bind_int64(back.st, 1, id);
        // The row is pre-filled with nulls, which remain if the read-back finds no row. SELECT *
        // returns the columns in the same order that load() stored in names_.
        std::vector<Value> row(names_.size());
        if (sqlite3_step(back.st) == SQLITE_ROW)
            for (std::size_t i = 0; i < names_.size(); ++i) row[i] = readColumn(back.st, static_cast<int>(i));
        rows_.push_back(std::move(row));
        rowIds_.push_back(id);
        pos_ = rows_.size() - 1;
    }
    // The table returns to browsing only on success. A throw above leaves the state and pending
    // fields as they were.
    cancel();
}

void Table::remove() {
    // The row check comes first, so after close(), which empties the rows, this reports no current
    // row.
    requireRow("delete");
    if (!connection_) throw DatabaseError(database_ + ": table " + table_ + " is closed");
    Statement s(*connection_, "DELETE FROM " + quoteName(table_) + " WHERE _rowid_=?");
    sqlite3_bind_int64(s.st, 1, rowIds_[pos_]);
    if (sqlite3_step(s.st) != SQLITE_DONE) connection_->fail("cannot delete from table " + table_);
    // Erasing at pos_ leaves the cursor on the following row, or at eof when the last row was
    // removed.
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(pos_));
    rowIds_.erase(rowIds_.begin() + static_cast<std::ptrdiff_t>(pos_));
    cancel();
}

// Drops this table's share of the connection, which returns to the pool once no one else holds it;
// a later post() raises "closed".
void Table::close() {
    cancel();
    rows_.clear();
    rowIds_.clear();
    pos_ = 0;
    connection_.reset();
}

std::unique_ptr<Table> openTable(const std::string& databasePath, const std::string& table,
                                 const std::string& /*password: no effect on SQLite*/, std::string* error) {
    // Every failure is turned into a null result with its text in error: a refused file, a missing
    // table, or a failed open.
    try {
        return std::make_unique<Table>(connectionFor(databasePath), table);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

// ---- Query ------------------------------------------------------------------

Query::Query(std::string databasePath, std::string sql) : path_(std::move(databasePath)), sql_(std::move(sql)) {
    // Nothing is opened here; the connection is made at the first open() or execSql().
    database_ = path_;
}

Query::~Query() = default;

// The connection is kept, so a later "SELECT @@IDENTITY" through this object still sees an insert
// run under the previous SQL text.
void Query::setSql(std::string sql) {
    sql_ = std::move(sql);
    params_.clear();
    names_.clear();
    rows_.clear();
    pos_ = 0;
}

void Query::setParameter(std::string_view name, Value value) {
    // One leading ':' is stripped, so ":Name" and "name" address the same parameter, and a later
    // call for that name (case ignored) replaces the value.
    std::string_view bare = !name.empty() && name[0] == ':' ? name.substr(1) : name;
    for (auto& [n, v] : params_)
        if (equalsNoCase(n, bare)) {
            v = std::move(value);
            return;
        }
    params_.emplace_back(std::string(bare), std::move(value));
}

Connection& Query::connection() {
    // Made on first use and reused until close().
    if (!connection_) connection_ = connectionFor(path_);
    return *connection_;
}

// "@@IDENTITY" is Jet's identity of the last insert on this connection;
// SQLite's is last_insert_rowid(), which is per connection too.
std::string Query::translated() const {
    std::string out;
    static constexpr std::string_view kIdentity = "@@identity";
    std::size_t i = 0;
    while (i < sql_.size()) {
        // Each occurrence is replaced, case ignored: "SELECT @@IDENTITY" becomes "SELECT
        // last_insert_rowid()".
        if (sql_.size() - i >= kIdentity.size() && equalsNoCase(std::string_view(sql_).substr(i, kIdentity.size()), kIdentity)) {
            out += "last_insert_rowid()";
            i += kIdentity.size();
        } else {
            out += sql_[i++];
        }
    }
    return out;
}

void Query::open() {
    Connection& c = connection();
    Statement s(c, translated());
    // SQLite numbers slots from 1 and gives a name used several times a single slot, so each named
    // parameter is bound once.
    int count = sqlite3_bind_parameter_count(s.st);
    for (int i = 1; i <= count; ++i) {
        const char* raw = sqlite3_bind_parameter_name(s.st, i);
        // Positional "?" slots have no name and are never bound here, so they run as NULL.
        if (!raw) continue;
        std::string_view bare(raw);
        // SQLite reports names with their prefix, so ":id", "@id" and "$id" all match a parameter
        // set as "id".
        if (!bare.empty() && (bare[0] == ':' || bare[0] == '@' || bare[0] == '$')) bare.remove_prefix(1);
        for (const auto& [n, v] : params_)
            if (equalsNoCase(n, bare) && bindValue(s.st, i, v) != SQLITE_OK) c.fail("cannot bind :" + n);
    }
    int n = sqlite3_column_count(s.st);
    names_.clear();
    for (int i = 0; i < n; ++i) names_.emplace_back(sqlite3_column_name(s.st, i));
    rows_.clear();
    // Earlier results are discarded before stepping, so a run that fails midway keeps only the
    // rows read before the error.
    pos_ = 0;
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        std::vector<Value> row;
        row.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) row.push_back(readColumn(s.st, i));
        rows_.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) c.fail("cannot run \"" + sql_ + "\"");
}

int Query::execSql() {
    open();
    // sqlite3_changes counts rows changed by the most recent INSERT, UPDATE or DELETE completed on
    // this connection, so a statement that changes nothing repeats an earlier count.
    return sqlite3_changes(connection_->handle());
}

// The SQL text and parameters stay. The next open() gets a connection through connectionFor again,
// and with it a different insert identity.
void Query::close() {
    names_.clear();
    rows_.clear();
    pos_ = 0;
    connection_.reset();
}

std::unique_ptr<Query> newQuery(const std::string& databasePath, const std::string& sql,
                                const std::string& /*password: no effect on SQLite*/) {
    // Nothing runs here, and the password is not used.
    return std::make_unique<Query>(databasePath, sql);
}

// ---- creating databases -------------------------------------------------------

namespace {

// An existing SQLite file only has the script run on it, so with CREATE TABLE IF NOT EXISTS only
// missing tables are added and existing rows stay. Empty, Jet and other files are refused before
// anything is written.
void createDatabase(const std::string& path, const std::string& schema) {
    FileKind kind = probeDatabaseFile(path);
    if (kind == FileKind::Sqlite) {
        Connection c(path);
        execute(c, schema);
        return;
    }
    if (kind != FileKind::Missing) throw DatabaseError(refusal(path, kind));
    // Made whole beside the target and renamed into place, so a crash never
    // leaves a half-made database under the real name.
    const std::string tmp = path + ".~new";
    ::unlink(tmp.c_str());
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::string failure;
    if (rc != SQLITE_OK) {
        failure = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    } else {
        char* message = nullptr;
        if (sqlite3_exec(db, schema.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            failure = message ? message : "unknown error";
            sqlite3_free(message);
        }
    }
    // Closed before the checks below, on success and failure alike.
    sqlite3_close_v2(db);
    if (!failure.empty()) {
        ::unlink(tmp.c_str());
        throw DatabaseError("cannot create database " + path + ": " + failure);
    }
    // Syncing the finished file before the rename puts its content on disk before it appears under
    // the real name. If the open fails, the sync is simply skipped.
    int fd = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    // rename replaces the target in one step. On failure the temporary file is removed and errno's
    // text is reported.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        throw DatabaseError("cannot create database " + path + ": " + std::strerror(err));
    }
}

} // namespace

// Id is an AUTOINCREMENT key, so SQLite never reuses the id of a deleted row; Blcontent defaults
// to 0.
void createContentDatabase(const std::string& path, const std::string& table) {
    createDatabase(path, "CREATE TABLE IF NOT EXISTS " + quoteName(table) +
                             " (\"Id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Blcontent\" INTEGER DEFAULT 0, "
                             "\"Content\" BLOB);");
}

void createTemplateLibraryDatabase(const std::string& path) {
    // bllogging is NOT NULL with default 0, so a person appended without setting the flag starts
    // logged out.
    createDatabase(path,
                   "CREATE TABLE IF NOT EXISTS \"PeopleInf\" (\"peoplename\" TEXT, \"password\" TEXT, "
                   "\"bllogging\" INTEGER NOT NULL DEFAULT 0);"
                   "CREATE TABLE IF NOT EXISTS \"mobandbc\" (\"mobanname\" TEXT);");
}

} // namespace bb::ado
