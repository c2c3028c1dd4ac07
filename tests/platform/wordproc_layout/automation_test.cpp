// The layout, protection and window members reached by name, as the command
// layer calls them.
#include <gtest/gtest.h>

#include "platform/wordproc/layout_objects.h"
#include "platform/wordproc/protection.h"
#include "platform/wordproc/sections.h"
#include "support/temp_dir.h"

#include <set>

namespace bb::wp {
namespace {

// "总则" is 2 characters plus its paragraph mark, so position 3 is the start of "第一段正文". The section
// break below relies on that.
const char* kDoc =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
    "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:outlineLvl w:val=\"0\"/></w:pPr><w:r><w:t>总则</w:t></w:r></w:p>"
    "<w:p><w:r><w:t>第一段正文</w:t></w:r></w:p><w:p><w:r><w:t>第二段正文</w:t></w:r></w:p><w:sectPr/></w:body></w:document>";

// Builds the package by hand (content types, main part, root relationship), saves it to bytes and
// reopens it, then has the Application adopt the model. Each test gets a fresh document.
struct Fixture {
    std::shared_ptr<Application> app = Application::create();
    std::shared_ptr<DocumentObject> doc;
    Fixture() {
        Package pkg;
        pkg.setDefaultContentType("rels", "application/vnd.openxmlformats-package.relationships+xml");
        pkg.setDefaultContentType("xml", "application/xml");
        pkg.createXmlPart("word/document.xml", kDoc,
                          "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
        pkg.addRelationship("", rel::kOfficeDocument, "word/document.xml");
        doc = app->adopt(std::make_shared<DocumentModel>(Package::openBytes(pkg.saveBytes(), "a.docx"), "a.docx"));
    }
    ObjectPtr obj(const Variant& v) { return v.toObject(); }
    ObjectPtr range(int a, int b) { return doc->call("Range", {a, b}).toObject(); }
};

TEST(LayoutAutomation, SectionsHeadersFootersAndPageNumbers) {
    Fixture f;
    auto sections = f.obj(f.doc->get("Sections"));
    EXPECT_EQ(sections->get("Count").toInt(), 1);
    // Break type 2 at position 3 splits the body into two sections.
    f.range(3, 3)->call("InsertBreak", {2});  // before "第一段正文"
    EXPECT_EQ(sections->get("Count").toInt(), 2);
    // Section items are 1-based, so with two sections item 3 throws.
    auto s1 = f.obj(sections->get("Item", {1}));
    auto s2 = f.obj(sections->get("Item", {2}));
    EXPECT_THROW(sections->get("Item", {3}), AutomationError);

    auto h1 = f.obj(f.obj(s1->get("Headers"))->get("Item", {1}));
    auto h2 = f.obj(f.obj(s2->get("Headers"))->get("Item", {1}));
    // The first section has nothing to link to; the newly created second one links to it.
    EXPECT_FALSE(h1->get("LinkToPrevious").toBool());
    EXPECT_TRUE(h2->get("LinkToPrevious").toBool());
    f.obj(h1->get("Range"))->put("Text", "投标文件");
    f.obj(h1->get("Range"))->put("Style", -32);
    // Text set in section 1's header is read through section 2's linked header, ending with a
    // paragraph mark.
    EXPECT_EQ(f.obj(h2->get("Range"))->get("Text").toText(), "投标文件\r");  // shown through the link

    auto foot2 = f.obj(f.obj(s2->get("Footers"))->get("Item", {1}));
    // The footer is unlinked first, so the page numbers go into section 2's own footer.
    foot2->put("LinkToPrevious", false);
    auto pn = f.obj(foot2->get("PageNumbers"));
    pn->put("RestartNumberingAtSection", true);
    pn->call("Add", {2});
    EXPECT_TRUE(pn->get("RestartNumberingAtSection").toBool());
    EXPECT_EQ(pn->get("Count").toInt(), 1);
    // A section's footers collection accepts only item 1 here; item 2 throws.
    EXPECT_THROW(f.obj(s2->get("Footers"))->get("Item", {2}), AutomationError);

    // A page break is one position.
    Pos before = f.doc->model().story().length();
    // Break type 7 at position 1 lengthens the story by exactly one, and the document is marked
    // unsaved.
    f.range(1, 1)->call("InsertBreak", {7});
    EXPECT_EQ(f.doc->model().story().length(), before + 1);
    EXPECT_FALSE(f.doc->get("Saved").toBool());
}

TEST(LayoutAutomation, TablesOfContentsProtectionAndEditors) {
    Fixture f;
    auto tocs = f.obj(f.doc->get("TablesOfContents"));
    EXPECT_EQ(tocs->get("Count").toInt(), 0);
    // The table of contents is added at the very start, so its range begins at 0 and has a nonzero
    // end.
    auto toc = f.obj(tocs->call("Add", {Variant(f.range(0, 0))}));
    EXPECT_EQ(tocs->get("Count").toInt(), 1);
    auto r = f.obj(toc->get("Range"));
    EXPECT_EQ(r->get("Start").toInt(), 0);
    EXPECT_GT(r->get("End").toInt(), 0);
    toc->call("UpdatePageNumbers");

    // -1 means unprotected; Protect type 3 with a password changes that.
    EXPECT_EQ(f.doc->get("ProtectionType").toInt(), -1);
    f.doc->call("Protect", {3, false, "密码"});
    EXPECT_EQ(f.doc->get("ProtectionType").toInt(), 3);
    // Protect type 2 with an empty password while already protected throws, and so does Unprotect
    // with the wrong password.
    EXPECT_THROW(f.doc->call("Protect", {2, false, ""}), AutomationError);
    EXPECT_THROW(f.doc->call("Unprotect", {"错"}), AutomationError);
    f.doc->call("Unprotect", {"密码"});
    EXPECT_EQ(f.doc->get("ProtectionType").toInt(), -1);

    Pos len = f.doc->model().story().length();
    // Positions near the end of the story fall in the last body paragraph; len-4 lies inside the
    // range len-6 to len-2, while 0 lies outside it.
    f.range(static_cast<int>(len) - 6, static_cast<int>(len) - 2)->get("Editors").toObject()->call("Add", {-1});
    auto here = f.obj(f.range(static_cast<int>(len) - 4, static_cast<int>(len) - 4)->get("Editors"));
    EXPECT_EQ(here->get("Count").toInt(), 1);
    EXPECT_EQ(f.obj(f.range(0, 0)->get("Editors"))->get("Count").toInt(), 0);
    f.obj(here->get("Item", {1}))->call("Delete");
    EXPECT_EQ(here->get("Count").toInt(), 0);
    f.range(0, 2)->get("Editors").toObject()->call("Add", {-1});
    // Adds a second editable range and then removes every range for editor -1 at once, leaving
    // none in the story.
    f.doc->call("DeleteAllEditableRanges", {-1});
    EXPECT_TRUE(editableRanges(f.doc->model().story()).empty());
}

// Ids handed out by an editable range and by the table of contents's
// bookmarks must be seen by a later InsertFile, whose importer has already
// scanned the document once: every id in the result stays unique.
TEST(LayoutAutomation, IdsStayUniqueWhenInsertingAfterEditorsAndTheTableOfContents) {
    Fixture f;
    test::TempDir dir;
    const std::string source = dir / "part.docx";
    {
        Package pkg;
        pkg.setDefaultContentType("rels", "application/vnd.openxmlformats-package.relationships+xml");
        pkg.setDefaultContentType("xml", "application/xml");
        // The source reuses ids 0 and 1 for bookmarks and id 0 for a permission, so each insertion
        // collides with ids the target already holds unless the importer renumbers them.
        pkg.createXmlPart(
            "word/document.xml",
            "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
            "<w:p><w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr><w:bookmarkStart w:id=\"0\" w:name=\"a\"/>"
            "<w:r><w:t>章</w:t></w:r><w:bookmarkEnd w:id=\"0\"/></w:p>"
            "<w:p><w:permStart w:id=\"0\" w:edGrp=\"everyone\"/><w:bookmarkStart w:id=\"1\" w:name=\"_Toc1\"/>"
            "<w:r><w:t>可改</w:t></w:r><w:bookmarkEnd w:id=\"1\"/><w:permEnd w:id=\"0\"/></w:p>"
            "<w:sectPr/></w:body></w:document>",
            ctype::kDocumentMain);
        pkg.addRelationship("", rel::kOfficeDocument, "word/document.xml");
        pkg.saveFile(source);
    }
    // Inserts one position before the story's end.
    auto insertAtEnd = [&] {
        Pos len = f.doc->model().story().length();
        f.range(static_cast<int>(len) - 1, static_cast<int>(len) - 1)->call("InsertFile", {source});
    };
    insertAtEnd();  // the importer scans the document now
    f.range(0, 2)->get("Editors").toObject()->call("Add", {-1});
    f.obj(f.doc->get("TablesOfContents"))->call("Add", {Variant(f.range(0, 0))});
    // Protecting also runs after the first import's scan, before the two later insertions.
    f.doc->call("Protect", {3, false, ""});
    insertAtEnd();
    insertAtEnd();

    // Multisets keep duplicates, so the count loops below catch any id used twice. The name set
    // also makes sure no bookmark name repeats.
    std::multiset<std::string> bookmarks, perms;
    std::set<std::string> names;
    pugi::xml_node body = f.doc->model().story().body();
    for (auto x : body.select_nodes(".//w:bookmarkStart")) {
        bookmarks.insert(x.node().attribute("w:id").value());
        EXPECT_TRUE(names.insert(x.node().attribute("w:name").value()).second) << x.node().attribute("w:name").value();
    }
    for (auto x : body.select_nodes(".//w:permStart")) perms.insert(x.node().attribute("w:id").value());
    EXPECT_GE(bookmarks.size(), 4u);
    EXPECT_EQ(perms.size(), 4u);  // the editor's and one per insertion
    for (const auto& id : bookmarks) EXPECT_EQ(bookmarks.count(id), 1u) << "bookmark id " << id;
    for (const auto& id : perms) EXPECT_EQ(perms.count(id), 1u) << "permission id " << id;
}

TEST(LayoutAutomation, WindowBarsDialogsAndXmlOptions) {
    Fixture f;
    // Zoom is reached through Document.ActiveWindow.View; reading it again through
    // Application.ActiveWindow must show the same PageFit.
    auto zoom = f.obj(f.obj(f.obj(f.doc->get("ActiveWindow"))->get("View"))->get("Zoom"));
    zoom->put("Percentage", 80);
    EXPECT_EQ(zoom->get("Percentage").toInt(), 80);
    zoom->put("PageFit", 2);
    EXPECT_EQ(f.obj(f.obj(f.obj(f.app->get("ActiveWindow"))->get("View"))->get("Zoom"))->get("PageFit").toInt(), 2);
    // A percentage of 5000 is out of range and throws.
    EXPECT_THROW(zoom->put("Percentage", 5000), AutomationError);
    auto window = f.obj(f.doc->get("ActiveWindow"));
    EXPECT_FALSE(window->get("DocumentMap").toBool());
    window->put("DocumentMap", true);
    EXPECT_TRUE(f.obj(f.doc->get("ActiveWindow"))->get("DocumentMap").toBool());

    auto bars = f.obj(f.doc->get("CommandBars"));
    int n = bars->get("Count").toInt();
    ASSERT_GT(n, 0);
    // The last command bar is disabled; a freshly fetched collection still reports it disabled
    // while item 1 stays enabled.
    f.obj(bars->get("Item", {n}))->put("Enabled", false);
    EXPECT_FALSE(f.obj(f.obj(f.doc->get("CommandBars"))->get("Item", {n}))->get("Enabled").toBool());
    EXPECT_TRUE(f.obj(bars->get("Item", {1}))->get("Enabled").toBool());

    // Dialog 178's Show returns 0, and Application.PrintOut is only counted, never printed.
    EXPECT_EQ(f.obj(f.obj(f.app->get("Dialogs"))->get("Item", {178}))->call("Show").toInt(), 0);
    f.app->call("PrintOut");
    EXPECT_EQ(f.app->printOutCount(), 1);

    // The XML save options are accepted; the schema-reference flag reads back what was written,
    // and an unknown member throws.
    f.doc->put("XMLSaveDataOnly", false);
    f.doc->put("XMLSaveThroughXSLT", "");
    auto refs = f.obj(f.doc->get("XMLSchemaReferences"));
    refs->put("AllowSaveAsXMLWithoutValidation", true);
    EXPECT_TRUE(refs->get("AllowSaveAsXMLWithoutValidation").toBool());
    EXPECT_THROW(f.doc->get("NoSuchMember"), AutomationError);
}

} // namespace
} // namespace bb::wp
