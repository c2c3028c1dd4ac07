// The container with a view: what the view gets to show, taking its edits
// back into the engine, and structural changes that keep the selection.
#include <gtest/gtest.h>

#include <regex>

#include "engine_fixture.h"
#include "platform/container/document_container.h"
#include "platform/wordproc/package.h"
#include "platform/wordproc/protection.h"
#include "support/recorder_ui.h"

namespace bb::container {
namespace {

// Records what the container hands it; a test edits `content` as a user would.
struct RecordingView : DocumentView {
    std::string content;
    bool readOnly = false, guarded = false, modified = false;
    int shows = 0, clears = 0, undoClears = 0, selects = 0;
    bool pulledWithSelection = false;
    std::string selectionBody;  // replaces `content`'s body when pulled with the selection

    void showDocument(const std::string& docx, bool ro, bool g) override {
        content = docx;
        readOnly = ro;
        guarded = g;
        modified = false;
        ++shows;
    }
    void clearDocument() override {
        content.clear();
        ++clears;
    }
    bool isModified() override { return modified; }
    void setUnmodified() override { modified = false; }
    void clearUndo() override { ++undoClears; }
    std::string pullDocument(bool, bool selectionMark) override {
        pulledWithSelection = selectionMark;
        return content;
    }
    void selectMarked() override { ++selects; }
};

std::string bodyText(const std::string& docx) {
    wp::Package pkg = wp::Package::openBytes(docx, "t");
    std::string out;
    for (pugi::xpath_node x : pkg.xml("word/document.xml").select_nodes("//w:body//*")) {
        std::string_view tag = x.node().name();
        if (tag == "w:t") out += x.node().text().get();
        else if (tag == "w:bookmarkStart") out += "{";
        else if (tag == "w:bookmarkEnd") out += "}";
    }
    return out;
}

std::string withProtection(std::string bytes) {
    wp::Package pkg = wp::Package::openBytes(bytes, "t");
    pkg.createXmlPart("word/settings.xml",
                      "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>",
                      "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml");
    pkg.addRelationship("word/document.xml", wp::rel::kSettings, "settings.xml");
    wp::protectSettings(pkg.xml("word/settings.xml").document_element(), wp::kAllowOnlyReading, "");
    return pkg.saveBytes();
}

const std::string kBody = "<w:p><w:r><w:t xml:space=\"preserve\">Before </w:t></w:r>"
                          "<w:permStart w:id=\"1\" w:edGrp=\"everyone\"/><w:r><w:t>EDIT</w:t></w:r>"
                          "<w:permEnd w:id=\"1\"/></w:p><w:p><w:r><w:t>Outside.</w:t></w:r></w:p>";

TEST(ContainerView, ShowsReadOnlyCopyOrTheEditableDocument) {
    DocumentContainer c;
    RecordingView view;
    c.LoadFromBytes(withProtection(test::makeDocxBytes(kBody)));
    c.setView(&view);
    EXPECT_EQ(view.shows, 1);
    EXPECT_TRUE(view.readOnly);
    EXPECT_FALSE(view.guarded);
    c.setEditing(true);
    EXPECT_FALSE(view.readOnly);
    EXPECT_TRUE(view.guarded);
    EXPECT_EQ(bodyText(view.content), "Before EDITOutside.");
    // Modified, saved and undo go to the editing view.
    view.modified = true;
    EXPECT_TRUE(c.IsModified());
    c.SetSaved();
    EXPECT_FALSE(view.modified);
    c.UndoClear();
    EXPECT_EQ(view.undoClears, 1);
    c.DestroyObject();
    EXPECT_EQ(view.clears, 1);
}

TEST(ContainerView, PullTakesEditsInsideAndPutsBackOutside) {
    test::RecorderUi ui;
    ScopedUi scoped(ui);
    DocumentContainer c;
    RecordingView view;
    c.LoadFromBytes(withProtection(test::makeDocxBytes(kBody)));
    c.setView(&view);
    c.setEditing(true);
    // The user (or a fault) changed text inside and outside the range.
    wp::Package pkg = wp::Package::openBytes(view.content, "v");
    for (pugi::xpath_node x : pkg.xml("word/document.xml").select_nodes("//w:t")) {
        std::string t = x.node().text().get();
        if (t == "EDIT") x.node().text().set("EDITED");
        if (t == "Outside.") x.node().text().set("Changed.");
    }
    view.content = pkg.saveBytes();
    view.modified = true;
    std::string message = c.PullFromView();
    EXPECT_NE(message, "");
    ASSERT_EQ(ui.texts().size(), 1u);
    EXPECT_EQ(ui.texts()[0], message);
    std::string engine = c.SaveToBytes();
    EXPECT_EQ(bodyText(engine), "Before EDITEDOutside.");
    EXPECT_TRUE(c.IsModified());
    wp::Package back = wp::Package::openBytes(engine, "e");
    EXPECT_EQ(wp::protectionType(back.xml("word/settings.xml").document_element()), wp::kAllowOnlyReading);
}

TEST(ContainerView, StructuralChangeUsesTheViewSelectionAndKeepsIt) {
    DocumentContainer c;
    RecordingView view;
    c.LoadFromBytes(test::makeDocxBytes(kBody));
    c.setView(&view);
    c.setEditing(true);
    // The view marks the user's selection ("EDIT") when asked.
    view.content = test::makeDocxBytes(
        "<w:p><w:r><w:t xml:space=\"preserve\">Before </w:t></w:r><w:bookmarkStart w:id=\"9\" w:name=\"_BbSelection\"/>"
        "<w:r><w:t>EDIT</w:t></w:r><w:bookmarkEnd w:id=\"9\"/></w:p><w:p><w:r><w:t>Outside.</w:t></w:r></w:p>");
    wp::Pos seenStart = -1, seenEnd = -1;
    c.ChangeStructurally([&](wp::DocumentObject& doc, wp::Pos a, wp::Pos b) {
        seenStart = a;
        seenEnd = b;
        auto r = doc.model().track(0, 0);
        doc.model().insertText(*r, "New ");
    });
    EXPECT_TRUE(view.pulledWithSelection);
    EXPECT_EQ(seenStart, 7);
    EXPECT_EQ(seenEnd, 11);
    // Pushed back with the selection marked where it moved to, then selected.
    EXPECT_EQ(bodyText(view.content), "New Before {EDIT}Outside.");
    EXPECT_EQ(view.selects, 1);
    // The engine keeps no mark.
    EXPECT_EQ(bodyText(c.SaveToBytes()), "New Before EDITOutside.");
    // The view shows the change as freshly loaded, yet it is not stored:
    // the container still counts it as a change until it is saved.
    view.modified = false;
    EXPECT_TRUE(c.IsModified());
    c.SetSaved();
    EXPECT_FALSE(c.IsModified());
}

} // namespace
} // namespace bb::container
