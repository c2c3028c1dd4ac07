// The item model follows the node tree through its notifications alone, and
// Qt's own model checker finds nothing wrong while the tree changes.
#include "shell/node_tree_model.h"
#include "shell/node_tree_view.h"
#include "shell/tree_icons.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace bb::shell {
namespace {

namespace icons = store::icons;

// The library root is added during member initialisation, before SetUp connects the model. The
// model therefore starts with the root as its only top-level row.
struct ModelTest : ::testing::Test {
    NodeTree tree;
    NodeTreeModel model;
    TreeNode* root = tree.add(nullptr, "资料库", icons::kLibraryRoot, icons::kLibraryRoot);
    // After this call, tree changes reach the model only through the tree's notifications.
    void SetUp() override { model.setTree(&tree); }
    // Returns the display-role text for an index.
    QString text(const QModelIndex& i) { return model.data(i).toString(); }
};

TEST_F(ModelTest, RowsAreIndexesAndPointersAreNodes) {
    // In Fatal mode the tester checks the model on every change signal and aborts at the first
    // inconsistency. Every tree change below is checked this way.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    TreeNode* folder = root->addChild("文件夹", icons::kFolder, icons::kFolderSelected);
    TreeNode* book = folder->addChild("标书", icons::kBook, icons::kBookSelected);
    TreeNode* title = book->addChild("第一章", icons::kTitle1, icons::kTitle1);
    book->addChild("第二章", icons::kTitle1, icons::kTitle1);
    // indexOf maps a node to its index, and nodeOf maps an index back to the node it points to.
    const QModelIndex i = model.indexOf(title);
    EXPECT_EQ(NodeTreeModel::nodeOf(i), title);
    EXPECT_EQ(i.row(), 0);
    EXPECT_EQ(NodeTreeModel::nodeOf(i.parent()), book);
    EXPECT_EQ(text(i), "第一章");
    EXPECT_EQ(model.rowCount(model.indexOf(book)), 2);

    // Moves, removals, renames and a reload go through the notifications.
    TreeNode* second = book->child(1);
    // The second chapter is moved to sit before title under book. It becomes row 0, and title
    // shifts to row 1.
    ASSERT_TRUE(tree.move(second, book, title));
    EXPECT_EQ(model.indexOf(second).row(), 0);
    EXPECT_EQ(text(model.index(1, 0, model.indexOf(book))), "第一章");
    // title is moved under folder, which then holds book and title.
    ASSERT_TRUE(tree.move(title, folder));
    EXPECT_EQ(model.rowCount(model.indexOf(folder)), 2);
    title->setText("改名");
    EXPECT_EQ(text(model.indexOf(title)), "改名");
    // Removing book also removes its remaining child, leaving folder with only title.
    tree.remove(book);
    EXPECT_EQ(model.rowCount(model.indexOf(folder)), 1);
    // clear removes the root as well, so no top-level rows remain.
    tree.clear();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(ModelTest, EditsAreRequestsAndTheCutMarkDims) {
    TreeNode* bin = tree.add(nullptr, "回收站", icons::kRecycleBin, icons::kRecycleBin);
    TreeNode* doc = root->addChild("文档", icons::kDocument, icons::kDocumentSelected);
    // This predicate decides for each node whether the model reports it as editable.
    model.setEditable([](const TreeNode* n) { return store::nodeKind(n) != store::kKindRecycleBin; });
    EXPECT_FALSE(model.flags(model.indexOf(bin)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.indexOf(doc)) & Qt::ItemIsEditable);
    QSignalSpy renames(&model, &NodeTreeModel::renameRequested);
    // setData only emits renameRequested; the node keeps its text.
    model.setData(model.indexOf(doc), "新名");
    ASSERT_EQ(renames.count(), 1);
    EXPECT_EQ(doc->text(), "文档") << "the model never renames by itself";
    // A node gets no foreground colour until it is marked cut; after that, one is supplied.
    EXPECT_FALSE(model.data(model.indexOf(doc), Qt::ForegroundRole).isValid());
    doc->setCut(true);
    EXPECT_TRUE(model.data(model.indexOf(doc), Qt::ForegroundRole).isValid());
}

TEST_F(ModelTest, ViewFollowsExpandedFlagsBothWays) {
    NodeTreeView view(&model);
    TreeNode* folder = root->addChild("f", icons::kFolder, icons::kFolderSelected);
    folder->addChild("b", icons::kBook, icons::kBookSelected);
    // Node to view: setting the node's flag expands its row in the view.
    root->setExpanded(true);
    EXPECT_TRUE(view.isExpanded(model.indexOf(root)));
    // View to node: expanding the row sets the node's flag.
    view.setExpanded(model.indexOf(folder), true);
    EXPECT_TRUE(folder->expanded());
    // Collapses the root and its subtree, in the view and in the nodes alike.
    view.setSubtreeExpanded(root, false);
    EXPECT_FALSE(view.isExpanded(model.indexOf(root)));
    EXPECT_FALSE(folder->expanded());
}

TEST(TreeIcons, KeepTheirIndices) {
    // Every icon a node kind uses is drawn; the icons between them are blank.
    for (int i : {0, 1, 4, 5, 8, 9, 10, 11, 13, 21, 22, 37}) {
        // An icon counts as drawn if any pixel has nonzero alpha; the scan stops at the first such
        // pixel.
        QImage img = treeIconPixmap(i).toImage();
        bool painted = false;
        for (int y = 0; y < img.height() && !painted; ++y)
            for (int x = 0; x < img.width() && !painted; ++x) painted = qAlpha(img.pixel(x, y)) > 0;
        EXPECT_TRUE(painted) << "icon " << i;
    }
    // Icons 13 and 14 must differ as images.
    EXPECT_NE(treeIconPixmap(13).toImage(), treeIconPixmap(14).toImage()) << "title levels differ";
    QImage blank = treeIconPixmap(2).toImage();
    // Index 2 lies between used indices and is transparent at pixel (8, 8).
    EXPECT_EQ(qAlpha(blank.pixel(8, 8)), 0);
}

} // namespace
} // namespace bb::shell
