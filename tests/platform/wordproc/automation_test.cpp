// Words as Word segments them, and members the system calls on the
// application and the selection.
#include "engine_fixture.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace bb::test {
namespace {

using wp::ObjectPtr;
using wp::Variant;

ObjectPtr obj(const Variant& v) { return v.toObject(); }

std::vector<std::string> words(const std::string& text) {
    auto e = openEngineDoc(para(text));
    ObjectPtr w = obj(obj(e.doc->get("Content"))->get("Words"));
    std::vector<std::string> out;
    for (int i = 1; i <= w->get("Count").toInt(); ++i) out.push_back(obj(w->call("Item", {i}))->get("Text").toText());
    return out;
}

TEST(Words, SegmentLikeWord) {
    using V = std::vector<std::string>;
    EXPECT_EQ(words("Hello,  world. It's 3.5 m"), (V{"Hello", ",  ", "world", ". ", "It's ", "3.5 ", "m", "\r"}));
    EXPECT_EQ(words("项目概况及工程范围"), (V{"项目", "概况", "及", "工程", "范围", "\r"}));
    EXPECT_EQ(words("第一章　总则（一）"), (V{"第一章　", "总则", "（", "一", "）", "\r"}));
    EXPECT_EQ(words("a...b"), (V{"a", ".", ".", ".", "b", "\r"}));
}

TEST(Application, MembersTheSystemCalls) {
    TempDir tmp;
    auto e = openEngineDoc(para("one") + para(""), kHeadingStyles);
    ObjectPtr app = obj(e.doc->get("Application"));
    EXPECT_EQ(app->get("version").toText(), "16.0");
    ObjectPtr options = obj(app->get("Options"));
    options->put("CheckGrammarAsYouType", false);
    EXPECT_FALSE(options->get("checkgrammarasyoutype").toBool());
    ObjectPtr sel = obj(app->get("Selection"));
    sel->put("Start", 4);
    sel->put("End", 4);
    sel->call("TypeText", {"two"});
    EXPECT_EQ(sel->get("Start").toInt(), 7);
    sel->call("GoTo", {3, 1});
    EXPECT_EQ(sel->get("End").toInt(), 0);
    // Styles by built-in identifier: one the document lacks is added.
    ObjectPtr r = obj(e.doc->call("Range", {4, 7}));
    r->put("Style", -63);
    EXPECT_EQ(obj(r->get("Style"))->get("Name").toText(), "Title");
    EXPECT_THROW(r->put("Style", 5), wp::AutomationError);
    EXPECT_EQ(obj(obj(obj(e.doc->get("Paragraphs"))->call("Item", {2}))->get("Style"))->get("Name").toText(), "Title");
    // SaveAs in both forms; the document then answers to the new name.
    e.doc->call("SaveAs", {tmp / "a.doc", 0});
    EXPECT_EQ(e.doc->get("FullName").toText(), tmp / "a.doc");
    EXPECT_TRUE(e.doc->get("Saved").toBool());
    e.doc->call("SaveAs", {tmp / "a.XML", 19, false, "", false, "", false, false, false, false, false});
    auto reopened = wp::Application::create()->openDocument(tmp / "a.XML");
    EXPECT_EQ(obj(reopened->get("Content"))->get("Text").toText(), "one\rtwo\r");
    EXPECT_THROW(e.doc->call("SaveAs", {tmp / "a.rtf", 6}), wp::AutomationError);
    Variant docs = app->get("Documents");
    auto opened = obj(obj(docs)->call("Open", {tmp / "a.doc"}));
    EXPECT_EQ(obj(opened->get("Content"))->get("Text").toText(), "one\rtwo\r");
    app->call("Quit", {0});
    EXPECT_EQ(obj(app->get("Documents"))->get("Count").toInt(), 0);
}

// A document made from a template is a document: Word and python-docx refuse a
// template's content type under a document name. Only the template formats
// keep (or make) a template; a macro-enabled source stays macro-enabled.
TEST(Application, SaveAsWritesTheContentTypeOfItsFormat) {
    TempDir tmp;
    const std::string doc = wp::ctype::kDocumentMain, dot = wp::ctype::kTemplateMain;
    const std::string docm = wp::ctype::kMacroDocumentMain, dotm = wp::ctype::kMacroTemplateMain;
    struct Case {
        std::string source;
        int format;
        const char* name;
        std::string expected;
    } cases[] = {
        {dot, 0, "a.doc", doc},        {dot, 12, "a.docx", doc},      {dot, 16, "b.docx", doc},
        {dot, 19, "a.xml", doc},       {dot, 14, "a.dotx", dot},      {dot, 1, "a.dot", dot},
        {doc, 14, "b.dotx", dot},      {doc, 13, "a.docm", docm},     {dotm, 0, "m.doc", docm},
        {dotm, 15, "m.dotm", dotm},    {docm, 21, "m.xml", dotm},     {doc, 0, "c.doc", doc},
    };
    for (const auto& c : cases) {
        auto app = wp::Application::create();
        auto model = makeModel(para("text"));
        model->package().setContentType("word/document.xml", c.source);
        auto d = app->adopt(model);
        d->call("SaveAs", {tmp / c.name, c.format});
        wp::Package saved = wp::Package::openFile(tmp / c.name);
        EXPECT_EQ(saved.contentType("word/document.xml"), c.expected) << c.name << " from " << c.source;
        // The open document is now what it was saved as.
        EXPECT_EQ(model->package().contentType("word/document.xml"), c.expected) << c.name;
    }
}

} // namespace
} // namespace bb::test
