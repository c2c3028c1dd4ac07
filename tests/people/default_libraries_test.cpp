/*
 * Lays out the default libraries in an empty temporary program folder. It checks that the manager
 * then finds both catalogs and a single person whose stored password is hashed. For each library,
 * the tree file and document folder must exist and the tree must hold one library-root node. A
 * second layout must report nothing made and must leave the changed password alone.
 */
#include "common/program_folder.h"
#include "people/book_dbc_manage.h"
#include "people/default_libraries.h"
#include "platform/ado/ado.h"
#include "store/word_document_dbc.h"
#include "support/recorder_ui.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace bb {
namespace {

TEST(DefaultLibraries, AFreshProgramFolderLogsInAndOpensEveryLibrary) {
    test::TempDir dir;
    setProgramFolder(dir.path());
    test::RecorderUi recorder;
    ScopedUi scoped(recorder);

    auto made = layoutDefaultLibraries(dir.path());
    EXPECT_FALSE(made.empty());
    {
        TBookDbcmanage manager;
        EXPECT_EQ(manager.catalogNames(), (TextList{"模板", "素材"}));
        EXPECT_EQ(manager.people().listPeople(), (TextList{"管理员"}));
        EXPECT_EQ(manager.people().checkPassword("管理员", "58207419"), kPeopleOk);
        auto people = ado::openTable(manager.templateDatabasePath(), "PeopleInf", kTemplateDatabasePassword);
        ASSERT_TRUE(people);
        EXPECT_TRUE(TPeoplemanage::isHashed(people->field("password").toBytes()));

        struct Case { store::TBookDataSource source; files::ShareMode mode; std::string root; };
        // Each case pairs a data source with the share mode it is opened in and the text its one
        // root node must carry.
        const Case cases[] = {
            {manager.catalogDataSource(0), files::ShareMode::View, "模板"},
            {manager.catalogDataSource(1), files::ShareMode::Edit, "素材"},
            {manager.userDataSource(), files::ShareMode::Edit, "资料库"},
        };
        for (const auto& c : cases) {
            EXPECT_TRUE(store::libraryExists(c.source)) << c.source.treeFile;
            EXPECT_TRUE(folderExists(store::documentFolder(c.source))) << c.source.treeFile;
            store::NodeTree tree;
            store::TWordDocumentDbc library(c.source, &tree, c.mode);
            ASSERT_EQ(tree.topLevelCount(), 1u) << c.source.treeFile;
            EXPECT_EQ(tree.first()->text(), c.root);
            EXPECT_EQ(store::nodeKind(tree.first()), store::kKindLibraryRoot);
            EXPECT_TRUE(library.holdsTreeFile());
        }
        EXPECT_TRUE(fileExists(dir / "booktmp/book.mdb"));
    }
    // Any message raised while laying out or opening would be recorded, so an empty list means
    // every library was found without a warning.
    EXPECT_TRUE(recorder.events.empty()) << recorder.texts().front();

    // Laying out again keeps what is there: the administrator's changed
    // password survives.
    TPeoplemanage people(dir / "模板库/模板库.mdb");
    ASSERT_EQ(people.changePassword("管理员", "new"), kPeopleOk);
    // An empty result means the second layout created nothing again.
    EXPECT_TRUE(layoutDefaultLibraries(dir.path()).empty());
    EXPECT_EQ(people.checkPassword("管理员", "new"), kPeopleOk);
    setProgramFolder("");
}

} // namespace
} // namespace bb
