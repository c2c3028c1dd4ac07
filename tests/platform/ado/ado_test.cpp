/*
 * Tests the ado layer behind the content and template library databases. It covers query objects
 * built from SQL with named parameters, tables opened whole with cursor-style editing, and the
 * creation and probing of database files. The helpers rebuild the statements the content store
 * sends, so the tests follow its cycle: insert a row, read its identity, write content, free rows
 * by clearing blContent, and reuse them. Other tests check that errors name the file, that files
 * of other kinds are refused and left as they were, and that each query reads whatever file sits
 * at the path.
 */
#include "platform/ado/ado.h"

#include "common/file_util.h"
#include "common/text.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace bb::ado {
namespace {

// The SQL of the content store, with ids spliced into the text as the
// content code sends it.
std::string selectFreeRows(const std::string& t) { return "Select Id from " + t + " WHERE blContent=0"; }
// Ids are spliced in as decimal text, so writeContent("book", 3) ends in WHERE Id=3 and only
// :content remains a parameter.
std::string writeContent(const std::string& t, int n) {
    return "UPDATE " + t + " SET Content=:content,blContent=1 WHERE Id=" + std::to_string(n);
}
// Both columns are bound by name. insertRow leaves :content unbound when no content is given,
// which stores NULL.
std::string insertRowSql(const std::string& t) { return "INSERT INTO " + t + "([Blcontent],[Content]) VALUES(:blcontent,:content)"; }
const char* kSelectIdentity = "SELECT @@IDENTITY AS Id";
std::string selectRow(const std::string& t, int n) { return "Select * from " + t + " WHERE Id=" + std::to_string(n); }
std::string selectPresent(const std::string& t, int n) {
    return "Select ID from " + t + " WHERE blContent=1 AND Id=" + std::to_string(n);
}
std::string freeRow(const std::string& t, int n) { return "UPDATE " + t + " SET blContent=0 WHERE Id=" + std::to_string(n); }

// Insert and "SELECT @@IDENTITY" on one query object, as allocating a row runs them.
int insertRow(const std::string& db, const std::optional<std::string>& content) {
    auto q = newQuery(db, insertRowSql("book"), "");
    q->setInteger(":blcontent", 1);
    if (content) q->setBlob(":content", *content);
    // The insert runs first, then the same object is reopened with the identity select, so the id
    // read back comes from its own connection; a fresh query object would read 0.
    q->execSql();
    q->setSql(kSelectIdentity);
    q->open();
    return static_cast<int>(q->field("Id").toInt());
}

TEST(Ado, ContentRowsAreAllocatedWrittenFreedAndReused) {
    test::TempDir dir;
    const std::string db = dir / "book.mdb";
    createContentDatabase(db);

    // A new table's first row takes the first autonumber; no content stays NULL.
    EXPECT_EQ(insertRow(db, std::nullopt), 1);
    // The content starts with NUL bytes and is built with an explicit length of 5, so the blob
    // round trip must not stop at the first zero.
    EXPECT_EQ(insertRow(db, std::string("\x00\x01zip", 5)), 2);
    for (int i = 3; i <= 6; ++i) EXPECT_EQ(insertRow(db, "doc" + std::to_string(i)), i);

    auto read = newQuery(db, selectRow("book", 1), "");
    read->open();
    ASSERT_FALSE(read->isEmpty());
    EXPECT_TRUE(read->field("Content").isNull());
    EXPECT_EQ(read->field("blcontent").toInt(), 1) << "column names match without regard to case";
    read->setSql(selectRow("book", 2));
    read->open();
    EXPECT_EQ(read->field("content").toBytes(), std::string("\x00\x01zip", 5));

    // Writing content stores the bytes, or NULL when nothing is bound.
    auto upd = newQuery(db, writeContent("book", 1), "");
    upd->setBlob(":content", "written");
    EXPECT_EQ(upd->execSql(), 1);
    auto upd2 = newQuery(db, writeContent("book", 2), "");
    // Nothing is bound to :content here, so row 2's earlier bytes are replaced by NULL rather than
    // kept.
    upd2->execSql();
    read->setSql(selectRow("book", 1));
    read->open();
    EXPECT_EQ(read->field("Content").toBytes(), "written");
    read->setSql(selectRow("book", 2));
    read->open();
    EXPECT_TRUE(read->field("Content").isNull());

    // Free rows 3 and 5: the presence check no longer sees them, the free-row query hands one out.
    newQuery(db, freeRow("book", 3), "")->execSql();
    newQuery(db, freeRow("book", 5), "")->execSql();
    auto present = newQuery(db, selectPresent("book", 3), "");
    present->open();
    EXPECT_TRUE(present->isEmpty());
    present->setSql(selectPresent("book", 4));
    present->open();
    ASSERT_FALSE(present->isEmpty());
    EXPECT_EQ(present->field("Id").toInt(), 4) << "\"ID\" read as \"Id\"";
    // With rows 3 and 5 freed, the query returns two rows in an order the test does not rely on,
    // so either id may be reused.
    auto free = newQuery(db, selectFreeRows("book"), "");
    free->open();
    ASSERT_EQ(free->recordCount(), 2u);
    int reused = static_cast<int>(free->field("Id").toInt());
    EXPECT_TRUE(reused == 3 || reused == 5);
    auto take = newQuery(db, writeContent("book", reused), "");
    take->setBlob(":content", "again");
    take->execSql();
    // Reopening reruns the query, which now returns only the other freed id: reusing 3 leaves 5,
    // and reusing 5 leaves 3.
    free->open();
    ASSERT_EQ(free->recordCount(), 1u);
    EXPECT_EQ(free->field("Id").toInt(), reused == 3 ? 5 : 3);
    read->setSql(selectRow("book", reused));
    read->open();
    EXPECT_EQ(read->field("Blcontent").toInt(), 1);
    EXPECT_EQ(read->field("Content").toBytes(), "again");

    // A negative id is spliced with its sign and finds nothing.
    read->setSql(selectRow("book", -1));
    read->open();
    EXPECT_TRUE(read->isEmpty());
    EXPECT_TRUE(read->eof());
    // Reading a field of an empty result raises DatabaseError instead of giving a null value.
    EXPECT_THROW(read->field("Content"), DatabaseError);
}

TEST(Ado, IdentityIsReadOnTheConnectionThatInserted) {
    test::TempDir dir;
    const std::string db = dir / "book.mdb";
    createContentDatabase(db);
    auto a = newQuery(db, insertRowSql("book"), "");
    auto b = newQuery(db, insertRowSql("book"), "");
    a->setInteger(":blcontent", 1);
    b->setInteger(":blcontent", 1);
    a->execSql(); // id 1
    b->execSql(); // id 2, after a's insert
    auto fresh = newQuery(db, kSelectIdentity, "");
    a->setSql(kSelectIdentity);
    b->setSql(kSelectIdentity);
    // Both identity selects run after both inserts, so a value shared across connections would
    // give 2 for a as well.
    a->open();
    b->open();
    fresh->open();
    EXPECT_EQ(a->field("ID").toInt(), 1);
    EXPECT_EQ(b->field("id").toInt(), 2);
    EXPECT_EQ(fresh->field("Id").toInt(), 0) << "a connection that inserted nothing has no identity";
}

TEST(Ado, TablesOpenWholeInTableOrderAndTakeEdits) {
    test::TempDir dir;
    const std::string db = dir / "模板库.mdb";
    createTemplateLibraryDatabase(db);
    {
        auto t = openTable(db, "PeopleInf", "vortimelan");
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->isEmpty());
        for (const char* name : {"管理员", "zhang", "admin"}) {
            t->append();
            t->setField("PeopleName", Value::text(name));
            // Complemented bytes stored as text, the form older rows hold; they read back
            // unchanged below.
            t->setField("password", Value::text(complementBytes("abc")));
            t->post();
        }
        // bllogging was never set on any row, so the row under the cursor reads false.
        EXPECT_FALSE(t->field("bllogging").toBool()) << "the yes/no column defaults to false";
        auto cat = openTable(db, "MOBANDBC", "vortimelan");
        ASSERT_TRUE(cat);
        for (const char* name : {"模板", "素材"}) {
            cat->append();
            cat->setField("mobanname", Value::text(toNarrow(name)));
            cat->post();
        }
    }
    // Table names match without case, and an empty password still opens the table here.
    auto t = openTable(db, "peopleinf", "");
    ASSERT_TRUE(t);
    std::vector<std::string> names;
    // Rows come back in the order they were appended, not sorted by name.
    for (t->first(); !t->eof(); t->next()) names.push_back(t->field("peoplename").toBytes());
    EXPECT_EQ(names, (std::vector<std::string>{"管理员", "zhang", "admin"}));
    t->first();
    EXPECT_EQ(t->field("password").toBytes(), "\x9E\x9D\x9C");

    // Edit the second row, delete the first; a fresh open sees both changes.
    t->next();
    t->edit();
    t->setField("bllogging", Value::integer(1));
    t->post();
    t->first();
    // remove deletes the row under the cursor and leaves the cursor on the next row, so zhang is
    // current afterwards.
    t->remove();
    EXPECT_EQ(t->field("peoplename").toBytes(), "zhang");
    t->close();
    auto again = openTable(db, "PeopleInf", "");
    ASSERT_EQ(again->recordCount(), 2u);
    // The first row of the fresh open is zhang, whose flag the edit set.
    EXPECT_TRUE(again->field("bllogging").toBool());

    auto cat = openTable(db, "mobandbc", "");
    ASSERT_EQ(cat->recordCount(), 2u);
    cat->next();
    // The name was stored through toNarrow, so toWide turns the stored bytes back into the
    // literal.
    EXPECT_EQ(toWide(cat->field("mobanname").toBytes()), "素材");
}

TEST(Ado, OpenTableNeverRaisesAndQueriesRaiseNamingTheFile) {
    test::TempDir dir;
    const std::string db = dir / "book.mdb";
    createContentDatabase(db);
    std::string error;
    // openTable reports failure by returning null and filling error, whose text names the table or
    // the file.
    EXPECT_FALSE(openTable(db, "nosuch", "", &error));
    EXPECT_NE(error.find("nosuch"), std::string::npos);
    EXPECT_FALSE(openTable(dir / "missing.mdb", "book", "", &error));
    EXPECT_NE(error.find("missing.mdb"), std::string::npos);
    EXPECT_FALSE(fileExists(dir / "missing.mdb")) << "opening never creates a database";

    auto q = newQuery(dir / "missing.mdb", selectFreeRows("book"), "");
    // The failure is deferred to open, which raises DatabaseError for the missing file.
    ASSERT_TRUE(q) << "creating the query object does not touch the file";
    EXPECT_THROW(q->open(), DatabaseError);
    auto bad = newQuery(db, "Select Id from nosuch WHERE blContent=0", "");
    try {
        bad->open();
        FAIL() << "missing table accepted";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("book.mdb"), std::string::npos) << e.what();
    }
}

TEST(Ado, FilesThatAreNotOurDatabasesAreRefusedAndLeftUntouched) {
    test::TempDir dir;
    // Header bytes padded with filler form a file that the probe sorts as another database format;
    // each case's error text must carry its says word.
    std::string jet("\x00\x01\x00\x00Standard Jet DB\x00\x01\x00\x00\x00", 24);
    jet += std::string(2000, '\x5a');
    struct Case { const char* name; std::string bytes; const char* says; };
    const Case cases[] = {
        {"jet.mdb", jet, "Access"},
        {"text.mdb", "just some text, not a database\n", "not a database"},
        {"empty.mdb", "", "empty"},
    };
    for (const auto& c : cases) {
        const std::string path = dir / c.name;
        test::writeBytes(path, c.bytes);
        std::string error;
        EXPECT_FALSE(openTable(path, "book", "", &error)) << c.name;
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        auto q = newQuery(path, insertRowSql("book"), "");
        q->setInteger(":blcontent", 1);
        // Writing and both create calls raise for each of these files. The closing checks confirm
        // that the bytes are unchanged and that no journal file was left beside them.
        EXPECT_THROW(q->execSql(), DatabaseError) << c.name;
        EXPECT_THROW(createContentDatabase(path), DatabaseError) << c.name;
        EXPECT_THROW(createTemplateLibraryDatabase(path), DatabaseError) << c.name;
        EXPECT_EQ(*readFile(path), c.bytes) << c.name << " was written into";
        EXPECT_FALSE(fileExists(path + "-journal"));
    }
}

// Connections are kept open between queries; each query must still read the
// file that is at the path now.
TEST(Ado, EveryQueryReadsTheFileThatIsThereNow) {
    test::TempDir dir;
    const std::string db = dir / "book.mdb";
    const std::string other = dir / "other.mdb";
    createContentDatabase(db);
    createContentDatabase(other);
    insertRow(db, std::string("first"));
    insertRow(other, std::string("second"));
    auto contentOfRow1 = [&] {
        auto q = newQuery(db, selectRow("book", 1), "");
        q->open();
        return q->field("Content").toBytes();
    };
    EXPECT_EQ(contentOfRow1(), "first");
    // Another database renamed over it, as a restored backup is.
    ASSERT_EQ(std::rename(other.c_str(), db.c_str()), 0);
    // After the rename, the path holds the other file and its row 1 content is read, so no
    // connection kept from before serves the old file.
    EXPECT_EQ(contentOfRow1(), "second");
    // Overwritten in place with something that is no database.
    test::writeBytes(db, "not a database any more\n");
    auto q = newQuery(db, selectRow("book", 1), "");
    EXPECT_THROW(q->open(), DatabaseError);
    // Removed.
    removeFile(db);
    auto gone = newQuery(db, selectRow("book", 1), "");
    EXPECT_THROW(gone->open(), DatabaseError);
}

TEST(Ado, CreatingKeepsAnExistingDatabaseAndItsRows) {
    test::TempDir dir;
    const std::string db = dir / "book.mdb";
    createContentDatabase(db);
    insertRow(db, std::string("x"));
    // Creating again over an existing database keeps row 1, leaves no .~new file behind, and the
    // file still probes as SQLite.
    createContentDatabase(db);
    auto q = newQuery(db, selectRow("book", 1), "");
    q->open();
    EXPECT_EQ(q->field("Content").toBytes(), "x");
    EXPECT_EQ(probeDatabaseFile(db), FileKind::Sqlite);
    EXPECT_FALSE(fileExists(db + ".~new"));
}

TEST(Ado, ConnectionStringIsBuiltInTheJetOrder) {
    // The parts follow a fixed order: provider, database password, an empty password, data source
    // and security flag. The password argument is placed as given, empty included.
    EXPECT_EQ(connectionString("C:\\x\\book.mdb", ""),
              "Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=;Password=;Data Source=C:\\x\\book.mdb;"
              "Persist Security Info=False;");
    EXPECT_EQ(connectionString("m.mdb", "vortimelan"),
              "Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=vortimelan;Password=;Data Source=m.mdb;"
              "Persist Security Info=False;");
}

} // namespace
} // namespace bb::ado
