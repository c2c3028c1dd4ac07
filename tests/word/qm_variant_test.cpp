// Late binding through TQmVariant: the quiet primitives never raise and
// propagate emptiness; the raising forms report every failure.
#include "word/qm_variant.h"

#include "platform/container/document_container.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace bb::test {
namespace {

using namespace bb::word;

// Corpus files live in a "corpus" folder under the test data folder.
std::string corpus(const std::string& name) { return testDataFolder() + "corpus/" + name; }

// Each test loads a known document into a container and activates it with the primary verb, so its
// automation object exists, then wraps that object in doc.
class QmVariantTest : public ::testing::Test {
protected:
    void SetUp() override {
        box.CreateObjectFromFile(corpus("python-docx/par-known-paragraphs.docx"), false);
        box.DoVerb(container::kVerbPrimary);
        doc = TQmVariant(box.OleObject());
    }
    container::DocumentContainer box;
    TQmVariant doc;
};

// Member names are given in varying case ("content", "END", "end"), and every one must resolve.
TEST_F(QmVariantTest, QuietPrimitivesReachMembersByNameWithoutRegardToCase) {
    TQmVariant content = GetProp(doc, "content");
    ASSERT_TRUE(content.isObject());
    int end = GetProp(content, "END").toInt();
    EXPECT_GT(end, 1);
    // Range(0, 5) returns a range whose End reads 5; setting End to 3 then reads back as 3.
    TQmVariant r = Exec(doc, "Range", 0, 5);
    EXPECT_EQ(GetProp(r, "End").toInt(), 5);
    SetProp(r, "end", 3);
    EXPECT_EQ(GetProp(r, "End").toInt(), 3);
    TQmVariant paras = GetProp(doc, "Paragraphs");
    TQmVariant first = GetPropAt(paras, "Item", 1);
    EXPECT_TRUE(first.isObject());
    // The first paragraph is a Heading 1 at outline level 1; the second is body text at level 10.
    EXPECT_EQ(GetProp(first, "OutlineLevel").toInt(), 1);  // a Heading 1 paragraph
    EXPECT_EQ(GetProp(GetPropAt(paras, "Item", 2), "OutlineLevel").toInt(), 10);
    EXPECT_FALSE(GetPropAt(GetProp(doc, "Content"), "Information", 12).toBool(true));
    TQmVariant app = GetProp(doc, "Application");
    EXPECT_EQ(GetProp(app, "Version").toText(), "16.0");
    SetProp(GetProp(app, "Options"), "CheckSpellingAsYouType", false);
    EXPECT_FALSE(GetProp(GetProp(app, "Options"), "CheckSpellingAsYouType").toBool(true));
    // Collapse with 0 must leave Start one before the End read earlier; an End of 40 would give
    // Start 39.
    Exec(content, "Collapse", wp::Variant(0));
    EXPECT_EQ(GetProp(content, "Start").toInt(), end - 1);
}

// Every call below must return without throwing and yield an empty handle, including chains
// started from an empty handle or a plain value.
TEST_F(QmVariantTest, FailuresAreQuietAndEmptinessPropagates) {
    struct Case {
        const char* name;
        std::function<TQmVariant()> call;
    };
    TQmVariant content = GetProp(doc, "Content");
    const Case cases[] = {
        {"unknown property", [&] { return GetProp(doc, "NoSuchMember"); }},
        {"unknown method", [&] { return Exec(doc, "NoSuchMethod"); }},
        {"index out of range", [&] { return GetPropAt(GetProp(doc, "Paragraphs"), "Item", 999); }},
        {"text where a number is needed", [&] { return Exec(doc, "Range", wp::Variant("abc")); }},
        {"object where a text is needed", [&] { return Exec(GetProp(doc, "Bookmarks"), "Add", wp::Variant(content.value())); }},
        {"missing file", [&] { return Exec(content, "InsertFile", wp::Variant("/nonexistent/file.docx")); }},
        {"call on an empty handle", [&] { return GetProp(TQmVariant(), "Content"); }},
        {"chain through an empty handle", [&] { return GetPropAt(GetProp(GetProp(doc, "Nothing"), "Paragraphs"), "Item", 1); }},
        {"call on a plain value", [&] { return GetProp(GetProp(content, "Start"), "Text"); }},
        {"organizer copy on an empty handle", [&] { return Exec(TQmVariant(), "OrganizerCopy", doc, "a", "b", 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TQmVariant result;
        EXPECT_NO_THROW(result = c.call());
        EXPECT_TRUE(result.isEmpty());
    }
    // Failing property sets are silent too; the rejected text for Start leaves it at 0.
    EXPECT_NO_THROW(SetProp(doc, "NoSuchProperty", 1));
    EXPECT_NO_THROW(SetProp(content, "Start", wp::Variant("not a number")));
    EXPECT_NO_THROW(SetProp(TQmVariant(), "Start", 1));
    EXPECT_NO_THROW(SetProp(doc, "FullName", "read only"));
    // The default -1 would show if Start could not be read.
    EXPECT_EQ(GetProp(content, "Start").toInt(-1), 0);
}

// Each failure throws AutomationError, including an empty handle, a read-only property, three
// arguments to Range and index 0.
TEST_F(QmVariantTest, RaisingFormsReportEveryFailure) {
    TQmVariant content = GetPropRaising(doc, "Content");
    EXPECT_THROW(GetPropRaising(doc, "NoSuchMember"), wp::AutomationError);
    EXPECT_THROW(GetPropRaising(TQmVariant(), "Content"), wp::AutomationError);
    EXPECT_THROW(SetPropRaising(content, "Start", wp::Variant("x")), wp::AutomationError);
    EXPECT_THROW(SetPropRaising(doc, "FullName", "x"), wp::AutomationError);
    EXPECT_THROW(ExecRaising(doc, "Range", {1, 2, 3}), wp::AutomationError);
    EXPECT_THROW(ExecRaising(content, "InsertFile", {"/nonexistent/file.docx"}), wp::AutomationError);
    EXPECT_THROW(GetPropRaising(GetPropRaising(doc, "Paragraphs"), "Item", {0}), wp::AutomationError);
    // A successful raising chain returns a usable object whose word count is at least 1.
    TQmVariant words = GetPropRaising(ExecRaising(doc, "Range", {0, 3}), "Words");
    EXPECT_GE(GetPropRaising(words, "Count").toInt(), 1);
}

} // namespace
} // namespace bb::test
