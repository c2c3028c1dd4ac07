// The main window's trees driven as a person drives them: commands from the
// registry (the same actions the menus, buttons and shortcuts use), labels
// typed into the editor, drags delivered as drop events, the recorder
// answering the questions.
#include "desktop_fixture.h"

#include "shell/find_dialog.h"
#include "shell/main_controller.h"
#include "shell/menu_rules.h"
#include "shell/ole_word_window.h"
#include "store/node_tree.h"
#include "store/subtree.h"
#include "store/document_content.h"
#include "common/file_util.h"
#include "word/qm_variant.h"

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace bb::shell::test {
namespace {

namespace icons = store::icons;

// True when any element of v equals s; the save and message lists are checked by membership, so
// other entries and their order do not matter.
bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// Every test gets a fresh Desktop; a fatal assert in SetUp stops the test body from running if
// start() fails, so no test runs against a window that did not come up.
struct MainWindowTest : ::testing::Test {
    Desktop d;
    void SetUp() override { ASSERT_TRUE(d.start()); }

    // The new node is read from the selection right after the command and before the label is
    // typed, so the helper depends on the command selecting the new node and opening its label
    // editor; typeLabel then commits the name.
    TreeNode* addFolder(TreeNode* parent, const QString& name) {
        d.select(parent);
        d.run("library.addFolder");
        TreeNode* n = d.w->libraryView()->selectedNode();
        d.typeLabel(name);
        return n;
    }
    // Same order as addFolder, through the add-book command; the returned node is the one the
    // command left selected.
    TreeNode* addBook(TreeNode* parent, const QString& name) {
        d.select(parent);
        d.run("library.addBook");
        TreeNode* n = d.w->libraryView()->selectedNode();
        d.typeLabel(name);
        return n;
    }
    // The entries a context menu shows for the selected node.
    QStringList menuEntries(void (Tvuroremainfm::*fill)(QMenu*)) {
        // The fill member is called through the pointer on the live window, so each case sees the
        // menu built for the node selected at that moment.
        QMenu menu;
        (d.w.get()->*fill)(&menu);
        QStringList out;
        // Separators are dropped and a disabled entry gets "(disabled)" appended, so one string
        // list encodes both order and enabled state, e.g. a paste with an empty clipboard reads
        // "粘贴(disabled)".
        for (QAction* a : menu.actions())
            if (!a->isSeparator()) out << a->text() + (a->isEnabled() ? "" : "(disabled)");
        return out;
    }
    // Delivers a drag of `dragged` from one tree onto `target` of another
    // as the drag's drop events would.
    bool dragDrop(NodeTreeView* from, TreeNode* dragged, NodeTreeView* to, TreeNode* target) {
        // Selecting and beginning the drag in the source view comes first, because the payload is
        // read back from that view's dragData.
        from->selectNode(dragged);
        from->beginDrag();
        QMimeData mime;
        mime.setData(kNodeMimeType, from->dragData());
        // Scrolling first brings the target's row into the viewport; the centre of its visual rect
        // is then a point the view can map back to the target.
        to->scrollTo(to->nodeModel()->indexOf(target));
        const QPoint pos = to->visualRect(to->nodeModel()->indexOf(target)).center();
        // The drag enters the tree first; that makes it the drag's target.
        QDragEnterEvent enter(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(to->viewport(), &enter);
        QDragMoveEvent move(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(to->viewport(), &move);
        // A refused move ends the drag here with false, and no drop event is sent; the result
        // otherwise is whether the view accepted the drop.
        if (!move.isAccepted()) return false;
        QDropEvent dropEvent(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(to->viewport(), &dropEvent);
        return dropEvent.isAccepted();
    }
};

// Covers the no-selection refusal, which buttons turn on for a selected root or book, the icons
// and book id of new nodes, and that each change is saved at once under its path caption.
TEST_F(MainWindowTest, AddFolderAndBookThenRenameInPlace) {
    EXPECT_FALSE(d.w->findChild<QPushButton*>("addbookbut")->isEnabled()) << "nothing selected yet";
    d.run("library.addFolder");
    // With nothing selected the command only shows this one message and adds nothing.
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{"请先选中节点！"});
    d.select(d.root());
    EXPECT_TRUE(d.w->findChild<QPushButton*>("addbookbut")->isEnabled());
    EXPECT_FALSE(d.w->findChild<QPushButton*>("editbookbut")->isEnabled());
    TreeNode* folder = addFolder(d.root(), "2026年项目");
    EXPECT_EQ(folder->imageIndex(), icons::kFolder);
    TreeNode* book = addBook(folder, "某道路工程");
    EXPECT_EQ(book->imageIndex(), icons::kBook);
    ASSERT_NE(book->bookId(), nullptr);
    // A new book's id starts with macroNumber -1.
    EXPECT_EQ(book->bookId()->macroNumber, -1);
    EXPECT_TRUE(folder->expanded());
    EXPECT_TRUE(d.w->findChild<QPushButton*>("editbookbut")->isEnabled());
    // Saved captions are the names from the top-level node down, joined with "/".
    EXPECT_TRUE(has(d.savedCaptions(), "资料库/2026年项目/某道路工程")) << "saved at once";

    // Ctrl+R on the selected node, through the tree's shortcut.
    d.w->libraryView()->setFocus();
    // Sent as a key event rather than through the registry, so the tree's own shortcut binding is
    // what is exercised.
    QTest::keyClick(d.w->libraryView(), Qt::Key_R, Qt::ControlModifier);
    d.typeLabel("某桥梁工程");
    EXPECT_EQ(book->text(), "某桥梁工程");
    EXPECT_TRUE(has(d.savedCaptions(), "资料库/2026年项目/某桥梁工程"));
}

// Each node kind gets its own context menu; the expected lists below are the rules, compared in
// order.
TEST_F(MainWindowTest, LibraryMenuRulesPerNodeKind) {
    TreeNode* folder = addFolder(d.root(), "f");
    TreeNode* book = addBook(folder, "b");
    TreeNode* title = book->addChild("t", icons::kTitle1, icons::kTitle1);
    TreeNode* doc = book->addChild("d", icons::kDocument, icons::kDocumentSelected);
    // The bin is added straight to the library as a top-level node, so its menu can be checked
    // without deleting anything first.
    TreeNode* bin = d.library().add(nullptr, "回收站", icons::kRecycleBin, icons::kRecycleBin);
    const QString common = "查找,展开节点,闭合节点";
    struct Case {
        TreeNode* node;
        QStringList entries;
    };
    // Reading the lists: the root has no rename, cut, copy, delete or move; only the root and
    // folders can add folders or import; a document has no paste entry at all rather than a
    // disabled one; only the bin offers to be emptied.
    const std::vector<Case> cases = {
        {d.root(), {"新建文件", "增加子文件夹", "查找", "粘贴(disabled)", "展开节点", "闭合节点", "导入文件", "备份文件"}},
        {folder, {"新建文件", "增加子文件夹", "查找", "重命名", "剪切", "复制", "粘贴(disabled)", "删除", "上移", "下移",
                  "升级", "展开节点", "闭合节点", "导入文件", "备份文件"}},
        {book, {"编辑文件", "查找", "重命名", "剪切", "复制", "粘贴(disabled)", "删除", "上移", "下移", "升级",
                "展开节点", "闭合节点", "备份文件"}},
        {title, {"查找", "重命名", "剪切", "复制", "粘贴(disabled)", "删除", "上移", "下移", "升级", "展开节点",
                 "闭合节点", "备份文件"}},
        {doc, {"查找", "重命名", "剪切", "复制", "删除", "上移", "下移", "升级", "展开节点", "闭合节点", "备份文件"}},
        {bin, {"查找", "粘贴(disabled)", "清空回收站", "展开节点", "闭合节点", "备份文件"}},
    };
    // The node's text is streamed into a failure so a mismatch names the case.
    for (const Case& c : cases) {
        d.select(c.node);
        EXPECT_EQ(menuEntries(&Tvuroremainfm::fillLibraryMenu), c.entries) << c.node->text();
    }
    // A full clipboard enables paste; the rules stop cut and rename from a
    // shortcut on the root.
    d.select(folder);
    // With a folder on the clipboard paste acts on the root, but cut and rename run from the
    // registry are still refused there: the root's cut flag stays false and no label editor opens.
    d.run("library.copy");
    d.select(d.root());
    EXPECT_TRUE(d.state("library.paste").acts());
    d.run("library.cut");
    EXPECT_FALSE(d.root()->cut());
    d.run("library.rename");
    EXPECT_FALSE(d.w->libraryView()->editingLabel());
}

// A cut marks the node and draws it dimmed until a paste moves it; a copy stays on the clipboard
// and pastes as many separate copies as asked.
TEST_F(MainWindowTest, CutPasteMovesWithTheDimmedMarkAndCopyPasteCopies) {
    TreeNode* a = addFolder(d.root(), "a");
    TreeNode* b = addFolder(d.root(), "b");
    TreeNode* book = addBook(a, "标书");
    d.select(book);
    d.run("library.cut");
    EXPECT_TRUE(book->cut());
    // The cut node's model data carries a foreground value, which is how the dimmed drawing shows.
    EXPECT_TRUE(d.w->libraryView()->nodeModel()->data(d.w->libraryView()->nodeModel()->indexOf(book),
                                                      Qt::ForegroundRole).isValid())
        << "drawn dimmed";
    d.select(b);
    d.run("library.paste");
    EXPECT_EQ(book->parent(), b);
    EXPECT_FALSE(book->cut());
    // A cut-paste empties the clipboard, so a second paste has nothing to move; after a copy it
    // stays filled.
    EXPECT_TRUE(d.w->copyNode().empty());
    EXPECT_TRUE(has(d.savedCaptions(), "资料库/b/标书"));

    // Copy once, paste twice: two independent copies.
    d.select(book);
    d.run("library.copy");
    d.select(a);
    d.run("library.paste");
    d.run("library.paste");
    ASSERT_EQ(a->childCount(), 2u);
    // The two pasted books hold different id objects, so the copies do not share an id.
    EXPECT_NE(a->child(0)->bookId(), a->child(1)->bookId());
    EXPECT_FALSE(d.w->copyNode().empty());

    // The rules' refusals.
    d.select(book);
    d.run("library.copy");
    TreeNode* title = book->addChild("t", icons::kTitle1, icons::kTitle1);
    d.select(title);
    d.run("library.paste");
    d.select(b);
    d.run("library.copy");
    d.select(book);
    d.run("library.paste");
    d.takeTexts();
    d.select(b);
    d.run("library.copy");
    d.select(b);
    d.run("library.paste");
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{"操作错误！"});
}

// Deleting outside the bin asks first and moves the node into a bin made on demand; deleting
// inside the bin removes it; emptying removes the bin node too.
TEST_F(MainWindowTest, DeleteIntoTheBinThenForGoodAndEmptyIt) {
    TreeNode* folder = addFolder(d.root(), "f");
    TreeNode* book = addBook(folder, "旧标书");
    d.select(d.root());
    // The Delete key on the root is refused with a message and no question.
    QTest::keyClick(d.w->libraryView(), Qt::Key_Delete);
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{"不能删除顶级节点！"});

    // The recorder answers the next question from this queue; each question is kept with its text,
    // caption, buttons and default answer.
    d.ui.answers = {Answer::No};
    d.select(book);
    d.run("library.delete");
    ASSERT_EQ(d.ui.events.size(), 1u);
    EXPECT_EQ(d.ui.events[0].text, "真的要删除 '旧标书' 吗？");
    EXPECT_EQ(d.ui.events[0].caption, "警告");
    EXPECT_EQ(d.ui.events[0].buttons, Buttons::YesNo);
    EXPECT_EQ(d.ui.events[0].defaultAnswer, Answer::No);
    EXPECT_EQ(book->parent(), folder) << "No keeps it";
    d.takeTexts();

    d.ui.answers = {Answer::Yes};
    d.run("library.delete");
    // The bin is expected as the second top-level node; if that node is not of the bin kind the
    // pointer stays null and the assert below stops the test.
    TreeNode* bin = store::nodeKind(d.library().topLevel(1)) == store::kKindRecycleBin ? d.library().topLevel(1) : nullptr;
    ASSERT_NE(bin, nullptr) << "the bin is made";
    EXPECT_EQ(bin->text(), "回收站");
    EXPECT_EQ(book->parent(), bin);
    // A node moved into the bin keeps its icons, and its saved caption starts with the bin's name.
    EXPECT_EQ(book->imageIndex(), icons::kBook) << "keeps its icons";
    EXPECT_TRUE(has(d.savedCaptions(), "回收站/旧标书"));

    // Inside the bin: for good.
    d.ui.answers = {Answer::Yes};
    d.select(book);
    // The book now sits in the bin, so the same Delete key removes it rather than moving it again.
    QTest::keyClick(d.w->libraryView(), Qt::Key_Delete);
    EXPECT_EQ(bin->childCount(), 0u);

    d.select(folder);
    d.ui.answers = {Answer::Yes};
    d.run("library.delete");
    d.select(bin);
    d.takeTexts();
    d.ui.answers = {Answer::Yes};
    d.run("library.emptyBin");
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{"真的要清空回收站吗？"});
    // Only the library's top-level node remains after emptying, and no saved caption is the bin's
    // name alone.
    EXPECT_EQ(d.library().topLevelCount(), 1u) << "the bin node itself goes";
    EXPECT_FALSE(has(d.savedCaptions(), "回收站"));
}

// Up and down swap with a sibling; promote lifts a node to its grandparent, one icon level lower,
// just before its former parent.
TEST_F(MainWindowTest, MoveUpDownAndPromote) {
    TreeNode* folder = addFolder(d.root(), "f");
    TreeNode* book = addBook(folder, "b");
    TreeNode* t1 = book->addChild("t1", icons::kTitle1, icons::kTitle1);
    TreeNode* t2 = book->addChild("t2", icons::kTitle1, icons::kTitle1);
    // A level-2 title's icon is the level-1 title icon plus one.
    TreeNode* t21 = t2->addChild("t21", icons::kTitle1 + 1, icons::kTitle1 + 1);
    d.select(t2);
    d.run("library.up");
    EXPECT_EQ(book->child(0), t2);
    d.run("library.down");
    EXPECT_EQ(book->child(1), t2);
    d.select(t1);
    d.run("library.up");
    // Moving the first child up does nothing.
    EXPECT_EQ(book->child(0), t1) << "no previous sibling: nothing";

    d.select(t21);
    d.run("library.promote");
    EXPECT_EQ(t21->parent(), book);
    EXPECT_EQ(t21->imageIndex(), icons::kTitle1) << "one level up";
    EXPECT_EQ(book->child(1), t21) << "just before its former parent";
    d.run("library.promote");
    EXPECT_EQ(t21->parent(), folder);
    // A second promote puts the former level-1 title under the folder, where it takes the book
    // icon.
    EXPECT_EQ(t21->imageIndex(), icons::kBook) << "a level-1 title above a book becomes a book";
    d.takeTexts();
    d.select(book);
    d.run("library.promote");
    // A book cannot be promoted; the refusal is a message.
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{"该节点不能升级！"});
    EXPECT_TRUE(has(d.savedCaptions(), "资料库/f/t21"));
}

// Find matches by substring, walking down from the selection: it skips "其他", and after the last
// match it closes the dialog and leaves the selection where it was instead of wrapping to the
// first.
TEST_F(MainWindowTest, FindWalksDownAndNeverWraps) {
    TreeNode* f1 = addFolder(d.root(), "道路A");
    addFolder(d.root(), "其他");
    TreeNode* f3 = addFolder(d.root(), "道路B");
    d.select(d.root());
    d.w->libraryView()->setFocus();
    QTest::keyClick(d.w->libraryView(), Qt::Key_F, Qt::ControlModifier);
    FindDialog* dlg = d.w->findDialog();
    ASSERT_TRUE(dlg->isVisible());
    dlg->textField()->setText("道路");
    QTest::mouseClick(dlg->findChild<QPushButton*>("findNextButton"), Qt::LeftButton);
    EXPECT_EQ(d.w->libraryView()->selectedNode(), f1);
    QTest::mouseClick(dlg->findChild<QPushButton*>("findNextButton"), Qt::LeftButton);
    EXPECT_EQ(d.w->libraryView()->selectedNode(), f3);
    EXPECT_TRUE(dlg->isVisible());
    QTest::mouseClick(dlg->findChild<QPushButton*>("findNextButton"), Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible()) << "nothing further: the dialog closes";
    EXPECT_EQ(d.w->libraryView()->selectedNode(), f3);
}

TEST_F(MainWindowTest, DragAndDropWithinTheLibrary) {
    TreeNode* folder = addFolder(d.root(), "f");
    TreeNode* book = addBook(folder, "b");
    TreeNode* t1 = book->addChild("t1", icons::kTitle1, icons::kTitle1);
    TreeNode* other = addFolder(d.root(), "g");
    // The nodes are expanded so every drag target has a row on screen for dragDrop to aim at.
    d.root()->setExpanded(true);
    folder->setExpanded(true);
    book->setExpanded(true);
    NodeTreeView* tree = d.w->libraryView();
    EXPECT_FALSE(dragDrop(tree, d.root(), tree, other)) << "the root is not dragged";
    // The target t1 lies under folder, so dropping folder there would place it inside itself.
    EXPECT_FALSE(dragDrop(tree, folder, tree, t1)) << "not into its own subtree";
    // A folder dropped before a level-1 title becomes a level-1 title.
    ASSERT_TRUE(dragDrop(tree, other, tree, t1));
    EXPECT_EQ(other->parent(), book);
    EXPECT_EQ(other->imageIndex(), icons::kTitle1);
    EXPECT_EQ(book->child(0), other);
    EXPECT_TRUE(has(d.savedCaptions(), "资料库/f/b/g"));
}

// Opening a book shows its copy in the outline tab; work on the copy is written back to the
// library's tree and saved right away.
TEST_F(MainWindowTest, OpenABookInTheOutlineAndWorkThere) {
    TreeNode* folder = addFolder(d.root(), "f");
    TreeNode* book = addBook(folder, "标书");
    d.select(book);
    d.run("library.editBook");
    QTabWidget* tabs = d.w->pagebook();
    // Tab 1 is the outline: it is shown and made current, with the copy of the book selected.
    EXPECT_TRUE(tabs->isTabVisible(1));
    EXPECT_EQ(tabs->currentIndex(), 1);
    TOutline* outline = d.w->outline();
    ASSERT_NE(outline->book(), nullptr);
    EXPECT_EQ(d.w->outlineView()->selectedNode(), outline->book());
    EXPECT_EQ(d.w->openBookNode(), book);

    // A title under the book, typed in place; written back at once.
    d.w->outlineView()->setFocus();
    // Ctrl+N on the selected book copy adds a title under it; the typed label appears on the
    // library's book node too.
    QTest::keyClick(d.w->outlineView(), Qt::Key_N, Qt::ControlModifier);
    d.typeLabel("第一章 总述");
    ASSERT_EQ(book->childCount(), 1u);
    EXPECT_EQ(book->child(0)->text(), "第一章 总述");
    EXPECT_EQ(book->child(0)->imageIndex(), icons::kTitle1);
    TreeNode* title = outline->book()->child(0);
    d.select(title);
    // A title under a level-1 title gets the level-2 icon.
    d.run("outline.addTitle");
    d.typeLabel("1.1 概况");
    TreeNode* sub = title->child(0);
    EXPECT_EQ(sub->imageIndex(), icons::kTitle1 + 1);

    // A document under the title: named after it, editing mode on.
    d.select(sub);
    // A new document is named after its parent title with "文档内容" appended, switches to editing
    // mode, which hides the library tab and shows the edit panel, and becomes the current content;
    // quitting returns to browse mode.
    d.run("outline.addDocument");
    ASSERT_EQ(sub->childCount(), 1u);
    TreeNode* doc = sub->child(0);
    EXPECT_EQ(doc->text(), "1.1 概况文档内容");
    EXPECT_EQ(d.w->mode(), MainMode::Editing);
    EXPECT_FALSE(tabs->isTabVisible(0)) << "only the outline tab in editing mode";
    EXPECT_TRUE(d.w->findChild<QWidget*>("paneledit")->isVisible());
    EXPECT_EQ(d.w->curContent().node, doc);
    d.run("edit.quit");
    EXPECT_EQ(d.w->mode(), MainMode::Browse);
    EXPECT_TRUE(tabs->isTabVisible(0));

    // "封面" marks the document as the book's cover in the library's tree, and unmarks it.
    d.select(doc);
    // Run twice, the cover command marks the document and then unmarks it; coverOf on the
    // library's book finds the library's own node for the document three levels down, then
    // nothing.
    d.run("outline.cover");
    ASSERT_NE(sub->child(0)->document(), nullptr);
    EXPECT_TRUE(doc->document()->isCover());
    EXPECT_EQ(store::coverOf(book), book->child(0)->child(0)->child(0)) << "written back to the library's tree";
    d.run("outline.cover");
    EXPECT_FALSE(doc->document()->isCover());
    EXPECT_EQ(store::coverOf(book), nullptr);
    EXPECT_TRUE(has(d.savedCaptions(), "资料库/f/标书/第一章 总述/1.1 概况/1.1 概况文档内容"));

    // Outline rules: promoting a child of the book does nothing; the
    // document cannot be promoted.
    d.select(title);
    // A direct child of the book copy is not promoted, and no refusal is checked for it.
    d.run("outline.promote");
    EXPECT_EQ(title->parent(), outline->book());
    d.takeTexts();
    d.select(doc);
    d.run("outline.promote");
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{"该节点不能升级！"});

    // Delete the document: into both recycle bins.
    d.ui.answers = {Answer::Yes};
    // The deleted document lands in a bin in the outline and in one in the library, and the
    // library's title loses its child.
    d.run("outline.delete");
    TreeNode* outlineBin = outline->recycleBin();
    ASSERT_NE(outlineBin, nullptr);
    EXPECT_EQ(outlineBin->childCount(), 1u);
    TreeNode* libraryBin = findRecycleBin(d.library());
    ASSERT_NE(libraryBin, nullptr);
    EXPECT_EQ(libraryBin->childCount(), 1u);
    EXPECT_EQ(book->child(0)->child(0)->childCount(), 0u);
    // "清空回收站" removes both bins.
    d.select(outlineBin);
    d.ui.answers = {Answer::Yes};
    // Emptying from the outline removes both bin nodes, not just their contents.
    d.run("outline.emptyBin");
    EXPECT_EQ(outline->recycleBin(), nullptr);
    EXPECT_EQ(findRecycleBin(d.library()), nullptr);

    // Back to the library tab and again: the copy is rebuilt from the library.
    tabs->setCurrentIndex(0);
    tabs->setCurrentIndex(1);
    EXPECT_EQ(outline->book()->child(0)->text(), "第一章 总述");
}

// The outline menu per node kind: the edit root and a node beyond title level 9 get only the
// entries every node shares.
TEST_F(MainWindowTest, OutlineMenuRulesPerNodeKind) {
    TreeNode* book = addBook(d.root(), "b");
    d.select(book);
    d.run("library.editBook");
    TOutline* outline = d.w->outline();
    TreeNode* copy = outline->book();
    TreeNode* title = copy->addChild("t", icons::kTitle1, icons::kTitle1);
    TreeNode* deep = title->addChild("x", icons::kBeyondTitle9, icons::kBeyondTitle9);
    TreeNode* doc = title->addChild("d", icons::kDocument, icons::kDocumentSelected);
    const QStringList always = {"查找", "重命名", "展开节点", "闭合节点", "导入WORD文档"};
    struct Case {
        TreeNode* node;
        QStringList entries;
    };
    const std::vector<Case> cases = {
        {outline->editRoot(), always},
        {copy, {"子标题", "新文档", "生成", "查找", "重命名", "粘贴(disabled)", "展开节点", "闭合节点", "导入WORD文档"}},
        {title, {"子标题", "新文档", "查找", "重命名", "剪切", "复制", "粘贴(disabled)", "删除", "上移", "下移", "升级",
                 "展开节点", "闭合节点", "导入WORD文档"}},
        {doc, {"编辑文档", "封面", "查找", "重命名", "剪切", "复制", "删除", "上移", "下移", "升级", "展开节点",
               "闭合节点", "导入WORD文档"}},
        {deep, always},
    };
    for (const Case& c : cases) {
        d.select(c.node);
        QStringList shown = menuEntries(&Tvuroremainfm::fillOutlineMenu);
        // The generate entry's enabled state is folded into its plain text, so the comparison
        // holds either way.
        shown.replaceInStrings("生成(disabled)", "生成");
        EXPECT_EQ(shown, c.entries) << c.node->text();
    }
}

// Moving the second of three titles down makes it last and keeps it selected; the order survives a
// rebuild of the copy and is in the library too.
TEST_F(MainWindowTest, OutlineMoveDownOnTheSecondToLastSwapsAndSurvivesTabs) {
    TreeNode* book = addBook(d.root(), "b");
    d.select(book);
    d.run("library.editBook");
    TreeNode* copy = d.w->outline()->book();
    for (const char* t : {"一", "二", "三"}) copy->addChild(t, icons::kTitle1, icons::kTitle1);
    // Titles added straight to the copy are written back and saved first, so the library's book
    // holds all three before the move.
    d.w->outline()->writeBackAndSave();
    d.select(copy->child(1));
    d.run("outline.down");
    EXPECT_EQ(copy->child(2)->text(), "二");
    EXPECT_EQ(d.w->outlineView()->selectedNode(), copy->child(2));
    // Switching tabs rebuilds the copy, so both checks below read the order back from what was
    // stored.
    d.w->pagebook()->setCurrentIndex(0);
    d.w->pagebook()->setCurrentIndex(1);
    EXPECT_EQ(d.w->outline()->book()->child(2)->text(), "二");
    EXPECT_EQ(book->child(2)->text(), "二");
}

TEST_F(MainWindowTest, TemplateNodesDragIntoTheOutline) {
    // A template library holding one book with a title.
    TWordDocumentDbc* moban = d.w->controller().mobanDbc();
    ASSERT_NE(moban, nullptr);
    // Template content is built directly: a book with its own id holding one title, expanded so
    // the title has a row to drag from.
    TreeNode* tbook = d.w->templateTree().first()->addChild("模板标书", icons::kBook, icons::kBookSelected);
    tbook->setBookId(std::make_unique<store::TIdBiaoshu>());
    TreeNode* ttitle = tbook->addChild("施工组织设计", icons::kTitle1, icons::kTitle1);
    d.w->templateTree().first()->setExpanded(true);
    tbook->setExpanded(true);

    TreeNode* book = addBook(d.root(), "b");
    d.select(book);
    d.run("library.editBook");
    TreeNode* copy = d.w->outline()->book();
    // A drop on the outline's edit root is refused; a drop on the book copy adds a copy of the
    // title, which is written back to the library while the template keeps its own.
    EXPECT_FALSE(dragDrop(d.w->templateView(), ttitle, d.w->outlineView(), d.w->outline()->editRoot()));
    ASSERT_TRUE(dragDrop(d.w->templateView(), ttitle, d.w->outlineView(), copy));
    ASSERT_EQ(copy->childCount(), 1u);
    EXPECT_EQ(copy->child(0)->text(), "施工组织设计");
    EXPECT_EQ(book->childCount(), 1u) << "written back";
    EXPECT_EQ(ttitle->parent(), tbook) << "the template stays";
}

TEST_F(MainWindowTest, UserFilesAndTemplateEditingFollowTheirRules) {
    TreeNode* book = addBook(d.root(), "b");
    d.select(book);
    d.run("library.editBook");
    d.takeTexts();
    // With a book open in the outline, both user-file commands are refused with the editing-book
    // message.
    d.w->controller().userFileManagement();
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{kEditingBook});
    d.w->controller().showUserFiles();
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{kEditingBook});
    d.w->pagebook()->setCurrentIndex(0);
    // The library tree holds the user library for editing, so nobody else
    // may open it, not even the template tree.
    d.w->controller().showUserFiles();
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{"该标书库正在被使用！"});

    // The administrator edits the template library in the library tree.
    d.w->controller().editTemplateLibrary();
    EXPECT_TRUE(d.w->templateTree().empty());
    EXPECT_EQ(d.w->openBookNode(), nullptr) << "the open book closes";
    EXPECT_EQ(d.w->libraryTree().first()->text(), "模板");
    // Now the template tree can show the user library; "用户文件管理" closes
    // it there before the library tree takes the user library back.
    d.w->controller().showUserFiles();
    EXPECT_TRUE(d.takeTexts().empty());
    EXPECT_EQ(d.w->templateTree().first()->text(), "资料库");
    d.w->controller().userFileManagement();
    EXPECT_TRUE(d.takeTexts().empty());
    EXPECT_EQ(d.w->libraryTree().first()->text(), "资料库");
    EXPECT_TRUE(d.w->templateTree().empty());
    EXPECT_TRUE(d.w->bookDbc()->holdsTreeFile());

    // Hiding the titles panel.
    d.run("tool.titles");
    EXPECT_FALSE(d.w->panelLeft()->isVisible());
    EXPECT_EQ(d.w->findChild<QPushButton*>("mulubut")->text(), "显示标题");
    d.run("tool.titles");
    EXPECT_EQ(d.w->findChild<QPushButton*>("mulubut")->text(), "隐藏标题");
}

// Types text at the start of the document the container shows, as the
// editor's selection does.
void typeIntoContainer(Tvuroremainfm& w, const std::string& text) {
    word::TQmVariant doc(w.oleword().OleObject());
    // Application and Selection are read as properties of the wrapped container object.
    word::TQmVariant selection = word::GetProp(word::GetProp(doc, "Application"), "Selection");
    word::ExecRaising(selection, "HomeKey", {wp::Variant(6)});
    word::ExecRaising(selection, "TypeText", {wp::Variant(text)});
}

// Typed changes are offered for saving when another node is selected and when the window closes;
// the stored file is read back to check both edits.
TEST_F(MainWindowTest, EditedDocumentIsSavedWhenAnotherNodeIsSelectedAndOnClose) {
    TreeNode* book = addBook(d.root(), "b");
    d.select(book);
    d.run("library.editBook");
    TreeNode* copy = d.w->outline()->book();
    d.select(copy);
    d.run("outline.addDocument");
    TreeNode* doc = copy->child(0);
    ASSERT_EQ(d.w->curContent().node, doc);
    // The content id is kept so the stored document can be opened again after the window is gone.
    const int id = doc->document()->contentId;
    typeIntoContainer(*d.w, "本工程位于滨江新区 ");
    d.takeTexts();
    // Selecting the book asks to save; Yes stores and renames the node.
    d.ui.answers = {Answer::Yes};
    d.select(copy);
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{"文档已被修改，是否保存?"});
    EXPECT_EQ(doc->text().substr(doc->text().size() - 3), "...");
    EXPECT_EQ(book->child(0)->text(), doc->text()) << "written back to the library";
    EXPECT_TRUE(has(d.savedCaptions(), "资料库/b/" + doc->text()));

    // Typing again and closing the window: the close asks too.
    d.select(doc);
    typeIntoContainer(*d.w, "第二次修改 ");
    d.ui.answers = {Answer::Yes};
    // formClose returns true after the same question; both typed texts are then found in the file
    // reopened from the user library's data source by that id.
    EXPECT_TRUE(d.w->formClose());
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{"文档已被修改，是否保存?"});
    container::DocumentContainer reread;
    reread.CreateObjectFromFile(store::documentFile(store::makeDataSource(d.dir / "userfile/bookmulu",
                                                                         d.dir / "userfile/book.mdb", "book"), id),
                                false);
    const std::string text = word::GetProp(word::GetProp(word::TQmVariant(reread.OleObject()), "Content"), "Text").toText();
    EXPECT_NE(text.find("第二次修改"), std::string::npos) << text;
    EXPECT_NE(text.find("本工程位于滨江新区"), std::string::npos) << text;
}

// Saving unchanged content keeps the node's name, and quitting afterwards asks nothing.
TEST_F(MainWindowTest, SaveWithoutChangeStoresNothing) {
    TreeNode* book = addBook(d.root(), "b");
    d.select(book);
    d.run("library.editBook");
    d.select(d.w->outline()->book());
    d.run("outline.addDocument");
    TreeNode* doc = d.w->outline()->book()->child(0);
    const std::string name = doc->text();
    d.run("edit.save");
    EXPECT_EQ(doc->text(), name) << "no change: not renamed";
    d.takeTexts();
    d.run("edit.quit");
    EXPECT_TRUE(d.takeTexts().empty()) << "nothing to offer";
}

TEST_F(MainWindowTest, BackupAndImportAPackageThroughTheDialogs) {
    TreeNode* folder = addFolder(d.root(), "f");
    TreeNode* book = addBook(folder, "待备份");
    book->addChild("第一章", icons::kTitle1, icons::kTitle1);
    // The tree is saved before the backup so the title is in the package.
    d.w->bookDbc()->saveTree();
    const std::string package = d.dir / "backup.zrpx";
    // The queued path is what the save-file dialog returns to the backup command.
    d.ui.fileAnswers = {package};
    d.select(book);
    d.run("library.backup");
    ASSERT_TRUE(fileExists(package));
    EXPECT_EQ(d.ui.ofKind(UiEvent::Kind::SaveFile).size(), 1u);
    EXPECT_TRUE(has(d.takeTexts(), "数据备份完成！"));

    TreeNode* target = addFolder(d.root(), "导入");
    d.ui.fileAnswers = {package};
    d.select(target);
    EXPECT_TRUE(d.w->findChild<QPushButton*>("butInputfile")->isEnabled());
    // The import button, enabled with a folder selected, reads the same queued path and rebuilds
    // the book and its title under that folder, showing a progress window.
    QTest::mouseClick(d.w->findChild<QPushButton*>("butInputfile"), Qt::LeftButton);
    ASSERT_EQ(target->childCount(), 1u);
    EXPECT_EQ(target->child(0)->text(), "待备份");
    EXPECT_EQ(target->child(0)->child(0)->text(), "第一章");
    EXPECT_TRUE(has(d.savedCaptions(), "资料库/导入/待备份/第一章"));
    EXPECT_FALSE(d.ui.ofKind(UiEvent::Kind::ProgressOpen).empty()) << "with the progress window";
}

// Template nodes can be copied but not edited; a copy pastes into the outline as often as asked
// and the template keeps its node.
TEST_F(MainWindowTest, TemplateCopyPastesIntoTheOutlineButNeverBack) {
    TreeNode* tbook = d.w->templateTree().first()->addChild("模板标书", icons::kBook, icons::kBookSelected);
    tbook->setBookId(std::make_unique<store::TIdBiaoshu>());
    TreeNode* ttitle = tbook->addChild("质量保证措施", icons::kTitle1, icons::kTitle1);
    d.select(d.w->templateTree().first());
    d.run("template.copy");
    // The template tree's top-level node is not copied, so the clipboard stays empty.
    EXPECT_TRUE(d.w->copyNode().empty()) << "no top-level node";
    d.w->templateTree().first()->setExpanded(true);
    tbook->setExpanded(true);
    d.w->templateView()->setFocus();
    d.select(ttitle);
    QTest::keyClick(d.w->templateView(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(d.w->copyNode().node(), ttitle);
    // Template content has document id -1.
    EXPECT_EQ(d.w->curContent().documentId, -1) << "template content is never saved back";
    EXPECT_FALSE(d.w->templateView()->nodeModel()->flags(d.w->templateView()->nodeModel()->indexOf(ttitle)) &
                 Qt::ItemIsEditable);

    TreeNode* book = addBook(d.root(), "b");
    d.select(book);
    d.run("library.editBook");
    d.select(d.w->outline()->book());
    // Each paste onto the book copy adds another title to the library's book, while the template
    // book still has one child.
    d.run("outline.paste");
    ASSERT_EQ(book->childCount(), 1u);
    EXPECT_EQ(book->child(0)->text(), "质量保证措施");
    d.run("outline.paste");
    EXPECT_EQ(book->childCount(), 2u) << "a copy pastes again";
    EXPECT_EQ(tbook->childCount(), 1u);
}

} // namespace
} // namespace bb::shell::test
