// Document protection and editable ranges as Word keeps them in a package:
// w:documentProtection in word/settings.xml, with the password hashed the way
// Word 2013 and later do it (Word's legacy 32-bit password key, written as
// hex text, then salted and iterated SHA-512), and the editable ranges of a
// read-only document as permission ranges (w:permStart / w:permEnd) in the
// main story. Everything works on the XML; positions come from the caller's
// Story, so ranges and the selection can use the same functions.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "platform/wordproc/story.h"

namespace bb::wp {

class ProtectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Word's protection types (WdProtectionType).
inline constexpr int kNoProtection = -1;
inline constexpr int kAllowOnlyRevisions = 0;
inline constexpr int kAllowOnlyComments = 1;
inline constexpr int kAllowOnlyFormFields = 2;
inline constexpr int kAllowOnlyReading = 3;

// Word's editor group "everyone" (WdEditorType wdEditorEveryone).
inline constexpr int kEditorEveryone = -1;

// What Word writes for a new password: SHA-512 (algorithm SID 14), 100000 rounds.
inline constexpr int kSha512Sid = 14;
inline constexpr std::uint32_t kDefaultSpinCount = 100000;
// A document asking for more rounds than this is refused rather than hashed
// for minutes.
inline constexpr std::uint32_t kMaxSpinCount = 10000000;

// Word's legacy password key of a password (at most its first 15 UTF-16
// units count), as the eight upper-case hex digits of its bytes in reverse
// order ("7EEDCE64"); "" for an empty password.
std::string legacyPasswordKey(std::u16string_view password);

// The hash stored in w:hash: hash(salt + UTF-16LE(legacy key)), then
// `spinCount` rounds of hash(previous + round number as 4 little-endian
// bytes). `algorithmSid` is 4 (SHA-1), 12 (SHA-256) or 14 (SHA-512); others
// raise ProtectionError. Raw bytes in, raw bytes out.
std::string protectionPasswordHash(std::string_view passwordUtf8, std::string_view salt, std::uint32_t spinCount,
                                   int algorithmSid);

// The protection type the settings enforce: -1 without w:documentProtection,
// with enforcement off or with w:edit="none".
int protectionType(const pugi::xml_node settingsRoot);

// Protects as Word's Document.Protect: type 0 (revisions), 1 (comments),
// 2 (form fields) or 3 (read only). A non-empty password is stored salted and
// hashed; an empty one stores none. Raises ProtectionError for an unknown
// type or when the document is already protected (Word refuses that too).
void protectSettings(pugi::xml_node settingsRoot, int type, std::string_view passwordUtf8);

// Removes the protection as Document.Unprotect. Raises ProtectionError when
// a password was set and `passwordUtf8` is not it. Unprotected settings are
// left as they are.
void unprotectSettings(pugi::xml_node settingsRoot, std::string_view passwordUtf8);

// True when the settings' protection carries a password hash.
bool hasProtectionPassword(const pugi::xml_node settingsRoot);

// The w:settings child `localName`, created in the place the schema gives it
// among the other children when `create` is true (empty node otherwise).
pugi::xml_node settingsChild(pugi::xml_node settingsRoot, std::string_view localName, bool create);

// An editable range of the main story: a w:permStart with its w:permEnd.
struct EditableRange {
    std::string id;
    std::string group;   // w:edGrp ("everyone"), may be empty
    std::string editor;  // w:ed, may be empty
    Pos start = 0;
    Pos end = 0;
    pugi::xml_node startNode;
    pugi::xml_node endNode;
};

// Every complete editable range of the story, in the order of their starts.
std::vector<EditableRange> editableRanges(Story& story);
// The editable ranges that hold [a, b] (Range.Editors): a range counts when
// it overlaps [a, b], or, for a collapsed [a, a], when a lies within it.
std::vector<EditableRange> editableRangesAt(Story& story, Pos a, Pos b);
// Makes [a, b] (clipped to the story) editable for `group`; returns the new
// range's id, unique among the story's permission ranges.
std::string addEditableRange(Story& story, Pos a, Pos b, std::string_view group = "everyone");
// Removes both markers of the range with this id; false if there is none.
bool removeEditableRange(Story& story, std::string_view id);
// Removes every editable range for Word's editor constant `editor` (-1
// everyone: the ranges with w:edGrp="everyone") and any marker left without
// its partner; returns how many ranges went.
int removeEditableRanges(Story& story, int editor);

} // namespace bb::wp
