// The copy of a document the view shows, and taking the view's save back:
// ranges put where the guard's doubles mark them, the protection restored,
// and text changed outside the ranges put back.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "platform/wordproc/package.h"
#include "platform/wordproc/protection.h"
#include "platform/wordproc/view_copy.h"

namespace bb::wp {
namespace {

const char* kProtection =
    "<w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\" w:cryptProviderType=\"rsaAES\" "
    "w:cryptAlgorithmClass=\"hash\" w:cryptAlgorithmType=\"typeAny\" w:cryptAlgorithmSid=\"14\" "
    "w:cryptSpinCount=\"100000\" w:hash=\"aGFzaA==\" w:salt=\"c2FsdA==\"/>";

// A package with this body and, when given, these settings children.
std::string docx(const std::string& body, const std::string& settings = {}) {
    std::string bytes = test::makeDocxBytes(body);
    if (settings.empty()) return bytes;
    Package pkg = Package::openBytes(bytes, "t.docx");
    pkg.createXmlPart("word/settings.xml",
                      "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" +
                          settings + "</w:settings>",
                      "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml");
    pkg.addRelationship("word/document.xml", rel::kSettings, "settings.xml");
    return pkg.saveBytes();
}

// The story's text with each range shown as [id … id] and bookmarks as {name … }.
std::string marked(const std::string& bytes) {
    Package pkg = Package::openBytes(bytes, "t.docx");
    std::string out;
    std::map<std::string, std::string> names;
    for (pugi::xpath_node x : pkg.xml("word/document.xml").select_nodes("//w:body//*")) {
        pugi::xml_node n = x.node();
        std::string_view tag = n.name();
        if (tag == "w:t") out += n.text().get();
        else if (tag == "w:permStart") out += std::string("[") + n.attribute("w:id").value();
        else if (tag == "w:permEnd") out += std::string(n.attribute("w:id").value()) + "]";
        else if (tag == "w:bookmarkStart") out += std::string("{") + n.attribute("w:name").value() + ":";
        else if (tag == "w:bookmarkEnd") out += "}";
        else if (tag == "w:p" && !out.empty()) out += "|";
    }
    return out;
}

pugi::xml_node settingsRoot(Package& pkg) { return pkg.xml("word/settings.xml").document_element(); }

const std::string kRanges = "<w:p><w:r><w:t xml:space=\"preserve\">Before </w:t></w:r>"
                            "<w:permStart w:id=\"1\" w:edGrp=\"everyone\"/><w:r><w:t>EDIT</w:t></w:r>"
                            "<w:permEnd w:id=\"1\"/><w:r><w:t xml:space=\"preserve\"> after.</w:t></w:r></w:p>"
                            "<w:p><w:r><w:t>Outside.</w:t></w:r></w:p>"
                            "<w:p><w:permStart w:id=\"2\" w:edGrp=\"everyone\"/><w:r><w:t>Whole.</w:t></w:r>"
                            "<w:permEnd w:id=\"2\"/></w:p>";

TEST(ViewCopy, ReadOnlyCopyHasProtectionAndNoRanges) {
    for (const std::string& settings : {std::string(), std::string(kProtection)}) {
        ViewCopy copy = prepareViewCopy(docx(kRanges, settings), ViewAccess::ReadOnly);
        EXPECT_FALSE(copy.guarded);
        EXPECT_EQ(marked(copy.docx), "Before EDIT after.|Outside.|Whole.");
        Package pkg = Package::openBytes(copy.docx, "copy");
        std::string settingsPart = pkg.relatedPart("word/document.xml", rel::kSettings);
        ASSERT_FALSE(settingsPart.empty());
        EXPECT_EQ(protectionType(pkg.xml(settingsPart).document_element()), kAllowOnlyReading);
    }
}

TEST(ViewCopy, EditableCopyDropsProtectionKeepsRanges) {
    ViewCopy guarded = prepareViewCopy(docx(kRanges, kProtection), ViewAccess::Editable);
    EXPECT_TRUE(guarded.guarded);
    EXPECT_EQ(marked(guarded.docx), "Before [1EDIT1] after.|Outside.|[2Whole.2]");
    Package pkg = Package::openBytes(guarded.docx, "copy");
    EXPECT_EQ(protectionType(settingsRoot(pkg)), kNoProtection);

    const std::string plain = docx(kRanges);
    ViewCopy open = prepareViewCopy(plain, ViewAccess::Editable);
    EXPECT_FALSE(open.guarded);
    EXPECT_EQ(open.docx, plain);
}

// What LibreOffice 7.4 wrote after typing "S" at the start of range 1 and a
// new paragraph "N" at the end of range 2: every w:permEnd a run too late,
// range 2's start repeated in the new paragraph, the doubles exact.
const std::string kFromView =
    "<w:p><w:r><w:t xml:space=\"preserve\">Before </w:t></w:r><w:bookmarkStart w:id=\"0\" w:name=\"_BbPerm_1\"/>"
    "<w:permStart w:id=\"1\" w:edGrp=\"everyone\"/><w:r><w:t>SEDIT</w:t></w:r><w:bookmarkEnd w:id=\"0\"/>"
    "<w:r><w:t xml:space=\"preserve\"> after.</w:t></w:r><w:permEnd w:id=\"1\"/></w:p>"
    "<w:p><w:r><w:t>Outside.</w:t></w:r></w:p>"
    "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"_BbPerm_2\"/><w:permStart w:id=\"2\" w:edGrp=\"everyone\"/>"
    "<w:r><w:t>Whole.</w:t></w:r></w:p>"
    "<w:p><w:bookmarkStart w:id=\"2\" w:name=\"_BbPerm_2\"/><w:permStart w:id=\"2\" w:edGrp=\"everyone\"/>"
    "<w:r><w:t>N</w:t></w:r><w:permEnd w:id=\"2\"/><w:bookmarkEnd w:id=\"2\"/></w:p>";

TEST(ViewCopy, TakeBackPutsRangesAtTheirDoublesAndRestoresProtection) {
    const std::string original = docx(kRanges, kProtection);
    TakenBack back = takeBackFromView(original, docx(kFromView, "<w:zoom w:percent=\"100\"/>"));
    EXPECT_EQ(marked(back.docx), "Before [1SEDIT1] after.|Outside.|[2Whole.|N2]");
    EXPECT_TRUE(back.restoredParagraphs.empty());
    EXPECT_EQ(back.message, "");
    Package pkg = Package::openBytes(back.docx, "back");
    pugi::xml_node prot = settingsRoot(pkg).child("w:documentProtection");
    EXPECT_STREQ(prot.attribute("w:hash").value(), "aGFzaA==");
    EXPECT_STREQ(prot.attribute("w:edit").value(), "readOnly");
    // In the schema's order: before w:zoom? No: zoom comes first.
    EXPECT_EQ(std::string(settingsRoot(pkg).first_child().name()), "w:zoom");
}

TEST(ViewCopy, TextChangedOutsideTheRangesIsPutBack) {
    const std::string original = docx(kRanges, kProtection);
    // Changed: inside range 1 (kept), the paragraph outside, and the text
    // after range 1 in its own paragraph.
    const std::string saved = docx(
        "<w:p><w:r><w:t xml:space=\"preserve\">Before </w:t></w:r><w:bookmarkStart w:id=\"0\" w:name=\"_BbPerm_1\"/>"
        "<w:permStart w:id=\"1\" w:edGrp=\"everyone\"/><w:r><w:t>EDITED</w:t></w:r><w:bookmarkEnd w:id=\"0\"/>"
        "<w:permEnd w:id=\"1\"/><w:r><w:t xml:space=\"preserve\"> after.</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>Outside, changed.</w:t></w:r></w:p><w:p><w:r><w:t>Added.</w:t></w:r></w:p>"
        "<w:p><w:permStart w:id=\"2\" w:edGrp=\"everyone\"/><w:r><w:t>Whole, edited.</w:t></w:r>"
        "<w:permEnd w:id=\"2\"/></w:p>");
    TakenBack back = takeBackFromView(original, saved);
    EXPECT_EQ(marked(back.docx), "Before [1EDITED1] after.|Outside.|[2Whole, edited.2]");
    EXPECT_EQ(back.restoredParagraphs, std::vector<std::int64_t>{1});
    EXPECT_NE(back.message, "");

    // Text outside a range inside the range's own paragraph: that paragraph
    // comes back whole.
    const std::string sameParagraph = docx(
        "<w:p><w:r><w:t xml:space=\"preserve\">Changed </w:t></w:r>"
        "<w:permStart w:id=\"1\" w:edGrp=\"everyone\"/><w:r><w:t>EDIT</w:t></w:r>"
        "<w:permEnd w:id=\"1\"/><w:r><w:t xml:space=\"preserve\"> after.</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>Outside.</w:t></w:r></w:p>"
        "<w:p><w:permStart w:id=\"2\" w:edGrp=\"everyone\"/><w:r><w:t>Whole!</w:t></w:r><w:permEnd w:id=\"2\"/></w:p>");
    back = takeBackFromView(original, sameParagraph);
    EXPECT_EQ(marked(back.docx), "Before [1EDIT1] after.|Outside.|[2Whole!2]");
    EXPECT_EQ(back.restoredParagraphs, std::vector<std::int64_t>{0});

    // Text changed after a range that now spans two paragraphs: the range's
    // paragraphs come back whole, never with a second start.
    const std::string spanning = docx(
        "<w:p><w:r><w:t xml:space=\"preserve\">Before </w:t></w:r><w:permStart w:id=\"1\" w:edGrp=\"everyone\"/>"
        "<w:r><w:t>EDIT</w:t></w:r><w:permEnd w:id=\"1\"/><w:r><w:t xml:space=\"preserve\"> after.</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>Outside.</w:t></w:r></w:p>"
        "<w:p><w:permStart w:id=\"2\" w:edGrp=\"everyone\"/><w:r><w:t>Whole.</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>N</w:t></w:r><w:permEnd w:id=\"2\"/><w:r><w:t xml:space=\"preserve\"> tail</w:t></w:r></w:p>");
    back = takeBackFromView(original, spanning);
    EXPECT_EQ(marked(back.docx), "Before [1EDIT1] after.|Outside.|[2Whole.2]");
    EXPECT_NE(back.message, "");

    // A range that went missing: nothing outside can be matched, all of it comes back.
    back = takeBackFromView(original, docx("<w:p><w:r><w:t>Other</w:t></w:r></w:p>"));
    EXPECT_EQ(marked(back.docx), "Before [1EDIT1] after.|Outside.|[2Whole.2]");
    EXPECT_NE(back.message, "");

    // Without protection nothing is checked.
    back = takeBackFromView(docx(kRanges), saved);
    EXPECT_TRUE(back.restoredParagraphs.empty());
}

TEST(ViewCopy, SelectionBookmarkSpanIsReadAndRemoved) {
    auto model = test::makeModel(
        "<w:p><w:r><w:t>ab</w:t></w:r><w:bookmarkStart w:id=\"5\" w:name=\"_BbSelection\"/>"
        "<w:r><w:t>cd</w:t></w:r></w:p><w:p><w:r><w:t>ef</w:t></w:r><w:bookmarkEnd w:id=\"5\"/></w:p>");
    Package pkg = Package::openBytes(model->package().saveBytes(), "t");
    Story story(pkg.xml("word/document.xml").document_element().child("w:body"));
    auto span = takeBookmarkSpan(story, kSelectionBookmark);
    ASSERT_TRUE(span);
    EXPECT_EQ(span->first, 2);
    EXPECT_EQ(span->second, 7);
    EXPECT_FALSE(takeBookmarkSpan(story, kSelectionBookmark));
    EXPECT_EQ(story.text(0, story.length()), "abcd\ref\r");
}

} // namespace
} // namespace bb::wp
