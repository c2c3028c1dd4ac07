// Editing mode and the book view driven as a person drives them: commands of
// the registry (the buttons and menus run the same), text typed into the
// document the container shows, the recorder answering questions and file
// dialogs; what was stored is checked through the store.
#include "desktop_fixture.h"

#include "common/file_util.h"
#include "platform/wordproc/package.h"
#include "shell/format_toolbar.h"
#include "shell/generation_window.h"
#include "shell/ole_word_window.h"
#include "shell/style_dialog.h"
#include "shell/zoom_dialog.h"
#include "store/content.h"
#include "store/document_content.h"
#include "word/ole_word_command.h"
#include "word/qm_variant.h"
#include "word/style_sets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

namespace bb::shell::test {
namespace {

namespace icons = store::icons;
using word::GetProp;
using word::TQmVariant;

// Each test starts logged in, with book "某工程投标文件" opened for editing. Its outline holds the title
// "投标函" with one new document shown in editing mode. Messages from the setup are discarded.
struct EditingTest : ::testing::Test {
    Desktop d;
    TreeNode* book = nullptr;   // in the library
    TreeNode* title = nullptr;  // in the outline
    TreeNode* doc = nullptr;    // in the outline, shown editable
    // Copied in SetUp, so storedText still reads the library's store after a test destroys and
    // recreates the main window.
    store::TBookDataSource source;  // the library's, also once the window closed it

    void SetUp() override {
        ASSERT_TRUE(d.start());
        source = d.w->bookDbc()->dataSource();
        d.select(d.root());
        d.run("library.addBook");
        book = d.w->libraryView()->selectedNode();
        d.typeLabel("某工程投标文件");
        d.run("library.editBook");
        d.select(d.w->outline()->book());
        d.run("outline.addTitle");
        d.typeLabel("投标函");
        title = d.w->outline()->book()->child(0);
        d.select(title);
        d.run("outline.addDocument");  // enters editing mode with the new document shown
        doc = title->child(0);
        // Clears what the setup showed, so each test's takeTexts sees only its own messages.
        d.takeTexts();
    }

    container::DocumentContainer& oleword() { return d.w->oleword(); }
    TQmVariant document() { return TQmVariant(oleword().OleObject()); }
    std::string shownText() { return GetProp(GetProp(document(), "Content"), "Text").toText(); }
    // Typing at the end of the shown text (before the last paragraph mark),
    // or where the cursor of a new page stands, at its start.
    void type(const std::string& text, bool atStart = false) {
        auto sel = oleword().selection();
        // length()-1 puts the cursor before the final paragraph mark. An empty page "\r" has
        // length 1, so typing starts at 0, the same place atStart uses.
        sel->start = sel->end = atStart ? 0 : oleword().document()->model().story().length() - 1;
        // Typing goes through the Selection automation object. LeavingAChangedDocumentOffersToSave
        // relies on this to leave the document changed.
        word::Exec(GetProp(GetProp(document(), "Application"), "Selection"), "TypeText", wp::Variant(text));
    }
    // Sets a raw range on the container's selection; start equal to end is a caret with nothing
    // selected.
    void select(std::int64_t start, std::int64_t end) {
        auto sel = oleword().selection();
        sel->start = start;
        sel->end = end;
    }
    // The stored text of an outline document, read from the store.
    std::string storedText(const TreeNode* n) { return storedText(n->document()->contentId); }
    std::string storedText(int id) {
        container::DocumentContainer c;
        const std::string file = store::documentFile(source, id);
        // A document file for the id wins; a nonzero open result is a failure. Otherwise the
        // content is loaded from the store. Either failure returns a marker that holds none of the
        // tests' typed text, so "find" checks see nothing stored.
        if (fileExists(file) ? word::TOleWordCommand().OpenDocumentFile(file, c) != 0
                             : !store::loadContentInto(source, c, id))
            return "(nothing stored)";
        return GetProp(GetProp(TQmVariant(c.OleObject()), "Content"), "Text").toText();
    }
    // Values the tests rely on: 2 when shown for viewing, 3 with edit limits, and -1 after
    // "edit.unprotectAll".
    int protection() { return word::TOleWordCommand().GetProtectionType(oleword()); }
    bool has(const std::string& path) {
        // Reads the saved tree file, not the in-memory tree, so a path counts only once the
        // library has written it.
        auto c = d.savedCaptions();
        return std::find(c.begin(), c.end(), path) != c.end();
    }
};

TEST_F(EditingTest, ADocumentIsShownReadOnlyAndDoubleClickEditsIt) {
    d.run("edit.quit");
    EXPECT_EQ(d.w->mode(), MainMode::Browse);
    d.select(title);
    // A title has no document of its own: the page is empty and curContent carries -1.
    EXPECT_EQ(shownText(), "\r") << "a title shows an empty page";
    EXPECT_EQ(d.w->curContent().documentId, -1);
    d.select(doc);
    EXPECT_EQ(protection(), 2) << "shown for viewing: protected for form fields";
    EXPECT_EQ(d.w->curContent().documentId, doc->document()->contentId);
    // Double-click on the document.
    NodeTreeView* tree = d.w->outlineView();
    // The double-click lands on the centre of the node's row, in the viewport's coordinates.
    const QRect r = tree->visualRect(tree->nodeModel()->indexOf(doc));
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(d.w->mode(), MainMode::Editing);
    // Editing hides the first tab and disables both the generate button and the generate command.
    EXPECT_FALSE(d.w->pagebook()->isTabVisible(0));
    EXPECT_FALSE(d.w->findChild<QPushButton*>("makebookbut")->isEnabled());
    EXPECT_FALSE(d.w->commands().state("outline.generate").acts());
    EXPECT_NE(protection(), 2);
}

TEST_F(EditingTest, SaveStoresTheTextAndNamesTheNodeAfterItsFirstWords) {
    type("Tender letter for the river road", true);
    d.run("edit.save");
    EXPECT_NE(storedText(doc).find("Tender letter for the river road"), std::string::npos);
    // The node is renamed after the first words of the saved text, with an ellipsis. The saved
    // tree file and the library's copy of the node both carry the new name.
    EXPECT_EQ(doc->text(), "Tender letter for...");
    EXPECT_TRUE(has("资料库/某工程投标文件/投标函/Tender letter for..."));
    EXPECT_EQ(book->child(0)->child(0)->text(), "Tender letter for...");
    // No change: nothing stored, the name the person gave stays.
    d.select(doc);
    // The rename comes after the save, and nothing was typed since. A second save must therefore
    // store nothing, ask nothing and keep the given name.
    d.w->outline()->rename(doc, "我的名字");
    d.run("edit.save");
    EXPECT_EQ(doc->text(), "我的名字");
    EXPECT_TRUE(d.takeTexts().empty());
}

TEST_F(EditingTest, LeavingAChangedDocumentOffersToSave) {
    struct Case {
        Answer answer;
        bool stored;
    };
    // No runs first on purpose. Selecting the document again reloads it from the store, so the No
    // pass sees nothing stored. If Yes ran first, its stored text would make the No check fail.
    for (Case c : {Case{Answer::No, false}, Case{Answer::Yes, true}}) {
        d.select(doc);
        type("Changed text");
        // Exactly one answer is scripted. unscriptedQuestions then confirms that no other question
        // was asked.
        d.ui.answers = {c.answer};
        d.select(title);  // another node
        EXPECT_EQ(d.takeTexts(), std::vector<std::string>{"文档已被修改，是否保存?"});
        EXPECT_EQ(d.ui.unscriptedQuestions, 0);
        EXPECT_EQ(storedText(doc).find("Changed text") != std::string::npos, c.stored);
    }
    // "退出" asks too; the person keeps the window's state either way.
    d.select(doc);
    type(" more");
    d.ui.answers = {Answer::Yes};
    d.run("edit.quit");
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{"文档已被修改，是否保存?"});
    EXPECT_NE(storedText(doc).find("more"), std::string::npos);
    EXPECT_EQ(d.w->mode(), MainMode::Browse);
    EXPECT_TRUE(d.w->pagebook()->isTabVisible(0));
}

TEST_F(EditingTest, EditLimitsOnTheSelectionSurviveSaveAndReload) {
    type("Fixed text editable part fixed again");
    // Nothing selected.
    select(5, 5);
    d.run("edit.limitSelection");
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{"请先选择要修改的文本！"});
    // Outside any editable range.
    d.run("edit.deleteRange");
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{"请在处于修改状态的文本范围内选择！"});
    // Only "editable part" stays editable.
    select(11, 24);
    d.run("edit.limitSelection");
    EXPECT_TRUE(d.takeTexts().empty());
    // Limiting a selection switches the document to protection 3, and the save keeps that value on
    // the node's document record.
    EXPECT_EQ(protection(), 3);
    d.run("edit.save");
    EXPECT_EQ(doc->document()->protectionType, 3);
    // Loaded editable again: still limited, the range still there.
    d.select(title);
    d.select(doc);
    EXPECT_EQ(protection(), 3);
    // A caret at 12 lies inside the range 11..24, so Selection.Editors reports that range.
    select(12, 12);
    TQmVariant editors = GetProp(GetProp(GetProp(document(), "Application"), "Selection"), "Editors");
    EXPECT_EQ(GetProp(editors, "Count").toInt(), 1);
    d.run("edit.deleteRange");
    EXPECT_TRUE(d.takeTexts().empty());
    // `editors` is read again after the delete, and the count drops to 0. The removal also leaves
    // the document unsaved.
    EXPECT_EQ(GetProp(editors, "Count").toInt(), 0);
    EXPECT_FALSE(GetProp(document(), "Saved").toBool(true));
    d.run("edit.unprotectAll");
    EXPECT_EQ(protection(), -1);
    d.run("edit.protectAll");
    EXPECT_EQ(protection(), 3);
    // Shown for viewing, the limits do nothing at all.
    d.ui.answers = {Answer::No};
    d.run("edit.quit");
    d.select(doc);
    d.takeTexts();
    select(0, 5);
    d.run("edit.unprotectAll");
    d.run("edit.limitSelection");
    // In the viewing state both commands act silently and the protection stays 2.
    EXPECT_EQ(protection(), 2);
    EXPECT_TRUE(d.takeTexts().empty());
}

TEST_F(EditingTest, ApplyStylesAsksFirstWithNoPreselected) {
    type("Body");
    d.run("edit.autoStyle");
    // Only the warning was recorded. With no answer scripted, the default No leaves the document
    // alone.
    ASSERT_EQ(d.ui.events.size(), 1u);
    EXPECT_EQ(d.ui.events[0].text, "套用“格式设置”中的选择来更改正文与表格，是否继续？");
    EXPECT_EQ(d.ui.events[0].caption, "警告");
    EXPECT_EQ(d.ui.events[0].defaultAnswer, Answer::No);
}

TEST_F(EditingTest, TheEditLimitMenuOpensBelowItsButton) {
    QPushButton* b = d.w->findChild<QPushButton*>("btnEditlimit");
    ASSERT_TRUE(b && b->isEnabled());
    d.run("edit.limits");
    auto* menu = d.w->findChild<QMenu*>("popmEditSet");
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    QStringList entries;
    for (QAction* a : menu->actions()) entries << a->text();
    EXPECT_EQ(entries, (QStringList{"只可修改选定文本", "删除可修改范围", "禁止修改全部文本", "恢复修改全部文本"}));
    // The menu's top edge matches the button's bottom-left corner in global coordinates.
    EXPECT_EQ(menu->pos().y(), b->mapToGlobal(b->rect().bottomLeft()).y());
    menu->hide();
}

TEST_F(EditingTest, TheZoomDialogSetsTheWindowZoom) {
    // The Zoom object is read again for each check, so it reflects each later change.
    TQmVariant zoom = GetProp(GetProp(GetProp(document(), "ActiveWindow"), "View"), "Zoom");
    // Armed before the command, because "tool.zoom" shows the dialog modally and returns only
    // after it closes.
    onNextModal([](QWidget* modal) {
        auto* dialog = qobject_cast<ZoomDialog*>(modal);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), "显示比例");
        dialog->choosePercentage(75);
        dialog->accept();
    });
    d.run("tool.zoom");
    EXPECT_EQ(GetProp(zoom, "Percentage").toInt(), 75);
    EXPECT_EQ(GetProp(zoom, "PageFit").toInt(), 0);
    {
        // A dialog built directly shows the zoom in effect; accept applies the choice, here a fit
        // of 2 in PageFit.
        ZoomDialog dialog(oleword());
        EXPECT_EQ(dialog.percentage(), 75) << "the dialog shows the zoom in effect";
        dialog.chooseFit(ZoomDialog::kFitPage);
        dialog.accept();
    }
    EXPECT_EQ(GetProp(zoom, "PageFit").toInt(), 2);
    {
        ZoomDialog dialog(oleword());
        EXPECT_EQ(dialog.fit(), ZoomDialog::kFitPage);
        dialog.choosePercentage(120);
        // Reject leaves the zoom untouched, so PageFit keeps the fit set before.
        dialog.reject();
    }
    EXPECT_EQ(GetProp(zoom, "PageFit").toInt(), 2) << "cancel changes nothing";
}

// The book view after "生成": each answer of its questions, and FormClose in it.
struct BookViewTest : EditingTest {
    void generate() {
        // Editing is left first and its changes discarded, because generation acts only on the
        // book in browse mode.
        if (d.w->editing()) {
            d.ui.answers = {Answer::No};
            d.run("edit.quit");
        }
        d.select(d.w->outline()->book());
        ASSERT_TRUE(d.state("outline.generate").acts());
        // Generation first opens the style dialog modally, so the OK answer must be armed before
        // the command runs.
        answerStyleDialog();
        d.run("outline.generate");
        ASSERT_EQ(d.w->mode(), MainMode::BookView);
        d.takeTexts();
    }
};

TEST_F(BookViewTest, GenerationShowsTheBookAndKeepsThePageBreaksInTheLibrary) {
    d.select(doc);
    type("First document");
    d.run("edit.save");
    d.select(title);
    // Adding the second document enters editing mode again, which is why it is quit with No before
    // generating.
    d.run("outline.addDocument");
    d.takeTexts();
    d.ui.answers = {Answer::No};
    d.run("edit.quit");
    d.select(d.w->outline()->book());
    answerStyleDialog();
    d.run("outline.generate");
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{"制作完成！"});
    EXPECT_EQ(d.w->mode(), MainMode::BookView);
    EXPECT_TRUE(d.w->findChild<QWidget*>("panelbook")->isVisible());
    EXPECT_FALSE(d.w->panelLeft()->isVisible());
    EXPECT_TRUE(d.w->isEnabled());
    EXPECT_EQ(d.w->findChild<QProgressBar*>("pgbarjindu")->value(), 0);
    EXPECT_NE(shownText().find("First document"), std::string::npos);
    // The second document follows the first directly: its page break is in the library.
    EXPECT_EQ(book->child(0)->child(1)->document()->pageBreakBefore, 1);
}

TEST_F(BookViewTest, TheStyleDialogComesFirstAndItsQuitGeneratesNothing) {
    d.ui.answers = {Answer::No};
    d.run("edit.quit");
    d.select(d.w->outline()->book());
    d.takeTexts();
    // Quitting the style dialog generates nothing: the mode stays Browse, the make state stays
    // idle and no completion message appears.
    answerStyleDialog(false);
    d.run("outline.generate");
    EXPECT_EQ(d.w->mode(), MainMode::Browse);
    EXPECT_EQ(d.w->makeState().state, word::kMakeIdle);
    EXPECT_TRUE(d.takeTexts().empty()) << "no \"制作完成！\"";
    EXPECT_TRUE(d.w->isEnabled());
}

// "停止生成" during generation: the question, then with Yes the walk ends
// before the next node (the book view and "制作完成！" still follow); with No
// the book is whole. Meanwhile the main window is disabled and the status
// says what runs.
TEST_F(BookViewTest, TheStopWindowAsksAndStopsBeforeTheNextNode) {
    d.select(doc);
    type("正文内容");
    d.run("edit.save");
    d.ui.answers = {Answer::No};
    d.run("edit.quit");
    // On the No pass, the book view left by the Yes pass is closed first so the book can be
    // selected again.
    for (Answer answer : {Answer::Yes, Answer::No}) {
        SCOPED_TRACE(answer == Answer::Yes ? "yes" : "no");
        if (d.w->mode() == MainMode::BookView) {
            d.ui.answers = {Answer::Yes};
            d.run("book.quit");
        }
        d.select(d.w->outline()->book());
        d.takeTexts();
        bool seen = false, mainEnabled = true, playing = false;
        QString status;
        // Waits for the stop window on every pass of the event loop, since
        // generation lets events run once per node.
        QTimer watcher;
        // An interval of 0 fires on each pass of the event loop, so the stop window is caught
        // during the generation call.
        watcher.setInterval(0);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* stop = qobject_cast<TfmStopMakebook*>(top);
                // `seen` keeps the handler from acting twice. The main window's state, the
                // playback and the status are captured before the click, while generation is still
                // running.
                if (!stop || !stop->isVisible() || seen) continue;
                seen = true;
                watcher.stop();
                mainEnabled = d.w->isEnabled();
                playing = stop->playsFile();
                status = d.w->findChild<QLabel*>("stabar1")->text();
                // The answer is scripted just before the click, so the question that the stop
                // button asks receives it.
                d.ui.answers = {answer};
                stop->stopButton()->click();
            }
        });
        watcher.start();
        answerStyleDialog();
        d.run("outline.generate");
        // Stops the watcher whether or not it fired, so it cannot act during later steps.
        watcher.stop();
        ASSERT_TRUE(seen) << "the stop window was shown";
        EXPECT_FALSE(mainEnabled);
        EXPECT_TRUE(playing) << "Makebook.avi of the program folder";
        EXPECT_EQ(status, "正在生成...");
        const auto questions = d.ui.ofKind(UiEvent::Kind::Question);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].text, "是否终止生成？");
        EXPECT_EQ(questions[0].caption, "警告");
        EXPECT_EQ(questions[0].buttons, Buttons::YesNo);
        EXPECT_EQ(d.takeTexts().back(), "制作完成！");
        EXPECT_EQ(d.w->mode(), MainMode::BookView);
        EXPECT_TRUE(d.w->isEnabled());
        // With Yes the walk ends before the document node, so its text is missing from the shown
        // book; with No the book is whole.
        const bool whole = shownText().find("正文内容") != std::string::npos;
        EXPECT_EQ(whole, answer == Answer::No);
        for (QWidget* top : QApplication::topLevelWidgets())
            EXPECT_FALSE(qobject_cast<TfmStopMakebook*>(top) && top->isVisible()) << "the stop window is gone";
    }
}

TEST_F(BookViewTest, StyleSettingsOpenFromTheMainWindowWhileNoBookIsShown) {
    onNextModal([](QWidget* modal) {
        auto* dialog = qobject_cast<Tstylesetfm*>(modal);
        if (!dialog) return;
        // Turning on this checkbox sets the style's tocOn once OK is clicked.
        dialog->findChild<QCheckBox*>("muluckb")->setChecked(true);
        dialog->okbutClick();
    });
    d.w->findChild<QPushButton*>("stylesetbut")->click();
    EXPECT_TRUE(d.w->bookStyle().tocOn);
    generate();
    // While a book is shown, the style-settings button and its command action are both disabled,
    // and leaving the book view enables them again.
    EXPECT_FALSE(d.w->findChild<QPushButton*>("stylesetbut")->isEnabled());
    EXPECT_FALSE(d.w->commands().action("main.styleSet")->isEnabled());
    d.ui.answers = {Answer::Yes};
    d.run("book.quit");
    EXPECT_TRUE(d.w->findChild<QPushButton*>("stylesetbut")->isEnabled());
}

TEST_F(BookViewTest, LeavingAskedWithEachAnswer) {
    struct Case {
        const char* name;
        bool savedFirst;
        std::vector<Answer> answers;
        std::optional<std::string> file;  // the save dialog's answer
        std::string question;
        MainMode after;
    };
    const std::string out = d.dir / "书.docx";
    // A book not yet saved asks "是否保存?" and only Cancel stays. After a save it asks "真的要退出吗?" and
    // No stays.
    const std::vector<Case> cases = {
        {"cancel keeps the book", false, {Answer::Cancel}, std::nullopt, "是否保存?", MainMode::BookView},
        {"no leaves unsaved", false, {Answer::No}, std::nullopt, "是否保存?", MainMode::Browse},
        {"yes saves and leaves", false, {Answer::Yes}, out, "是否保存?", MainMode::Browse},
        {"yes with the dialog cancelled leaves", false, {Answer::Yes}, std::nullopt, "是否保存?", MainMode::Browse},
        {"saved: no stays", true, {Answer::No}, std::nullopt, "真的要退出吗?", MainMode::BookView},
        {"saved: yes leaves", true, {Answer::Yes}, std::nullopt, "真的要退出吗?", MainMode::Browse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Regenerates only when the previous case left the book view.
        if (d.w->mode() != MainMode::BookView) generate();
        if (c.savedFirst) {
            d.ui.fileAnswers = {d.dir / "先存.docx"};
            d.run("book.save");
            ASSERT_TRUE(fileExists(d.dir / "先存.docx"));
            d.takeTexts();
        }
        // The output is removed so fileExists reflects only this case's answer to the save dialog.
        removeFile(out);
        d.ui.answers = {c.answers.begin(), c.answers.end()};
        // One answer for the save dialog; nullopt stands for a cancelled dialog, which still
        // leaves the book view.
        d.ui.fileAnswers = {c.file};
        d.run("book.quit");
        const auto texts = d.takeTexts();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0], c.question);
        EXPECT_EQ(d.w->mode(), c.after);
        EXPECT_EQ(fileExists(out), c.file.has_value());
        if (c.after == MainMode::Browse) {
            EXPECT_TRUE(d.w->panelLeft()->isVisible());
            EXPECT_FALSE(d.w->findChild<QWidget*>("panelbook")->isVisible());
            EXPECT_EQ(d.w->pagebook()->currentIndex(), 0);
        }
    }
}

TEST_F(BookViewTest, SavedAsWordXmlOnlyForTheExactUpperCaseExtension) {
    generate();
    // The upper-case ".XML" is written as Word XML, starting with the mso-application processing
    // instruction. The save dialog suggests the book's name.
    d.ui.fileAnswers = {d.dir / "书.XML"};
    d.run("book.save");
    const auto dialogs = d.ui.ofKind(bb::test::UiEvent::Kind::SaveFile);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, "某工程投标文件");
    auto xml = readFile(d.dir / "书.XML");
    ASSERT_TRUE(xml);
    EXPECT_NE(xml->find("<?mso-application progid=\"Word.Document\"?>"), std::string::npos);
    d.ui.fileAnswers = {d.dir / "书.docx"};
    d.run("book.save");
    auto docx = readFile(d.dir / "书.docx");
    ASSERT_TRUE(docx);
    // A .docx is a zip package, so it starts with "PK". After the save the shown document reports
    // itself saved.
    EXPECT_EQ(docx->substr(0, 2), "PK");
    EXPECT_TRUE(GetProp(document(), "Saved").toBool(false));
}

TEST_F(BookViewTest, FormCloseInTheBookViewAndInEditingMode) {
    generate();
    d.ui.answers = {Answer::Cancel};
    // Cancel makes formClose return false and keeps the book view. No closes the window and leaves
    // the make state idle.
    EXPECT_FALSE(d.w->formClose()) << "cancel keeps the main window open";
    EXPECT_EQ(d.w->mode(), MainMode::BookView);
    d.ui.answers = {Answer::No};
    EXPECT_TRUE(d.w->formClose());
    EXPECT_EQ(d.w->makeState().state, word::kMakeIdle);
}

TEST_F(EditingTest, FormCloseInEditingModeOffersToSave) {
    // No runs first. The window is then closed, so the No branch below builds a new one for the
    // Yes pass.
    for (Answer a : {Answer::No, Answer::Yes}) {
        SCOPED_TRACE(a == Answer::Yes ? "yes" : "no");
        Desktop& desk = d;
        if (!desk.w->editing()) {
            desk.select(doc);
            desk.run("outline.editDocument");
        }
        type(a == Answer::Yes ? " saved at close" : " lost at close");
        // The content id is taken now, because the outline and its nodes go away with the window.
        const int id = doc->document()->contentId;  // the outline goes with the window
        desk.ui.answers = {a};
        desk.takeTexts();
        ASSERT_TRUE(desk.w->formClose());
        EXPECT_EQ(desk.takeTexts(), std::vector<std::string>{"文档已被修改，是否保存?"});
        EXPECT_EQ(storedText(id).find("saved at close") != std::string::npos, a == Answer::Yes);
        // The text typed in the No pass is never stored, in either pass.
        EXPECT_EQ(storedText(id).find("lost at close"), std::string::npos);
        if (a == Answer::No) {
            // Start again for the second answer.
            desk.w.reset();
            ASSERT_TRUE(desk.start());
            book = nodeAt(desk.library(), "资料库/某工程投标文件");
            desk.select(book);
            desk.run("library.editBook");
            title = desk.w->outline()->book()->child(0);
            doc = title->child(0);
        }
    }
}

TEST_F(EditingTest, WordFilesImportWholeAndByHeadings) {
    d.ui.answers = {Answer::No};
    d.run("edit.quit");
    // A file with a heading and body text, made from the start document.
    wp::Package pkg = wp::Package::openBytes(word::startDocumentPackage(false), "start");
    pugi::xml_node body = pkg.xml("word/document.xml").document_element().child("w:body");
    pugi::xml_node sect = body.child("w:sectPr");
    // Drops the start document's first body child. The two paragraphs below are then inserted
    // before the section properties, which stay last.
    body.remove_child(body.first_child());
    for (auto [style, text] : {std::pair{"Heading1", "第一章 工程概况"}, std::pair{"BodyText", "Project overview text"}}) {
        pugi::xml_node p = body.insert_child_before("w:p", sect);
        p.append_child("w:pPr").append_child("w:pStyle").append_attribute("w:val") = style;
        p.append_child("w:r").append_child("w:t").text().set(text);
    }
    const std::string file = d.dir / "old.docx";
    pkg.saveFile(file);

    // By headings: only on the book; the dialog's filter and the end message.
    d.select(title);
    // Importing by headings acts only on the book: with the title selected the command does not
    // act.
    EXPECT_FALSE(d.state("outline.importHeadings").acts());
    TreeNode* outlineBook = d.w->outline()->book();
    d.select(outlineBook);
    d.ui.fileAnswers = {file};
    d.run("outline.importHeadings");
    const auto opened = d.ui.ofKind(bb::test::UiEvent::Kind::OpenFile);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(d.takeTexts(), std::vector<std::string>{"文档导入完成！"});
    ASSERT_EQ(outlineBook->childCount(), 2u);
    // Each heading becomes a new title after the existing one. Its body text becomes a document
    // named after its first words, as the saved caption path shows.
    EXPECT_EQ(outlineBook->child(1)->text(), "第一章 工程概况");
    EXPECT_TRUE(has("资料库/某工程投标文件/第一章 工程概况/Project overview text..."));

    // Whole, under the title: a new document holding the file.
    d.select(title);
    d.ui.fileAnswers = {file};
    // Importing whole adds a second document under the selected title, holding the file's text.
    d.run("outline.importWhole");
    ASSERT_EQ(title->childCount(), 2u);
    EXPECT_NE(storedText(title->child(1)).find("Project overview text"), std::string::npos);
    // Cancelling the dialog imports nothing.
    d.ui.fileAnswers = {std::nullopt};
    d.run("outline.importWhole");
    EXPECT_EQ(title->childCount(), 2u);
}

// The view server lays the book out for the PDF, the Word 97-2003 file and printing.
TEST_F(BookViewTest, PdfDocAndPrintThroughTheViewServer) {
    generate();
    d.ui.fileAnswers = {d.dir / "书.pdf"};
    // Each saved format is chosen by the extension of the answered file name. The PDF path prints
    // the recorded texts if no file appears.
    d.run("book.save");
    auto pdf = readFile(d.dir / "书.pdf");
    ASSERT_TRUE(pdf) << ::testing::PrintToString(d.takeTexts());
    EXPECT_EQ(pdf->substr(0, 5), "%PDF-");
    d.ui.fileAnswers = {d.dir / "书.doc"};
    d.run("book.save");
    auto doc97 = readFile(d.dir / "书.doc");
    ASSERT_TRUE(doc97);
    // The .doc output must begin with the bytes this check names, not with a zip package's "PK".
    EXPECT_EQ(doc97->substr(0, 4), std::string("\xD0\xCF\x11\xE0", 4)) << "a compound file, not a package";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(d.dir / "printed.pdf"));
    // Prints to a PDF printer; an "/Image" entry shows that the page was drawn into it.
    ASSERT_TRUE(d.w->bookView().printTo(printer));
    auto printed = readFile(d.dir / "printed.pdf");
    ASSERT_TRUE(printed);
    EXPECT_EQ(printed->substr(0, 5), "%PDF-");
    EXPECT_NE(printed->find("/Image"), std::string::npos) << "the page was drawn";
}

TEST_F(EditingTest, TheFormattingBarSendsCommandsAndFollowsTheViewsStates) {
    Tolewordfm* window = d.w->olewordWindow();
    FormatToolBar* bar = window->formatBar();
    // The bar stays hidden until a page widget is set.
    EXPECT_FALSE(bar->isVisibleTo(window)) << "no page view: nothing to format";
    window->setPageWidget(new QWidget);
    EXPECT_TRUE(bar->isVisibleTo(window));
    // The three lists sit side by side on the bar, none over another.
    QApplication::processEvents();
    const QRect styleBox = bar->styleList()->geometry(), fontBox = bar->fontFamily()->geometry(),
                sizeBox = bar->fontSize()->geometry();
    EXPECT_FALSE(styleBox.intersects(fontBox) || styleBox.intersects(sizeBox) || fontBox.intersects(sizeBox));
    std::vector<std::pair<std::string, std::string>> sent;
    // Replaces the bar's sender, so commands are captured as name and JSON arguments instead of
    // going out.
    bar->setSender([&](const std::string& c, const std::string& j) { sent.push_back({c, j}); });

    // The style set's paragraph styles by their Chinese names, 正文 first.
    QComboBox* styles = bar->styleList();
    ASSERT_GT(styles->count(), 9);
    EXPECT_EQ(styles->itemText(0), "正文");
    EXPECT_EQ(styles->itemData(0).toString(), "Standard");
    EXPECT_GE(styles->findText("标题 1"), 0);

    bar->action(".uno:Bold")->trigger();
    // Choosing "五号" sends .uno:FontHeight with 10.5. insertTable(3, 4) sends Rows 3 and Columns 4.
    bar->fontSize()->setCurrentText("五号");
    emit bar->fontSize()->textActivated("五号");
    bar->insertTable(3, 4);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], (std::pair<std::string, std::string>{".uno:Bold", ""}));
    EXPECT_EQ(sent[1].first, ".uno:FontHeight");
    EXPECT_EQ(sent[1].second, R"({"FontHeight.Height":{"type":"float","value":10.5}})");
    EXPECT_EQ(sent[2].second, R"({"Columns":{"type":"short","value":4},"Rows":{"type":"short","value":3}})");

    // States: shown without sending anything back.
    sent.clear();
    // applyState accepts both "command=value" and the JSON form. It updates checks, enabled state
    // and lists without calling the sender: FontHeight=16 shows "三号", and the style list shows
    // Heading 1 by its Chinese name.
    bar->applyState(".uno:Bold=true");
    bar->applyState(".uno:CenterPara=true");
    bar->applyState(R"({"commandName":".uno:Undo","state":"disabled"})");
    bar->applyState(".uno:FontHeight=16");
    bar->applyState(".uno:StyleApply=Heading 1");
    bar->applyState(".uno:CharFontName=Noto Sans CJK SC");
    EXPECT_TRUE(bar->action(".uno:Bold")->isChecked());
    EXPECT_TRUE(bar->action(".uno:CenterPara")->isChecked());
    EXPECT_FALSE(bar->action(".uno:Undo")->isEnabled());
    EXPECT_EQ(bar->fontSize()->currentText(), "三号");
    EXPECT_EQ(styles->currentText(), "标题 1");
    EXPECT_TRUE(sent.empty());
    bar->applyState(".uno:Bold=false");
    bar->applyState(".uno:Undo=enabled");
    EXPECT_FALSE(bar->action(".uno:Bold")->isChecked());
    EXPECT_TRUE(bar->action(".uno:Undo")->isEnabled());

    d.ui.answers = {Answer::No};
    d.run("edit.quit");
    // Leaving editing hides the bar again.
    EXPECT_FALSE(bar->isVisibleTo(window)) << "only in editing mode";
}

} // namespace
} // namespace bb::shell::test
