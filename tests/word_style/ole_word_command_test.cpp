// The command layer over the engine: the edge cases callers rely on.
#include <gtest/gtest.h>

#include "common/ini.h"
#include "platform/wordproc/package.h"
#include "support/recorder_ui.h"
#include "support/temp_dir.h"
#include "word/book_style.h"
#include "word/ole_word_command.h"
#include "word/style_sets.h"

namespace bb::word {
namespace {

using wp::Variant;

// The name of a range's style, whether the engine answers with a style object or its name.
std::string styleName(const TQmVariant& range) {
    // The engine may answer "Style" with a style object or with a plain name, and both cases are
    // reduced to the local name.
    TQmVariant s = GetProp(range, "Style");
    return s.isObject() ? GetProp(s, "NameLocal").toText() : s.toText();
}

// Accepts either of two spellings, so the checks hold whichever language the engine uses for
// built-in style names.
bool isStyle(const std::string& name, const std::string& english, const std::string& chinese) {
    return name == english || name == chinese;
}

// Before each test a non-template start document is written to doc.docx, so every test opens the
// same content.
class CommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir / "doc.docx";
        test::writeBytes(path, startDocumentPackage(false));
    }
    // A container active in place holding a copy of the start document with `paragraphs` typed in.
    void open(const std::vector<std::string>& paragraphs) {
        ASSERT_EQ(cmd.OpenDocumentFile(path, c), 0);
        c.DoVerb(container::kVerbPrimary);
        TQmVariant sel = GetProp(app(), "Selection");
        for (std::size_t i = 0; i < paragraphs.size(); ++i) {
            Exec(sel, "TypeText", Variant(paragraphs[i]));
            if (i + 1 < paragraphs.size()) {
                // Collapsing after each new paragraph puts the insertion point past it, so the
                // next TypeText starts a new paragraph instead of replacing the selection.
                Exec(sel, "InsertParagraphAfter");
                Exec(sel, "Collapse", Variant(std::int32_t(0)));
            }
        }
    }
    // These helpers look the document up through the container on every call, so they follow a
    // document swapped in by OpenDocumentFile.
    TQmVariant doc() { return TQmVariant(c.OleObject()); }
    TQmVariant app() { return GetProp(doc(), "Application"); }
    TQmVariant range(int a, int b) { return Exec(doc(), "Range", a, b); }
    std::string text() { return GetProp(GetProp(doc(), "Content"), "Text").toText(); }

    test::TempDir dir;
    std::string path;
    container::DocumentContainer c;
    TOleWordCommand cmd;
};

// Identifier 0 must make all four style commands do nothing: the range keeps heading 1 and the
// selection stays at 1..2.
TEST_F(CommandTest, StyleIdentifierZeroDoesNothing) {
    open({"第一段", "第二段"});
    TQmVariant sel = GetProp(app(), "Selection");
    SetProp(sel, "Start", 1);
    SetProp(sel, "End", 2);
    TQmVariant r = range(0, 3);
    SetProp(r, "Style", -2);
    std::string before = styleName(r);
    EXPECT_TRUE(isStyle(before, "heading 1", "标题 1")) << before;
    cmd.SetRangeStyle(r, 0);
    cmd.ResetRangeStyle(r, 0);
    cmd.SetTableStyles(r, 0);
    cmd.SetAllTableStyles(c, 0);
    EXPECT_EQ(styleName(r), before);
    EXPECT_EQ(GetProp(sel, "Start").toInt(), 1);
    EXPECT_EQ(GetProp(sel, "End").toInt(), 2);

    // A real identifier resets and leaves the selection collapsed at the end.
    cmd.ResetRangeStyle(r, -67);
    // The range ends at 3, so after the reset the selection collapses to 3..3.
    EXPECT_EQ(GetProp(sel, "Start").toInt(), 3);
    EXPECT_EQ(GetProp(sel, "End").toInt(), 3);
}

// An empty container gives the literal text "ole is Empty!" rather than an error. A word count of
// 0 gives an empty string, and a count past the end gives the whole paragraph without its mark;
// only a null range raises.
TEST_F(CommandTest, FirstAndOpeningWords) {
    EXPECT_EQ(cmd.OpeningWords(c, 3), "ole is Empty!");
    open({"Project scope and terms", "second"});
    TQmVariant r = GetProp(GetPropAt(GetProp(doc(), "Paragraphs"), "Item", 1), "Range");
    EXPECT_EQ(cmd.FirstWords(r, 0), "");
    EXPECT_EQ(cmd.FirstWords(r, 2), "Project scope");
    EXPECT_EQ(cmd.FirstWords(r, 100), "Project scope and terms");
    EXPECT_EQ(cmd.OpeningWords(c, 3), "Project scope and");
    EXPECT_THROW(cmd.FirstWords(TQmVariant(), 3), wp::AutomationError);
}

// -1 is the protection type reported for an empty container. AddEditableRange clips -5..100000 to
// the content, so both the second character and the last one carry one editor.
TEST_F(CommandTest, EditableRangesClippedAndProtectionMatching) {
    EXPECT_EQ(cmd.GetProtectionType(c), -1);  // empty container
    open({"可以修改的文字", "只读的文字"});
    cmd.AddEditableRange(c, -5, 100000);
    EXPECT_EQ(cmd.GetProtectionType(c), 3);
    TQmVariant editors = GetProp(range(2, 2), "Editors");
    EXPECT_EQ(GetProp(editors, "Count").toInt(), 1);
    TQmVariant lastEditors = GetProp(range(GetProp(GetProp(doc(), "Content"), "End").toInt() - 1,
                                           GetProp(GetProp(doc(), "Content"), "End").toInt() - 1),
                                     "Editors");
    EXPECT_EQ(GetProp(lastEditors, "Count").toInt(), 1);  // clipped to the content, not dropped

    cmd.ProtectFormFields(c);  // replaces the read-only protection
    EXPECT_TRUE(cmd.IsFormProtected(c));
    // Asking to unprotect type 3 while form protection (type 2) is on leaves it in place; the call
    // with -10 does remove it.
    cmd.Unprotect(c, 3, "");
    EXPECT_EQ(cmd.GetProtectionType(c), 2);
    cmd.Unprotect(c, -10, "");
    EXPECT_EQ(cmd.GetProtectionType(c), -1);

    // A password-protected document makes Protect's unprotect fail, and that raises.
    Exec(doc(), "Protect", Variant(std::int32_t(3)));
    ExecRaising(doc(), "Unprotect");
    ExecRaising(doc(), "Protect", {Variant(std::int32_t(3)), Variant(false), Variant("pw")});
    // Protect unprotects first; the raised error propagates out of it and the document keeps its
    // type-3 protection.
    EXPECT_THROW(cmd.Protect(c, 2, ""), wp::AutomationError);
    EXPECT_EQ(cmd.GetProtectionType(c), 3);
}

// With no table of contents, InsertBreakAfterToc returns false and adds no section. InsertToc then
// puts the title in the first paragraph, ahead of the heading.
TEST_F(CommandTest, TocBreakActsOnTheLastTable) {
    open({"总则", "正文"});
    EXPECT_FALSE(cmd.InsertBreakAfterToc(c, 2));
    EXPECT_EQ(GetProp(GetProp(doc(), "Sections"), "Count").toInt(), 1);
    SetProp(GetPropAt(GetProp(doc(), "Paragraphs"), "Item", 1), "Style", -2);
    cmd.InsertToc(c, "目      录");
    TQmVariant first = GetProp(GetPropAt(GetProp(doc(), "Paragraphs"), "Item", 1), "Range");
    EXPECT_EQ(GetProp(first, "Text").toText(), "目      录\r");
    // A second table at the end: the break goes there.
    TQmVariant end = GetProp(doc(), "Content");
    Exec(end, "Collapse", Variant(std::int32_t(0)));
    Exec(GetProp(doc(), "TablesOfContents"), "Add", Variant(end.value()));
    ASSERT_EQ(GetProp(GetProp(doc(), "TablesOfContents"), "Count").toInt(), 2);
    int secondStart = GetProp(GetProp(GetPropAt(GetProp(doc(), "TablesOfContents"), "Item", 2), "Range"), "Start").toInt();
    EXPECT_TRUE(cmd.InsertBreakAfterToc(c, 2));
    TQmVariant sections = GetProp(doc(), "Sections");
    ASSERT_EQ(GetProp(sections, "Count").toInt(), 2);
    // The first section now ends past the start of the second table, so the break was placed after
    // the last table, not the first.
    EXPECT_GT(GetProp(GetProp(GetPropAt(sections, "Item", 1), "Range"), "End").toInt(), secondStart);
}

// With no document open, -2 is returned. Bookmark names are the macro name, kMacroBookmarkMarker
// and "start_end", for example 15_19 for 乙方.
TEST_F(CommandTest, MacroBookmarks) {
    EXPECT_EQ(cmd.DeleteBookmarkAt(c, 0), -2);
    open({"甲方名称：某某公司，乙方名称：某某单位"});
    cmd.AddMacroBookmark(c, 5, 9, "甲方");
    cmd.AddMacroBookmark(c, 15, 19, "乙方");
    cmd.AddMacroBookmark(c, 0, 19, "全称");
    TQmVariant marks = GetProp(doc(), "Bookmarks");
    EXPECT_EQ(GetProp(marks, "Count").toInt(), 3);
    // Word's collection is in name order: 乙方, 全称, 甲方.
    EXPECT_EQ(GetProp(GetPropAt(marks, "Item", 1), "Name").toText(), std::string("乙方") + kMacroBookmarkMarker + "15_19");

    // A position on a bookmark's end deletes one: the first of two in collection order.
    EXPECT_EQ(cmd.DeleteBookmarkAt(c, 9), 0);
    // Item 2 is still 甲方, so the bookmark removed was 全称, which spans 0..19 and comes before 甲方 in
    // the collection.
    EXPECT_EQ(GetProp(marks, "Count").toInt(), 2);
    // The first 6 bytes are the UTF-8 form of the two characters 甲方.
    EXPECT_EQ(GetProp(GetPropAt(marks, "Item", 2), "Name").toText().substr(0, 6), "甲方");
    EXPECT_EQ(cmd.DeleteBookmarkAt(c, 15), 0);  // on the start of 乙方
    EXPECT_EQ(GetProp(marks, "Count").toInt(), 1);
    // Position 30 is past every bookmark, so -1 is returned and nothing is removed.
    EXPECT_EQ(cmd.DeleteBookmarkAt(c, 30), -1);
    cmd.AddMacroBookmark(c, 15, 19, "乙方");

    // The ini section "bsMarco" maps a macro name to its replacement text; 乙方 is given an empty
    // value on purpose.
    std::string ini = dir / "bsMarco1.ini";
    writeIniString(ini, "bsMarco", "甲方", "北京某建设集团");
    writeIniString(ini, "bsMarco", "乙方", "");
    TQmVariantList list;
    marks = GetProp(doc(), "Bookmarks");
    for (int i = 1; i <= GetProp(marks, "Count").toInt(); ++i) list.push_back(GetPropAt(marks, "Item", i));
    // A bookmark named by the macro and the marker alone still belongs to it.
    list.push_back(Exec(GetProp(doc(), "Bookmarks"), "Add", Variant(std::string("甲方") + kMacroBookmarkMarker)));
    SetProp(list.back(), "Start", 0);
    SetProp(list.back(), "End", 2);
    list.push_back(TQmVariant());  // an empty handle is passed over
    cmd.ApplyMacroValues(list, ini);
    std::string t = text();
    // Both 甲方 bookmarks are filled, and the text begins with the value at offset 0 because the
    // marker-only bookmark spans 0..2.
    EXPECT_EQ(t.find("北京某建设集团"), 0u);
    EXPECT_NE(t.find("某某单位"), std::string::npos);  // empty value: text kept
}

// Reads and writes in the order CopyFont must use.
class FontRecorder : public wp::Object {
public:
    std::vector<std::string> log;
    std::string typeName() const override { return "Font"; }

protected:
    bool dispatch(const std::string& n, wp::CallKind kind, const wp::Args& a, wp::Variant& r) override {
        if (kind == wp::CallKind::Put) {
            log.push_back("set " + n + "=" + a.back().kindName());
            return true;
        }
        log.push_back("get " + n);
        r = n == "name" || n == "namefareast" || n == "nameascii" || n == "nameother" ? wp::Variant("宋体")
                                                                                       : wp::Variant(std::int32_t(1));
        return true;
    }
};

// CopyFont must read all 28 properties from the source before it writes them to the target in the
// same order; source reads begin with italic, put name at 5 and end with emphasismark at 27.
TEST(CopyFont, ReadsAllTwentyEightThenWritesInTheSameOrder) {
    auto source = std::make_shared<FontRecorder>();
    auto target = std::make_shared<FontRecorder>();
    TOleWordCommand().CopyFont(TQmVariant(wp::ObjectPtr(source)), TQmVariant(wp::ObjectPtr(target)));
    ASSERT_EQ(source->log.size(), 28u);
    ASSERT_EQ(target->log.size(), 28u);
    EXPECT_EQ(source->log[0], "get italic");
    EXPECT_EQ(source->log[5], "get name");
    EXPECT_EQ(source->log[27], "get emphasismark");
    const char* writes[] = {"italic", "bold", "namefareast", "nameascii", "nameother", "name", "size"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(target->log[static_cast<std::size_t>(i)].substr(4, std::string(writes[i]).size()), writes[i]);
    // The values are converted per property: italic goes out as a bool, nameascii as a string and
    // size as a double, although the source returned int32 1 for italic and size.
    EXPECT_EQ(target->log[0].substr(target->log[0].find('=') + 1), Variant(true).kindName());
    EXPECT_EQ(target->log[3].substr(target->log[3].find('=') + 1), Variant("x").kindName());
    EXPECT_EQ(target->log[6].substr(target->log[6].find('=') + 1), Variant(1.0).kindName());
    EXPECT_EQ(target->log[26], "set disablecharacterspacegrid=" + Variant(true).kindName());
}

// With the recording UI installed, the three dialogs show nothing in a headless run, yet each
// writes the template back; the file must still contain its Heading1 style and no UI events are
// recorded.
TEST_F(CommandTest, TemplateDialogsCancelHeadlessButCopyBack) {
    test::RecorderUi ui;
    ScopedUi scoped(ui);
    std::string tpl = dir / "style1.dot";
    test::writeBytes(tpl, styleSetPackage(1));
    cmd.ShowFontDialog(c, tpl, -2);
    cmd.ShowPageSetupDialog(c, tpl);
    cmd.ShowNumberingDialog(c, tpl, -3);
    // The template was written back and still opens with its heading style.
    auto pkg = wp::Package::openFile(tpl);
    bool heading = false;
    for (auto st : pkg.xml("word/styles.xml").document_element().children("w:style"))
        heading = heading || std::string_view(st.attribute("w:styleId").value()) == "Heading1";
    EXPECT_TRUE(heading);
    EXPECT_TRUE(ui.events.empty());
}

// Opening a missing file returns -1 and leaves the current document in the container; opening a
// real file replaces the content.
TEST_F(CommandTest, OpenReplacesAndMissingFileKeepsTheContainer) {
    open({"原来的内容"});
    EXPECT_EQ(cmd.OpenDocumentFile(dir / "missing.docx", c), -1);
    EXPECT_NE(text().find("原来的内容"), std::string::npos);
    EXPECT_EQ(cmd.OpenDocumentFile(path, c), 0);
    EXPECT_EQ(text().find("原来的内容"), std::string::npos);
}

// With both identifiers set to 0 both styles count as kept, so ApplyBodyAndTableStyles leaves
// heading 1. After SetKeepBodyStyle(false) the content gets the body text style.
TEST_F(CommandTest, BodyAndTableStylesOfTheStyleModel) {
    open({"正文一"});
    TBookStyle s;
    s.bodyStyle = 0;
    s.tableStyle = 0;
    TQmVariant content = GetProp(doc(), "Content");
    SetProp(content, "Style", -2);
    s.ApplyBodyAndTableStyles(content);  // both kept: nothing changes
    EXPECT_TRUE(isStyle(styleName(content), "heading 1", "标题 1")) << styleName(content);
    s.SetKeepBodyStyle(false);
    s.ApplyBodyAndTableStyles(GetProp(doc(), "Content"));
    EXPECT_TRUE(isStyle(styleName(GetProp(doc(), "Content")), "Body Text", "正文文本"))
        << styleName(GetProp(doc(), "Content"));
}

} // namespace
} // namespace bb::word
