// Document protection as Word stores it, and editable ranges over the story.
#include <gtest/gtest.h>

#include "common/text.h"
#include "platform/wordproc/protection.h"

namespace bb::wp {
namespace {

// Namespace bound to the w: prefix in the Settings and Body fixtures.
const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A fixed 16-byte salt of the bytes 0 to 15, so the hash vectors can be repeated.
std::string saltBytes() {
    std::string s;
    for (int i = 0; i < 16; ++i) s.push_back(static_cast<char>(i));
    return s;
}

// Vectors computed once with a separate Python script (hashlib), which builds
// the key's bit table from its doubling rule instead of copying it.
TEST(ProtectionHash, LegacyKeyOfKnownPasswords) {
    // Keys are eight uppercase hex digits. The empty password gives an empty key.
    struct Case {
        const char* password;
        const char* key;
    } cases[] = {
        {"Example", "7EEDCE64"},  // the example of the standard: key 0x64CEED7E, bytes reversed
        {"password", "AF837A14"},
        {"标书工坊2024", "1DEBC2BE"},
        {"", ""},
    };
    // legacyPasswordKey takes UTF-16 text, so the UTF-8 literals are converted first. The Chinese
    // case covers characters outside ASCII.
    for (const auto& c : cases)
        EXPECT_EQ(legacyPasswordKey(utf8ToUtf16(c.password)), c.key) << c.password;
    // Only the first 15 characters count, as in Word.
    EXPECT_EQ(legacyPasswordKey(u"abcdefghijklmnoXYZ"), legacyPasswordKey(u"abcdefghijklmno"));
}

// Arguments are password, salt, round count and algorithm id. The result is raw bytes,
// base64-encoded here for comparison. Id 14 gives 64 bytes (88 base64 characters ending "=="),
// while id 4 gives 20 bytes (28 characters).
TEST(ProtectionHash, IteratedHashVectors) {
    EXPECT_EQ(base64Encode(protectionPasswordHash("Example", saltBytes(), 100000, 14)),
              "zSViQTZZkgb6lsOMrmMptQGwJQFzgT20w2v9BTDj/fEq0fzZU/xgF9/oXKRxzRAF1Ce9k7x77MgJpsvdFf0eCA==");
    EXPECT_EQ(base64Encode(protectionPasswordHash("标书工坊2024", saltBytes(), 1000, 14)),
              "iNf3A9+TEUFNpaNDUUG/elGLMMDsjpRx/Wp8M6f1ogsI3CCPnMx18ZZ4LTMvfGrDUCmIujtm5uxhHIJtKmJbaw==");
    // Word 2007 and 2010 documents hash with SHA-1.
    EXPECT_EQ(base64Encode(protectionPasswordHash("Example", saltBytes(), 100000, 4)), "pEOynMaQ6HYgrIkxAAR6vXV/m/e=");
    // An unknown algorithm id and a round count above kMaxSpinCount both throw.
    EXPECT_THROW(protectionPasswordHash("x", saltBytes(), 10, 99), ProtectionError);
    EXPECT_THROW(protectionPasswordHash("x", saltBytes(), kMaxSpinCount + 1, 14), ProtectionError);
}

// Loads the given children under a w:settings root. If parsing fails, EXPECT_TRUE reports it and
// root stays null.
struct Settings {
    pugi::xml_document doc;
    pugi::xml_node root;
    explicit Settings(const char* inner = "") {
        std::string xml = std::string("<w:settings xmlns:w=\"") + kW + "\">" + inner + "</w:settings>";
        EXPECT_TRUE(doc.load_string(xml.c_str()));
        root = doc.document_element();
    }
};

TEST(Protection, ProtectWithPasswordStoresWordsHashAndNeedsThePasswordBack) {
    Settings s("<w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"420\"/><w:compat/>");
    EXPECT_EQ(protectionType(s.root), kNoProtection);
    protectSettings(s.root, kAllowOnlyReading, "标书");
    EXPECT_EQ(protectionType(s.root), kAllowOnlyReading);

    pugi::xml_node p = s.root.child("w:documentProtection");
    ASSERT_TRUE(p);
    // In the schema's place: after w:zoom, before w:defaultTabStop.
    EXPECT_STREQ(p.previous_sibling().name(), "w:zoom");
    EXPECT_STREQ(p.next_sibling().name(), "w:defaultTabStop");
    EXPECT_STREQ(p.attribute("w:edit").value(), "readOnly");
    EXPECT_STREQ(p.attribute("w:enforcement").value(), "1");
    EXPECT_STREQ(p.attribute("w:cryptProviderType").value(), "rsaAES");
    EXPECT_STREQ(p.attribute("w:cryptAlgorithmClass").value(), "hash");
    EXPECT_STREQ(p.attribute("w:cryptAlgorithmType").value(), "typeAny");
    EXPECT_EQ(p.attribute("w:cryptAlgorithmSid").as_int(), 14);
    EXPECT_EQ(p.attribute("w:cryptSpinCount").as_int(), 100000);
    // The salt is not fixed. The test reads it back and recomputes the hash, so the check does not
    // depend on which salt was drawn.
    std::string salt = base64Decode(p.attribute("w:salt").value()).value();
    EXPECT_EQ(salt.size(), 16u);
    EXPECT_EQ(p.attribute("w:hash").value(), base64Encode(protectionPasswordHash("标书", salt, 100000, 14)));

    // Protecting a protected document is refused, as Word does.
    EXPECT_THROW(protectSettings(s.root, kAllowOnlyFormFields, ""), ProtectionError);
    // Both the empty password and a wrong one throw, and the protection type stays as it was.
    EXPECT_THROW(unprotectSettings(s.root, ""), ProtectionError);
    EXPECT_THROW(unprotectSettings(s.root, "标"), ProtectionError);
    EXPECT_EQ(protectionType(s.root), kAllowOnlyReading);
    unprotectSettings(s.root, "标书");
    EXPECT_EQ(protectionType(s.root), kNoProtection);
    EXPECT_FALSE(s.root.child("w:documentProtection"));
}

// With no password, no w:hash is written, so unprotecting with any text succeeds. A second
// unprotect finds nothing and does not throw.
TEST(Protection, WithoutPasswordAnyUnprotectSucceeds) {
    Settings s;
    protectSettings(s.root, kAllowOnlyFormFields, "");
    EXPECT_EQ(protectionType(s.root), kAllowOnlyFormFields);
    EXPECT_FALSE(hasProtectionPassword(s.root));
    EXPECT_FALSE(s.root.child("w:documentProtection").attribute("w:hash"));
    unprotectSettings(s.root, "whatever");
    EXPECT_EQ(protectionType(s.root), kNoProtection);
    unprotectSettings(s.root, "");  // nothing to remove: no error
    // 7 is not a protection type this module accepts.
    EXPECT_THROW(protectSettings(s.root, 7, ""), ProtectionError);
}

TEST(Protection, ReadsTheOtherStoredFormsOfProtection) {
    // The form with w:algorithmName, as other producers write it (1000 rounds).
    Settings a(
        "<w:documentProtection w:edit=\"forms\" w:enforcement=\"true\" w:algorithmName=\"SHA-512\" "
        "w:hashValue=\"iNf3A9+TEUFNpaNDUUG/elGLMMDsjpRx/Wp8M6f1ogsI3CCPnMx18ZZ4LTMvfGrDUCmIujtm5uxhHIJtKmJbaw==\" "
        "w:saltValue=\"AAECAwQFBgcICQoLDA0ODw==\" w:spinCount=\"1000\"/>");
    // edit="forms" maps to form-field protection, and enforcement "true" counts as well as "1".
    // The hashValue is the same string the 1000-round vector expects for 标书工坊2024, so only that
    // password unlocks it.
    EXPECT_EQ(protectionType(a.root), kAllowOnlyFormFields);
    EXPECT_THROW(unprotectSettings(a.root, "标书工坊"), ProtectionError);
    unprotectSettings(a.root, "标书工坊2024");
    EXPECT_EQ(protectionType(a.root), kNoProtection);

    // Protection written but not enforced, or edit="none", protects nothing.
    Settings b("<w:documentProtection w:edit=\"readOnly\" w:enforcement=\"0\"/>");
    EXPECT_EQ(protectionType(b.root), kNoProtection);
    Settings c("<w:documentProtection w:edit=\"none\" w:enforcement=\"1\"/>");
    EXPECT_EQ(protectionType(c.root), kNoProtection);
    // A stale, unenforced element is replaced, not doubled.
    protectSettings(b.root, kAllowOnlyComments, "");
    EXPECT_EQ(protectionType(b.root), kAllowOnlyComments);
    int count = 0;
    // children("w:documentProtection") yields only elements with that name, so count is the number
    // of such elements.
    for (auto n : b.root.children("w:documentProtection")) count += n ? 1 : 0;
    EXPECT_EQ(count, 1);

    // A hostile round count is refused quickly instead of hashing for hours.
    Settings d("<w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\" w:cryptAlgorithmSid=\"14\" "
               "w:cryptSpinCount=\"4000000000\" w:hash=\"AAAA\" w:salt=\"AAAA\"/>");
    // The stored round count is refused before any hashing, and the throw leaves the protection in
    // place.
    EXPECT_THROW(unprotectSettings(d.root, "x"), ProtectionError);
    EXPECT_EQ(protectionType(d.root), kAllowOnlyReading);
}

// Wraps the given content in w:document/w:body and keeps the body node for Story.
struct Body {
    pugi::xml_document doc;
    pugi::xml_node body;
    explicit Body(const char* inner) {
        std::string xml = std::string("<w:document xmlns:w=\"") + kW + "\"><w:body>" + inner + "</w:body></w:document>";
        EXPECT_TRUE(doc.load_string(xml.c_str()));
        body = doc.document_element().child("w:body");
    }
};

// Each paragraph's text takes one position per character plus one for its mark: 11 + 1 = 12, then
// 6 + 1 = 7, for 19. The empty sectPr adds nothing.
TEST(EditableRanges, AddListFindAndDelete) {
    // "Hello world\r" is 0…12, "Second\r" 12…19.
    Body b("<w:p><w:r><w:t>Hello world</w:t></w:r></w:p><w:p><w:r><w:t>Second</w:t></w:r></w:p>"
           "<w:sectPr/>");
    Story story(b.body);
    ASSERT_EQ(story.length(), 19);

    // 6 to 11 covers "world", and 12 to 18 covers "Second" without its mark.
    std::string id1 = addEditableRange(story, 6, 11);
    std::string id2 = addEditableRange(story, 12, 18);
    EXPECT_NE(id1, id2);
    EXPECT_EQ(story.text(0, story.length()), "Hello world\rSecond\r");  // markers take no positions

    auto all = editableRanges(story);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].start, 6);
    EXPECT_EQ(all[0].end, 11);
    EXPECT_EQ(all[0].group, "everyone");
    EXPECT_EQ(all[1].start, 12);
    EXPECT_EQ(all[1].end, 18);

    // A collapsed probe on either end of a range counts as inside. The span 11 to 12 holds only
    // the first paragraph's mark, which touches both ranges but overlaps neither, so it finds
    // none.
    struct Probe {
        Pos a, b;
        std::size_t hits;
    } probes[] = {{8, 8, 1}, {6, 6, 1}, {11, 11, 1}, {3, 3, 0}, {0, 7, 1}, {0, 19, 2}, {11, 12, 0}};
    for (const auto& p : probes)
        EXPECT_EQ(editableRangesAt(story, p.a, p.b).size(), p.hits) << p.a << "-" << p.b;

    // Removal reports true once. A second call with the same id finds nothing.
    EXPECT_TRUE(removeEditableRange(story, id1));
    EXPECT_FALSE(removeEditableRange(story, id1));
    ASSERT_EQ(editableRanges(story).size(), 1u);
    EXPECT_EQ(editableRanges(story)[0].id, id2);
}

// Paragraph two starts with a w:permEnd whose id has no matching start.
TEST(EditableRanges, ClippedToTheStoryAndDeletedAllForEveryone) {
    Body b("<w:p><w:r><w:t>abc</w:t></w:r></w:p><w:p><w:permEnd w:id=\"77\"/><w:r><w:t>de</w:t></w:r></w:p>");
    Story story(b.body);
    // -5 is clamped to 0 and 1000 to the story length.
    std::string id = addEditableRange(story, -5, 1000);
    auto all = editableRanges(story);
    ASSERT_EQ(all.size(), 1u);  // the stray w:permEnd 77 has no start and is no range
    EXPECT_EQ(all[0].start, 0);
    EXPECT_EQ(all[0].end, story.length());
    // The new id avoids 77 even though that marker belongs to no range.
    EXPECT_NE(id, "77");

    // A range for someone else stays; ranges for everyone and stray markers go.
    pugi::xml_node p = b.body.first_child();
    // A range for a named editor, given as w:ed rather than a group. rebuild makes the Story pick
    // up the markers added directly.
    pugi::xml_node s = p.prepend_child("w:permStart");
    s.append_attribute("w:id") = "5";
    s.append_attribute("w:ed") = "someone@example.com";
    p.append_child("w:permEnd").append_attribute("w:id") = "5";
    story.rebuild();
    // Returns how many ranges it removed. 1 names no group stored here, so nothing is removed.
    EXPECT_EQ(removeEditableRanges(story, 1), 0);  // not a group this engine stores
    EXPECT_EQ(removeEditableRanges(story, kEditorEveryone), 1);
    all = editableRanges(story);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].editor, "someone@example.com");
    // Removing the ranges for everyone also removed the stray end marker 77.
    EXPECT_EQ(b.body.find_node([](pugi::xml_node n) {
                  return std::string_view(n.name()) == "w:permEnd" && std::string_view(n.attribute("w:id").value()) == "77";
              }),
              pugi::xml_node());
}

} // namespace
} // namespace bb::wp
