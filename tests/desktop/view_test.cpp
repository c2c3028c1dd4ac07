// The main window with the document view's page widget and the real view
// server (LibreOffice) under the offscreen platform: what a person types into
// the pages is what the store gets, edit limits act on the view's selection,
// the book view shows the book's pages, and the document's context menu and
// LibreOffice's dialogs never leave anything waiting unseen.
#include "desktop_fixture.h"

#include "common/file_util.h"
#include "platform/docview/client.h"
#include "shell/format_toolbar.h"
#include "shell/macro_set_window.h"
#include "shell/ole_word_window.h"
#include "shell/view/docview_widget.h"
#include "shell/zoom_dialog.h"
#include "store/content.h"
#include "store/document_content.h"
#include "word/ole_word_command.h"
#include "word/qm_variant.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace bb::shell::test {
namespace {

using word::GetProp;
using word::TQmVariant;

// The recorder that also lets a test look at the window when a message comes.
struct WatchingUi : RecorderUi {
    std::function<void(const std::string&)> onMessage;
    void message(const std::string& text, const std::string& caption, MessageIcon icon) override {
        if (onMessage) onMessage(text);
        RecorderUi::message(text, caption, icon);
    }
};

struct ViewTest : ::testing::Test {
    std::unique_ptr<docview::Client> client;  // outlives the window and its page widget
    Desktop d;
    DocViewWidget* view = nullptr;
    TreeNode* book = nullptr;   // in the outline
    TreeNode* title = nullptr;  // in the outline
    TreeNode* doc = nullptr;    // in the outline, shown editable
    store::TBookDataSource source;

    void SetUp() override {
        ASSERT_TRUE(d.start());
        client = std::make_unique<docview::Client>();
        view = new DocViewWidget(*client);
        d.w->editingMode().attachView(view);
        ASSERT_EQ(d.w->olewordWindow()->pageWidget(), view);
        source = d.w->bookDbc()->dataSource();
        d.select(d.root());
        d.run("library.addBook");
        d.typeLabel("某工程投标文件");
        d.run("library.editBook");
        book = d.w->outline()->book();
        d.select(book);
        d.run("outline.addTitle");
        d.typeLabel("投标函");
        title = book->child(0);
        d.select(title);
        d.run("outline.addDocument");  // enters editing mode with the new document shown
        doc = title->child(0);
        settle();
        d.takeTexts();
    }
    void TearDown() override {
        d.w->formClose();
        d.w.reset();
    }

    container::DocumentContainer& oleword() { return d.w->oleword(); }
    void settle() {
        if (view->documentId()) client->sync(view->documentId());
        QApplication::processEvents();
    }
    void keys(const QString& text) {
        QTest::keyClicks(view, text);
        settle();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier, int times = 1) {
        for (int i = 0; i < times; ++i) QTest::keyClick(view, k, m);
        settle();
    }
    // Committed text of an input method (how Chinese is typed).
    void commit(const QString& text) {
        QInputMethodEvent e;
        e.setCommitString(text);
        QApplication::sendEvent(view, &e);
        settle();
    }
    std::string storedText(const TreeNode* n) {
        container::DocumentContainer c;
        const int id = n->document()->contentId;
        const std::string file = store::documentFile(source, id);
        if (fileExists(file) ? word::TOleWordCommand().OpenDocumentFile(file, c) != 0
                             : !store::loadContentInto(source, c, id))
            return "(nothing stored)";
        return GetProp(GetProp(TQmVariant(c.OleObject()), "Content"), "Text").toText();
    }
    // The text of what the view shows now.
    std::string viewText() {
        container::DocumentContainer c;
        c.LoadFromBytes(view->pullDocument(false, false));
        return GetProp(GetProp(TQmVariant(c.OleObject()), "Content"), "Text").toText();
    }
    // Waits (events running) until `done` or about five seconds passed.
    bool waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 250 && !done(); ++i) QTest::qWait(20);
        return done();
    }
};

TEST_F(ViewTest, WhatIsTypedInThePagesIsWhatTheStoreGets) {
    ASSERT_EQ(d.w->mode(), MainMode::Editing);
    ASSERT_NE(view->documentId(), 0u) << "the view shows the new document";
    EXPECT_FALSE(view->readOnly());
    EXPECT_FALSE(oleword().IsModified());

    keys("Tender letter for the river road");
    EXPECT_TRUE(oleword().IsModified());
    d.run("edit.save");
    EXPECT_NE(storedText(doc).find("Tender letter for the river road"), std::string::npos) << storedText(doc);
    EXPECT_EQ(doc->text(), "Tender letter for...");
    EXPECT_FALSE(oleword().IsModified()) << "saved: nothing is left to offer";

    // Changed again, then another node: the offer to save; Yes stores it.
    commit(QStringLiteral("（河道）"));
    d.ui.answers = {Answer::Yes};
    d.select(title);
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{"文档已被修改，是否保存?"});
    EXPECT_NE(storedText(doc).find("river road（河道）"), std::string::npos) << storedText(doc);

    // Saved with nothing changed: nothing stored, no new name.
    d.select(doc);
    doc->setText("改过的名字");
    d.run("edit.save");
    EXPECT_EQ(doc->text(), "改过的名字");

    // Out of editing mode the document is shown for reading and takes no input.
    d.run("edit.quit");
    EXPECT_TRUE(d.takeTexts().empty());
    EXPECT_EQ(d.w->mode(), MainMode::Browse);
    ASSERT_NE(view->documentId(), 0u);
    EXPECT_TRUE(view->readOnly());
    keys("XYZ");
    key(Qt::Key_Return);
    EXPECT_FALSE(view->isModified());
    EXPECT_EQ(viewText().find("XYZ"), std::string::npos);
    EXPECT_NE(viewText().find("river road"), std::string::npos);
}

TEST_F(ViewTest, EditLimitsActOnTheViewsSelectionAndHoldAfterReload) {
    keys("Fixed editable fixed");
    d.run("edit.save");
    // Nothing selected: the message, and no change to offer.
    d.run("edit.limitSelection");
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{"请先选择要修改的文本！"});
    EXPECT_FALSE(oleword().IsModified());

    // "editable" selected in the pages.
    key(Qt::Key_Home, Qt::ControlModifier);
    key(Qt::Key_Right, Qt::NoModifier, 6);
    key(Qt::Key_Right, Qt::ShiftModifier, 8);
    d.run("edit.limitSelection");
    EXPECT_TRUE(d.takeTexts().empty());
    EXPECT_EQ(word::TOleWordCommand().GetProtectionType(oleword()), 3);
    EXPECT_EQ(client->textSelection(view->documentId()), "editable") << "the selection stays where it was";
    EXPECT_TRUE(oleword().IsModified()) << "a limit is a change to save";
    d.run("edit.save");
    EXPECT_EQ(doc->document()->protectionType, 3);

    // Loaded editable again: typing outside the range is refused, inside taken.
    d.select(title);
    d.select(doc);
    key(Qt::Key_Home, Qt::ControlModifier);
    keys("X");
    key(Qt::Key_Right, Qt::NoModifier, 8);
    keys("Y");
    d.run("edit.save");
    EXPECT_TRUE(d.takeTexts().empty());
    const std::string stored = storedText(doc);
    EXPECT_NE(stored.find("Fixed edYitable fixed"), std::string::npos) << stored;
    EXPECT_EQ(stored.find('X'), std::string::npos) << stored;

    // "删除可修改范围" with the cursor in the range: the range goes, and with
    // it the last place that took typing.
    d.run("edit.deleteRange");
    EXPECT_TRUE(d.takeTexts().empty());
    keys("W");
    // "恢复修改全部文本": typing is taken anywhere.
    d.run("edit.unprotectAll");
    key(Qt::Key_Home, Qt::ControlModifier);
    keys("V");
    d.run("edit.save");
    EXPECT_EQ(doc->document()->protectionType, -1);
    EXPECT_NE(storedText(doc).find("VFixed edYitable fixed"), std::string::npos) << storedText(doc);
    EXPECT_EQ(storedText(doc).find('W'), std::string::npos) << storedText(doc);

    // "禁止修改全部文本": nothing can be typed any more.
    d.run("edit.protectAll");
    key(Qt::Key_Right, Qt::NoModifier, 2);
    keys("Z");
    d.run("edit.save");
    EXPECT_EQ(storedText(doc).find('Z'), std::string::npos);
    EXPECT_TRUE(d.takeTexts().empty());
}

TEST_F(ViewTest, TheBookViewShowsTheBookBeforeItsClosingMessage) {
    keys("First document");
    d.run("edit.save");
    d.run("edit.quit");
    d.select(book);
    WatchingUi watch;
    ScopedUi scoped(watch);
    bool bookShownFirst = false;
    watch.onMessage = [&](const std::string& text) {
        if (text == "制作完成！")
            bookShownFirst = d.w->mode() == MainMode::BookView && view->documentId() != 0 && view->readOnly() &&
                             !d.w->panelLeft()->isVisible();
    };
    answerStyleDialog();
    d.run("outline.generate");
    EXPECT_EQ(watch.texts(), std::vector<std::string>{"制作完成！"});
    EXPECT_TRUE(bookShownFirst);
    ASSERT_NE(view->documentId(), 0u);
    EXPECT_FALSE(client->pageRectangles(view->documentId()).empty());
    EXPECT_NE(viewText().find("First document"), std::string::npos)
        << "the view shows the generated book";

    watch.answers = {Answer::No};
    d.run("book.quit");
    EXPECT_EQ(d.w->mode(), MainMode::Browse);
    EXPECT_EQ(viewText().find("First document"), std::string::npos)
        << "the book is gone from the view";
}

TEST_F(ViewTest, FormattingContextMenuAndDialogsGoThroughTheView) {
    keys("bold words");
    FormatToolBar* bar = d.w->olewordWindow()->formatBar();
    ASSERT_TRUE(bar->isVisibleTo(d.w->olewordWindow()));
    key(Qt::Key_A, Qt::ControlModifier);
    bar->action(".uno:Bold")->trigger();
    settle();
    EXPECT_TRUE(waitFor([&] { return bar->action(".uno:Bold")->isChecked(); }))
        << "the bar follows the view's command state";

    // A right click shows the document's context menu, built by us.
    const QRect cursor = static_cast<QWidget*>(view)->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QPoint at = view->viewport()->mapFromParent(cursor.center());
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
    settle();
    QMenu* menu = nullptr;
    EXPECT_TRUE(waitFor([&] {
        menu = view->findChild<QMenu*>("documentContextMenu");
        return menu && menu->isVisible();
    }));
    if (menu) {
        EXPECT_FALSE(menu->actions().isEmpty());
        menu->close();
    }

    // "显示比例": the dialog starts from the page widget's zoom and sets it.
    ASSERT_EQ(view->zoomMode(), DocViewWidget::Zoom::FitWidth);
    bool startedFromView = false;
    onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<ZoomDialog*>(modal);
        ASSERT_TRUE(dialog);
        startedFromView = dialog->fit() == ZoomDialog::kFitWidth;
        dialog->choosePercentage(150);
        dialog->accept();
    });
    d.run("tool.zoom");
    EXPECT_TRUE(startedFromView);
    EXPECT_EQ(view->zoomMode(), DocViewWidget::Zoom::Percent);
    EXPECT_EQ(view->zoomPercent(), 150);

    // A command whose dialog LibreOffice would open: closed at once and said.
    view->dispatch(".uno:FontDialog");
    EXPECT_TRUE(waitFor([&] { return !d.ui.texts().empty(); }));
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{kViewDialogRefused});
}

TEST_F(ViewTest, BatchReplacementBindsTheSelectionOfThePages) {
    keys("Project XX here");
    d.run("edit.save");
    d.run("edit.macros");
    TfmMarcoSet* macros = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<TfmMarcoSet*>(t); m && m->isVisible()) macros = m;
    ASSERT_NE(macros, nullptr);
    macros->edtMarcoName()->setText("项目名称");
    macros->btnAddClick();
    macros->selectRow(1);
    auto bookmarks = [&] {
        std::vector<std::string> names;
        TQmVariant marks = GetProp(TQmVariant(oleword().OleObject()), "Bookmarks");
        for (int i = 1; i <= GetProp(marks, "Count").toInt(); ++i)
            names.push_back(GetProp(word::GetPropAt(marks, "Item", i), "Name").toText());
        return names;
    };

    // Nothing selected in the pages: the message, and no change to offer.
    macros->btnBangdingClick();
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{"请先选择要修改的文本！"});
    EXPECT_TRUE(bookmarks().empty());
    EXPECT_FALSE(oleword().IsModified());

    // "XX" selected in the pages, whatever the engine's own selection says.
    key(Qt::Key_Home, Qt::ControlModifier);
    key(Qt::Key_Right, Qt::NoModifier, 8);
    key(Qt::Key_Right, Qt::ShiftModifier, 2);
    macros->btnBangdingClick();
    EXPECT_TRUE(d.takeTexts().empty());
    EXPECT_EQ(bookmarks(), std::vector<std::string>{"项目名称___VuVezoVod_BookMark____8_10"});
    EXPECT_EQ(client->textSelection(view->documentId()), "XX") << "the selection stays where it was";
    EXPECT_TRUE(oleword().IsModified()) << "a binding is a change to save";
    d.run("edit.save");
    EXPECT_EQ(bookmarks(), std::vector<std::string>{"项目名称___VuVezoVod_BookMark____8_10"})
        << "the view's document kept the binding";

    // "解除": outside the bound text, then with the cursor inside it.
    key(Qt::Key_End, Qt::ControlModifier);
    macros->btnRemoveClick();
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{"选择点要位于书签之间！"});
    key(Qt::Key_Home, Qt::ControlModifier);
    key(Qt::Key_Right, Qt::NoModifier, 9);
    macros->btnRemoveClick();
    EXPECT_TRUE(d.takeTexts().empty());
    EXPECT_TRUE(bookmarks().empty());
    macros->close();
}

} // namespace
} // namespace bb::shell::test
