// The tool windows of the main window, driven as a person drives them: the
// people dialog, the duration calculator, batch replacement, the update
// notice, about and help. What they change is checked in the real core.
#include "desktop_fixture.h"

#include "common/file_util.h"
#include "common/ini.h"
#include "shell/about_window.h"
#include "shell/duration_window.h"
#include "shell/macro_set_window.h"
#include "shell/main_controller.h"
#include "shell/people_dialog.h"
#include "shell/update_notice.h"
#include "store/tree_file.h"
#include "update/auto_update.h"
#include "word/ole_word_command.h"
#include "word/qm_variant.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace bb::shell::test {
namespace {

using word::GetProp;
using word::TQmVariant;

template <class W> W* topLevel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<W*>(w); found && found->isVisible()) return found;
    return nullptr;
}

QPushButton* buttonOf(QWidget* w, const char* name) { return w->findChild<QPushButton*>(name); }

// ---- People and passwords ----

TEST(PeopleDialog, AdministratorManagesPeopleAndPasswords) {
    // Each test builds its own Desktop, so the people changes made here do not reach the other
    // tests through this object.
    Desktop d;
    ASSERT_TRUE(d.start());
    // This is a reference to the people store inside the core. The checks below read the stored
    // result directly rather than what the dialog shows.
    TPeoplemanage& people = d.w->controller().manage().people();
    EXPECT_TRUE(d.state("main.people").enabled);
    // The menu entry opens the dialog modally.
    QString title;
    // The dialog opens modally, so the handler is registered before the run that opens it. Closing
    // the dialog from the handler lets d.run return.
    onNextModal([&title](QWidget* modal) {
        title = modal->windowTitle();
        modal->close();
    });
    d.run("main.people");
    EXPECT_EQ(title, "修改密码");

    // A second dialog is built directly on the same manage object. Its click handlers can then be
    // called one by one without any modal loop.
    TPasswordsetfm dlg(d.w->controller().manage(), d.w.get());
    EXPECT_EQ(dlg.edtname()->text(), "管理员");
    EXPECT_TRUE(dlg.edtname()->isReadOnly());
    EXPECT_TRUE(dlg.peoplePageShown());
    EXPECT_EQ(dlg.pgcPeopleManage()->tabText(0), "密码修改");
    EXPECT_EQ(dlg.pgcPeopleManage()->tabText(1), "人员管理");
    // The password tab comes first and is the one selected when the dialog opens.
    EXPECT_EQ(dlg.pgcPeopleManage()->currentIndex(), 0);
    // All three password fields start with the same text, masked and limited to 12 characters.
    for (QLineEdit* e : {dlg.edtoldpassword(), dlg.edtnewpassword(), dlg.edtnewpassword2()}) {
        EXPECT_EQ(e->text(), "58207419");
        EXPECT_EQ(e->echoMode(), QLineEdit::Password);
        EXPECT_EQ(e->maxLength(), 12);
    }
    EXPECT_EQ(dlg.edtPeoplename()->text(), "操作员1");
    EXPECT_FALSE(dlg.cbbPeople()->isEditable());
    // Discards the messages gathered so far, so the next takeTexts returns only the results of
    // adding.
    d.takeTexts();

    // Adding, a second time, and a name differing only in letter case.
    dlg.btnAddPeopleClick();
    // The click just before this line added the name already in the box, 操作员1. Next, "Zhang" is
    // accepted, "zhang" is refused as a duplicate although only its case differs, and 操作员1 is
    // refused a second time.
    dlg.edtPeoplename()->setText("Zhang");
    dlg.btnAddPeopleClick();
    dlg.edtPeoplename()->setText("zhang");
    dlg.btnAddPeopleClick();
    dlg.edtPeoplename()->setText("操作员1");
    dlg.btnAddPeopleClick();
    // Every adding message, success included, is a warning with the same caption.
    for (const UiEvent& e : d.ui.events) {
        EXPECT_EQ(e.caption, "警告");
        EXPECT_EQ(e.icon, MessageIcon::Warning);
    }
    EXPECT_EQ(d.takeTexts(), (std::vector<std::string>{"增加成功！", "增加成功！", "该用户已存在！", "该用户已存在！"}));
    QStringList listed;
    for (int i = 0; i < dlg.cbbPeople()->count(); ++i) listed << dlg.cbbPeople()->itemText(i);
    // The combo keeps insertion order: the administrator, then the two accepted names. "zhang"
    // never appears in it.
    EXPECT_EQ(listed, (QStringList{"管理员", "操作员1", "Zhang"}));
    // A person added through the dialog can log in with kDefaultPassword.
    EXPECT_EQ(people.checkPassword("Zhang", kDefaultPassword), kPeopleOk);

    // Deleting the chosen person; the list follows.
    dlg.cbbPeople()->setCurrentText("Zhang");
    // Deletes the person the combo currently shows. Afterwards the combo falls back to index 0.
    dlg.btnDelPeopleClick();
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{"删除成功！"});
    EXPECT_EQ(dlg.cbbPeople()->findText("Zhang"), -1);
    EXPECT_EQ(dlg.cbbPeople()->currentIndex(), 0);
    // kPeopleMissing, rather than a wrong-password code, shows that the person record itself is
    // gone from the core.
    EXPECT_EQ(people.checkPassword("Zhang", kDefaultPassword), kPeopleMissing);

    // Passwords: the old one is checked first, then the two new ones.
    struct Case {
        // message is null when the change should succeed without any message.
        const char *old, *neu, *again, *message;
    };
    // The old password is checked before the new pair. In the first case the new pair also
    // differs, but only the old-password message appears. The second case passes that check and
    // fails on the mismatch. The third succeeds with non-ASCII text.
    const Case cases[] = {
        {"wrong", "a1", "b2", "输入的旧密码不正确！"},
        {"58207419", "a1", "b2", "输入的新密码不一致！"},
        {"58207419", "新密码x", "新密码x", nullptr},
    };
    // The cases share one dialog and run in order. The third case changes the administrator's
    // password, which the checks after the loop rely on.
    for (const Case& c : cases) {
        dlg.edtoldpassword()->setText(QString::fromUtf8(c.old));
        dlg.edtnewpassword()->setText(QString::fromUtf8(c.neu));
        dlg.edtnewpassword2()->setText(QString::fromUtf8(c.again));
        dlg.okbutClick();
        EXPECT_EQ(d.takeTexts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
    EXPECT_EQ(people.checkPassword("管理员", "新密码x"), kPeopleOk);
    // EXPECT_NE accepts any failure code for the replaced password.
    EXPECT_NE(people.checkPassword("管理员", "58207419"), kPeopleOk);
}

// When a non-administrator is the current user, the people tab stays hidden and only that user's
// own password can be changed.
TEST(PeopleDialog, OthersSeeOnlyTheirPassword) {
    Desktop d;
    ASSERT_TRUE(d.start());
    TPeoplemanage& people = d.w->controller().manage().people();
    // The person is added straight through the core, so this test does not depend on the dialog's
    // adding path.
    ASSERT_EQ(people.addPerson("操作员1", kDefaultPassword), kPeopleOk);
    // The current user is set before the dialog is built, because the name field and the tab
    // visibility are checked right after it is shown.
    people.setCurrentUser("操作员1");
    TPasswordsetfm dlg(d.w->controller().manage(), d.w.get());
    dlg.show();
    EXPECT_EQ(dlg.edtname()->text(), "操作员1");
    EXPECT_FALSE(dlg.peoplePageShown());
    EXPECT_EQ(dlg.pgcPeopleManage()->tabBar()->isTabVisible(1), false);
    // Only the new pair is typed. The old-password field keeps what the dialog filled in, and the
    // change still succeeds.
    dlg.edtnewpassword()->setText("pw2");
    dlg.edtnewpassword2()->setText("pw2");
    dlg.okbutClick();
    EXPECT_EQ(people.checkPassword("操作员1", "pw2"), kPeopleOk);
    people.setCurrentUser("管理员");
}

// ---- Duration ----

TEST(DurationWindow, DaysAndEndDateFollowEachOther) {
    Desktop d;
    ASSERT_TRUE(d.start());
    // The menu command shows the calculator without blocking. topLevel then finds it among the
    // visible top-level windows.
    d.run("tool.duration");
    TfmJSGongqi* w = topLevel<TfmJSGongqi>();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isModal());  // shown without waiting
    EXPECT_EQ(w->windowTitle(), "工期日历计算工具");
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(w->btnOk()->text(), "退出");
    QStringList labels;
    for (QLabel* l : w->findChildren<QLabel*>()) labels << l->text();
    // The comparison includes the order in which findChildren returns the three labels.
    EXPECT_EQ(labels, (QStringList{"开始时间：", "结束时间：", "工期天数："}));
    // Opening values: 8 July 2010, the end 13.2 s after the start.
    EXPECT_EQ(w->dtpStart()->date(), QDate(2010, 7, 8));
    EXPECT_EQ(w->dtpEnd()->date(), QDate(2010, 7, 8));
    // The start and end fall on the same date and the count is 1, so a day counts itself.
    EXPECT_EQ(w->edtGongqi()->text(), "1");

    w->dtpStart()->setDate(QDate(2011, 3, 1));
    w->dtpEnd()->setDate(QDate(2011, 3, 31));
    // The count is inclusive: 1 to 31 March gives 31 − 1 + 1 = 31.
    EXPECT_EQ(w->edtGongqi()->text(), "31");
    w->dtpEnd()->setDate(QDate(2011, 2, 26));  // 3 days before: the times of day make it −1
    EXPECT_EQ(w->edtGongqi()->text(), "-1");

    // Typing: only digits and backspace reach the field.
    w->edtGongqi()->clear();
    EXPECT_EQ(w->dtpEnd()->date(), QDate(2011, 2, 26));  // a blank field changes nothing
    // Of the keys typed, only '1' and '0' reach the field, leaving 10. Ten days from 1 March,
    // counted inclusively, ends on 10 March.
    QTest::keyClicks(w->edtGongqi(), "1a-. 0");
    EXPECT_EQ(w->edtGongqi()->text(), "10");
    EXPECT_EQ(w->dtpEnd()->date(), QDate(2011, 3, 10));
    // Two backspaces empty the field, which changes nothing. Typing 0 then gives end = start + 0 −
    // 1, which is 28 February in 2011.
    QTest::keyClick(w->edtGongqi(), Qt::Key_Backspace);
    QTest::keyClick(w->edtGongqi(), Qt::Key_Backspace);
    QTest::keyClicks(w->edtGongqi(), "0");
    EXPECT_EQ(w->dtpEnd()->date(), QDate(2011, 2, 28));  // 0 days: the day before the start
    // None of the typed edits above raised a message.
    EXPECT_TRUE(d.takeTexts().empty());

    // Pasting what is no number: the conversion error, the end kept.
    w->edtGongqi()->clear();
    // A paste skips the per-key filter, so the non-digit text reaches the field and the integer
    // conversion reports it.
    QApplication::clipboard()->setText("12天");
    QTest::keyClick(w->edtGongqi(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w->edtGongqi()->text(), "12天");
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{"“12天”不是有效的整数！"});
    EXPECT_EQ(w->dtpEnd()->date(), QDate(2011, 2, 28));
    // A number of days no date picker can show.
    w->edtGongqi()->setText("99999999");
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{tools::kDaysOutOfRange});
    EXPECT_EQ(w->dtpEnd()->date(), QDate(2011, 2, 28));

    // A second press opens a second calculator; "退出" closes one.
    d.run("tool.duration");
    int open = 0;
    for (QWidget* t : QApplication::topLevelWidgets()) open += qobject_cast<TfmJSGongqi*>(t) && t->isVisible();
    // Each run opens a new calculator instead of raising the one already open.
    EXPECT_EQ(open, 2);
    // A QPointer becomes null only when the object is deleted. Waiting on it shows that 退出
    // destroys the window rather than just hiding it.
    QPointer<TfmJSGongqi> gone(w);
    w->btnOk()->click();
    // qWaitFor keeps events running for up to 2 s, so a deletion posted to the event loop can
    // complete.
    EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 2000));
    // Closes the second calculator so no window is left over for the next test.
    for (QWidget* t : QApplication::topLevelWidgets())
        if (qobject_cast<TfmJSGongqi*>(t)) t->close();
}

// ---- Batch replacement ----

struct MacroWindowTest : ::testing::Test {
    Desktop d;
    TreeNode* book = nullptr;  // in the library

    // Builds a library book with one title and one document, which ends in editing mode. A
    // sentence is then typed at offset 0, and later selections index its characters.
    void SetUp() override {
        ASSERT_TRUE(d.start());
        d.select(d.root());
        d.run("library.addBook");
        // addBook leaves the new book selected, so the library view can return it here.
        book = d.w->libraryView()->selectedNode();
        d.typeLabel("某工程投标文件");
        // Opens the book in the outline, where the title and the document are added next.
        d.run("library.editBook");
        d.select(d.w->outline()->book());
        d.run("outline.addTitle");
        d.typeLabel("投标函");
        d.select(d.w->outline()->book()->child(0));
        d.run("outline.addDocument");  // editing mode, the new document shown
        ASSERT_TRUE(d.w->editing());
        auto sel = d.w->oleword().selection();
        // Collapses the selection to offset 0 so that TypeText inserts at the start of the
        // document.
        sel->start = sel->end = 0;
        word::Exec(GetProp(GetProp(document(), "Application"), "Selection"), "TypeText",
                   wp::Variant(std::string("XX工程的投标，由某公司承建。")));
        d.takeTexts();
    }
    // Wraps the editor's current automation object. It is fetched again on every call.
    TQmVariant document() { return TQmVariant(d.w->oleword().OleObject()); }
    // Sets the editor selection by character offsets. Equal start and end give a cursor with
    // nothing selected.
    void select(int start, int end) {
        auto sel = d.w->oleword().selection();
        sel->start = start;
        sel->end = end;
    }
    // Reads the automation Bookmarks collection, whose items are numbered from 1 to Count.
    std::vector<std::string> bookmarks() {
        std::vector<std::string> names;
        TQmVariant marks = GetProp(document(), "Bookmarks");
        for (int i = 1; i <= GetProp(marks, "Count").toInt(); ++i)
            names.push_back(GetProp(word::GetPropAt(marks, "Item", i), "Name").toText());
        return names;
    }
    // Returns the window that the command showed, or null if none is visible.
    TfmMarcoSet* open() {
        d.run("edit.macros");
        return topLevel<TfmMarcoSet>();
    }
};

TEST_F(MacroWindowTest, OpensBesideItsButtonWithoutWaiting) {
    TfmMarcoSet* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "批量替换设置");
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->parentWidget(), d.w.get());  // owned: it stays above the main window
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    auto* b = d.w->findChild<QPushButton*>("btnMarco");
    // The window's top-left corner sits at the right edge of the main window's btnMarco, in global
    // coordinates.
    EXPECT_EQ(w->pos(), b->mapToGlobal(QPoint(b->width(), 0)));
    QTableWidget* grid = w->gridMarco();
    EXPECT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "替换名");
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), "替换内容");
    // A new book has no saved replacements, so the grid starts empty.
    EXPECT_EQ(grid->rowCount(), 0);
    QStringList buttons;
    for (const char* n : {"btnAdd", "btnEdit", "btnDel", "btnBangding", "btnRemove", "btnExit"})
        buttons << buttonOf(w, n)->text();
    EXPECT_EQ(buttons, (QStringList{"添加", "修改", "删除", "绑定", "解除", "退出"}));
    // Closing by other means than "退出" saves nothing.
    w->close();
    // File number 1 is the one the first save creates, as the next test shows. A macroNumber of -1
    // means none has been assigned yet.
    EXPECT_FALSE(fileExists(store::macroFile(d.w->bookDbc()->dataSource(), 1)));
    EXPECT_EQ(book->bookId()->macroNumber, -1);
}

TEST_F(MacroWindowTest, EditsBindsAndSavesTheBooksMacros) {
    TfmMarcoSet* w = open();
    ASSERT_NE(w, nullptr);
    QTableWidget* grid = w->gridMarco();
    // Types a name and clicks 添加. A row is added only when the name is accepted.
    auto addRow = [&](const char* name) {
        w->edtMarcoName()->setText(QString::fromUtf8(name));
        buttonOf(w, "btnAdd")->click();
    };
    addRow("项目名称");
    addRow(" 项目名称 ");
    addRow("");
    addRow("投标人");
    addRow("临时");
    // The padded " 项目名称 " is refused as existing, so names are compared after trimming. The empty
    // name is refused as well, leaving three rows.
    EXPECT_EQ(d.takeTexts(), (std::vector<std::string>{"该替换名已存在！", "替换名不能为空！"}));
    ASSERT_EQ(grid->rowCount(), 3);
    // Selecting a cell puts its name into the edit box; a value is typed in place.
    w->selectRow(1);
    // selectRow counts from 1. Row 1 is grid row 0, which is the cell edited just below.
    EXPECT_EQ(w->edtMarcoName()->text(), "项目名称");
    grid->item(0, 2)->setText("滨江大道改造工程");
    // The name column cannot be edited in place; names change only through the edit box.
    EXPECT_FALSE(grid->item(0, 1)->flags() & Qt::ItemIsEditable);
    // Renaming: to itself, to another row's name, then for real.
    w->selectRow(2);
    // The first 修改 keeps the row's own name and is accepted silently. The second is refused
    // because the name belongs to row 1. The third renames grid row 1.
    buttonOf(w, "btnEdit")->click();
    w->edtMarcoName()->setText("项目名称");
    buttonOf(w, "btnEdit")->click();
    w->edtMarcoName()->setText("投标人名称");
    buttonOf(w, "btnEdit")->click();
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{"该替换名已存在！"});
    EXPECT_EQ(grid->item(1, 1)->text(), "投标人名称");
    // Deleting empties the row; it is left out when saving.
    w->selectRow(3);
    // Deleting row 3 blanks grid row 2's name but keeps the row, so the grid still has three rows.
    buttonOf(w, "btnDel")->click();
    EXPECT_EQ(grid->item(2, 1)->text(), "");

    // Binding the selected text of the document being edited.
    w->selectRow(1);
    // A bare cursor at offset 2 selects nothing and is refused.
    select(2, 2);
    buttonOf(w, "btnBangding")->click();
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{"请先选择要修改的文本！"});
    select(0, 4);  // "XX工程"
    buttonOf(w, "btnBangding")->click();
    // The bookmark name is the replacement name followed by a fixed middle part and the
    // selection's start and end offsets, here 0 and 4.
    EXPECT_EQ(bookmarks(), std::vector<std::string>{"项目名称___VuVezoVod_BookMark____0_4"});
    w->selectRow(2);
    select(9, 12);  // "某公司"
    buttonOf(w, "btnBangding")->click();
    // Binding row 2 to offsets 9 to 12 adds a second bookmark.
    EXPECT_EQ(bookmarks().size(), 2u);
    // Unbinding at the cursor: outside any bookmark, then at one's end.
    select(6, 6);
    buttonOf(w, "btnRemove")->click();
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{"选择点要位于书签之间！"});
    // Offset 12 is the end of the second bookmark and counts as inside it. That bookmark is
    // removed and the first one stays.
    select(12, 12);
    buttonOf(w, "btnRemove")->click();
    EXPECT_EQ(bookmarks(), std::vector<std::string>{"项目名称___VuVezoVod_BookMark____0_4"});

    // "退出": the first save numbers the macro file, keeps the number in the
    // library's tree file and closes the window.
    QPointer<TfmMarcoSet> gone(w);
    // Only 退出 saves; the close() in the previous test saved nothing.
    buttonOf(w, "btnExit")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 2000));
    const std::string file = store::macroFile(d.w->bookDbc()->dataSource(), 1);
    ASSERT_TRUE(fileExists(file));
    IniFile ini = IniFile::load(file);
    // The section holds the edited row with its typed value and the renamed row with an empty
    // value. The blanked row is left out.
    EXPECT_EQ(ini.entries("bsMarco"),
              (std::vector<std::pair<std::string, std::string>>{{"项目名称", "滨江大道改造工程"}, {"投标人名称", ""}}));
    EXPECT_EQ(book->bookId()->macroNumber, 1);
    // The number is set on both the library node and the outline's book node.
    EXPECT_EQ(d.w->outline()->book()->bookId()->macroNumber, 1);
    // The library's tree file keeps the number.
    store::TreeFileContent saved = store::readTreeFile(*readFile(d.w->bookDbc()->dataSource().treeFile));
    ASSERT_FALSE(saved.nodes.empty());
    const TreeNode* stored = nullptr;
    // Searches the children of the first stored node for the book by its text.
    for (std::size_t i = 0; i < saved.nodes[0]->childCount(); ++i)
        if (saved.nodes[0]->child(i)->text() == "某工程投标文件") stored = saved.nodes[0]->child(i);
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(stored->bookId(), nullptr);
    EXPECT_EQ(stored->bookId()->macroNumber, 1);

    // Opened again, the window shows the saved rows.
    TfmMarcoSet* again = open();
    ASSERT_NE(again, nullptr);
    // Reopening loads the saved file: two rows, with the blanked one gone.
    ASSERT_EQ(again->gridMarco()->rowCount(), 2);
    EXPECT_EQ(again->gridMarco()->item(0, 2)->text(), "滨江大道改造工程");
    again->close();
}

TEST_F(MacroWindowTest, OfferedOnlyInEditingMode) {
    // Leaves editing mode. After that, the command shows no window.
    d.run("edit.quit");
    ASSERT_FALSE(d.w->editing());
    d.run("edit.macros");
    EXPECT_EQ(topLevel<TfmMarcoSet>(), nullptr);
}

// ---- Update notice, about, help ----

TEST(UpdateNotice, OpensOnlyWebAddressesAndCloses) {
    RecorderUi ui;
    // While scoped is alive, messages and desktop-open requests go to ui.
    ScopedUi scoped(ui);
    {
        // siteButton opens the first address and shows its host as its text. hereButton opens the
        // second address.
        TfmSoftUpdate n("http://www.example.cn/download.html", "https://www.example.cn/setup.exe");
        EXPECT_EQ(n.windowTitle(), "软件更新");
        QStringList labels;
        for (QLabel* l : n.findChildren<QLabel*>()) labels << l->text();
        EXPECT_EQ(labels, (QStringList{"发现新版本，请到", "下载中心下载或直接点击", "提示：更新前请注意备份！"}));
        EXPECT_EQ(n.siteButton()->text(), "www.example.cn");
        EXPECT_EQ(n.hereButton()->text(), "这里");
        EXPECT_EQ(buttonOf(&n, "btnExit")->text(), "退出");
        n.show();
        // The click hides the notice and records exactly one desktop-open request, carrying the
        // second address.
        n.hereButton()->click();
        EXPECT_FALSE(n.isVisible());
        ASSERT_EQ(ui.events.size(), 1u);
        EXPECT_EQ(ui.events[0].kind, UiEvent::Kind::OpenWithDesktop);
        EXPECT_EQ(ui.events[0].text, "https://www.example.cn/setup.exe");
    }
    {
        // With a file address as the second argument, hereButton is disabled. The site button
        // still opens the first address.
        TfmSoftUpdate n("http://www.example.cn/download.html", "file:///usr/bin/xterm");
        n.show();
        EXPECT_FALSE(n.hereButton()->isEnabled());
        n.siteButton()->click();
        EXPECT_EQ(ui.events.back().text, "http://www.example.cn/download.html");
    }
    // The check's report arrives on this thread and shows the notice modally,
    // but not over another modal window (the login): after it.
    QWidget owner;
    update::TAutoUpdate check(update::TAutoUpdate::Options{});
    showNoticeOf(&check, &owner);
    QStringList shown;
    QDialog login(&owner);
    login.setWindowTitle("登录");
    // The zero-delay timer fires inside login.exec(), so the report arrives while the login is
    // modal. 1.5 s later the login is still the active modal window, so the notice has waited.
    QTimer::singleShot(0, [&] {
        emit check.newerRelease("http://a.cn/", "http://a.cn/s.exe", 20990101);
        QTimer::singleShot(1500, [&] {
            shown << QApplication::activeModalWidget()->windowTitle();
            // Accepting the login ends its exec. The handler is registered then, so it catches the
            // notice that opens afterwards.
            login.accept();
            onNextModal([&shown](QWidget* modal) {
                shown << modal->windowTitle();
                modal->close();
            });
        });
    });
    login.exec();
    // Allows up to 3 s for both titles to be recorded.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.size() == 2; }, 3000));
    EXPECT_EQ(shown, (QStringList{"登录", "软件更新"}));
}

TEST(AboutAndHelp, AboutShowsTheProgramAndHelpOpensTheManual) {
    Desktop d;
    ASSERT_TRUE(d.start());
    QString title, text;
    onNextModal([&](QWidget* modal) {
        title = modal->windowTitle();
        // The text is read only when the modal window is a TfmAbout. Otherwise it stays empty and
        // the checks below fail.
        if (auto* about = qobject_cast<TfmAbout*>(modal)) text = about->text();
        modal->close();
    });
    d.run("main.about");
    EXPECT_EQ(title, "关于系统");
    EXPECT_TRUE(text.contains("标书工坊")) << text.toStdString();
    EXPECT_FALSE(TfmAbout::version().isEmpty());
    EXPECT_TRUE(text.contains("版本 " + TfmAbout::version())) << text.toStdString();
    // The program folder is matched in HTML-escaped form, as it appears in the about text.
    EXPECT_TRUE(text.contains(QString::fromStdString(programFolder()).toHtmlEscaped()));

    // Clears earlier events so that the help request is the only one recorded.
    d.ui.events.clear();
    d.run("main.help");
    ASSERT_EQ(d.ui.events.size(), 1u);
    EXPECT_EQ(d.ui.events[0].kind, UiEvent::Kind::OpenWithDesktop);
    // programFolder is joined to the relative path without a separator, so its value must end in
    // one.
    EXPECT_EQ(d.ui.events[0].text, programFolder() + "help/index.html");
    EXPECT_TRUE(fileExists(helpFilePath()));  // the help file stays beside it
}

} // namespace
} // namespace bb::shell::test
