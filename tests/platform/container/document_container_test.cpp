// States of the container, the embedded-copy rule and the stream form.
#include "platform/container/document_container.h"

#include "common/file_util.h"
#include "common/program_folder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace bb::test {
namespace {

using container::DocumentContainer;
using wp::ObjectPtr;

// Corpus documents are read from the shared test data folder; the container tests only read them
// or copy them first.
std::string corpus(const std::string& name) { return testDataFolder() + "corpus/" + name; }

// Counts edit notifications and keeps every state code in the order the listener receives it, so
// the test can compare the full sequence at the end.
struct Recorder : container::ContainerListener {
    std::vector<int> states;
    int edits = 0;
    void stateChanged(int s) override { states.push_back(s); }
    void contentChanged(const wp::ChangeEvent&) override { ++edits; }
};

// Walks one container through empty, loaded, running, active, back to loaded, and empty again;
// each step is checked both with State() and through the listener.
TEST(DocumentContainer, StatesFollowTheOperations) {
    DocumentContainer c;
    Recorder rec;
    c.setListener(&rec);
    EXPECT_EQ(c.State(), container::kStateEmpty);
    // With nothing loaded there is no object to hand out, run or activate, so all three calls
    // throw instead of changing state.
    EXPECT_THROW(c.OleObject(), container::ContainerError);
    EXPECT_THROW(c.Run(), container::ContainerError);
    EXPECT_THROW(c.DoVerb(container::kVerbPrimary), container::ContainerError);

    // The false argument is passed in both tests that load a file; either way the container ends
    // up Loaded, not Running.
    c.CreateObjectFromFile(corpus("python-docx/test.docx"), false);
    EXPECT_EQ(c.State(), container::kStateLoaded);
    c.Run();
    EXPECT_EQ(c.State(), container::kStateRunning);
    c.DoVerb(container::kVerbPrimary);
    EXPECT_EQ(c.State(), container::kStateActive);
    // Once active, the container's object is the document itself, not the application.
    ObjectPtr doc = c.OleObject().toObject();
    EXPECT_EQ(doc->typeName(), "Document");
    // The document's application answers for the selection the view shows.
    ObjectPtr sel = doc->get("Application").toObject()->get("Selection").toObject();
    // A selection set through the automation Application shows up in the container's own
    // selection, so both sides share one selection.
    sel->put("Start", 3);
    EXPECT_EQ(c.selection()->start, 3);
    // One InsertBefore produces exactly one contentChanged notification.
    doc->get("Content").toObject()->call("InsertBefore", {"x"});
    EXPECT_EQ(rec.edits, 1);
    c.Close();
    EXPECT_EQ(c.State(), container::kStateLoaded);
    c.DestroyObject();
    EXPECT_EQ(c.State(), container::kStateEmpty);
    // Five notifications for five transitions; the leading Empty state is never reported because
    // it is the starting state. Close from Active reports the same code as the first load.
    EXPECT_EQ((std::vector<int>{1, 2, 5, 1, 0}), rec.states);

    // A program identifier starts the application directly in the Running state. The lowercase
    // form here and the mixed case used in the stream test are both accepted.
    c.CreateObject("word.application");
    EXPECT_EQ(c.State(), container::kStateRunning);
    ObjectPtr app = c.OleObject().toObject();
    EXPECT_EQ(app->get("Version").toText(), "16.0");
    app->call("Quit", {0});
    // Only the word-processing application is provided, so another program identifier is refused
    // with a ContainerError.
    EXPECT_THROW(c.CreateObject("Excel.Application"), container::ContainerError);
    c.setListener(nullptr);
}

// The container works on its own copy of the file, so neither edits nor UpdateObject, Close or
// DestroyObject may change the bytes on disk.
TEST(DocumentContainer, AnEmbeddedCopyNeverWritesTheFileUnlessSaved) {
    TempDir tmp;
    const std::string path = tmp / "book1.doc";
    copyFileReplacing(corpus("docxcompose/images.docx"), path);
    const std::string before = *readFile(path);
    DocumentContainer c;
    c.CreateObjectFromFile(path, false);
    c.DoVerb(container::kVerbPrimary);
    ObjectPtr doc = c.OleObject().toObject();
    // The document's FullName is not the source path, which shows that edits go to a separate
    // working copy.
    EXPECT_NE(doc->get("FullName").toText(), path);
    doc->get("Content").toObject()->put("Text", "changed");
    // The edit clears Saved, yet the file below still matches its original bytes.
    EXPECT_FALSE(doc->get("Saved").toBool());
    c.UpdateObject();
    c.Close();
    c.DestroyObject();
    EXPECT_EQ(*readFile(path), before);

    // Saved explicitly, the file takes the edit; opening it again shows it.
    c.CreateObjectFromFile(path, false);
    doc = c.OleObject().toObject();
    doc->get("Content").toObject()->put("Text", "changed");
    // An explicit SaveAs to the source path is the one route that writes it, and it sets Saved
    // back to true.
    doc->call("SaveAs", {path, 0});
    EXPECT_TRUE(doc->get("Saved").toBool());
    DocumentContainer other;
    other.CreateObjectFromFile(path, false);
    // A second container reading the file sees the edit; the text ends in "\r" because the story's
    // last paragraph mark is part of Content.Text.
    EXPECT_EQ(other.OleObject().toObject()->get("Content").toObject()->get("Text").toText(), "changed\r");

    // The failed load throws and leaves the container in the Loaded state left by the previous
    // CreateObjectFromFile.
    EXPECT_THROW(c.CreateObjectFromFile(tmp / "missing.doc", false), container::ContainerError);
    EXPECT_EQ(c.State(), container::kStateLoaded);  // left as it was
}

// SaveToStream writes the running document together with its unsaved edit, and LoadFromStream
// restores that into a new container in the Loaded state.
TEST(DocumentContainer, StreamsCarryTheDocumentBytes) {
    DocumentContainer a;
    a.CreateObjectFromFile(corpus("docxcompose/table.docx"), false);
    a.Run();
    ObjectPtr doc = a.OleObject().toObject();
    doc->get("Content").toObject()->call("InsertBefore", {"Heading "});
    std::stringstream stream;
    a.SaveToStream(stream);
    DocumentContainer b;
    b.LoadFromStream(stream);
    EXPECT_EQ(b.State(), container::kStateLoaded);
    EXPECT_EQ(b.OleObject().toObject()->get("Content").toObject()->get("Text").toText(),
              doc->get("Content").toObject()->get("Text").toText());
    // Bytes that are not a package are refused with a ContainerError.
    std::stringstream junk("not a package");
    EXPECT_THROW(b.LoadFromStream(junk), container::ContainerError);
    DocumentContainer appOnly;
    // A container holding only the application has no document to write, so SaveToStream throws.
    appOnly.CreateObject("Word.Application");
    std::stringstream none;
    EXPECT_THROW(appOnly.SaveToStream(none), container::ContainerError);
}

} // namespace
} // namespace bb::test
