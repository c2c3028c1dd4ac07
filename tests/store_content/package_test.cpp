// Project packages: the bytes written, export and import with their
// scratch libraries, and packages that must be refused.
#include "library_fixture.h"

#include "common/text.h"
#include "store/content.h"
#include "store/project_package.h"
#include "store/subtree.h"
#include "store/tree_file.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace bb::test {
namespace {

using namespace bb::store;

// One member of a package as the test's own parser returns it; the name stays in its stored
// encoding, so tests compare it against narrow literals such as "bookmulu.ls" and pass it back
// through toWide before rebuilding a package.
struct Member {
    std::string name; // code page 936 bytes as stored
    std::string bytes;
};

// An independent reader of the layout: int32 name length, name, int32 size, bytes.
std::vector<Member> parse(const std::string& package) {
    // Reads members until the reader is at its end, so the result lists them in file order; this
    // is used only on packages that the export itself wrote.
    ByteReader in(package);
    std::vector<Member> out;
    while (!in.atEnd()) {
        Member m;
        // The name and the content share the same counted layout, so one reader call serves both
        // fields.
        m.name = readCountedText(in);
        m.bytes = readCountedText(in);
        out.push_back(std::move(m));
    }
    return out;
}

// Builds one well-formed member whose counts match its contents; the name goes through toNarrow,
// so a caller passing "中文.ini" gets it stored in the same encoding appendMember uses.
std::string member(const std::string& name, const std::string& bytes) {
    ByteWriter w;
    writeCountedText(w, toNarrow(name));
    writeCountedText(w, bytes);
    return w.take();
}

// Writes the two count fields apart from the data that follows, so a case can claim lengths that
// lie; for example, rawMember(9, "book1.doc", 1000, "short") claims 1000 bytes but supplies 5.
std::string rawMember(std::int32_t nameLength, const std::string& name, std::int32_t size, const std::string& bytes) {
    ByteWriter w;
    w.putInt32(nameLength);
    w.putBytes(name);
    w.putInt32(size);
    w.putBytes(bytes);
    return w.take();
}

// Each test gets its own fixture: a fresh temporary program folder, a user library with an empty
// tree under one root node, and a seed database for the export scratch library.
class PackageTest : public ::testing::Test, public LibraryFixture {
protected:
    // Yields an empty string when no tree file exists yet, so a snapshot can still be taken and
    // compared.
    std::string treeBytes() { return readFile(ds.treeFile).value_or(""); }
    // ASSERT_TRUE inside a void helper returns only from this helper, so a failed save is recorded
    // but the calling test keeps running.
    void save() { ASSERT_TRUE(store->saveTree()); }
    // A package written by exporting a sample book of this library.
    std::string exportSample(TreeNode*& book, const std::string& name = "p.zrpx") {
        // The sample book has macro number 7, one title and two corpus documents; the book is
        // handed back through the reference so callers can compare imports with it.
        book = addBook(root, "项目", 7);
        auto* t = addTitle(book, "第一章");
        addDocument(t, "文档一");
        addDocument(t, "文档二");
        save();
        const std::string path = dir / name;
        // EXPECT rather than ASSERT, because the helper returns a value and an ASSERT cannot be
        // used there.
        EXPECT_TRUE(exportPackageTo(*store, book, path));
        return path;
    }
    // Everything a failed or refused import must leave as it was.
    struct Snapshot {
        // The raw tree file bytes, every content row, the in-memory node count, and the sorted
        // paths of all entries under the user library folder.
        std::string tree;
        std::map<int, Row> rows;
        std::size_t nodes;
        std::vector<std::string> files;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() {
        Snapshot s{treeBytes(), contentRows(ds), tree.count(), {}};
        // A recursive listing catches any document file or macro file that a refused or failed
        // import leaves behind, at any depth of the library folder.
        for (auto& e : std::filesystem::recursive_directory_iterator(dir / "userfile/"))
            s.files.push_back(e.path().string());
        // Directory iteration order is unspecified, so the paths are sorted to make the equality
        // of two snapshots independent of it.
        std::sort(s.files.begin(), s.files.end());
        return s;
    }
    // Compares the sets of ids and the blcontent and content of each row; contentNull is not
    // compared.
    bool rowsEqual(const std::map<int, Row>& a, const std::map<int, Row>& b) {
        if (a.size() != b.size()) return false;
        for (const auto& [id, r] : a) {
            auto it = b.find(id);
            if (it == b.end() || it->second.blcontent != r.blcontent || it->second.content != r.content) return false;
        }
        return true;
    }
};

TEST_F(PackageTest, ExportLaysOutTheMembersWithNewIdsAndMacroNumbers) {
    // The library's book: one document with id 40 and the macro file bsMarco7.ini.
    runSql(ds, "INSERT INTO book(Id,Blcontent) VALUES(39,1)");
    auto* book = addBook(root, "投标书", 7);
    auto* doc = addDocument(book, "正文");
    ASSERT_EQ(doc->document()->contentId, 40);
    // Set after the node was added, so the expected subtree record below must carry protectionType
    // 3 across.
    doc->document()->protectionType = 3;
    save();
    const std::string path = dir / "out.zrpx";
    ASSERT_TRUE(exportPackageTo(*store, book, path));
    // Exactly one message is shown, and it carries the information caption.
    EXPECT_EQ(ui.texts(), std::vector<std::string>{messages::kBackupDone});
    EXPECT_EQ(ui.events.back().caption, kCaptionInfo);

    const auto members = parse(*readFile(path));
    // Four members: the subtree file, the scratch database, one document and one macro file.
    ASSERT_EQ(members.size(), 4u);
    EXPECT_EQ(members[0].name, "bookmulu.ls");
    EXPECT_EQ(members[1].name, "book.mdb");
    // A plain single-file SQLite database (rollback journal: format bytes 1, 1).
    ASSERT_GT(members[1].bytes.size(), 100u);
    // The explicit length keeps the terminating NUL of the 16-byte header magic, which a plain
    // literal would drop.
    EXPECT_EQ(members[1].bytes.substr(0, 16), std::string("SQLite format 3\0", 16));
    EXPECT_EQ(members[1].bytes[18], 1);
    EXPECT_EQ(members[1].bytes[19], 1);
    // The document and the macro file are compared as a sorted pair, because their order after the
    // first two members is not fixed.
    std::vector<std::string> rest{members[2].name, members[3].name};
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"book1.doc", "bsMarco1.ini"})); // the seed's first AutoNumber
    for (const auto& m : members) {
        if (m.name == "book1.doc") {
            EXPECT_EQ(m.bytes, corpusDocument());
        } else if (m.name == "bsMarco1.ini") {
            // The packaged macro file holds the bytes of the library's bsMarco7.ini under the new
            // number 1.
            EXPECT_EQ(m.bytes, *readFile(macroFile(ds, 7)));
        }
    }

    // The subtree file: mark 0, the document count, the node record.
    ByteWriter expected;
    // The expected subtree file is built by hand: an int32 0, an int32 document count of 1, then
    // writeNodeRecord of a detached copy with book record 1 and a document with contentId 1 and
    // protectionType 3.
    expected.putInt32(0);
    expected.putInt32(1);
    TreeNode copy("投标书", icons::kBook, icons::kBookSelected);
    copy.setBookId(std::make_unique<TIdBiaoshu>(TIdBiaoshu{1}));
    auto* d = copy.addChild("正文", icons::kDocument, icons::kDocumentSelected);
    auto rec = std::make_unique<Tiddoc>();
    rec->contentId = 1;
    rec->protectionType = 3;
    d->setDocument(std::move(rec));
    writeNodeRecord(expected, copy);
    EXPECT_EQ(members[0].bytes, expected.bytes());

    // The library keeps its own numbers; the scratch folder is gone.
    EXPECT_EQ(book->bookId()->macroNumber, 7);
    EXPECT_EQ(doc->document()->contentId, 40);
    // ~BakTmp/ in the program folder holds the export scratch library; it must be gone after a
    // successful export too.
    EXPECT_FALSE(folderExists(dir / "~BakTmp/"));
}

TEST_F(PackageTest, ExportAsksForTheTargetAndOnlyForBooksFoldersAndRoots) {
    auto* book = addBook(root, "项目");
    auto* title = addTitle(book, "t");
    auto* doc = addDocument(title, "d");
    auto* bin = tree.add(nullptr, "回收站", icons::kRecycleBin, icons::kRecycleBin);
    // A title, a document, a top-level recycle bin and a null node each return without any UI
    // event, not even a dialog.
    for (TreeNode* n : {title, doc, bin, static_cast<TreeNode*>(nullptr)}) exportPackage(*store, n);
    EXPECT_TRUE(ui.events.empty());

    // The queued answer has no extension; the export appends ".zrpx", and the dialog is offered
    // the caption plus ".zrpx" as its suggested name.
    ui.fileAnswers.push_back(dir / "chosen");
    exportPackage(*store, book);
    ASSERT_EQ(ui.ofKind(UiEvent::Kind::SaveFile).size(), 1u);
    EXPECT_EQ(ui.ofKind(UiEvent::Kind::SaveFile)[0].text, "项目.zrpx");
    EXPECT_TRUE(fileExists(dir / "chosen.zrpx"));
    ui.events.clear();
    // The one queued answer was used above, so this dialog returns none, and the export shows no
    // message at all.
    exportPackage(*store, root); // cancelled dialog
    EXPECT_EQ(ui.texts().size(), 0u);
}

TEST_F(PackageTest, ExportMissingSeedCancelAndCopyFailures) {
    TreeNode* book = nullptr;
    const std::string path = exportSample(book);
    const std::string good = *readFile(path);

    // A stale file of an interrupted export never enters a package.
    writeBytes(dir / "~BakTmp/book/book99.doc", "stale");
    // The stale book99.doc sits in the scratch folder before this export, and the new package
    // equals the first one, so the scratch library is cleared before it is filled.
    ui.events.clear();
    ASSERT_TRUE(exportPackageTo(*store, book, path));
    EXPECT_EQ(*readFile(path), good);

    // Cancelled: no package, the old file stays.
    ui.events.clear();
    // Cancelling at progress position 1 stops the export before a package is written; setting -1
    // below turns cancelling off for the rest of the test.
    ui.cancelAtPosition = 1;
    EXPECT_FALSE(exportPackageTo(*store, book, dir / "cancelled.zrpx"));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{messages::kBackupStopped});
    EXPECT_FALSE(fileExists(dir / "cancelled.zrpx"));
    EXPECT_FALSE(folderExists(dir / "~BakTmp/"));
    ui.cancelAtPosition = -1;

    // A seed database that is not a database: the copy of a content fails.
    writeBytes(dir / "booktmp/book.mdb", "not a database");
    // The seed database is copied into the scratch library, so a seed that is not a database makes
    // the content copy fail; the message starts with kBackupFailed, and the package already at
    // path stays whole because it is not overwritten unless the export succeeds.
    ui.events.clear();
    EXPECT_FALSE(exportPackageTo(*store, book, path));
    ASSERT_EQ(ui.texts().size(), 1u);
    EXPECT_EQ(ui.texts()[0].substr(0, messages::kBackupFailed.size()), messages::kBackupFailed);
    EXPECT_EQ(*readFile(path), good) << "the old package is left whole";
    EXPECT_FALSE(folderExists(dir / "~BakTmp/"));

    // No seed at all.
    removeFile(dir / "booktmp/book.mdb");
    // Without a seed the copy itself fails, giving kFileCopyFailed with no icon, and the scratch
    // folder is still removed.
    ui.events.clear();
    EXPECT_FALSE(exportPackageTo(*store, book, path));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{messages::kFileCopyFailed});
    EXPECT_EQ(ui.events[0].icon, MessageIcon::None);
    EXPECT_FALSE(folderExists(dir / "~BakTmp/"));
}

TEST_F(PackageTest, ImportingTwiceGivesIndependentCopies) {
    TreeNode* book = nullptr;
    // The uppercase extension in the file name still imports.
    const std::string path = exportSample(book, "大写.ZRPX");
    auto* folder = addFolder(root, "导入");
    save();
    ui.events.clear();
    // Each call adds a new child under the folder and returns it; the same package is imported
    // twice.
    TreeNode* first = importPackageFile(*store, folder, path);
    TreeNode* second = importPackageFile(*store, folder, path);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{messages::kImportDone, messages::kImportDone}));
    EXPECT_EQ(folder->childCount(), 2u);
    std::vector<int> ids;
    // The original book and both copies must have the same caption and node count, and every
    // document must point at this store and hold the corpus bytes in its own file.
    for (TreeNode* n : {book, first, second}) {
        EXPECT_EQ(n->text(), "项目");
        EXPECT_EQ(countNodes(n), 3);
        n->forEachInSubtree([&](TreeNode& x) {
            if (!x.document()) return;
            ids.push_back(x.document()->contentId);
            EXPECT_EQ(x.document()->store, store.get());
            EXPECT_EQ(readFile(documentFile(ds, x.document()->contentId)), corpusDocument());
        });
    }
    std::sort(ids.begin(), ids.end());
    // After sorting, std::unique returns end only when no id repeats; the six ids are two
    // documents in each of the three subtrees.
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "every copy has its own ids";
    EXPECT_EQ(ids.size(), 6u);
    // The copies get macro numbers 1 and 2 even though the library's book holds 7, and copy 2's
    // macro file has the same bytes as bsMarco7.ini.
    EXPECT_EQ(first->bookId()->macroNumber, 1);
    EXPECT_EQ(second->bookId()->macroNumber, 2);
    EXPECT_EQ(readFile(macroFile(ds, 2)), readFile(macroFile(ds, 7)));
    EXPECT_FALSE(folderExists(dir / "~InPutTmp/"));
    // Saved: the tree file holds the imports.
    auto content = readTreeFile(treeBytes());
    // The import saves the tree, so the reloaded first top-level node has as many descendants as
    // the one in memory.
    EXPECT_EQ(content.nodes[0]->descendantCount(), tree.topLevel(0)->descendantCount());
}

TEST_F(PackageTest, ImportAsksForThePackageAndNeedsASelection) {
    importPackage(*store, nullptr);
    // Without a selected node, the import only asks the user to select one first.
    EXPECT_EQ(ui.texts(), std::vector<std::string>{messages::kSelectNodeFirst});
    ui.events.clear();
    importPackage(*store, root);
    ASSERT_EQ(ui.ofKind(UiEvent::Kind::OpenFile).size(), 1u);
    // The open dialog's filter accepts both extensions; with no queued answer, nothing further is
    // shown.
    EXPECT_EQ(ui.ofKind(UiEvent::Kind::OpenFile)[0].text, "zrp;zrpx|*.zrp;*.zrpx");
    EXPECT_EQ(ui.texts().size(), 0u);
}

TEST_F(PackageTest, NotEnoughFreeSpace) {
    TreeNode* book = nullptr;
    const std::string path = exportSample(book);
    save();
    const auto before = snapshot();
    const auto size = std::filesystem::file_size(path);
    // The probe reports half the package's size as free, which is less than the package itself
    // needs; the empty probe below restores the default.
    setFreeSpaceProbe([&](const std::string&) { return std::optional<std::uint64_t>(size / 2); });
    ui.events.clear();
    EXPECT_EQ(importPackageFile(*store, root, path), nullptr);
    setFreeSpaceProbe({});
    EXPECT_EQ(ui.texts(), std::vector<std::string>{messages::kNotEnoughSpace});
    EXPECT_EQ(ui.events[0].icon, MessageIcon::None);
    // The refusal leaves the tree file, rows, node count and library files exactly as they were.
    EXPECT_TRUE(snapshot() == before);
}

TEST_F(PackageTest, ExtractionWritesEmptyMembersAndStopsAtTheCount) {
    const std::string path = dir / "m.zrpx";
    writeBytes(path, member("a.txt", "AAA") + member("empty.doc", "") + member("中文.ini", "x"));
    const std::string out = dir / "out/";
    makeFolders(out);
    // With a count of 2, extraction stops after two members and returns 2; the empty member is
    // still written as an empty file.
    EXPECT_EQ(extractMembers(path, out, 2), 2);
    EXPECT_EQ(readFile(out + "empty.doc"), std::string());
    EXPECT_FALSE(fileExists(out + "中文.ini"));
    // A count of -1 extracts every member, here 3, and the stored name converts back to "中文.ini".
    EXPECT_EQ(extractMembers(path, out, -1), 3);
    EXPECT_EQ(readFile(out + "中文.ini"), "x");
    // Lists each member's name and size without extracting anything.
    auto list = listPackageMembers(path);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].size, 0);
    EXPECT_EQ(list[2].name, "中文.ini");
}

TEST_F(PackageTest, AppendMemberWritesTheLayout) {
    writeBytes(dir / "目录/文件.doc", "12345");
    const std::string path = dir / "a.zrpx";
    // Appending the same file twice writes two identical members; the stored name is the base name
    // only, without its folder, in narrow encoding.
    appendMember(path, dir / "目录/文件.doc");
    appendMember(path, dir / "目录/文件.doc");
    const std::string name = toNarrow("文件.doc");
    ByteWriter w;
    w.putInt32(static_cast<std::int32_t>(name.size()));
    w.putBytes(name);
    w.putInt32(5);
    w.putBytes("12345");
    EXPECT_EQ(*readFile(path), w.bytes() + w.bytes());
}

// Packages that must be refused whole: nothing is imported, the library and
// its files stay as they were, the scratch folder is gone.
TEST_F(PackageTest, HostilePackagesAreRefusedAndChangeNothing) {
    TreeNode* book = nullptr;
    const std::string good = *readFile(exportSample(book));
    const auto goodMembers = parse(good);
    // The first two members are the valid ones from a real export, so each case below differs only
    // in its third member.
    std::string head = member("bookmulu.ls", goodMembers[0].bytes) + member("book.mdb", goodMembers[1].bytes);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"folder part", head + member("../book1.doc", "x")},
        {"nested folder", head + member("sub/book1.doc", "x")},
        {"backslash", head + member("sub\\book1.doc", "x")},
        {"dot dot", head + member("..", "x")},
        {"drive", head + member("C:evil.doc", "x")},
        {"control character", head + member("a\nb.doc", "x")},
        {"empty name", head + rawMember(0, "", 1, "x")},
        {"negative name length", head + rawMember(-5, "", 1, "x")},
        {"huge name length", head + rawMember(0x7FFFFFFF, "abc", 1, "x")},
        {"negative size", head + rawMember(9, "book1.doc", -1, "xxxx")},
        {"size past the end", head + rawMember(9, "book1.doc", 1000, "short")},
        {"truncated header", head + std::string("\x09\x00\x00", 3)},
        {"truncated package", good.substr(0, good.size() - 3)},
    };
    auto* folder = addFolder(root, "目标");
    save();
    // One snapshot serves every case, so a case that changed the library would make every later
    // case fail as well.
    const auto before = snapshot();
    for (const auto& c : cases) {
        ui.events.clear();
        writeBytes(dir / "hostile.zrpx", c.bytes);
        EXPECT_EQ(importPackageFile(*store, folder, dir / "hostile.zrpx"), nullptr) << c.what;
        ASSERT_EQ(ui.texts().size(), 1u) << c.what;
        EXPECT_EQ(ui.texts()[0].substr(0, messages::kPackageDamaged.size()), messages::kPackageDamaged) << c.what;
        EXPECT_TRUE(snapshot() == before) << c.what;
        EXPECT_FALSE(folderExists(dir / "~InPutTmp/")) << c.what;
        // These two checks catch a member name that escapes its folder, and a member written to
        // the scratch folder and left there.
        EXPECT_FALSE(fileExists(dir / "evil.doc")) << c.what;
        EXPECT_FALSE(fileExists(dir / "~InPutTmp/book1.doc")) << c.what;
    }
}

TEST_F(PackageTest, PackagesWithoutATreeOrWithAnOldDatabase) {
    auto* folder = addFolder(root, "目标");
    save();
    const auto before = snapshot();
    // A member whose bytes begin with an older database format's signature text, padded with zeros
    // to 119 bytes.
    const std::string jet = std::string("\x00\x01\x00\x00Standard Jet DB", 19) + std::string(100, '\0');
    struct Case {
        const char* what;
        std::string bytes;
        std::string message; // empty: silent
    } cases[] = {
        {"no tree file", member("book.mdb", "x") + member("book1.doc", "y"), ""},
        {"tree but no database", member("bookmulu.ls", "x") + member("other", "y"), ""},
        {"empty package", "", ""},
        {"Paradox table", member("bookmulu.ls", "x") + member("book.db", "paradox"), messages::kOldDatabaseRefused},
        {"Access database", member("book.mdb", jet) + member("bookmulu.ls", "x"), messages::kOldDatabaseRefused},
    };
    for (const auto& c : cases) {
        // Each case is tried under both extensions, and each must give the same result.
        for (const char* ext : {".zrp", ".zrpx"}) {
            ui.events.clear();
            writeBytes(dir / (std::string("old") + ext), c.bytes);
            EXPECT_EQ(importPackageFile(*store, folder, dir / (std::string("old") + ext)), nullptr) << c.what;
            if (c.message.empty()) {
                EXPECT_TRUE(ui.texts().empty()) << c.what;
            } else {
                ASSERT_EQ(ui.texts().size(), 1u) << c.what;
                EXPECT_EQ(ui.texts()[0].substr(0, c.message.size()), c.message) << c.what;
            }
            EXPECT_TRUE(snapshot() == before) << c.what;
            EXPECT_FALSE(folderExists(dir / "~InPutTmp/")) << c.what;
        }
    }
}

TEST_F(PackageTest, AFailedImportTakesBackWhatItAdded) {
    TreeNode* book = nullptr;
    const std::string path = exportSample(book);
    auto* folder = addFolder(root, "目标");
    save();
    // The first document goes in; the second one's file cannot be written
    // (a folder stands where it goes), half-way through the import.
    int last = 0;
    // Finds the highest id in use, so the import's first document should get last + 1 and its
    // second last + 2.
    for (const auto& [id, row] : contentRows(ds)) last = std::max(last, id);
    // A folder at the path of the second document's file makes its write fail after the first
    // document has gone in; the snapshot is taken afterwards, so this folder is part of it.
    std::filesystem::create_directories(documentFile(ds, last + 2));
    const auto before = snapshot();
    ui.events.clear();
    ImportOutcome outcome;
    EXPECT_EQ(importPackageFile(*store, folder, path, &outcome), nullptr);
    // Failed marks an import that broke part-way, whereas Refused (in the test below) marks a
    // package rejected before anything entered the library.
    EXPECT_EQ(outcome, ImportOutcome::Failed);
    ASSERT_EQ(ui.texts().size(), 1u);
    EXPECT_EQ(ui.texts()[0].substr(0, messages::kImportFailed.size()), messages::kImportFailed);
    EXPECT_EQ(folder->childCount(), 0u);
    EXPECT_TRUE(snapshot() == before); // rows rolled back, files and macro files removed
    EXPECT_FALSE(folderExists(dir / "~InPutTmp/"));
}

// Every member is checked before anything enters the library: a package with
// one bad member is refused whole and the library stays byte for byte.
TEST_F(PackageTest, APackageWithAnyBadMemberIsRefusedWhole) {
    TreeNode* book = nullptr;
    const auto members = parse(*readFile(exportSample(book)));
    const std::string subtree = members[0].bytes;
    ByteWriter hugeCount; // the last document claims a billion children
    hugeCount.putBytes(subtree.substr(0, subtree.size() - 4));
    // The last four bytes of the subtree file are replaced, keeping its length but making the
    // count impossible.
    hugeCount.putInt32(1000000000);
    std::string notZero = subtree;
    // The subtree file must begin with the int32 0 mark; changing its first byte breaks it.
    notZero[0] = 1;
    std::string cutDatabase = members[1].bytes.substr(0, members[1].bytes.size() / 2);
    struct Case { const char* what; std::size_t member; std::string bytes; };
    const Case cases[] = {
        {"a subtree file not starting with 0", 0, notZero},
        {"a billion children", 0, hugeCount.bytes()},
        {"a subtree file cut short", 0, subtree.substr(0, subtree.size() - 5)},
        {"no node record", 0, subtree.substr(0, 8)},
        {"no document count", 0, subtree.substr(0, 4)},
        {"bytes after the record", 0, subtree + "xx"},
        {"a database that is not one", 1, "this is not a database"},
        {"a database cut in half", 1, cutDatabase},
        {"a garbage document", 2, "garbage, not a document"},
        {"a document cut short", 2, corpusDocument().substr(0, corpusDocument().size() / 2)},
    };
    save();
    const auto before = snapshot();
    for (const auto& c : cases) {
        auto bad = members;
        // Documents and macro files come in any order after the two first members.
        std::size_t index = c.member;
        // For document cases, the loop picks the last member whose name starts with "book"; the
        // macro file starts with "bsMarco", so only book1.doc matches. Here rfind at position 0
        // works as a prefix test.
        if (c.member == 2)
            for (std::size_t i = 2; i < bad.size(); ++i)
                if (bad[i].name.rfind("book", 0) == 0) index = i;
        bad[index].bytes = c.bytes;
        std::string bytes;
        // parse returns stored names; toWide here and toNarrow inside member give back the same
        // bytes.
        for (const auto& m : bad) bytes += member(toWide(m.name), m.bytes);
        writeBytes(dir / "bad.zrpx", bytes);
        ui.events.clear();
        ImportOutcome outcome;
        EXPECT_EQ(importPackageFile(*store, root, dir / "bad.zrpx", &outcome), nullptr) << c.what;
        EXPECT_EQ(outcome, ImportOutcome::Refused) << c.what;
        ASSERT_EQ(ui.texts().size(), 1u) << c.what;
        EXPECT_EQ(ui.texts()[0].substr(0, messages::kPackageDamaged.size()), messages::kPackageDamaged) << c.what;
        EXPECT_TRUE(snapshot() == before) << c.what;
        EXPECT_FALSE(folderExists(dir / "~InPutTmp/")) << c.what;
    }
}

// An import killed half-way leaves document files that no row names; the
// next import removes them and never a file a row names.
TEST_F(PackageTest, TheNextImportRemovesDocumentFilesNoRowNames) {
    TreeNode* book = nullptr;
    const std::string path = exportSample(book);
    // Id 90 is named by no row, so its file is an orphan; "book090.doc" is not a name the store
    // makes, so it must survive.
    const std::string orphan = documentFile(ds, 90), zeroPadded = documentFolder(ds) + "book090.doc";
    writeBytes(orphan, "left by a killed import");
    writeBytes(zeroPadded, "not a name the store makes");
    std::vector<std::string> named;
    // Only rows with blcontent set have a document file, and each of those must survive the
    // import.
    for (const auto& [id, row] : contentRows(ds))
        if (row.blcontent) named.push_back(documentFile(ds, id));
    ASSERT_FALSE(named.empty());
    EXPECT_EQ(orphanDocumentFiles(ds), std::vector<std::string>{orphan});
    ASSERT_NE(importPackageFile(*store, root, path), nullptr);
    EXPECT_FALSE(fileExists(orphan));
    EXPECT_TRUE(fileExists(zeroPadded));
    for (const auto& f : named) EXPECT_TRUE(fileExists(f)) << f;
    EXPECT_TRUE(orphanDocumentFiles(ds).empty());
}

// The leftover names match those the import itself uses; the import must clear its scratch folder
// before extracting, or these bytes would enter the library.
TEST_F(PackageTest, AnInterruptedImportsScratchIsCleared) {
    TreeNode* book = nullptr;
    const std::string path = exportSample(book);
    writeBytes(dir / "~InPutTmp/book/book1.doc", "left over");
    writeBytes(dir / "~InPutTmp/book/bsMarco1.ini", "left over");
    writeBytes(dir / "~InPutTmp/junk/x", "left over");
    TreeNode* imported = importPackageFile(*store, root, path);
    ASSERT_NE(imported, nullptr);
    imported->forEachInSubtree([&](TreeNode& x) {
        if (x.document()) {
            EXPECT_EQ(readFile(documentFile(ds, x.document()->contentId)), corpusDocument());
        }
    });
    // The imported macro file must hold the packaged bytes, not the leftover ones.
    EXPECT_NE(readFile(macroFile(ds, imported->bookId()->macroNumber)), "left over");
    EXPECT_FALSE(folderExists(dir / "~InPutTmp/"));
}

TEST_F(PackageTest, ACancelledImportKeepsWhatWasRead) {
    TreeNode* book = nullptr;
    const std::string path = exportSample(book);
    ui.events.clear();
    // Cancelling at position 1 keeps the import of what was already read: the returned node holds
    // one document, and the import still reports done.
    ui.cancelAtPosition = 1;
    TreeNode* imported = importPackageFile(*store, root, path);
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(countDocuments(imported), 1);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{messages::kImportDone});
}

// An older package: a whole library's tree file (any format) and its
// database, pasted under the selected node with the paste rules.
TEST_F(PackageTest, AnOldPackageIsPastedWithItsDocuments) {
    TempDir old;
    // The old library lives in its own temporary folder; its store is scoped so that it is gone
    // before the tree file and database are packed.
    const TBookDataSource oldLib = makeLibrary(old.path());
    NodeTree oldTree;
    {
        TWordDocumentDbc oldStore(oldLib, &oldTree, files::ShareMode::Edit);
        auto* oldRoot = oldTree.add(nullptr, "资料库", icons::kLibraryRoot, icons::kLibraryRoot);
        auto* b = oldTree.add(oldRoot, "旧标书", icons::kBook, icons::kBookSelected);
        b->setBookId(std::make_unique<TIdBiaoshu>());
        auto* t = oldTree.add(b, "章", 13, 13);
        auto* d = oldTree.add(t, "旧文档", icons::kDocument, icons::kDocumentSelected);
        auto rec = std::make_unique<Tiddoc>();
        rec->contentId = allocateContent(oldLib, corpusDocument()); // known by its column only
        d->setDocument(std::move(rec));
        ASSERT_TRUE(oldStore.saveTree());
    }
    const std::string path = dir / "old.zrp";
    // The old layout is just two members, the whole tree file and the database, named by their
    // base names.
    appendMember(path, oldLib.treeFile);
    appendMember(path, oldLib.contentDb);
    auto* folder = addFolder(root, "目标");
    save();
    ui.events.clear();
    TreeNode* imported = importPackageFile(*store, folder, path);
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->text(), "资料库");
    // The pasted old root keeps its caption but takes the folder icon under the target folder.
    EXPECT_EQ(imported->imageIndex(), icons::kFolder) << "re-iconed under the folder";
    // The path runs from the old root to the book, then the title, then the document.
    TreeNode* doc = imported->child(0)->child(0)->child(0);
    ASSERT_NE(doc->document(), nullptr);
    // Copied with the progress window's container: a document file now.
    EXPECT_TRUE(contentPresent(ds, doc->document()->contentId));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{messages::kImportDone});
    // The import saved the tree, so the reloaded tree file matches the root in memory.
    EXPECT_EQ(readTreeFile(treeBytes()).nodes[0]->descendantCount(), root->descendantCount());
    EXPECT_FALSE(folderExists(dir / "~InPutTmp/"));

}

} // namespace
} // namespace bb::test
