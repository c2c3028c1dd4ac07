// The node operations of the trees: move-before, promote, deep copy,
// write-back, subtree test, release.
#include "shell/core/tree_command.h"
#include "store/subtree.h"
#include "store_content/library_fixture.h"

#include <gtest/gtest.h>

namespace bb::test {
namespace {

using namespace bb::store;
using bb::shell::TTreeCommand;

// Fixture that joins gtest with LibraryFixture, which supplies root, tree, store, ui and the add*
// helpers used below; one TTreeCommand serves each test.
class TreeCommandTest : public ::testing::Test, public LibraryFixture {
protected:
    // Child captions of parent in order, so a test can assert a whole sibling order at once.
    std::vector<std::string> captions(const TreeNode* parent) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < parent->childCount(); ++i) out.push_back(parent->child(i)->text());
        return out;
    }
    TTreeCommand cmd;
};

TEST_F(TreeCommandTest, PromoteMovesOneLevelUpAndReicons) {
    auto* folder = addFolder(root, "f");
    auto* book = addBook(folder, "b");
    auto* t1 = addTitle(book, "t1", 1);
    auto* t2 = addTitle(t1, "t2", 2);
    auto* t3 = addTitle(t2, "t3", 3);
    addDocument(t3, "d");

    // t2 was a level-2 title under t1. One promotion makes it t1's sibling, placed just before t1,
    // and its subtree is re-iconed one level up (t3 to 14), while the document keeps its own icon.
    ASSERT_TRUE(cmd.Promote(t2));
    EXPECT_EQ(captions(book), (std::vector<std::string>{"t2", "t1"}));
    EXPECT_EQ(t2->imageIndex(), 13);
    EXPECT_EQ(t3->imageIndex(), 14);
    EXPECT_EQ(t3->child(0)->imageIndex(), icons::kDocument);

    // A second promotion lifts the now level-1 title out of the book into the folder, before b.
    // There it takes both book icons and t3 becomes level 1 (13); no message is shown on success.
    ASSERT_TRUE(cmd.Promote(t2));
    EXPECT_EQ(captions(folder), (std::vector<std::string>{"t2", "b"}));
    EXPECT_EQ(t2->imageIndex(), icons::kBook);
    EXPECT_EQ(t2->selectedIndex(), icons::kBookSelected);
    EXPECT_EQ(t3->imageIndex(), 13);
    EXPECT_TRUE(ui.texts().empty());
}

TEST_F(TreeCommandTest, PromoteRefusals) {
    auto* folder = addFolder(root, "f");
    auto* book = addBook(folder, "b");
    auto* doc = addDocument(addTitle(book, "t"), "d");
    auto* bin = tree.add(nullptr, "回收站", icons::kRecycleBin, icons::kRecycleBin);
    TreeNode* edit = tree.add(nullptr, "编辑", icons::kEditRoot, icons::kEditRoot);
    auto* outlineTitle = tree.add(edit, "o", 13, 13);
    // Each of these is refused with the same warning: a book, a document, a folder, a title under
    // the edit root and the recycle bin. The events are cleared per node so texts() holds only
    // that node's message.
    for (TreeNode* n : {book, doc, folder, outlineTitle, bin}) {
        ui.events.clear();
        EXPECT_FALSE(cmd.Promote(n));
        ASSERT_EQ(ui.texts(), std::vector<std::string>{shell::kCannotPromote}) << n->text();
        EXPECT_EQ(ui.events[0].caption, kCaptionWarning);
        EXPECT_EQ(ui.events[0].icon, MessageIcon::Warning);
    }
    // A refusal moves nothing.
    EXPECT_EQ(book->parent(), folder);
}

TEST_F(TreeCommandTest, MoveBeforeSwapsOrPlacesBefore) {
    auto* a = addFolder(root, "a");
    auto* b = addFolder(root, "b");
    auto* c = addFolder(root, "c");
    b->setExpanded(true);
    // "上移" on c: c is b's next sibling, so they swap.
    ASSERT_TRUE(cmd.MoveBefore(c, b));
    // The first argument is the target and the second the node moved; b keeps its expanded state
    // through the move.
    EXPECT_EQ(captions(root), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_TRUE(b->expanded());
    // A drop of a on b: a goes just before b.
    ASSERT_TRUE(cmd.MoveBefore(b, a));
    EXPECT_EQ(captions(root), (std::vector<std::string>{"c", "a", "b"}));
    // Refused: the library root as the moved node, no node, into its own subtree.
    EXPECT_FALSE(cmd.MoveBefore(a, root));
    EXPECT_FALSE(cmd.MoveBefore(nullptr, a));
    auto* inner = addFolder(a, "inner");
    // Moving a before its own child would put it inside its own subtree, so nothing moves.
    EXPECT_FALSE(cmd.MoveBefore(inner, a));
    EXPECT_EQ(inner->parent(), a);

    // A folder dropped before a level-1 title becomes a level-1 title.
    auto* book = addBook(root, "book");
    auto* title = addTitle(book, "t1");
    ASSERT_TRUE(cmd.MoveBefore(title, c));
    // MoveBefore alone is not checked for the icon; the new icon is asserted after ReiconSubtree
    // on the new parent, the book.
    cmd.ReiconSubtree(c->parent());
    EXPECT_EQ(c->parent(), book);
    EXPECT_EQ(c->imageIndex(), 13);
}

TEST_F(TreeCommandTest, DeepCopyAndWriteBackCarryRecords) {
    auto* book = addBook(root, "b", 2);
    auto* t = addTitle(book, "t");
    auto* d = addDocument(t, "d");
    d->document()->protectionType = 3;

    // The outline's working copy.
    NodeTree outline;
    TreeNode* edit = outline.add(nullptr, "编辑", icons::kEditRoot, icons::kEditRoot);
    // DeepCopy(parent, source) hangs a copy of source under parent and returns it. The book id and
    // each document record travel with the copy, including the content id, the store pointer and
    // the protection type.
    TreeNode* work = cmd.DeepCopy(edit, book);
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->bookId()->macroNumber, 2);
    TreeNode* workDoc = work->child(0)->child(0);
    EXPECT_EQ(workDoc->document()->contentId, d->document()->contentId);
    EXPECT_EQ(workDoc->document()->store, store.get());
    EXPECT_EQ(workDoc->document()->protectionType, 3);

    // Edited in the outline, written back over the book node.
    work->setText("b2");
    workDoc->document()->protectionType = 2;
    outline.add(work, "new", 13, 13);
    // WriteBack puts the working copy's caption, children and records over the library node; each
    // written record is a separate object from the copy's record.
    cmd.WriteBack(book, work);
    EXPECT_EQ(book->text(), "b2");
    EXPECT_EQ(captions(book), (std::vector<std::string>{"t", "new"}));
    EXPECT_EQ(book->child(0)->child(0)->document()->protectionType, 2);
    EXPECT_NE(book->child(0)->child(0)->document(), workDoc->document());
    // With either side null the calls only have to return.
    cmd.WriteBack(nullptr, work);
    cmd.WriteBack(book, nullptr);

    // A copy into its own subtree copies the source once; top-level copies.
    cmd.DeepCopy(book->child(0), book);
    // 7 is the three nodes below the book before the copy plus the four of the one copied book
    // (book, t, d, new); a copy that took in its own new nodes would give more.
    EXPECT_EQ(countNodes(book), 3 + 4);
    // With no parent and a tree given, the copy becomes that tree's last top-level node.
    TreeNode* top = cmd.DeepCopy(nullptr, book->child(1), &tree);
    EXPECT_EQ(top->parent(), nullptr);
    EXPECT_EQ(tree.topLevel(tree.topLevelCount() - 1), top);

    // A node counts as being in its own subtree; an ancestor does not, and a null root gives
    // false.
    EXPECT_TRUE(cmd.IsInSubtree(book, book));
    EXPECT_TRUE(cmd.IsInSubtree(book, book->child(0)->child(0)));
    EXPECT_FALSE(cmd.IsInSubtree(book->child(0), book));
    EXPECT_FALSE(cmd.IsInSubtree(nullptr, book));

    // After ReleaseData no node in the tree holds data.
    cmd.ReleaseData(tree);
    bool any = false;
    tree.forEach([&](TreeNode& n) { any = any || n.hasData(); });
    EXPECT_FALSE(any);
}

} // namespace
} // namespace bb::test
