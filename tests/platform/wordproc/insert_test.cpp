// Inserting files and pasting: the content lands where Word puts it, ranges
// follow, and the result is valid WordprocessingML.
#include "engine_fixture.h"

#include "docx_test_util.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace bb::test {
namespace {

using wp::ObjectPtr;
using wp::Variant;

ObjectPtr obj(const Variant& v) { return v.toObject(); }

// Reads the whole main story, paragraph marks included as "\r".
std::string contentText(const std::shared_ptr<wp::DocumentObject>& doc) {
    return obj(doc->get("Content"))->get("Text").toText();
}

// Opens the file in a fresh Application, so the text read does not depend on any document the test
// is editing.
std::string fileText(const std::string& path) {
    auto app = wp::Application::create();
    return contentText(app->openDocument(path));
}

// An empty result means the validator produced no answer; the test is then skipped rather than
// failed.
void expectValid(const std::string& path) {
    auto result = docx::validate({path});
    if (result.empty()) GTEST_SKIP() << "the validator could not run";
    EXPECT_TRUE(result[path]) << path << " does not validate";
}

// Appends each corpus file at the end of the document, one after another, and checks after each
// insert that the text is the base followed by every inserted file's own text.
TEST(InsertFile, AtTheEndOneAfterAnotherAsGenerationDoes) {
    TempDir tmp;
    auto e = openEngineDoc(para("base") + para(""), kHeadingStyles);
    const std::vector<std::string> files = {
        docx::corpusFile("docxcompose/images.docx"), docx::corpusFile("docxcompose/footnotes_with_hyperlinks.docx"),
        docx::corpusFile("python-docx/tbl-having-tables.docx"), docx::corpusFile("docxcompose/numberings_restart.docx"),
        docx::corpusFile("docxcompose/next_page_section_break.docx")};
    std::string expected = "base\r";
    // This range over "base" must still read "base" once all the inserts are done.
    ObjectPtr marker = obj(e.doc->call("Range", {0, 4}));
    for (const auto& f : files) {
        SCOPED_TRACE(f);
        ObjectPtr r = obj(e.doc->get("Content"));
        // Collapse with 0 moves to the end of the content, which lies before the final paragraph
        // mark. The start is recorded there so the range can be widened afterwards to cover what
        // InsertFile added.
        r->call("Collapse", {0});
        int start = r->get("Start").toInt();
        r->call("InsertFile", {f});
        r->put("Start", start);
        r->put("End", obj(e.doc->get("Content"))->get("End").toInt());
        // The text the file should contribute is taken by opening it on its own.
        std::string inserted = fileText(f);
        // The range spans the inserted content and the final empty paragraph.
        EXPECT_EQ(r->get("Text").toText(), inserted + "\r");
        expected += inserted;
    }
    EXPECT_EQ(contentText(e.doc), expected + "\r");
    EXPECT_EQ(marker->get("Text").toText(), "base");
    e.doc->saveAs(tmp / "out.docx", 0);
    expectValid(tmp / "out.docx");
    // What was saved reads back the same.
    EXPECT_EQ(fileText(tmp / "out.docx"), expected + "\r");
}

// The body is "HelloWorld" (0 to 9, mark at 10) followed by "tail" at 11 to 15. The insert point 5
// falls between "Hello" and "World", so the paragraph is split around the inserted content.
TEST(InsertFile, InTheMiddleOfAParagraphSplitsIt) {
    TempDir tmp;
    auto e = openEngineDoc("<w:p><w:pPr><w:jc w:val=\"right\"/></w:pPr><w:r><w:t>HelloWorld</w:t></w:r></w:p>" + para("tail"));
    // Both this range and the "World" bookmark (5 to 10) lie after the insert point and must move
    // with the text that comes before them.
    ObjectPtr tail = obj(e.doc->call("Range", {11, 15}));
    obj(e.doc->get("Bookmarks"))->call("Add", {"World", Variant(obj(e.doc->call("Range", {5, 10})))});
    std::string file = docx::corpusFile("python-docx/tbl-2x2-table.docx");
    ObjectPtr r = obj(e.doc->call("Range", {5, 5}));
    r->call("InsertFile", {file});
    std::string inserted = fileText(file);
    EXPECT_EQ(contentText(e.doc), "Hello\r" + inserted + "World\rtail\r");
    EXPECT_EQ(tail->get("Text").toText(), "tail");
    EXPECT_EQ(obj(obj(obj(e.doc->get("Bookmarks"))->call("Item", {"World"}))->get("Range"))->get("Text").toText(), "World");
    // Both halves of the split paragraph keep its properties.
    EXPECT_EQ(e.doc->model().story().body().select_nodes("w:p/w:pPr/w:jc").size(), 2u);
    e.doc->saveAs(tmp / "mid.docx", 0);
    expectValid(tmp / "mid.docx");
}

// Copies all of the source document and pastes it twice at the end of the target. The images must
// come along with their parts, so the target ends up with twice as many a:blip elements as the
// source.
TEST(InsertFile, CopyAndPasteCarryContentWithItsParts) {
    TempDir tmp;
    auto app = wp::Application::create();
    auto source = app->openDocument(docx::corpusFile("docxcompose/images.docx"));
    auto target = app->adopt(makeModel(para("before") + para("")));
    obj(source->get("Content"))->call("Copy");
    ObjectPtr r = obj(target->get("Content"));
    r->call("Collapse", {0});
    r->call("Paste");
    r->call("Paste");
    std::string text = contentText(source);
    EXPECT_EQ(contentText(target), "before\r" + text + text + "\r");
    auto blips = target->model().story().body().select_nodes(".//a:blip");
    auto sourceBlips = source->model().story().body().select_nodes(".//a:blip");
    EXPECT_EQ(blips.size(), 2 * sourceBlips.size());
    target->saveAs(tmp / "pasted.docx", 0);
    expectValid(tmp / "pasted.docx");
    // A part of a paragraph copies as that text only.
    obj(target->call("Range", {1, 4}))->call("Copy");
    ObjectPtr at = obj(target->call("Range", {0, 0}));
    at->call("Paste");
    EXPECT_EQ(contentText(target).substr(0, 10), "efo\rbefore");
}

// Neither a missing file nor an existing file that InsertFile cannot read may change the document;
// each throws AutomationError, and the content stays "x\r".
TEST(InsertFile, MissingOrForeignFilesFail) {
    TempDir tmp;
    auto e = openEngineDoc(para("x"));
    ObjectPtr r = obj(e.doc->get("Content"));
    EXPECT_THROW(r->call("InsertFile", {tmp / "none.docx"}), wp::AutomationError);
    writeBytes(tmp / "old.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(512, '\0'));
    EXPECT_THROW(r->call("InsertFile", {tmp / "old.doc"}), wp::AutomationError);
    EXPECT_EQ(contentText(e.doc), "x\r");
}

} // namespace
} // namespace bb::test
