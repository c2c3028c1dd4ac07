/*
 * Checks the node tree: a node's kind and title level follow from its icon number alone, and
 * observers get notices in a fixed order around inserts, moves, data changes, removal and reset.
 * It also covers tree-order walking and position queries, freeing attached records, and very deep
 * chains. The Log observer builds each line from the tree's state when the notice arrives.
 * Comparing the lines therefore also checks whether a notice comes before or after its change.
 */
#include "store/node_tree.h"

#include <gtest/gtest.h>

namespace bb::store {
namespace {

TEST(NodeKind, FollowsFromTheIconAlone) {
    // Each case pairs an icon number with the expected kind and title level. Icons 13 and 21 are
    // titles at levels 1 and 9. Icons 12 and 22, just outside that range, give no kind and level
    // 0, as does -1.
    struct Case { int icon; int kind; int level; };
    const Case cases[] = {{8, kKindDocument, 0}, {9, kKindNone, 0},     {13, kKindTitle, 1}, {21, kKindTitle, 9},
                          {22, kKindNone, 0},     {12, kKindNone, 0},     {4, kKindBook, 0},   {5, kKindNone, 0},
                          {10, kKindFolder, 0},   {37, kKindRecycleBin, 0}, {0, kKindLibraryRoot, 0},
                          {1, kKindEditRoot, 0},  {-1, kKindNone, 0}};
    for (const auto& c : cases) {
        // Both icon arguments get the same number, so the kind can depend only on that one value.
        TreeNode n("x", c.icon, c.icon);
        EXPECT_EQ(nodeKind(&n), c.kind) << c.icon;
        EXPECT_EQ(titleLevelOfIcon(c.icon), c.level) << c.icon;
    }
    // nodeKind takes a null pointer and reports kKindNone.
    EXPECT_EQ(nodeKind(nullptr), kKindNone);
}

// Records every notification as a line, checking the tree's state at the
// moment each one arrives.
struct Log : TreeObserver {
    std::vector<std::string> lines;
    static std::string name(TreeNode* n) { return n ? n->text() : "<top>"; }
    void aboutToInsert(TreeNode* p, std::size_t a, std::size_t b) override {
        // "had" prints the parent's child count when aboutToInsert fires. That shows the notice
        // comes before the child is added. A null parent stands for the top level and prints 0.
        lines.push_back("+? " + name(p) + " " + std::to_string(a) + "-" + std::to_string(b) + " had " +
                        std::to_string(p ? p->childCount() : 0));
    }
    void inserted(TreeNode* p, std::size_t a, std::size_t) override {
        // child(a) can be read here only because inserted fires after the node is in place.
        lines.push_back("+ " + name(p) + " " + std::to_string(a) + " = " + (p ? p->child(a)->text() : ""));
    }
    void aboutToRemove(TreeNode* p, std::size_t a, std::size_t) override {
        lines.push_back("-? " + name(p) + " " + std::to_string(a));
    }
    void removed(TreeNode* p, std::size_t a, std::size_t) override { lines.push_back("- " + name(p) + " " + std::to_string(a)); }
    void aboutToMove(TreeNode* s, std::size_t r, TreeNode* d, std::size_t dr) override {
        lines.push_back("move " + name(s) + " " + std::to_string(r) + " -> " + name(d) + " " + std::to_string(dr));
    }
    // The index is read after the move, so the line shows the node's final position.
    void moved(TreeNode* n) override { lines.push_back("moved " + n->text() + " at " + std::to_string(n->index())); }
    void dataChanged(TreeNode* n, NodeChange w) override {
        lines.push_back("data " + n->text() + " " + std::to_string(static_cast<int>(w)));
    }
    void aboutToReset() override { lines.push_back("reset?"); }
    void reset() override { lines.push_back("reset"); }
};

TEST(NodeTree, StructureOperationsAndTheirNotifications) {
    NodeTree tree;
    Log log;
    auto* root = tree.add(nullptr, "资料库", icons::kLibraryRoot, icons::kLibraryRoot);
    // The observer is added after the root, so the root's own insert is not logged and the first
    // lines concern B.
    tree.addObserver(&log);
    auto* book = tree.add(root, "B", icons::kBook, icons::kBookSelected);
    auto* t1 = tree.add(book, "T1", 13, 13);
    auto* d2 = tree.add(book, "D2", 8, 9);
    // insertBefore puts T0 at T1's row 0 and pushes T1 to 1. The log reads "had 2" because B
    // already held T1 and D2.
    auto* t0 = tree.insertBefore(t1, "T0", 13, 13);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"+? 资料库 0-0 had 0", "+ 资料库 0 = B", "+? B 0-0 had 0", "+ B 0 = T1",
                                                   "+? B 1-1 had 1", "+ B 1 = D2", "+? B 0-0 had 2", "+ B 0 = T0"}));
    log.lines.clear();

    // Tree order, positions, parents and depths.
    std::vector<std::string> order;
    tree.forEach([&](TreeNode& n) { order.push_back(n.text()); });
    EXPECT_EQ(order, (std::vector<std::string>{"资料库", "B", "T0", "T1", "D2"}));
    // absoluteIndex counts in tree order from the first top-level node: 资料库 0, B 1, T0 2, T1 3, D2
    // 4. nodeAt is its inverse and gives null past the end.
    EXPECT_EQ(d2->absoluteIndex(), 4u);
    EXPECT_EQ(tree.nodeAt(3), t1);
    EXPECT_EQ(tree.nodeAt(5), nullptr);
    EXPECT_EQ(t1->index(), 1u);
    EXPECT_EQ(t1->parent(), book);
    EXPECT_EQ(root->parent(), nullptr);
    EXPECT_EQ(root->level(), 0);
    EXPECT_EQ(d2->level(), 2);
    EXPECT_EQ(t0->nextSibling(), t1);
    EXPECT_EQ(t0->prevSibling(), nullptr);
    EXPECT_EQ(root->descendantCount(), 4u);

    // Moves: within a parent (destination counted before the move), to another parent.
    EXPECT_TRUE(tree.move(d2, book, t0));
    // With two arguments, T0 becomes a child of T1, at row 0 since T1 had none. B is left with D2,
    // T1, so T1's index falls to 1.
    EXPECT_TRUE(tree.move(t0, t1));
    // B is an ancestor of T1, so the move is refused and nothing is logged, as the log comparison
    // shows.
    EXPECT_FALSE(tree.move(book, t1)) << "a node cannot move into its own subtree";
    EXPECT_EQ(log.lines, (std::vector<std::string>{"move B 2 -> B 0", "moved D2 at 0", "move B 1 -> T1 0", "moved T0 at 0"}));
    EXPECT_EQ(t1->index(), 1u);
    EXPECT_EQ(t0->parent(), t1);
    log.lines.clear();

    // Data changes and removal of a subtree with its records.
    d2->setDocument(std::make_unique<Tiddoc>());
    t1->setExpanded(true);
    t1->setCut(true);
    t1->setText("T1'");
    // Each setter sends one dataChanged whose NodeChange value, as an int, is 2 for setDocument, 3
    // for setExpanded, 4 for setCut and 0 for setText. The last line already shows the new
    // caption.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"data D2 2", "data T1 3", "data T1 4",
                                                   "data T1' 0"}));
    log.lines.clear();
    // Removing T1 takes its child T0 too, yet gives one notice pair for T1's row. Root, B and D2
    // remain, a count of 3.
    tree.remove(t1);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"-? B 1", "- B 1"}));
    EXPECT_EQ(tree.count(), 3u);
    tree.clear();
    // clear ends with a reset notice rather than one removal per node.
    EXPECT_EQ(log.lines.back(), "reset");
    EXPECT_TRUE(tree.empty());
    // Detached while log is alive; log is declared after tree, so it is destroyed first.
    tree.removeObserver(&log);
}

TEST(NodeTree, ReleasingDataFreesRecordsAndKeepsNodes) {
    NodeTree tree;
    auto* b = tree.add(nullptr, "B", icons::kBook, icons::kBookSelected);
    b->setBookId(std::make_unique<TIdBiaoshu>());
    auto* d = tree.add(b, "D", icons::kDocument, icons::kDocumentSelected);
    d->setDocument(std::make_unique<Tiddoc>());
    // Fresh records start with -1 in every field checked here.
    EXPECT_EQ(d->document()->contentId, -1);
    EXPECT_EQ(d->document()->protectionType, -1);
    EXPECT_EQ(b->bookId()->macroNumber, -1);
    // Giving b a document drops its book id.
    b->setDocument(std::make_unique<Tiddoc>());
    EXPECT_EQ(b->bookId(), nullptr) << "one record at a time";
    // releaseAllData frees the records of both nodes but keeps the nodes themselves.
    tree.releaseAllData();
    EXPECT_FALSE(b->hasData());
    EXPECT_FALSE(d->hasData());
    EXPECT_EQ(tree.count(), 2u);
}

TEST(NodeTree, VeryDeepTreesAreWalkedAndFreedWithoutRecursion) {
    NodeTree tree;
    TreeNode* n = tree.add(nullptr, "top", 10, 11);
    // addChild returns the new child, so the loop builds a single chain 300000 levels deep. The
    // count, level, walk and clear must all finish on it.
    for (int i = 0; i < 300000; ++i) n = n->addChild("f", 10, 11);
    EXPECT_EQ(tree.count(), 300001u);
    EXPECT_EQ(n->level(), 300000);
    std::size_t seen = 0;
    tree.forEach([&](TreeNode&) { ++seen; });
    EXPECT_EQ(seen, 300001u);
    tree.clear();
    EXPECT_TRUE(tree.empty());
}

} // namespace
} // namespace bb::store
