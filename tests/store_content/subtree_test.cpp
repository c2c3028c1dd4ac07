// Subtree copy, move and delete with their contents and macro files.
#include "library_fixture.h"

#include "store/subtree.h"

#include <gtest/gtest.h>

namespace bb::test {
namespace {

using namespace bb::store;

// Each test builds nodes under the fixture's root and checks the tree, the content rows and files
// of ds, and what the recording ui logged.
class SubtreeTest : public ::testing::Test, public LibraryFixture {
protected:
    // A book with titles T1 (two documents) and T2 (one document).
    TreeNode* sampleBook(TreeNode* parent, int macro = -1) {
        // The book gets the given macro number, -1 meaning none; below it are two titles and three
        // documents, five nodes besides the book.
        auto* book = addBook(parent, "标书", macro);
        auto* t1 = addTitle(book, "T1");
        addDocument(t1, "d1");
        addDocument(t1, "d2");
        auto* t2 = addTitle(book, "T2");
        addDocument(t2, "d3");
        return book;
    }
    // Collects contentId of every node holding a document record, in traversal order, so ids can
    // be compared before and after an operation.
    std::vector<int> idsBelow(TreeNode* n) {
        std::vector<int> ids;
        n->forEachInSubtree([&](TreeNode& x) {
            if (x.document()) ids.push_back(x.document()->contentId);
        });
        return ids;
    }
};

// Both counts leave out the node given: 2 titles plus 3 documents give 5 nodes and 3 documents, d1
// alone gives 0, and null gives 0.
TEST_F(SubtreeTest, CountsOfABook) {
    auto* book = sampleBook(root);
    EXPECT_EQ(countDocuments(book), 3);
    EXPECT_EQ(countNodes(book), 5);
    EXPECT_EQ(countDocuments(book->child(0)->child(0)), 0) << "the node itself is not counted";
    EXPECT_EQ(countNodes(nullptr), 0);
}

// The source book has macro 3; its copy under a folder of the same store must get new content rows
// for every document while the source keeps its ids.
TEST_F(SubtreeTest, ACopyIntoTheSameLibraryGetsNewIdsAndKeepsTheShape) {
    auto* book = sampleBook(root, 3);
    auto* folder = addFolder(root, "文件夹");
    const auto sourceIds = idsBelow(book);
    TreeNode* copy = copySubtree(*store, folder, book, *store, nullptr, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->parent(), folder);
    EXPECT_EQ(copy->text(), "标书");
    EXPECT_EQ(countNodes(copy), 5);
    EXPECT_EQ(copy->child(1)->child(0)->text(), "d3");
    const auto copyIds = idsBelow(copy);
    ASSERT_EQ(copyIds.size(), 3u);
    for (int id : copyIds) {
        EXPECT_EQ(std::count(sourceIds.begin(), sourceIds.end(), id), 0);
        EXPECT_TRUE(contentPresent(ds, id));
    }
    EXPECT_EQ(idsBelow(book), sourceIds);
    copy->forEachInSubtree([&](TreeNode& n) {
        if (n.document()) {
            EXPECT_EQ(n.document()->store, store.get());
        }
    });
    // The macro file bsMarco3 is copied to the first free number.
    EXPECT_EQ(copy->bookId()->macroNumber, 1);
    EXPECT_EQ(readFile(macroFile(ds, 1)), readFile(macroFile(ds, 3)));
}

// The other library already has macro file 1, so copying macro 3 takes 2. A book with -1, or with
// number 8 whose file was removed, copies as -1 and creates no file. With 1 and 2 now taken,
// copyMacroFile gives 3.
TEST_F(SubtreeTest, MacroNumbersInALibraryThatAlreadyHoldsSome) {
    NodeTree otherTree;
    const TBookDataSource other = makeLibrary(dir / "other/");
    writeBytes(macroFile(other, 1), "[x]\n");
    TWordDocumentDbc otherStore(other, &otherTree, files::ShareMode::Edit);
    auto* otherRoot = otherTree.add(nullptr, "资料库", 0, 0);

    auto* withMacro = addBook(root, "a", 3);
    auto* without = addBook(root, "b", -1);
    auto* missing = addBook(root, "c", 8);
    removeFile(macroFile(ds, 8));

    EXPECT_EQ(copySubtree(otherStore, otherRoot, withMacro, *store, nullptr, nullptr)->bookId()->macroNumber, 2);
    EXPECT_EQ(readFile(macroFile(other, 2)), readFile(macroFile(ds, 3)));
    EXPECT_EQ(copySubtree(otherStore, otherRoot, without, *store, nullptr, nullptr)->bookId()->macroNumber, -1);
    EXPECT_EQ(copySubtree(otherStore, otherRoot, missing, *store, nullptr, nullptr)->bookId()->macroNumber, -1);
    EXPECT_FALSE(fileExists(macroFile(other, 3)));
    EXPECT_EQ(copyMacroFile(ds, 3, other), 3);
}

// A hand-built record with protectionType 3 and flags 7 in the other library; its copy belongs to
// this store, keeps protectionType, gets flags 0, and its file holds the bytes read from the
// source library.
TEST_F(SubtreeTest, ACopyFromAnotherLibraryReadsThatLibrarysContent) {
    NodeTree otherTree;
    const TBookDataSource other = makeLibrary(dir / "模板库/");
    TWordDocumentDbc otherStore(other, &otherTree, files::ShareMode::Edit);
    auto* otherRoot = otherTree.add(nullptr, "模板", 0, 0);
    auto* doc = otherTree.add(otherRoot, "模板文档", icons::kDocument, icons::kDocumentSelected);
    auto rec = std::make_unique<Tiddoc>();
    rec->store = &otherStore;
    rec->contentId = allocateContent(other, std::nullopt);
    rec->protectionType = 3;
    rec->flags = 7;
    writeBytes(documentFile(other, rec->contentId), corpusDocument());
    doc->setDocument(std::move(rec));
    auto* title = addTitle(addBook(root, "b"), "t");

    TreeNode* copy = copySubtree(*store, title, doc, otherStore, nullptr, nullptr);
    ASSERT_NE(copy->document(), nullptr);
    EXPECT_EQ(copy->document()->store, store.get());
    EXPECT_EQ(copy->document()->protectionType, 3);
    EXPECT_EQ(copy->document()->flags, 0);
    EXPECT_EQ(readFile(documentFile(ds, copy->document()->contentId)), corpusDocument());
}

// Copying the folder into itself leaves the document plus one copy; 3 nodes below (document, copy,
// copy's document) show the new copy was not copied again.
TEST_F(SubtreeTest, ACopyIntoItsOwnSubtreeCopiesTheSourceOnce) {
    auto* folder = addFolder(root, "f");
    addDocument(folder, "d");
    copySubtree(*store, folder, folder, *store, nullptr, nullptr);
    EXPECT_EQ(folder->childCount(), 2u);
    EXPECT_EQ(countNodes(folder), 3);
}

// Cancellation starts at position 4 of 10. The book and title already made stay with the 4 copied
// documents, giving 14 rows (10 sources plus 4 copies).
TEST_F(SubtreeTest, ACancelledCopyKeepsWhatWasCopied) {
    auto* folder = addFolder(root, "f");
    auto* book = addBook(root, "b");
    auto* title = addTitle(book, "t");
    for (int i = 0; i < 10; ++i) addDocument(title, "d" + std::to_string(i));
    ui.cancelAtPosition = 4;
    auto progress = ui.progress(kProgressText, countDocuments(book), true);
    TreeNode* copy = copySubtree(*store, folder, book, *store, progress.get(), nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->child(0)->childCount(), 4u);
    EXPECT_EQ(countDocuments(copy), 4);
    EXPECT_EQ(progress->position(), 4);
    EXPECT_EQ(contentRows(ds).size(), 14u);
    EXPECT_GE(ui.processEventsCalls, 6);
}

// A cut book moved under a folder keeps its node, Tiddoc objects, ids and macro number, loses the
// cut mark and adds no rows; moving under its own child fails.
TEST_F(SubtreeTest, MoveKeepsRecordsAndContents) {
    auto* book = sampleBook(root, 2);
    auto* folder = addFolder(root, "f");
    const auto ids = idsBelow(book);
    Tiddoc* first = book->child(0)->child(0)->document();
    book->setCut(true);
    ASSERT_TRUE(moveSubtree(*store, folder, book));
    EXPECT_EQ(book->parent(), folder);
    EXPECT_FALSE(book->cut());
    EXPECT_EQ(book->child(0)->child(0)->document(), first);
    EXPECT_EQ(idsBelow(book), ids);
    EXPECT_EQ(book->bookId()->macroNumber, 2);
    EXPECT_EQ(contentRows(ds).size(), 3u);
    EXPECT_FALSE(moveSubtree(*store, book->child(0), book)) << "not into its own subtree";
}

// Row a's Content column gets text first. Deleting T1 zeroes blcontent of a and b and deletes
// their files but keeps that text; its progress opens with maximum 2 and hides cancel once.
TEST_F(SubtreeTest, DeletionFreesRowsAndFilesAndLeavesContent) {
    auto* book = sampleBook(root, 4);
    auto* t1 = book->child(0);
    const int a = t1->child(0)->document()->contentId;
    const int b = t1->child(1)->document()->contentId;
    runSql(ds, "UPDATE book SET Content=:content WHERE Id=" + std::to_string(a), std::string("column"));
    deleteSubtree(*store, t1);
    EXPECT_EQ(book->childCount(), 1u);
    auto rows = contentRows(ds);
    EXPECT_EQ(rows[a].blcontent, 0);
    EXPECT_EQ(rows[b].blcontent, 0);
    EXPECT_EQ(rows[a].content, "column");
    EXPECT_FALSE(fileExists(documentFile(ds, a)));
    EXPECT_FALSE(fileExists(documentFile(ds, b)));
    // Its own progress window, without a cancel button, one step per node.
    auto hide = ui.ofKind(UiEvent::Kind::ProgressHideCancel);
    EXPECT_EQ(hide.size(), 1u);
    EXPECT_EQ(ui.ofKind(UiEvent::Kind::ProgressOpen)[0].value, 2);
    EXPECT_EQ(ui.ofKind(UiEvent::Kind::ProgressClose).size(), 1u);

    const int c = book->child(0)->child(0)->document()->contentId;
    ui.cancelAtPosition = 1; // a hidden cancel button cannot stop it
    // Deleting the whole book also frees document c and removes macro file 4, and the next
    // allocation reuses row a.
    deleteSubtree(*store, book);
    EXPECT_EQ(root->childCount(), 0u);
    EXPECT_EQ(contentRows(ds)[c].blcontent, 0);
    EXPECT_FALSE(fileExists(macroFile(ds, 4)));
    EXPECT_EQ(allocateContent(ds, std::nullopt), a) << "freed rows are reused";
}

// The bin is a second top-level node; deleting it removes the bin node itself, and every content
// row ends with blcontent 0.
TEST_F(SubtreeTest, DeletingTheRecycleBinRemovesTheBinNode) {
    auto* bin = tree.add(nullptr, "回收站", icons::kRecycleBin, icons::kRecycleBin);
    sampleBook(bin);
    deleteSubtree(*store, bin);
    EXPECT_EQ(tree.topLevelCount(), 1u);
    for (const auto& [id, row] : contentRows(ds)) EXPECT_EQ(row.blcontent, 0) << id;
}

// Each case reicons a node under a parent: a folder under a book becomes 13, 13 under 13 becomes
// 14, 14 under a folder becomes a book, and under the recycle bin or edit root 14 stays 14.
TEST_F(SubtreeTest, ReiconAfterAPlacement) {
    struct Case {
        int parentIcon;
        int nodeIcon;
        int expect;
        int expectSelected;
    } cases[] = {
        {icons::kBook, icons::kFolder, 13, 13},          {13, 13, 14, 14},
        {21, 13, 22, 22},                                 {22, 15, 22, 22},
        {icons::kFolder, 14, icons::kBook, icons::kBookSelected},
        {icons::kLibraryRoot, icons::kBook, icons::kBook, icons::kBookSelected},
        {icons::kFolder, icons::kLibraryRoot, icons::kFolder, icons::kFolderSelected},
        {icons::kBook, icons::kDocument, icons::kDocument, icons::kDocumentSelected},
        {icons::kRecycleBin, 14, 14, 14},                 {icons::kEditRoot, 14, 14, 14},
    };
    for (const auto& c : cases) {
        TreeNode parent("p", c.parentIcon, c.parentIcon);
        TreeNode* n = parent.addChild("n", c.nodeIcon,
                                      c.nodeIcon == icons::kDocument ? icons::kDocumentSelected : c.nodeIcon);
        reiconNode(n, &parent);
        EXPECT_EQ(n->imageIndex(), c.expect) << c.parentIcon << " " << c.nodeIcon;
        EXPECT_EQ(n->selectedIndex(), c.expectSelected) << c.parentIcon << " " << c.nodeIcon;
    }
    // A subtree takes its icons level by level.
    TreeNode folder("f", icons::kFolder, icons::kFolderSelected);
    TreeNode* title = folder.addChild("t", 14, 14);
    TreeNode* sub = title->addChild("s", 15, 15);
    TreeNode* doc = sub->addChild("d", icons::kDocument, icons::kDocumentSelected);
    // Works top-down: title 14 becomes a book first, so sub 15 is then judged under a book and
    // becomes 13; the document keeps its icon.
    reiconSubtree(&folder);
    EXPECT_EQ(title->imageIndex(), icons::kBook);
    EXPECT_EQ(sub->imageIndex(), 13);
    EXPECT_EQ(doc->imageIndex(), icons::kDocument);
}

// Target comes before source and the last argument marks a cut. A folder under a book gives
// kCannotPasteHere with the warning caption; a node into itself gives kWrongOperation with no
// icon, and root still counts 7 nodes.
TEST_F(SubtreeTest, PasteRules) {
    auto* book = sampleBook(root);
    auto* folder = addFolder(root, "f");
    // A folder or a book only under a folder, the recycle bin or a library root.
    EXPECT_FALSE(pasteSubtree(*store, book, folder, *store, false));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{messages::kCannotPasteHere});
    EXPECT_EQ(ui.events.back().caption, kCaptionWarning);
    ui.events.clear();
    EXPECT_FALSE(pasteSubtree(*store, book->child(0), book, *store, false));
    ui.events.clear();
    // Nothing into its own subtree.
    EXPECT_FALSE(pasteSubtree(*store, book->child(0), book->child(0), *store, false));
    EXPECT_FALSE(pasteSubtree(*store, folder, folder, *store, false));
    ASSERT_EQ(ui.texts(), (std::vector<std::string>{messages::kWrongOperation, messages::kWrongOperation}));
    EXPECT_EQ(ui.events.back().icon, MessageIcon::None);
    EXPECT_EQ(countNodes(root), 7);

    // A title pasted under a folder becomes a book; under the copy its
    // children become level-1 titles.
    ui.events.clear();
    // T2 copied under the folder takes the book icon, and its progress maximum is 1, T2's single
    // document.
    ASSERT_TRUE(pasteSubtree(*store, folder, book->child(1), *store, false));
    TreeNode* pasted = folder->child(0);
    EXPECT_EQ(pasted->imageIndex(), icons::kBook);
    EXPECT_EQ(ui.ofKind(UiEvent::Kind::ProgressOpen).at(0).value, 1);
    // A cut moves; a cut from another store is not pasted.
    ASSERT_TRUE(pasteSubtree(*store, folder, book, *store, true));
    EXPECT_EQ(book->parent(), folder);
    NodeTree otherTree;
    TWordDocumentDbc other(makeLibrary(dir / "o/"), &otherTree, files::ShareMode::Edit);
    auto* foreign = otherTree.add(nullptr, "x", icons::kFolder, icons::kFolderSelected);
    // A cut from another store returns true yet changes nothing: the node stays in otherTree, and
    // the folder holds only T2 and the moved book.
    EXPECT_TRUE(pasteSubtree(*store, folder, foreign, other, true));
    EXPECT_EQ(foreign->tree(), &otherTree);
    EXPECT_EQ(folder->childCount(), 2u);
}

} // namespace
} // namespace bb::test
