// Range and Selection formatting and styles through the style model: Font,
// ParagraphFormat, Style objects, Document.Styles and OrganizerCopy.
#include <gtest/gtest.h>

#include "platform/wordproc/formatting.h"
#include "platform/wordproc/objects.h"
#include "platform/wordproc/styles.h"
#include "support/temp_dir.h"

namespace bb {
namespace {

using wp::ObjectPtr;
using wp::Variant;

// Unwraps an automation value into its object; the tests chain it on every property that returns
// an object.
ObjectPtr obj(const Variant& v) { return v.toObject(); }

// A fresh document for each test: a corpus file copied into a temp folder, its text replaced with
// "Hello world\rSecond line", and Saved set to true. With that text, offsets 0 to 11 are "Hello
// world", 11 is the paragraph mark, and 12 to 18 is "Second".
struct Doc {
    test::TempDir dir;
    std::shared_ptr<wp::Application> app = wp::Application::create();
    std::shared_ptr<wp::DocumentObject> doc;
    Doc() {
        std::string path = dir / "d.docx";
        // The corpus file is copied first, so saving and editing never touch the shared test data.
        wp::Package::openFile(test::testDataFolder() + "corpus/python-docx/doc-default.docx").saveFile(path);
        doc = app->openDocument(path);
        obj(doc->get("Content"))->put("Text", "Hello world\rSecond line");
        // Saved starts out true so that each test can detect whether a formatting change alone
        // marks the document as changed.
        doc->put("Saved", true);
    }
    // Positions are character offsets in the main story, with the end offset exclusive.
    ObjectPtr range(int a, int b) { return obj(doc->call("Range", {a, b})); }
};

TEST(RangeFormat, FontWritesRunsAndReadsMixedAsUndefined) {
    Doc d;
    ObjectPtr hello = d.range(0, 5);
    obj(hello->get("Font"))->put("Bold", true);
    obj(hello->get("Font"))->put("Size", 14);
    // Setting a font property through a range makes the document unsaved.
    EXPECT_FALSE(d.doc->get("Saved").toBool());
    // True reads back as -1, false as 0, and a mixed value as kUndefined.
    EXPECT_EQ(obj(hello->get("Font"))->get("Bold").toInt(), -1);
    EXPECT_DOUBLE_EQ(obj(hello->get("Font"))->get("Size").toReal(), 14);
    // " world" is not bold: the whole paragraph is mixed.
    EXPECT_EQ(obj(d.range(0, 11)->get("Font"))->get("Bold").toInt(), wp::kUndefined);
    // Offsets 6 to 11 are "world", which has none of the bold set on 0 to 5.
    EXPECT_EQ(obj(d.range(6, 11)->get("Font"))->get("Bold").toInt(), 0);
    // The range text stops before the paragraph mark at offset 11.
    EXPECT_EQ(d.range(0, 11)->get("Text").toText(), "Hello world");
    // Assigning a Font copies its properties.
    ObjectPtr second = d.range(12, 18);
    // Assigning a Font object copies its properties to the target range, here making "Second"
    // bold.
    second->put("Font", hello->get("Font"));
    EXPECT_EQ(obj(second->get("Font"))->get("Bold").toInt(), -1);
    // A value that is not a Font object is refused, and an unknown font property throws when read.
    EXPECT_THROW(second->put("Font", 3), wp::AutomationError);
    EXPECT_THROW(obj(hello->get("Font"))->get("NoSuchProperty"), wp::AutomationError);
}

TEST(RangeFormat, ParagraphFormatAndSelection) {
    Doc d;
    // Paragraph properties apply to the whole paragraph touched by the range: offsets 2 to 3 lie
    // in the first paragraph, so reading at 0 gives alignment 1.
    obj(d.range(2, 3)->get("ParagraphFormat"))->put("Alignment", 1);
    EXPECT_EQ(obj(d.range(0, 0)->get("ParagraphFormat"))->get("Alignment").toInt(), 1);
    // Offset 13 is in the second paragraph, which keeps alignment 0. The range 0 to 20 spans both
    // paragraphs, so the value reads as undefined.
    EXPECT_EQ(obj(d.range(13, 13)->get("ParagraphFormat"))->get("Alignment").toInt(), 0);
    EXPECT_EQ(obj(d.range(0, 20)->get("ParagraphFormat"))->get("Alignment").toInt(), wp::kUndefined);
    // The Application's Selection formats its range the same way a Range does; here it covers
    // "Second".
    ObjectPtr sel = obj(d.app->get("Selection"));
    sel->put("Start", 12);
    sel->put("End", 18);
    obj(sel->get("Font"))->put("Italic", true);
    obj(sel->get("ParagraphFormat"))->put("Alignment", 2);
    EXPECT_EQ(obj(d.range(12, 18)->get("Font"))->get("Italic").toInt(), -1);
    // The alignment set through the selection reads back at offset 14 because 14 lies in the same
    // paragraph as the selection.
    EXPECT_EQ(obj(d.range(14, 14)->get("ParagraphFormat"))->get("Alignment").toInt(), 2);
}

TEST(RangeFormat, StyleReadsAsStyleObjectAndStylesCollection) {
    Doc d;
    ObjectPtr r = d.range(0, 3);
    // Style reads as a Style object, not a name; NameLocal gives the localised name.
    ObjectPtr normal = obj(r->get("Style"));
    EXPECT_EQ(normal->get("NameLocal").toText(), "正文");
    // A negative number picks a built-in style; -2 turns out to be the style named "heading 1".
    r->put("Style", -2);
    EXPECT_EQ(obj(r->get("Style"))->get("NameLocal").toText(), "标题 1");
    // Applying the heading style gives the first paragraph outline level 1.
    EXPECT_EQ(obj(obj(d.doc->get("Paragraphs"))->call("Item", {1}))->get("OutlineLevel").toInt(), 1);
    // A Style object read from one range styles another.
    d.range(13, 13)->put("Style", r->get("Style"));
    EXPECT_EQ(obj(d.range(13, 13)->get("Style"))->get("Name").toText(), "heading 1");
    ObjectPtr styles = obj(d.doc->get("Styles"));
    // Styles.Item accepts the localised name and returns the style whose Name is the built-in
    // English one.
    EXPECT_EQ(obj(styles->call("Item", {"标题 1"}))->get("Name").toText(), "heading 1");
    // Saved is reset here so the check below shows that changing a style definition alone marks
    // the document as changed.
    d.doc->put("Saved", true);
    obj(obj(styles->call("Item", {-2}))->get("Font"))->put("Size", 22);
    EXPECT_FALSE(d.doc->get("Saved").toBool());
    // The range 0 to 3 has no direct size, so it takes the new size of 22 through its heading
    // style.
    EXPECT_DOUBLE_EQ(obj(d.range(0, 3)->get("Font"))->get("Size").toReal(), 22);
    // An unknown style name is refused with an AutomationError.
    EXPECT_THROW(r->put("Style", "no such style"), wp::AutomationError);
}

TEST(RangeFormat, OrganizerCopyIntoAFileAndAnOpenDocument) {
    Doc d;
    // The source's heading style gets size 30, so the copied definition can be recognised in the
    // target.
    obj(obj(obj(d.doc->get("Styles"))->call("Item", {-2}))->get("Font"))->put("Size", 30);
    std::string target = d.dir / "t.docx";
    wp::Package::openFile(test::testDataFolder() + "corpus/python-docx/doc-default.docx").saveFile(target);
    // The arguments are the source document, the target path, the style name and a final 0. Here
    // the name is the localised one and the target file is not open.
    d.app->call("OrganizerCopy", {Variant(ObjectPtr(d.doc)), target, "标题 1", 0});
    wp::Package copied = wp::Package::openFile(target);
    // The copy is checked in the saved file: the style is found by its built-in name, and the size
    // is read through its run property chain.
    std::string id = wp::findStyle(copied, "heading 1").attribute("w:styleId").value();
    EXPECT_DOUBLE_EQ(wp::readFontProperty(wp::styleRunChain(copied, id), "Size").toReal(), 30);
    // Into a document that is open: the open copy takes the style.
    auto other = d.app->openDocument(target);
    obj(obj(obj(d.doc->get("Styles"))->call("Item", {-2}))->get("Font"))->put("Size", 12);
    // This time the built-in English name is used while the target is open; the copy lands in the
    // open document and marks it unsaved.
    d.app->call("OrganizerCopy", {Variant(ObjectPtr(d.doc)), target, "heading 1", 0});
    EXPECT_DOUBLE_EQ(obj(obj(obj(other->get("Styles"))->call("Item", {-2}))->get("Font"))->get("Size").toReal(), 12);
    EXPECT_FALSE(other->get("Saved").toBool());
    // Copying a style that the source does not have throws an AutomationError.
    EXPECT_THROW(d.app->call("OrganizerCopy", {Variant(ObjectPtr(d.doc)), target, "no such style", 0}), wp::AutomationError);
}

} // namespace
} // namespace bb
