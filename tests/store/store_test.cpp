/*
 * Tests TWordDocumentDbc, which loads a library's tree file into a NodeTree, locks the file in a
 * share mode and saves it back. Library makes a temp folder with a content database and writes
 * tree bytes that sampleFile builds with the Bytes writer. RecorderUi, installed through ScopedUi,
 * captures every message shown. Forked children stand in for a second program, so locks are
 * checked from outside the process. The tests cover derived paths, locked, missing and damaged
 * libraries, reopen keeping the current library on failure, saves that keep the lock, and saves
 * killed at random moments.
 */
#include "store/word_document_dbc.h"

#include "common/file_util.h"
#include "common/ui_port.h"
#include "platform/ado/ado.h"
#include "store/tree_file.h"
#include "support/recorder_ui.h"
#include "support/temp_dir.h"
#include "tree_bytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace bb::store {
namespace {

using files::ShareMode;
using test::Bytes;

// Runs f in a child process; its result is the exit status (99 when it threw).
template <class F> int inChild(F f) {
    // The child runs f and leaves with _exit, which skips atexit handlers and static destructors
    // inherited from the test process.
    pid_t pid = fork();
    if (pid == 0) {
        // 99 remains when f throws, since the catch swallows the exception.
        int r = 99;
        try {
            r = f();
        } catch (...) {
        }
        _exit(r);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which no exit code can match.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether another process could open the file in that mode right now.
bool otherProcessCanOpen(const std::string& path, ShareMode mode) {
    // The open happens in a separate process, so the result is what another program would see;
    // exit 0 means the open worked.
    return inChild([&] { return files::SharedFile::open(path, mode) ? 0 : 1; }) == 0;
}

// A library's files in a fresh folder: the content database made, the tree
// file written when given.
struct Library {
    test::TempDir dir;
    TBookDataSource source;
    explicit Library(const std::string& name = "bookmulu") {
        makeFolders(dir / "userfile");
        // The tree file path derives from the name, so the default gives userfile/bookmulu.ls.
        source = makeDataSource(dir / ("userfile/" + name), dir / "userfile/book.mdb", "book");
        ado::createContentDatabase(source.contentDb);
    }
    void write(const std::string& bytes) const { test::writeBytes(source.treeFile, bytes); }
    // A missing file reads as "<missing>", so comparisons with expected bytes fail instead of
    // matching an empty string.
    std::string bytes() const { return readFile(source.treeFile).value_or("<missing>"); }
};

std::string sampleFile(const std::vector<TPopeDom>& perms = {}, const std::string& bookName = "标书") {
    Bytes b;
    // The stream opens with -2 and the permission count. Each permission follows with its name
    // prefixed by its byte length and its code, then come the nodes.
    b.i(-2).i(static_cast<int>(perms.size()));
    for (const auto& p : perms) b.i(1).raw(Bytes().i(static_cast<int>(p.name.size())).str()).raw(p.name).i(1).i(p.code);
    // Six nodes result, in the order the tests compare: the root, the book, a chapter holding 文档,
    // then 短 and the recycle bin. The 16 written after 短 reloads as its content id.
    return b.i(1).node(5, "资料库", 0, 0).i(1)
        .node(2, bookName, 4, 5).i(0).i(3).i(2)
        .node(1, "第一章", 13, 13).i(1)
        .node(0, "文档", 8, 9).doc(0, 15, 0, -1, "").i(0)
        .node(0, "短", 8, 9).i(16).i(0)
        .i(1).node(4, "回收站", 37, 37).i(0)
        .i(0)
        .str();
}

std::vector<std::string> captions(NodeTree& tree) {
    std::vector<std::string> out;
    // forEach goes depth-first in tree order, so captions lists parents before their children.
    tree.forEach([&](TreeNode& n) { out.push_back(n.text()); });
    return out;
}

TEST(DataSource, DerivedPathsAndComparisons) {
    // treeFile is the first argument with ".ls" appended, even when that argument is empty.
    EXPECT_EQ(makeDataSource("/lib/bookmulu", "/lib/book.mdb", "book").treeFile, "/lib/bookmulu.ls");
    EXPECT_EQ(makeDataSource("", "", "").treeFile, ".ls");
    const auto sucai = makeDataSource("/T/素材", "/T/sucai.mdb", "book");
    // The document folder comes from the content database path with its extension removed, not
    // from the tree name: /T/sucai.mdb gives /T/sucai/.
    EXPECT_EQ(documentFolder(sucai), "/T/sucai/");
    EXPECT_EQ(documentFile(sucai, 7), "/T/sucai/book7.doc");
    // documentFile writes -1 into the name as it is, while macroFile leaves the number out for -1.
    EXPECT_EQ(documentFile(sucai, -1), "/T/sucai/book-1.doc");
    EXPECT_EQ(macroFile(sucai, 12), "/T/sucai/bsMarco12.ini");
    EXPECT_EQ(macroFile(sucai, -1), "/T/sucai/bsMarco.ini");
    // Only a file extension is removed: the dot in the folder /a.b stays, and a path with no
    // extension is used unchanged.
    EXPECT_EQ(documentFolder(makeDataSource("x", "/a.b/book.mdb", "book")), "/a.b/book/");
    EXPECT_EQ(documentFolder(makeDataSource("x", "/a.b/book", "book")), "/a.b/book/");
    EXPECT_EQ(contentConnectionString(sucai),
              "Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=;Password=;Data Source=/T/sucai.mdb;"
              "Persist Security Info=False;");
    // sameLibrary compares tree file paths, and letter case matters.
    EXPECT_TRUE(sameLibrary(sucai, "/T/素材.ls"));
    EXPECT_FALSE(sameLibrary(makeDataSource("/lib/Book", "", ""), "/lib/book.ls")) << "letter case counts";
    EXPECT_TRUE(TBookDataSource{}.empty());
}

TEST(DataSource, ExistenceAndOpenability) {
    Library lib;
    EXPECT_TRUE(libraryExists(lib.source));
    EXPECT_FALSE(libraryExists(TBookDataSource{}));
    // canOpenTree fails while the tree file is absent.
    EXPECT_FALSE(canOpenTree(lib.source, ShareMode::View)) << "no tree file yet";
    lib.write(sampleFile());
    EXPECT_TRUE(canOpenTree(lib.source, ShareMode::Edit));
    // While this handle views the file, more View opens succeed but Edit is refused.
    auto held = files::SharedFile::open(lib.source.treeFile, ShareMode::View);
    EXPECT_TRUE(canOpenTree(lib.source, ShareMode::View));
    EXPECT_FALSE(canOpenTree(lib.source, ShareMode::Edit));
}

TEST(Store, ShowsTheLibraryHoldsItAndSavesItBack) {
    Library lib;
    const std::vector<TPopeDom> perms{{"z", 2}, {"a", 9}, {toNarrow("权限"), -1}};
    lib.write(sampleFile(perms));
    test::RecorderUi ui;
    ScopedUi scope(ui);
    NodeTree tree;
    {
        // Construction loads the tree at once and shows nothing when it succeeds.
        TWordDocumentDbc store(lib.source, &tree, ShareMode::Edit);
        EXPECT_TRUE(ui.events.empty());
        EXPECT_EQ(captions(tree), (std::vector<std::string>{"资料库", "标书", "第一章", "文档", "短", "回收站"}));
        EXPECT_TRUE(tree.first()->expanded());
        // Each loaded document record points back to the store that loaded it.
        EXPECT_EQ(tree.nodeAt(3)->document()->store, &store);
        EXPECT_EQ(store.permissions(), perms);
        EXPECT_EQ(store.heldMode(), ShareMode::Edit);
        // Edit mode shuts out even viewers in other processes.
        EXPECT_FALSE(otherProcessCanOpen(lib.source.treeFile, ShareMode::View));

        // The caption has spaces on both sides, and after the save it reads back without them.
        tree.add(tree.nodeAt(1), " 新文档 ", icons::kDocument, icons::kDocumentSelected);
        ASSERT_TRUE(store.saveTree());
        EXPECT_EQ(store.heldMode(), ShareMode::Edit);
        EXPECT_FALSE(otherProcessCanOpen(lib.source.treeFile, ShareMode::View)) << "the lock outlives the save";
        auto saved = readTreeFile(lib.bytes());
        EXPECT_EQ(saved.permissions, perms) << "permission records are written back in order";
        EXPECT_EQ(saved.nodes[0]->child(0)->childCount(), 3u);
        EXPECT_EQ(saved.nodes[0]->child(0)->child(2)->text(), "新文档");
        // A document added with no record saves with content id -1.
        EXPECT_EQ(saved.nodes[0]->child(0)->child(2)->document()->contentId, -1);
        EXPECT_EQ(saved.nodes[0]->child(0)->child(1)->document()->contentId, 16);
    }
    // Destroying the store frees records and the lock and leaves no ".~new" scratch file, but the
    // nodes stay.
    EXPECT_EQ(tree.count(), 7u) << "destroying the store keeps the nodes";
    EXPECT_EQ(tree.nodeAt(3)->document(), nullptr) << "but frees their records";
    EXPECT_TRUE(otherProcessCanOpen(lib.source.treeFile, ShareMode::Edit));
    EXPECT_FALSE(fileExists(lib.source.treeFile + ".~new"));
}

TEST(Store, ALibraryHeldInEditModeIsRefusedToASecondProcess) {
    Library lib;
    lib.write(sampleFile());
    NodeTree tree;
    TWordDocumentDbc store(lib.source, &tree, ShareMode::Edit);
    // The six nodes of sampleFile.
    ASSERT_EQ(tree.count(), 6u);
    for (ShareMode mode : {ShareMode::View, ShareMode::Edit}) {
        int r = inChild([&] {
            test::RecorderUi ui;
            ScopedUi scope(ui);
            NodeTree other;
            TWordDocumentDbc second(lib.source, &other, mode);
            // Refusal must be exactly one warning with the locked message, whether View or Edit
            // was asked for.
            bool refused = ui.texts() == std::vector<std::string>{messages::kLibraryLocked} &&
                           ui.events[0].caption == kCaptionWarning && ui.events[0].icon == MessageIcon::Warning;
            // Nothing shown, nothing held, and a save cannot write over the library.
            bool nothing = other.empty() && !second.holdsTreeFile() && !second.saveTree();
            return refused && nothing ? 0 : 1;
        });
        EXPECT_EQ(r, 0);
    }
    // After each child's refused load and save, the file bytes are unchanged.
    EXPECT_EQ(lib.bytes(), sampleFile());

    // Held for viewing, others may view but not edit.
    store.reopen(lib.source, ShareMode::View);
    EXPECT_EQ(store.heldMode(), ShareMode::View);
    EXPECT_TRUE(otherProcessCanOpen(lib.source.treeFile, ShareMode::View));
    EXPECT_FALSE(otherProcessCanOpen(lib.source.treeFile, ShareMode::Edit));
}

TEST(Store, ReopenShowsOnlyTheNewLibraryOrKeepsTheCurrentOne) {
    Library a("a"), b("b"), damaged("c"), locked("d");
    a.write(sampleFile({{"a1", 2}, {"a2", 3}}, "甲"));
    b.write(sampleFile({{"b1", 5}}, "乙"));
    const std::string good = sampleFile({}, "丙");
    // Dropping the last 9 bytes makes the file impossible to parse.
    damaged.write(good.substr(0, good.size() - 9));
    locked.write(sampleFile());
    test::RecorderUi ui;
    ScopedUi scope(ui);
    NodeTree tree;
    TWordDocumentDbc store(a.source, &tree, ShareMode::Edit);
    // A successful reopen replaces the permissions and tree and releases the lock on library a.
    ASSERT_TRUE(store.reopen(b.source, ShareMode::Edit));
    EXPECT_EQ(store.permissions(), (std::vector<TPopeDom>{{"b1", 5}}));
    EXPECT_EQ(tree.nodeAt(1)->text(), "乙");
    EXPECT_TRUE(otherProcessCanOpen(a.source.treeFile, ShareMode::Edit)) << "the old library is let go";
    EXPECT_TRUE(ui.events.empty());

    // This handle holds locked's file in Edit, so opening it again must fail as in use.
    auto other = files::SharedFile::open(locked.source.treeFile, ShareMode::Edit);
    TBookDataSource noDb = b.source;
    noDb.contentDb += ".gone";
    struct Case { TBookDataSource source; std::string says; };
    // The cases are a missing content database, a tree held elsewhere, a missing tree file (also
    // reported as in use) and a truncated file. Messages are matched by prefix because they can
    // carry more text.
    const Case cases[] = {
        {noDb, messages::kLibraryMissing},
        {locked.source, messages::kLibraryInUse},
        {makeDataSource(b.dir / "userfile/none", b.source.contentDb, "book"), messages::kLibraryInUse},
        {damaged.source, messages::kTreeFileDamaged},
    };
    for (const auto& c : cases) {
        ui.events.clear();
        EXPECT_FALSE(store.reopen(c.source, ShareMode::Edit)) << c.says;
        ASSERT_EQ(ui.texts().size(), 1u);
        EXPECT_EQ(ui.texts()[0].substr(0, c.says.size()), c.says);
        EXPECT_EQ(ui.events[0].caption, kCaptionWarning);
        // After each failure the store still has library b, its tree and its Edit lock.
        EXPECT_EQ(store.dataSource(), b.source) << "the store keeps its library";
        EXPECT_EQ(tree.nodeAt(1)->text(), "乙");
        EXPECT_EQ(store.heldMode(), ShareMode::Edit);
    }
    EXPECT_EQ(damaged.bytes(), good.substr(0, good.size() - 9));
    EXPECT_TRUE(store.saveTree());
}

TEST(Store, DamagedTreeFilesAreRefusedAndNeverOverwritten) {
    const std::string good = sampleFile({{"p", 2}});
    // These are truncated files, hand-built byte streams, a text outline with a non-numeric field
    // and a two-byte file. All must be refused.
    const std::string cases[] = {
        good.substr(0, good.size() - 1),
        good.substr(0, 40),
        Bytes().i(-2).i(0).i(1).node(3, "f", 10, 11).i(-4).i(0).str(),
        Bytes().i(-2).i(0).i(1).i(0).i(3).i(0).i(0x7ffffff0).str(),
        toNarrow("资料库 0 0\r\n\t标书 4 五\r\n"),
        std::string("\xFE\xFF", 2),
    };
    for (const auto& bytes : cases) {
        Library lib;
        lib.write(bytes);
        test::RecorderUi ui;
        ScopedUi scope(ui);
        NodeTree tree;
        // A node shown before the load must survive the failed load untouched.
        tree.add(nullptr, "shown before", icons::kFolder, icons::kFolderSelected);
        TWordDocumentDbc store(lib.source, &tree, ShareMode::Edit);
        // The constructor has already failed once, so this second failure makes two messages. The
        // first names the damage and the file path.
        EXPECT_FALSE(store.loadTree(ShareMode::Edit));
        ASSERT_EQ(ui.texts().size(), 2u);
        EXPECT_NE(ui.texts()[0].find(messages::kTreeFileDamaged), std::string::npos);
        EXPECT_NE(ui.texts()[0].find(lib.source.treeFile), std::string::npos) << "the message names the file";
        EXPECT_EQ(captions(tree), std::vector<std::string>{"shown before"});
        EXPECT_FALSE(store.holdsTreeFile());

        ui.events.clear();
        // With no tree loaded, a save is refused with kTreeNotLoaded and nothing is written.
        EXPECT_FALSE(store.saveTree());
        EXPECT_EQ(ui.texts().at(0).substr(0, messages::kTreeNotLoaded.size()), messages::kTreeNotLoaded);
        EXPECT_EQ(lib.bytes(), bytes) << "the library file is left as it was";
    }
}

TEST(Store, MissingContentDatabaseOrTreeFile) {
    Library lib;
    test::RecorderUi ui;
    ScopedUi scope(ui);
    NodeTree tree;
    TBookDataSource noDb = lib.source;
    noDb.contentDb = lib.dir / "nothing.mdb";
    TWordDocumentDbc gone(noDb, &tree, ShareMode::Edit);
    // A missing content database makes loading fail without showing any message, both at
    // construction and here.
    EXPECT_FALSE(gone.loadTree(ShareMode::Edit));
    EXPECT_TRUE(ui.events.empty()) << "silently";

    // A new library: no tree file until the first save, which makes and holds it.
    tree.add(nullptr, "资料库", icons::kLibraryRoot, icons::kLibraryRoot);
    TWordDocumentDbc store(lib.source, &tree, ShareMode::Edit);
    // With no tree file, loading succeeds and leaves the tree as it was. Nothing is held until the
    // first save creates the file.
    EXPECT_TRUE(store.loadTree(ShareMode::Edit));
    EXPECT_EQ(tree.count(), 1u) << "the tree is left as it was";
    EXPECT_FALSE(store.holdsTreeFile());
    ASSERT_TRUE(store.saveTree());
    EXPECT_EQ(store.heldMode(), ShareMode::Edit);
    // A lone root saves as the header, one top-level node with no children and a closing 0.
    EXPECT_EQ(lib.bytes(), Bytes().i(-2).i(0).i(1).node(5, "资料库", 0, 0).i(0).i(0).str());
    EXPECT_TRUE(ui.events.empty());
}

TEST(Store, ASaveThatCannotBeMadeLeavesTheFileWholeAndHeld) {
    Library lib;
    lib.write(sampleFile());
    test::RecorderUi ui;
    ScopedUi scope(ui);
    NodeTree tree;
    TWordDocumentDbc store(lib.source, &tree, ShareMode::Edit);
    TreeNode* n = tree.first();
    // kMaxTreeDepth+1 nested folders under the root pass the depth limit, so the save fails before
    // the file is touched. The message appears and the lock is unchanged.
    for (int i = 0; i <= kMaxTreeDepth; ++i) n = n->addChild("f", icons::kFolder, icons::kFolderSelected);
    EXPECT_FALSE(store.saveTree());
    ASSERT_EQ(ui.texts().size(), 1u);
    EXPECT_EQ(ui.texts()[0].substr(0, messages::kTreeSaveFailed.size()), messages::kTreeSaveFailed);
    EXPECT_EQ(lib.bytes(), sampleFile());
    EXPECT_EQ(store.heldMode(), ShareMode::Edit);
}

TEST(Store, SavingALibraryOpenedForViewingHoldsItForEditing) {
    Library lib;
    lib.write(sampleFile());
    NodeTree tree;
    TWordDocumentDbc store(lib.source, &tree, ShareMode::View);
    EXPECT_EQ(store.heldMode(), ShareMode::View);
    // Saving a library held for viewing raises the lock to Edit.
    ASSERT_TRUE(store.saveTree());
    EXPECT_EQ(store.heldMode(), ShareMode::Edit);
    EXPECT_FALSE(otherProcessCanOpen(lib.source.treeFile, ShareMode::View));

    // Another viewer keeps the save from happening; the file stays as it was.
    store.reopen(lib.source, ShareMode::View);
    // A second viewer blocks that raise, so the save fails as in use and the lock stays View. The
    // file still has sampleFile's two top-level nodes.
    auto viewer = files::SharedFile::open(lib.source.treeFile, ShareMode::View);
    ASSERT_TRUE(viewer);
    tree.add(nullptr, "x", 10, 11);
    test::RecorderUi ui;
    ScopedUi scope(ui);
    EXPECT_FALSE(store.saveTree());
    EXPECT_EQ(ui.texts().at(0).substr(0, messages::kLibraryInUse.size()), messages::kLibraryInUse);
    EXPECT_EQ(store.heldMode(), ShareMode::View);
    EXPECT_EQ(readTreeFile(lib.bytes()).nodes.size(), 2u);
}

TEST(Store, ATextOutlineIsNotHeldUntilItsFirstSave) {
    Library lib;
    // Tab-indented text lines load, but the file is not locked until the first save rewrites it in
    // the binary form below.
    lib.write(toNarrow("资料库 0 0\r\n\t标书 4 5\r\n\t\t第一节 8 9 23d\r\n"));
    NodeTree tree;
    TWordDocumentDbc store(lib.source, &tree, ShareMode::Edit);
    ASSERT_EQ(tree.count(), 3u);
    EXPECT_EQ(tree.nodeAt(2)->document()->store, &store);
    EXPECT_FALSE(store.holdsTreeFile());
    EXPECT_TRUE(otherProcessCanOpen(lib.source.treeFile, ShareMode::Edit));
    ASSERT_TRUE(store.saveTree());
    EXPECT_EQ(store.heldMode(), ShareMode::Edit);
    // The "23d" on the document line comes back as content id 23.
    EXPECT_EQ(lib.bytes(), Bytes()
                               .i(-2).i(0)
                               .i(1).node(5, "资料库", 0, 0).i(1)
                               .node(2, "标书", 4, 5).i(0).i(-1).i(1)
                               .node(0, "第一节", 8, 9).doc(0, 23, 0, -1, "").i(0)
                               .i(0)
                               .str());
}

// A library of `count` nodes whose captions carry the variant letter.
void fillTree(NodeTree& tree, char variant, int count) {
    // Index i opens a new book when i % 20 == 1 and otherwise adds a document with content id i.
    // 3000 nodes therefore hold 150 books.
    tree.clear();
    auto* root = tree.add(nullptr, "资料库", icons::kLibraryRoot, icons::kLibraryRoot);
    TreeNode* book = nullptr;
    for (int i = 1; i < count; ++i) {
        if (i % 20 == 1) {
            book = tree.add(root, std::string(1, variant) + std::to_string(i), icons::kBook, icons::kBookSelected);
            book->setBookId(std::make_unique<TIdBiaoshu>());
        } else {
            auto* d = tree.add(book, std::string(1, variant) + std::to_string(i), icons::kDocument, icons::kDocumentSelected);
            auto rec = std::make_unique<Tiddoc>();
            rec->contentId = i;
            d->setDocument(std::move(rec));
        }
    }
}

// The same inode at the path and behind fd: the lock taken through fd is a
// lock on the library file itself, not on an old copy just renamed away.
bool lockedCurrentFile(const std::string& path) {
    // Success means no one holds a conflicting lock on the file now at the path. For the test,
    // that means the store's lock lapsed.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    // F_OFD_SETLK does not wait, and the lock goes away when fd is closed.
    bool locked = ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
    struct stat a {}, b {};
    bool same = ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_ino == b.st_ino;
    ::close(fd);
    return locked && same;
}

TEST(Store, KillingASaveAtAnyMomentLeavesAWholeTreeAndTheLockNeverLapses) {
    Library lib;
    NodeTree a, b;
    fillTree(a, 'a', 3000);
    fillTree(b, 'b', 2000);
    const std::string bytesA = writeTreeFile(a, {{"p", 2}});
    const std::string bytesB = writeTreeFile(b, {{"p", 2}});
    lib.write(bytesA);
    std::mt19937 random(12345);
    int lapses = 0;
    int newTrees = 0;
    // In each of 25 rounds a child takes the library in Edit mode and saves the 'b' and 'a' trees
    // in turn without end. The parent polls the lock for a random time, then kills the child.
    for (int round = 0; round < 25; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = fork();
        if (pid == 0) {
            ::close(ready[0]);
            NodeTree tree;
            TWordDocumentDbc store(lib.source, &tree, ShareMode::Edit);
            // If the lock is not taken the child exits without writing, so the parent's read gets
            // 0 and the assert fails.
            if (!store.holdsTreeFile()) _exit(3);
            ::write(ready[1], "r", 1);
            for (int k = 0;; ++k) {
                // Even k builds the 2000-node 'b' tree and odd k the 3000-node 'a' tree, matching
                // bytesB and bytesA byte for byte.
                fillTree(tree, k % 2 ? 'a' : 'b', k % 2 ? 3000 : 2000);
                store.saveTree();
            }
        }
        ::close(ready[1]);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        // The delay is under 60000 microseconds, and the fixed seed 12345 makes the delays repeat
        // from run to run.
        auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(random() % 60000);
        while (std::chrono::steady_clock::now() < until)
            if (lockedCurrentFile(lib.source.treeFile)) ++lapses;
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const std::string now = lib.bytes();
        EXPECT_TRUE(now == bytesA || now == bytesB) << "round " << round << ": " << now.size() << " bytes";
        if (now == bytesB) ++newTrees;
    }
    // Only recorded; how many rounds end with the newer tree depends on timing.
    RecordProperty("rounds_ending_with_the_newer_tree", newTrees);
    EXPECT_EQ(lapses, 0) << "another program got hold of the library during a save";
    NodeTree tree;
    TWordDocumentDbc store(lib.source, &tree, ShareMode::Edit);
    // Whatever a kill left behind, including a scratch file, must not stop the next load or save.
    EXPECT_TRUE(tree.count() == 3000 || tree.count() == 2000);
    EXPECT_TRUE(store.saveTree()) << "a scratch file left by a kill does not stop the next save";
}

} // namespace
} // namespace bb::store
