// The tree clipboard and its paste.
#include "shell/core/copy_node.h"
#include "store/subtree.h"
#include "store_content/library_fixture.h"

#include <gtest/gtest.h>

namespace bb::test {
namespace {

using namespace bb::store;
using bb::shell::Tcopynode;

// LibraryFixture supplies root, store, ds, ui and the add helpers. Each test gets a fresh, empty
// clip.
class CopyNodeTest : public ::testing::Test, public LibraryFixture {
protected:
    // One book holding one title with two documents, so each copy brings two content ids.
    TreeNode* sampleBook(TreeNode* parent, const std::string& caption = "标书") {
        auto* book = addBook(parent, caption, 5);
        auto* t = addTitle(book, "章");
        addDocument(t, "一");
        addDocument(t, "二");
        return book;
    }
    Tcopynode clip;
};

TEST_F(CopyNodeTest, ACopyPastedTwiceGivesTwoIndependentCopies) {
    auto* book = sampleBook(root);
    auto* folder = addFolder(root, "f");
    ASSERT_TRUE(clip.Copy(book, store.get()));
    EXPECT_FALSE(book->cut());
    ASSERT_TRUE(clip.Paste(*store, folder));
    ASSERT_TRUE(clip.Paste(*store, folder));
    // Copy leaves the source in the clipboard, so each paste makes a new duplicate.
    EXPECT_EQ(clip.node(), book) << "a copy stays in the clipboard";
    ASSERT_EQ(folder->childCount(), 2u);
    std::set<int> ids;
    std::set<int> macros;
    // The original and the two pastes have 2 documents each, giving 6 distinct content ids, and 3
    // distinct macro numbers across the books.
    for (TreeNode* n : {book, folder->child(0), folder->child(1)}) {
        macros.insert(n->bookId()->macroNumber);
        n->forEachInSubtree([&](TreeNode& x) {
            if (x.document()) ids.insert(x.document()->contentId);
        });
    }
    EXPECT_EQ(ids.size(), 6u);
    EXPECT_EQ(macros.size(), 3u);
    // The progress window: cancellable, one step per document.
    auto opens = ui.ofKind(UiEvent::Kind::ProgressOpen);
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0].value, 2);
    EXPECT_TRUE(ui.ofKind(UiEvent::Kind::ProgressHideCancel).empty());
}

TEST_F(CopyNodeTest, CutPasteMovesAndEmptiesTheClipboard) {
    auto* book = sampleBook(root);
    auto* other = sampleBook(root, "其他");
    auto* folder = addFolder(root, "f");
    ASSERT_TRUE(clip.Cut(book, store.get()));
    EXPECT_TRUE(book->cut());
    // Taking another node clears the first one's mark.
    ASSERT_TRUE(clip.Cut(other, store.get()));
    // Only one node carries the cut mark at a time.
    EXPECT_FALSE(book->cut());
    ASSERT_TRUE(clip.Cut(book, store.get()));
    // The row count is taken before the paste to show that the move adds no content.
    const std::size_t rows = contentRows(ds).size();
    ASSERT_TRUE(clip.Paste(*store, folder));
    EXPECT_EQ(book->parent(), folder);
    EXPECT_FALSE(book->cut());
    EXPECT_TRUE(clip.empty());
    EXPECT_EQ(contentRows(ds).size(), rows) << "a move copies nothing";
    EXPECT_FALSE(clip.Paste(*store, folder)) << "empty clipboard: nothing";
}

TEST_F(CopyNodeTest, RulesRefuseWithTheirMessages) {
    auto* book = sampleBook(root);
    auto* folder = addFolder(root, "f");
    auto* sub = addFolder(folder, "sub");
    EXPECT_FALSE(clip.Copy(root, store.get())) << "top-level nodes are not copied";
    EXPECT_FALSE(clip.Cut(root, store.get()));

    ASSERT_TRUE(clip.Copy(folder, store.get()));
    // Pasting under a book gives the first message. Pasting into the folder's own child or into
    // the folder itself gives the second.
    EXPECT_FALSE(clip.Paste(*store, book));
    EXPECT_FALSE(clip.Paste(*store, sub));
    EXPECT_FALSE(clip.Paste(*store, folder));
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"不能粘贴到该节点下！", "操作错误！", "操作错误！"}));
    // The node count is unchanged and no progress window opened, so the refusals come before any
    // copying.
    EXPECT_EQ(countNodes(root), 6);
    EXPECT_TRUE(ui.ofKind(UiEvent::Kind::ProgressOpen).empty());
}

TEST_F(CopyNodeTest, ATitlePastedUnderAFolderBecomesABook) {
    auto* book = sampleBook(root);
    auto* folder = addFolder(root, "f");
    ASSERT_TRUE(clip.Copy(book->child(0), store.get()));
    ASSERT_TRUE(clip.Paste(*store, folder));
    TreeNode* pasted = folder->child(0);
    // A title pasted under a folder takes the book icons, while its documents keep the document
    // icon.
    EXPECT_EQ(pasted->imageIndex(), icons::kBook);
    EXPECT_EQ(pasted->selectedIndex(), icons::kBookSelected);
    EXPECT_EQ(pasted->child(0)->imageIndex(), icons::kDocument);
}

TEST_F(CopyNodeTest, ACopyFromTheTemplateStoreBringsItsContents) {
    NodeTree templateTree;
    // A second library on its own tree, opened in view share mode, plays the template store.
    const TBookDataSource catalog = makeLibrary(dir / "模板库/", "模板", "moban.mdb");
    TWordDocumentDbc mobanDbc(catalog, &templateTree, files::ShareMode::View);
    auto* tRoot = templateTree.add(nullptr, "模板", icons::kLibraryRoot, icons::kLibraryRoot);
    auto* tDoc = templateTree.add(tRoot, "模板文档", icons::kDocument, icons::kDocumentSelected);
    auto rec = std::make_unique<Tiddoc>();
    rec->store = &mobanDbc;
    rec->contentId = allocateContent(catalog, corpusDocument()); // column only
    tDoc->setDocument(std::move(rec));

    auto* title = addTitle(sampleBook(root), "新章");
    ASSERT_TRUE(clip.Copy(tDoc, &mobanDbc));
    // A copy across stores creates new content in this store's data, checked with contentPresent.
    ASSERT_TRUE(clip.Paste(*store, title));
    TreeNode* copy = title->child(0);
    ASSERT_NE(copy->document(), nullptr);
    // Through the progress window's container it became a file here.
    EXPECT_TRUE(contentPresent(ds, copy->document()->contentId));

    // A cut from the template store is not pasted.
    ASSERT_TRUE(clip.Cut(tDoc, &mobanDbc));
    // The paste reports true, but the node stays in the template tree and nothing is added.
    // ForgetStore then drops the clipboard entry for that store.
    EXPECT_TRUE(clip.Paste(*store, title));
    EXPECT_EQ(tDoc->tree(), &templateTree);
    EXPECT_EQ(title->childCount(), 1u);
    clip.ForgetStore(&mobanDbc);
    EXPECT_TRUE(clip.empty());
}

TEST_F(CopyNodeTest, TheClipboardForgetsDeletedNodes) {
    auto* book = sampleBook(root);
    auto* folder = addFolder(root, "f");
    ASSERT_TRUE(clip.Copy(book->child(0), store.get()));
    // ForgetIfIn empties the clipboard only when the clipped node lies inside the given subtree.
    clip.ForgetIfIn(folder);
    EXPECT_FALSE(clip.empty());
    clip.ForgetIfIn(book);
    EXPECT_TRUE(clip.empty());

    // Deleted behind its back: the paste finds it gone and does nothing.
    ASSERT_TRUE(clip.Copy(book, store.get()));
    // The clipboard is not told of the deletion, and the paste finds the node gone and empties
    // itself.
    deleteSubtree(*store, book);
    ui.events.clear();
    EXPECT_FALSE(clip.Paste(*store, folder));
    EXPECT_TRUE(clip.empty());
    EXPECT_EQ(folder->childCount(), 0u);
}

TEST_F(CopyNodeTest, ACancelledPasteKeepsWhatWasCopied) {
    auto* book = addBook(root, "b");
    auto* t = addTitle(book, "t");
    for (int i = 0; i < 10; ++i) addDocument(t, std::to_string(i));
    auto* folder = addFolder(root, "f");
    // The fake UI cancels when progress reaches step 4. Those 4 documents are kept, out of the 10
    // the window was opened for.
    ui.cancelAtPosition = 4;
    ASSERT_TRUE(clip.Copy(book, store.get()));
    EXPECT_TRUE(clip.Paste(*store, folder)) << "the paste counts as done";
    EXPECT_EQ(countDocuments(folder), 4);
    EXPECT_EQ(ui.ofKind(UiEvent::Kind::ProgressOpen).at(0).value, 10);
}

} // namespace
} // namespace bb::test
