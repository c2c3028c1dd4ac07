/*
 * Tests TBookDbcmanage, which locates the template library database under the program folder,
 * reads catalog names from its mobandbc table on every call, and maps a catalog index to a data
 * source of tree file, content database and table name. Each test points the program folder at a
 * temporary directory and sends messages to a recorder, so warnings can be compared as text.
 */
#include "common/program_folder.h"
#include "people/book_dbc_manage.h"
#include "platform/ado/ado.h"
#include "support/recorder_ui.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace bb {
namespace {

class BookDbcmanageTest : public ::testing::Test {
protected:
    // Every path the manager derives hangs off this folder, so TearDown resets it and later tests
    // do not see a directory that has been deleted.
    void SetUp() override { setProgramFolder(dir.path()); }
    void TearDown() override { setProgramFolder(""); }
    // Rows are appended in the order given, which is the order catalogNames later returns.
    void addCatalogs(const std::string& db, const TextList& catalogs) {
        makeFolders(folderOf(db));
        ado::createTemplateLibraryDatabase(db);
        auto t = ado::openTable(db, "mobandbc", kTemplateDatabasePassword);
        for (const auto& c : catalogs) {
            t->append();
            t->setField("MobanName", ado::Value::text(c));
            t->post();
        }
    }
    test::TempDir dir;
    test::RecorderUi recorder;
    ScopedUi scoped{recorder};
};

TEST_F(BookDbcmanageTest, CatalogDataSourcesFollowTheCatalogTable) {
    const std::string lib = dir / "lib/";
    addCatalogs(lib + "模板库.mdb", {"模板", "素材", "其他"});
    writeTemplateLibraryPath(lib + "whatever.mdb"); // missing: warning, default folder
    TBookDbcmanage manager;
    EXPECT_EQ(manager.templateDatabasePath(), dir / "模板库/模板库.mdb");
    EXPECT_EQ(recorder.texts(), (std::vector<std::string>{"没有发现指定的模板库，将使用默认模板库！"}));
    EXPECT_TRUE(manager.catalogNames().empty()) << "no database in the default folder";

    manager.setTemplateFolder(lib);
    EXPECT_EQ(manager.catalogNames(), (TextList{"模板", "素材", "其他"}));
    struct Case { int index; store::TBookDataSource expected; };
    // Catalogs 0 and 1 map to their own content databases. Catalog 2 has none, so its content path
    // stays empty while its tree file still follows the catalog name.
    const Case cases[] = {
        {0, {lib + "模板.ls", lib + "moban.mdb", "book"}},
        {1, {lib + "素材.ls", lib + "sucai.mdb", "book"}},
        {2, {lib + "其他.ls", "", "book"}}, // no content database: a missing library
    };
    for (const auto& c : cases) EXPECT_EQ(manager.catalogDataSource(c.index), c.expected) << c.index;

    recorder.events.clear();
    EXPECT_TRUE(manager.catalogDataSource(5).empty());
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].text, "该标书不存在！");
    EXPECT_EQ(recorder.events[0].caption, "警告");
    EXPECT_EQ(recorder.events[0].icon, MessageIcon::None);

    EXPECT_EQ(manager.userDataSource(),
              (store::TBookDataSource{dir / "userfile/bookmulu.ls", dir / "userfile/book.mdb", "book"}));
}

TEST_F(BookDbcmanageTest, CatalogsAreReadAfreshAndLoggedInFlagIsClearedAtTheEnd) {
    const std::string db = dir / "模板库/模板库.mdb";
    addCatalogs(db, {"模板"});
    {
        TBookDbcmanage manager;
        EXPECT_EQ(manager.catalogNames().size(), 1u);
        // A row added through another table object shows up on the next call, so the catalog list
        // is not cached.
        auto t = ado::openTable(db, "mobandbc", kTemplateDatabasePassword);
        t->append();
        t->setField("mobanname", ado::Value::text("素材"));
        t->post();
        EXPECT_EQ(manager.catalogNames().size(), 2u);

        auto people = ado::openTable(db, "PeopleInf", kTemplateDatabasePassword);
        people->append();
        people->setField("peoplename", ado::Value::text("张三"));
        people->setField("password", ado::Value::text(TPeoplemanage::storedForm("x")));
        people->setField("bllogging", ado::Value::integer(1));
        people->post();
        manager.people().setCurrentUser("张三");
        EXPECT_EQ(manager.people().isLoggedIn("张三"), kPeopleOk);
    }
    // Destroying the manager clears the current user's logged-in flag in the database, and a fresh
    // TPeoplemanage then reports kPeopleMissing.
    EXPECT_EQ(TPeoplemanage(db).isLoggedIn("张三"), kPeopleMissing);
}

} // namespace
} // namespace bb
