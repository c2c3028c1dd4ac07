// Table and query data sets over SQLite, in place of ADO with the Jet
// provider. SQL is sent as the callers write it; the little
// SQLite does not speak ("SELECT @@IDENTITY") is mapped here.
//
// Every table or query object holds its own connection, made when it is first
// run and dropped when the object is closed or destroyed. A statement's
// insert identity therefore belongs to the object that ran the insert.
//
// Database files keep their ".mdb" names; their content is SQLite. A file
// that is not SQLite (an Access/Jet database from an older installation, or
// anything else) is refused before anything touches it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace bb::ado {

// Raised by queries (missing or locked database, missing table, bad SQL, a
// file that is not a database of ours). The text names the database file.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The connection string of the Jet provider, built exactly as the system
// builds it. SQLite ignores it; it is kept for display and for callers that
// compare it.
std::string connectionString(const std::string& databasePath, const std::string& password);

// One field value. Text and binary values are both held as bytes: a text
// column may hold code page 936 bytes or complemented password bytes, and
// they must come back exactly as stored.
class Value {
public:
    enum class Type { Null, Integer, Real, Text, Blob };

    Value() = default;
    static Value null() { return {}; }
    static Value integer(std::int64_t v);
    static Value real(double v);
    static Value text(std::string bytes);
    static Value blob(std::string bytes);

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    // Null reads as 0, a text as its leading decimal number (0 when none).
    std::int64_t toInt() const;
    bool toBool() const { return toInt() != 0; }
    double toReal() const;
    // Text and blob bytes as stored; a number in decimal; null as "".
    std::string toBytes() const;

    bool operator==(const Value& other) const = default;

private:
    Type type_ = Type::Null;
    std::int64_t int_ = 0;
    double real_ = 0;
    std::string bytes_;
};

// A row set read at open time, with a cursor. Column names match without
// regard to ASCII letter case, as Jet matches them.
class RowSet {
public:
    bool eof() const { return pos_ >= rows_.size(); }
    bool isEmpty() const { return rows_.empty(); }
    std::size_t recordCount() const { return rows_.size(); }
    void first() { pos_ = 0; }
    void next() {
        if (pos_ < rows_.size()) ++pos_;
    }
    const std::vector<std::string>& fieldNames() const { return names_; }
    bool hasField(std::string_view name) const { return column(name).has_value(); }
    // The value of a column in the current row; DatabaseError when the column
    // does not exist or the cursor is past the end.
    const Value& field(std::string_view name) const;

protected:
    std::optional<std::size_t> column(std::string_view name) const;
    void requireRow(const char* what) const;

    std::string database_;
    std::vector<std::string> names_;
    std::vector<std::vector<Value>> rows_;
    std::size_t pos_ = 0;
};

// Owns one SQLite connection to one database file.
class Connection {
public:
    // Opens an existing database read-write. Refuses (DatabaseError naming the
    // file) a missing file and one that is not SQLite; such a file is never
    // opened by SQLite, so nothing can be written into it.
    explicit Connection(const std::string& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return db_; }
    const std::string& path() const { return path_; }
    // Raises DatabaseError with SQLite's text and the file's name.
    [[noreturn]] void fail(const std::string& what) const;

private:
    std::string path_;
    sqlite3* db_ = nullptr;
};

// A table opened whole, rows in table order (insertion order; never sorted).
// Changes go to the database at once: post() writes the edited or appended
// row, remove() deletes the current one.
class Table : public RowSet {
public:
    Table(std::shared_ptr<Connection> connection, std::string table);

    const std::string& name() const { return table_; }

    // Starts editing the current row / a new row appended at the end; set
    // fields with setField, then post(). A column left unset in an appended
    // row takes its default.
    void edit();
    void append();
    void setField(std::string_view name, Value value);
    void post();
    void cancel();
    // Deletes the current row; the cursor moves to the row after it.
    void remove();
    void close();

private:
    enum class State { Browse, Edit, Insert };
    void load();
    std::shared_ptr<Connection> connection_;
    std::string table_;
    std::vector<std::int64_t> rowIds_;
    State state_ = State::Browse;
    std::vector<std::pair<std::size_t, Value>> pending_;
};

// A query object with one SQL text. Its connection is made at the first run
// and kept for every later run through this object, so that "SELECT
// @@IDENTITY" reads the identity created by this object's own insert.
class Query : public RowSet {
public:
    Query(std::string databasePath, std::string sql);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    const std::string& sql() const { return sql_; }
    // Replaces the SQL text (its only line); bound parameters are dropped.
    void setSql(std::string sql);

    // Named parameters, ":name" in the SQL text, matched without regard to
    // case. A parameter left unbound is sent without a value (NULL).
    void setParameter(std::string_view name, Value value);
    void setInteger(std::string_view name, std::int64_t v) { setParameter(name, Value::integer(v)); }
    void setBlob(std::string_view name, std::string bytes) { setParameter(name, Value::blob(std::move(bytes))); }
    void clearParameters() { params_.clear(); }

    // Runs the SQL and keeps its rows (cursor on the first). DatabaseError on
    // failure.
    void open();
    // Runs the SQL as a statement; returns the number of rows changed.
    int execSql();
    // Drops the rows and the connection.
    void close();

private:
    Connection& connection();
    std::string translated() const;
    std::string path_;
    std::string sql_;
    std::vector<std::pair<std::string, Value>> params_;
    std::shared_ptr<Connection> connection_;
};

// Opens a table whole. Never raises: any failure (missing file, not a
// database of ours, missing table) yields none, with the reason in `error`
// when asked. The password is accepted and has no effect on SQLite.
std::unique_ptr<Table> openTable(const std::string& databasePath, const std::string& table,
                                 const std::string& password, std::string* error = nullptr);

// A query object, not yet run. The password is accepted and has no effect.
std::unique_ptr<Query> newQuery(const std::string& databasePath, const std::string& sql, const std::string& password);

// Databases under a folder registered here are scratch copies that are
// thrown away after use (the export scratch library): their commits do not
// wait for the disk. Every other database keeps full durability.
class NonDurableFolder {
public:
    explicit NonDurableFolder(std::string folder);
    ~NonDurableFolder();
    NonDurableFolder(const NonDurableFolder&) = delete;
    NonDurableFolder& operator=(const NonDurableFolder&) = delete;

private:
    std::string folder_;
};

// One transaction over one database file, for work that must land whole or
// not at all (a package import). While it lives, every query and table this
// process opens on that file shares its connection, so nothing they write is
// on disk until commit(), which makes all of it durable at once (one sync in
// place of one per statement). Destroyed without commit(), or when the process
// dies first, everything is rolled back. Not nested.
class Transaction {
public:
    // Raises DatabaseError as Connection does, or when the file is busy.
    explicit Transaction(const std::string& databasePath);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // Raises DatabaseError when the commit fails (everything is then rolled back).
    void commit();

private:
    std::string path_;
    std::shared_ptr<Connection> connection_;
    bool open_ = false;
};

// What the first bytes of a file say it is.
enum class FileKind { Missing, Empty, Sqlite, Jet, Other };
FileKind probeDatabaseFile(const std::string& path);

// Creates the empty databases the system needs. A missing file is made
// whole (written beside and renamed into place); an existing SQLite file gets
// the tables it lacks; any other file is refused (DatabaseError naming it)
// and left untouched.
//  - content database: table `table` ("book"): "Id" autonumber primary key,
//    "Blcontent" integer, "Content" long binary;
//  - template library database: "PeopleInf" ("peoplename", "password",
//    "bllogging" yes/no, default false) and "mobandbc" ("mobanname").
void createContentDatabase(const std::string& path, const std::string& table = "book");
void createTemplateLibraryDatabase(const std::string& path);

} // namespace bb::ado
