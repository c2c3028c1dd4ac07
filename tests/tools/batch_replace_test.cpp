/*
 * Tests TMacroSet, the named values of a book saved to a numbered macro ini file in the library's
 * document folder, and bookmarks binding document text to those names, which applyMacros fills in.
 * Library builds a temporary library with one saved book. ActiveDocument opens a start package in
 * place with given text, and SelectingView stands in for a view whose own selection is bound
 * instead of the engine's. UI tests install a RecorderUi through ScopedUi to check the messages
 * shown.
 */
#include "tools/batch_replace.h"

#include "common/file_util.h"
#include "common/ini.h"
#include "platform/ado/ado.h"
#include "platform/wordproc/package.h"
#include "platform/wordproc/story.h"
#include "platform/wordproc/view_copy.h"
#include "store/word_document_dbc.h"
#include "support/recorder_ui.h"
#include "support/temp_dir.h"
#include "word/ole_word_command.h"
#include "word/style_sets.h"

#include <gtest/gtest.h>

namespace bb::tools {
namespace {

using store::TreeNode;

// A user library with one book, its tree file saved.
struct Library {
    // Members are destroyed in reverse order, so the folder goes last, after the store and tree
    // that use files in it.
    test::TempDir dir;
    store::TBookDataSource source;
    store::NodeTree tree;
    std::unique_ptr<store::TWordDocumentDbc> dbc;
    TreeNode* book = nullptr;

    Library() {
        makeFolders(dir / "userfile");
        source = store::makeDataSource(dir / "userfile/bookmulu", dir / "userfile/book.mdb", "book");
        ado::createContentDatabase(source.contentDb);
        dbc = std::make_unique<store::TWordDocumentDbc>(source, &tree, files::ShareMode::Edit);
        TreeNode* root = tree.add(nullptr, "资料库", store::icons::kLibraryRoot, store::icons::kLibraryRoot);
        book = tree.add(root, "某工程投标文件", store::icons::kBook, store::icons::kBookSelected);
        book->setBookId(std::make_unique<store::TIdBiaoshu>());
        // Saving lets a second store read the book back, which storedNumber relies on.
        EXPECT_TRUE(dbc->saveTree());
    }
    std::string folder() const { return store::documentFolder(source); }
    // The macro number the tree file holds now.
    int storedNumber() {
        // Resets dbc before rereading, so lib.dbc is null afterwards and this must come after the
        // last use of the store; the book is expected at index 1 of the reread tree.
        store::NodeTree other;
        dbc.reset();
        store::TWordDocumentDbc reread(source, &other, files::ShareMode::View);
        return other.nodeAt(1)->bookId()->macroNumber;
    }
};

// Names are compared after trimming, so the padded duplicate and the blank name are refused with
// warnings under caption 提示. Rows count from 1; renaming to its own trimmed name passes, to
// another row's name or empty fails, and the value stays.
TEST(MacroSet, NamesAreTrimmedUniqueAndNeverEmpty) {
    test::RecorderUi ui;
    ScopedUi scoped(ui);
    Library lib;
    TMacroSet set(lib.book, lib.dbc.get());
    EXPECT_EQ(set.count(), 0);
    EXPECT_TRUE(set.add("项目名称"));
    EXPECT_FALSE(set.add("项目名称"));
    EXPECT_FALSE(set.add("  项目名称\t"));
    EXPECT_FALSE(set.add("   "));
    EXPECT_TRUE(set.add("投标人"));
    EXPECT_EQ(set.count(), 2);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{messages::kNameExists, messages::kNameExists, messages::kNameEmpty}));
    for (const auto& e : ui.events) {
        EXPECT_EQ(e.caption, "提示");
        EXPECT_EQ(e.icon, MessageIcon::Warning);
    }
    ui.events.clear();
    set.setValue(2, "值");
    EXPECT_TRUE(set.rename(2, " 投标人 "));   // to itself
    EXPECT_FALSE(set.rename(2, "项目名称")); // another row's name
    EXPECT_FALSE(set.rename(1, ""));
    EXPECT_TRUE(set.rename(2, "投标人名称"));
    EXPECT_EQ(set.row(2).name, "投标人名称");
    EXPECT_EQ(set.row(2).value, "值");
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{messages::kNameExists, messages::kNameEmpty}));
}

// Values are trimmed, an empty value is still written and cleared row 3 is left out. The first
// save takes number 1 in the book and tree file; a later save rewrites the file with only
// remaining rows.
TEST(MacroSet, FirstSaveNumbersTheFileAndKeepsTheNumberInTheTree) {
    test::RecorderUi ui;
    ScopedUi scoped(ui);
    Library lib;
    TMacroSet set(lib.book, lib.dbc.get());
    set.add("项目名称");
    set.setValue(1, "  城区道路改造工程 ");
    set.add("空值");
    set.add("删掉的");
    set.setValue(3, "x");
    set.add("投标人");
    set.setValue(4, "某建设集团有限公司");
    set.clear(3);
    ASSERT_TRUE(set.save());
    EXPECT_EQ(lib.book->bookId()->macroNumber, 1);
    const std::string path = lib.folder() + "bsMarco1.ini";
    ASSERT_TRUE(fileExists(path));
    auto entries = IniFile::load(path).entries("bsMarco");
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::string>>{
                           {"项目名称", "城区道路改造工程"}, {"空值", ""}, {"投标人", "某建设集团有限公司"}}));
    // A second save rewrites the same file; removed keys do not survive.
    set.clear(1);
    ASSERT_TRUE(set.save());
    EXPECT_EQ(IniFile::load(path).entries("bsMarco").size(), 2u);
    EXPECT_EQ(lib.storedNumber(), 1);
    EXPECT_TRUE(ui.events.empty());
}

// An existing bsMarco1.ini makes the first save take 2, and a new TMacroSet on the book loads the
// row back.
TEST(MacroSet, FirstSaveTakesTheNextFreeNumberAndReloads) {
    test::RecorderUi ui;
    ScopedUi scoped(ui);
    Library lib;
    test::writeBytes(lib.folder() + "bsMarco1.ini", "[bsMarco]\r\n");
    TMacroSet set(lib.book, lib.dbc.get());
    set.add("日期");
    set.setValue(1, "2026年5月");
    ASSERT_TRUE(set.save());
    EXPECT_EQ(lib.book->bookId()->macroNumber, 2);
    TMacroSet again(lib.book, lib.dbc.get());
    ASSERT_EQ(again.count(), 1);
    EXPECT_EQ(again.row(1).name, "日期");
    EXPECT_EQ(again.row(1).value, "2026年5月");
}

// Without its record the save fails and writes no macro file, numbered or not.
TEST(MacroSet, ABookWithoutItsRecordSavesNothing) {
    Library lib;
    lib.book->releaseData();
    TMacroSet set(lib.book, lib.dbc.get());
    set.add("项目名称");
    EXPECT_FALSE(set.save());
    EXPECT_FALSE(fileExists(lib.folder() + "bsMarco1.ini"));
    EXPECT_FALSE(fileExists(lib.folder() + "bsMarco.ini"));
}

// A document in a container, active in place, holding `text`.
struct ActiveDocument {
    test::TempDir dir;
    container::DocumentContainer c;
    // Opens a start package in place and replaces the whole content with text; select takes
    // character offsets into it.
    explicit ActiveDocument(const std::string& text) {
        test::writeBytes(dir / "start.docx", word::startDocumentPackage(false));
        word::TOleWordCommand cmd;
        EXPECT_EQ(cmd.OpenDocumentFile(dir / "start.docx", c), 0);
        cmd.ShowInPlace(c, false, 100);
        word::TQmVariant doc(c.OleObject());
        word::TQmVariant r = word::GetProp(doc, "Content");
        word::SetProp(r, "Text", text);
    }
    void select(int start, int end) {
        c.selection()->start = start;
        c.selection()->end = end;
    }
    word::TQmVariant content() { return word::GetProp(word::TQmVariant(c.OleObject()), "Content"); }
    std::string text() { return word::GetProp(content(), "Text").toText(); }
};

// 投标人 is saved empty. A collapsed selection is refused under 警告; three spans are bound, and
// applying replaces both XX工程 spans while 某公司 stays, its value being empty.
TEST(Binding, TwoSpansOfOneMacroBothTakeItsValueAndEmptyValuesReplaceNothing) {
    test::RecorderUi ui;
    ScopedUi scoped(ui);
    Library lib;
    TMacroSet set(lib.book, lib.dbc.get());
    set.add("项目名称");
    set.setValue(1, "滨江大道改造工程");
    set.add("投标人");
    ASSERT_TRUE(set.save());

    // "XX工程" at 0..4 and at 8..12; "某公司" at 13..16.
    ActiveDocument d("XX工程的投标，XX工程由某公司承建。");
    d.select(3, 3);
    EXPECT_FALSE(bindSelection(d.c, "项目名称"));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{messages::kSelectTextFirst});
    EXPECT_EQ(ui.events[0].caption, "警告");
    d.select(0, 4);
    EXPECT_TRUE(bindSelection(d.c, "项目名称"));
    d.select(8, 12);
    EXPECT_TRUE(bindSelection(d.c, "项目名称"));
    d.select(13, 16);
    EXPECT_TRUE(bindSelection(d.c, "投标人"));
    word::TQmVariant marks = word::GetProp(d.content(), "Bookmarks");
    EXPECT_EQ(word::GetProp(marks, "Count").toInt(), 3);

    applyMacros(d.content(), lib.book->bookId()->macroNumber, lib.source);
    EXPECT_EQ(d.text(), "滨江大道改造工程的投标，滨江大道改造工程由某公司承建。\r");
}

// 甲 covers 2..5: a cursor at 8 gives -1 and a message, one at 5, the end, removes it and gives 0,
// and a container without a document gives -2 silently.
TEST(Binding, RemovingTakesTheBookmarkAroundTheCursorEndsIncluded) {
    test::RecorderUi ui;
    ScopedUi scoped(ui);
    ActiveDocument d("一二三四五六七八九十");
    d.select(2, 5);
    ASSERT_TRUE(bindSelection(d.c, "甲"));
    d.select(8, 8);
    EXPECT_EQ(unbindAtSelection(d.c), -1);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{messages::kCursorOutsideBookmark});
    d.select(5, 5);  // exactly at the end
    EXPECT_EQ(unbindAtSelection(d.c), 0);
    EXPECT_EQ(word::GetProp(word::GetProp(d.content(), "Bookmarks"), "Count").toInt(), 0);
    container::DocumentContainer empty;
    EXPECT_EQ(unbindAtSelection(empty), -2);
    EXPECT_EQ(ui.texts().size(), 1u);
}

// bindText binds each occurrence and returns their count, 2 here and 0 for absent text; number 1
// is what the first save took.
TEST(Binding, BindingATextBindsEveryOccurrence) {
    test::RecorderUi ui;
    ScopedUi scoped(ui);
    Library lib;
    TMacroSet set(lib.book, lib.dbc.get());
    set.add("投标人");
    set.setValue(1, "江城市政集团");
    ASSERT_TRUE(set.save());
    ActiveDocument d("【投标人】（盖章）\r法定代表人：【投标人】");
    EXPECT_EQ(bindText(d.c, "投标人", "【投标人】"), 2);
    EXPECT_EQ(bindText(d.c, "投标人", "不存在"), 0);
    applyMacros(d.content(), 1, lib.source);
    EXPECT_EQ(d.text(), "江城市政集团（盖章）\r法定代表人：江城市政集团\r");
}

// Number -1, and 7 with no file, leave the bound text unchanged.
TEST(Binding, ApplyWithoutMacroFileChangesNothing) {
    Library lib;
    ActiveDocument d("XX工程");
    d.select(0, 4);
    ASSERT_TRUE(bindSelection(d.c, "项目名称"));
    applyMacros(d.content(), -1, lib.source);
    applyMacros(d.content(), 7, lib.source);
    EXPECT_EQ(d.text(), "XX工程\r");
}

// The document view edits the document: binding takes the view's selection,
// not the engine's, and the view gets the bound document back.
struct SelectingView : container::DocumentView {
    std::string content;
    int shows = 0, selects = 0;
    std::pair<int, int> selection{0, 0};  // in engine positions

    void showDocument(const std::string& docx, bool, bool) override {
        content = docx;
        ++shows;
    }
    void clearDocument() override { content.clear(); }
    bool isModified() override { return false; }
    void setUnmodified() override {}
    void clearUndo() override {}
    // The end marker goes in first; for a collapsed selection the start is put directly before it
    // so the pair stays in order.
    std::string pullDocument(bool, bool selectionMark) override {
        if (!selectionMark) return content;
        wp::Package pkg = wp::Package::openBytes(content, "view");
        wp::Story story(pkg.xml(pkg.mainDocumentPart()).document_element().child("w:body"));
        pugi::xml_node e = story.insertMarker(selection.second, "w:bookmarkEnd");
        pugi::xml_node s = selection.first == selection.second ? e.parent().insert_child_before("w:bookmarkStart", e)
                                                               : story.insertMarker(selection.first, "w:bookmarkStart");
        s.append_attribute("w:id") = "90";
        s.append_attribute("w:name") = std::string(wp::kSelectionBookmark).c_str();
        e.append_attribute("w:id") = "90";
        return pkg.saveBytes();
    }
    // As the view does: the marked span becomes the selection, the mark goes.
    void selectMarked() override {
        // Without a selection bookmark the selection stays as it was, yet the content is still
        // saved back.
        ++selects;
        wp::Package pkg = wp::Package::openBytes(content, "view");
        pugi::xml_node body = pkg.xml(pkg.mainDocumentPart()).document_element().child("w:body");
        wp::Story story(body);
        if (auto span = wp::takeBookmarkSpan(story, wp::kSelectionBookmark)) selection = {int(span->first), int(span->second)};
        content = pkg.saveBytes();
    }
    std::vector<std::string> bookmarkNames() const {
        wp::Package pkg = wp::Package::openBytes(content, "view");
        std::vector<std::string> names;
        for (pugi::xpath_node x : pkg.xml(pkg.mainDocumentPart()).select_nodes("//w:bookmarkStart"))
            names.push_back(x.node().attribute("w:name").value());
        return names;
    }
};

// The engine sits at 0..0 and the view at a collapsed 6, so the refusal shows the view's selection
// is used; binding 2..5 names the bookmark from the macro and span, and the view gets the document
// back.
TEST(Binding, WithTheDocumentViewTheViewsSelectionIsBound) {
    test::RecorderUi ui;
    ScopedUi scoped(ui);
    ActiveDocument d("一二三四五六七八九十");
    SelectingView view;
    d.c.setView(&view);
    d.c.setEditing(true);
    d.select(0, 0);  // the engine's own selection is not what the person sees
    view.selection = {6, 6};
    EXPECT_FALSE(bindSelection(d.c, "甲"));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{messages::kSelectTextFirst});
    view.selection = {2, 5};
    ASSERT_TRUE(bindSelection(d.c, "甲"));
    word::TQmVariant marks = word::GetProp(d.content(), "Bookmarks");
    ASSERT_EQ(word::GetProp(marks, "Count").toInt(), 1);
    word::TQmVariant mark = word::GetPropAt(marks, "Item", 1);
    EXPECT_EQ(word::GetProp(mark, "Name").toText(), "甲___VuVezoVod_BookMark____2_5");
    EXPECT_EQ(word::GetProp(word::GetProp(mark, "Range"), "Text").toText(), "三四五");
    // The view shows the bound document with the cursor put back.
    EXPECT_EQ(view.bookmarkNames(), std::vector<std::string>{"甲___VuVezoVod_BookMark____2_5"});
    EXPECT_GE(view.selects, 1);

    view.selection = {8, 8};
    EXPECT_EQ(unbindAtSelection(d.c), -1);
    view.selection = {4, 4};
    EXPECT_EQ(unbindAtSelection(d.c), 0);
    EXPECT_EQ(word::GetProp(word::GetProp(d.content(), "Bookmarks"), "Count").toInt(), 0);
    EXPECT_TRUE(view.bookmarkNames().empty());
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{messages::kSelectTextFirst, messages::kCursorOutsideBookmark}));
    // view is destroyed before d, so the container's pointer to it is cleared first.
    d.c.setView(nullptr);
}

} // namespace
} // namespace bb::tools
