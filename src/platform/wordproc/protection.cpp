/*
 * Implements Word's document protection and permission ranges on the XML that the caller passes
 * in. For protection, settingsChild finds or places w:documentProtection, and protectSettings and
 * unprotectSettings write or check and drop it. Their passwords go through legacyPasswordKey, then
 * protectionPasswordHash, then digest, which uses libsodium or the local SHA-1. For editable
 * ranges, collect gathers the w:permStart and w:permEnd markers of a Story's body into
 * PermMarkers. The range functions then read positions from that Story and call story.rebuild()
 * after changing markers, so that later positions see the new nodes.
 */
#include "platform/wordproc/protection.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>

#include <sodium.h>

#include "common/text.h"
#include "platform/wordproc/names.h"

namespace bb::wp {

namespace {

// sodium_init runs once per process through the static. If it failed, every later call throws, not
// just the first.
void ensureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw ProtectionError("libsodium could not be initialised");
}

// Word's legacy key: a high word from a table of per-position bit masks and a
// low word from rotating the password bytes in, as the binary formats did.
constexpr std::array<std::uint16_t, 15> kInitialCode = {0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C,
                                                        0x0E10, 0xF1CE, 0x313E, 0x1872, 0xE139,
                                                        0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};
// Row 15 - n + i serves the i-th of n password bytes, so the last byte always uses row 14. Column
// b is XORed in when bit b of the byte is set, and only bits 0 to 6 count.
constexpr std::uint16_t kEncryptionMatrix[15][7] = {
    {0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09},
    {0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7, 0x9DCF, 0x2BBF},
    {0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0},
    {0x0375, 0x06EA, 0x0DD4, 0x1BA8, 0x3750, 0x6EA0, 0xDD40},
    {0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5},
    {0x6F45, 0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A},
    {0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC, 0x5FD9},
    {0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0},
    {0xB861, 0x60E3, 0xC1C6, 0x93AD, 0x377B, 0x6EF6, 0xDDEC},
    {0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10},
    {0xAA51, 0x4483, 0x8906, 0x022D, 0x045A, 0x08B4, 0x1168},
    {0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C},
    {0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD},
    {0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373, 0x06E6, 0x0DCC},
    {0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4},
};

// A small SHA-1, only to check passwords of documents protected by Word 2007
// and 2010, which hash with it; libsodium has SHA-256 and SHA-512 only.
std::string sha1(std::string_view data) {
    // Follows SHA-1's padding: one 0x80 byte, zeros until the length is 56 mod 64, then the
    // message length in bits as 8 big-endian bytes. Every 64-byte block then goes through the
    // 80-step compression.
    std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::string msg(data);
    std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
    msg.push_back(static_cast<char>(0x80));
    while (msg.size() % 64 != 56) msg.push_back('\0');
    for (int i = 7; i >= 0; --i) msg.push_back(static_cast<char>((bits >> (i * 8)) & 0xFF));
    auto rol = [](std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); };
    for (std::size_t off = 0; off < msg.size(); off += 64) {
        std::uint32_t w[80];
        for (int i = 0; i < 16; ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(msg.data() + off + i * 4);
            w[i] = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
        }
        for (int i = 16; i < 80; ++i) w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            std::uint32_t f, k;
            if (i < 20) { f = (b & c) | (~b & d); k = 0x5A827999; }
            else if (i < 40) { f = b ^ c ^ d; k = 0x6ED9EBA1; }
            else if (i < 60) { f = (b & c) | (b & d) | (c & d); k = 0x8F1BBCDC; }
            else { f = b ^ c ^ d; k = 0xCA62C1D6; }
            std::uint32_t t = rol(a, 5) + f + e + k + w[i];
            e = d; d = c; c = rol(b, 30); b = a; a = t;
        }
        h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e;
    }
    // The five state words are written big-endian, giving a 20-byte raw digest.
    std::string out;
    for (std::uint32_t v : h)
        for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((v >> (i * 8)) & 0xFF));
    return out;
}

// Maps Word's algorithm SIDs to raw digests: 4 gives 20 bytes, 12 gives 32 bytes and 14 gives 64
// bytes. Any other SID throws, so an unknown stored SID fails before any rounds are hashed.
std::string digest(int sid, std::string_view data) {
    switch (sid) {
    case 4:
        return sha1(data);
    case 12: {
        unsigned char out[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(out, reinterpret_cast<const unsigned char*>(data.data()), data.size());
        return std::string(reinterpret_cast<char*>(out), sizeof out);
    }
    case 14: {
        unsigned char out[crypto_hash_sha512_BYTES];
        crypto_hash_sha512(out, reinterpret_cast<const unsigned char*>(data.data()), data.size());
        return std::string(reinterpret_cast<char*>(out), sizeof out);
    }
    default:
        throw ProtectionError("unsupported password hash algorithm " + std::to_string(sid));
    }
}

// Converts the name-based attribute set (w:algorithmName) to the same SIDs, ignoring case. An
// unknown name throws here too.
int sidOfAlgorithmName(std::string_view name) {
    if (equalsNoCase(name, "SHA-1")) return 4;
    if (equalsNoCase(name, "SHA-256")) return 12;
    if (equalsNoCase(name, "SHA-512")) return 14;
    throw ProtectionError("unsupported password hash algorithm " + std::string(name));
}

const char* editValueOf(int type) {
    switch (type) {
    case kAllowOnlyRevisions: return "trackedChanges";
    case kAllowOnlyComments: return "comments";
    case kAllowOnlyFormFields: return "forms";
    case kAllowOnlyReading: return "readOnly";
    default: return nullptr;
    }
}

// A missing attribute yields `missing`. Any value other than "0", "false" or "off" counts as on.
bool onOff(const pugi::xml_attribute& a, bool missing) {
    if (!a) return missing;
    std::string_view v = a.value();
    return !(v == "0" || v == "false" || v == "off");
}

// Ranks by local name only, so "w15:foo" and "w:foo" rank alike.
int settingsRank(std::string_view qualifiedName) {
    auto colon = qualifiedName.find(':');
    std::string_view local = colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
    // -1 for an extension element (w14:, w15: ...): Word writes those after the base ones.
    return names::rankIn(names::kSettingsOrder, local);
}

std::string localName(std::string_view qualified) {
    auto colon = qualified.find(':');
    return std::string(colon == std::string_view::npos ? qualified : qualified.substr(colon + 1));
}

} // namespace

// The key is built in three steps: a high word from the matrix, a low word from rotating bytes in,
// and the hex text of both.
std::string legacyPasswordKey(std::u16string_view password) {
    if (password.empty()) return "";
    if (password.size() > 15) password = password.substr(0, 15);
    // Each character becomes one byte: its low byte, or the high one when the
    // low byte is zero.
    std::vector<std::uint8_t> bytes;
    // For example, U+0141 has the low byte 0x41, which is used, while U+0100 has a zero low byte,
    // so 0x01 is used instead.
    for (char16_t c : password) {
        auto low = static_cast<std::uint8_t>(c & 0xFF);
        bytes.push_back(low != 0 ? low : static_cast<std::uint8_t>((c >> 8) & 0xFF));
    }
    const std::size_t n = bytes.size();
    // The high word starts from the table entry for the password's length, e.g. index 4 for five
    // characters.
    std::uint32_t high = kInitialCode[n - 1];
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t row = 15 - n + i;
        for (int bit = 0; bit < 7; ++bit)
            if (bytes[i] & (1u << bit)) high ^= kEncryptionMatrix[row][bit];
    }
    std::uint32_t low = 0;
    // Bytes are taken last to first. Each step rotates the 15-bit value left by one and XORs in
    // the byte. A final rotation XORs in the length and a fixed constant.
    for (std::size_t i = n; i-- > 0;) low = (((low >> 14) & 1u) | ((low << 1) & 0x7FFFu)) ^ bytes[i];
    low = (((low >> 14) & 1u) | ((low << 1) & 0x7FFFu)) ^ static_cast<std::uint32_t>(n) ^ 0xCE4Bu;
    std::uint32_t key = ((high & 0xFFFFu) << 16) | (low & 0xFFFFu);
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Emits the key's bytes from lowest to highest, so key 0x12345678 becomes "78563412".
    for (int i = 0; i < 4; ++i) {
        auto b = static_cast<std::uint8_t>((key >> (i * 8)) & 0xFF);
        out.push_back(hex[b >> 4]);
        out.push_back(hex[b & 15]);
    }
    return out;
}

std::string protectionPasswordHash(std::string_view passwordUtf8, std::string_view salt, std::uint32_t spinCount,
                                   int algorithmSid) {
    // The round limit is checked before any hashing, so an oversized stored spin count costs
    // nothing.
    ensureSodium();
    if (spinCount > kMaxSpinCount) throw ProtectionError("password hash asks for too many rounds");
    std::string key = legacyPasswordKey(utf8ToUtf16(passwordUtf8));
    std::string input(salt);
    // Each hex digit is ASCII, so its UTF-16LE form is the digit followed by a zero byte.
    for (char c : key) {  // UTF-16LE of the hex digits
        input.push_back(c);
        input.push_back('\0');
    }
    std::string h = digest(algorithmSid, input);
    std::string buf;
    // Round i appends i as 4 little-endian bytes, e.g. 01 00 00 00 for round 1. A spinCount of 0
    // returns the first digest unchanged.
    for (std::uint32_t i = 0; i < spinCount; ++i) {
        buf = h;
        for (int k = 0; k < 4; ++k) buf.push_back(static_cast<char>((i >> (k * 8)) & 0xFF));
        h = digest(algorithmSid, buf);
    }
    return h;
}

namespace {

std::string decodedHash(std::string_view text) {
    std::optional<std::string> bytes = base64Decode(text);
    if (!bytes) throw ProtectionError("the stored password hash is not base64");
    return std::move(*bytes);
}

} // namespace

// Only a child whose prefix is literally "w:" matches. A child with the same local name under
// another prefix is ignored, and a new w: child is created beside it when `create` is set.
pugi::xml_node settingsChild(pugi::xml_node settingsRoot, std::string_view name, bool create) {
    std::string wanted = localName(name);
    for (auto c = settingsRoot.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c.name()) == wanted &&
            std::string_view(c.name()).substr(0, 2) == "w:")
            return c;
    if (!create) return {};
    int rank = settingsRank(wanted);
    std::string qualified = "w:" + wanted;
    // The new child goes before the first element that ranks later or is unranked, so extension
    // elements stay last. If the wanted name is itself unranked (-1), every element qualifies and
    // it goes first. With no such element it is appended.
    for (auto c = settingsRoot.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        int r = settingsRank(c.name());
        if (r < 0 || r > rank) return settingsRoot.insert_child_before(qualified.c_str(), c);
    }
    return settingsRoot.append_child(qualified.c_str());
}

// Protection counts only when enforcement is on. A w:edit value outside the four known ones,
// "none" included, gives kNoProtection.
int protectionType(const pugi::xml_node settingsRoot) {
    pugi::xml_node p = settingsChild(settingsRoot, "documentProtection", false);
    if (!p || !onOff(p.attribute("w:enforcement"), false)) return kNoProtection;
    std::string_view edit = p.attribute("w:edit").value();
    if (edit == "readOnly") return kAllowOnlyReading;
    if (edit == "forms") return kAllowOnlyFormFields;
    if (edit == "comments") return kAllowOnlyComments;
    if (edit == "trackedChanges") return kAllowOnlyRevisions;
    return kNoProtection;
}

// Either attribute set counts: w:hash or w:hashValue, provided it is non-empty.
bool hasProtectionPassword(const pugi::xml_node settingsRoot) {
    pugi::xml_node p = settingsChild(settingsRoot, "documentProtection", false);
    return p && (*p.attribute("w:hash").value() || *p.attribute("w:hashValue").value());
}

void protectSettings(pugi::xml_node settingsRoot, int type, std::string_view passwordUtf8) {
    const char* edit = editValueOf(type);
    if (!edit) throw ProtectionError("unknown protection type " + std::to_string(type));
    if (protectionType(settingsRoot) != kNoProtection)
        throw ProtectionError("the document is already protected");
    // An unenforced w:documentProtection can remain from earlier. It is dropped and rebuilt, so
    // none of its old attributes, such as a stale hash or salt, survive next to the new ones.
    pugi::xml_node old = settingsChild(settingsRoot, "documentProtection", false);
    if (old) settingsRoot.remove_child(old);
    pugi::xml_node p = settingsChild(settingsRoot, "documentProtection", true);
    p.append_attribute("w:edit") = edit;
    p.append_attribute("w:enforcement") = "1";
    // An empty password leaves only w:edit and w:enforcement, so hasProtectionPassword is false
    // afterwards.
    if (passwordUtf8.empty()) return;
    ensureSodium();
    // A fresh 16-byte random salt is made for each protect call, so the same password gives a
    // different w:hash each time.
    std::string salt(16, '\0');
    randombytes_buf(salt.data(), salt.size());
    std::string hash = protectionPasswordHash(passwordUtf8, salt, kDefaultSpinCount, kSha512Sid);
    p.append_attribute("w:cryptProviderType") = "rsaAES";
    p.append_attribute("w:cryptAlgorithmClass") = "hash";
    p.append_attribute("w:cryptAlgorithmType") = "typeAny";
    p.append_attribute("w:cryptAlgorithmSid") = kSha512Sid;
    p.append_attribute("w:cryptSpinCount") = kDefaultSpinCount;
    p.append_attribute("w:hash") = base64Encode(hash).c_str();
    p.append_attribute("w:salt") = base64Encode(salt).c_str();
}

void unprotectSettings(pugi::xml_node settingsRoot, std::string_view passwordUtf8) {
    pugi::xml_node p = settingsChild(settingsRoot, "documentProtection", false);
    // Nothing is removed when the element is absent or not enforced. A leftover unenforced element
    // therefore stays.
    if (!p || protectionType(settingsRoot) == kNoProtection) return;
    std::string storedHash, salt;
    int sid = 0;
    std::uint32_t spin = 0;
    if (*p.attribute("w:hash").value()) {
        storedHash = decodedHash(p.attribute("w:hash").value());
        salt = decodedHash(p.attribute("w:salt").value());
        // A missing SID attribute defaults to 4 (SHA-1), and a missing spin count to 0 rounds.
        sid = p.attribute("w:cryptAlgorithmSid").as_int(4);
        spin = p.attribute("w:cryptSpinCount").as_uint(0);
    } else if (*p.attribute("w:hashValue").value()) {
        storedHash = decodedHash(p.attribute("w:hashValue").value());
        salt = decodedHash(p.attribute("w:saltValue").value());
        sid = sidOfAlgorithmName(p.attribute("w:algorithmName").value());
        spin = p.attribute("w:spinCount").as_uint(0);
    }
    // When no hash is stored, the element is removed whatever password was given.
    if (!storedHash.empty()) {
        std::string computed = protectionPasswordHash(passwordUtf8, salt, spin, sid);
        // The sizes are compared first because sodium_memcmp needs equal lengths. Its comparison
        // time does not depend on where the bytes differ.
        if (computed.size() != storedHash.size() ||
            sodium_memcmp(computed.data(), storedHash.data(), computed.size()) != 0)
            throw ProtectionError("The password is incorrect.");
    }
    settingsRoot.remove_child(p);
}

// ---- editable ranges ----

namespace {

// Markers are keyed by w:id. Under a duplicate id, emplace keeps the first marker found, and
// `order` records that id only once.
struct PermMarkers {
    std::map<std::string, pugi::xml_node> starts, ends;
    std::vector<std::string> order;  // ids in the order of their starts
};

// Walks the tree depth first in document order. It does not descend into section, paragraph, run
// or table properties.
void collect(pugi::xml_node n, PermMarkers& m) {
    for (auto c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        std::string_view name = c.name();
        if (name == "w:permStart") {
            std::string id = c.attribute("w:id").value();
            if (!m.starts.count(id)) m.order.push_back(id);
            m.starts.emplace(id, c);
        } else if (name == "w:permEnd") {
            m.ends.emplace(c.attribute("w:id").value(), c);
        } else if (name != "w:sectPr" && name != "w:pPr" && name != "w:rPr" && name != "w:tblPr") {
            collect(c, m);
        }
    }
}

} // namespace

// An id with a start but no end is skipped, as is one whose marker the Story cannot place (a
// negative position). Reversed positions are swapped. The stable sort keeps ranges with equal
// starts in the order of their start markers.
std::vector<EditableRange> editableRanges(Story& story) {
    PermMarkers m;
    collect(story.body(), m);
    std::vector<EditableRange> out;
    for (const std::string& id : m.order) {
        auto e = m.ends.find(id);
        if (e == m.ends.end()) continue;
        pugi::xml_node s = m.starts[id];
        EditableRange r;
        r.id = id;
        r.group = s.attribute("w:edGrp").value();
        r.editor = s.attribute("w:ed").value();
        r.start = story.positionOf(s);
        r.end = story.positionOf(e->second);
        r.startNode = s;
        r.endNode = e->second;
        if (r.start < 0 || r.end < 0) continue;
        if (r.end < r.start) std::swap(r.start, r.end);
        out.push_back(r);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const EditableRange& x, const EditableRange& y) { return x.start < y.start; });
    return out;
}

std::vector<EditableRange> editableRangesAt(Story& story, Pos a, Pos b) {
    if (b < a) std::swap(a, b);
    std::vector<EditableRange> out;
    for (auto& r : editableRanges(story)) {
        // A collapsed position counts at either boundary inclusively. A real span must overlap
        // strictly, so a range [5, 10] is hit by a caret at 10 but not by the span [10, 12].
        bool hit = a == b ? (r.start <= a && a <= r.end) : (r.start < b && a < r.end);
        if (hit) out.push_back(r);
    }
    return out;
}

std::string addEditableRange(Story& story, Pos a, Pos b, std::string_view group) {
    if (b < a) std::swap(a, b);
    Pos len = story.length();
    a = std::clamp<Pos>(a, 0, len);
    b = std::clamp<Pos>(b, 0, len);
    PermMarkers m;
    collect(story.body(), m);
    // The new id is one more than the largest all-digit id among starts and ends. Ids that are not
    // numbers are ignored, so ids "3", "7" and "x" give "8".
    long long next = 0;
    for (const auto& ids : {m.starts, m.ends})
        for (const auto& [id, node] : ids) {
            char* endp = nullptr;
            long long v = std::strtoll(id.c_str(), &endp, 10);
            if (endp && *endp == '\0' && v >= next) next = v + 1;
        }
    std::string id = std::to_string(next);
    // The end first, so a marker put at the same place by the start cannot
    // land behind it.
    pugi::xml_node e = story.insertMarker(b, "w:permEnd");
    e.append_attribute("w:id") = id.c_str();
    pugi::xml_node s = story.insertMarker(a, "w:permStart");
    s.append_attribute("w:id") = id.c_str();
    if (!group.empty()) s.append_attribute("w:edGrp") = std::string(group).c_str();
    // For an empty range in one parent, the start is moved before the end if it landed after it.
    // This keeps the start first even when both markers went to the same place.
    if (a == b && s.parent() == e.parent()) {
        bool endFirst = false;
        for (auto c = e; c; c = c.next_sibling())
            if (c == s) { endFirst = true; break; }
        if (endFirst) e.parent().insert_move_before(s, e);
    }
    // Rebuilding after the insertions makes later positionOf calls see the new markers.
    story.rebuild();
    return id;
}

// Whichever marker exists is removed, so a lone start or lone end under the id still returns true.
bool removeEditableRange(Story& story, std::string_view id) {
    PermMarkers m;
    collect(story.body(), m);
    std::string key(id);
    auto s = m.starts.find(key);
    auto e = m.ends.find(key);
    if (s == m.starts.end() && e == m.ends.end()) return false;
    if (s != m.starts.end()) s->second.parent().remove_child(s->second);
    if (e != m.ends.end()) e->second.parent().remove_child(e->second);
    story.rebuild();
    return true;
}

int removeEditableRanges(Story& story, int editor) {
    // Only the "everyone" editor is handled. Any other constant removes nothing and returns 0.
    if (editor != kEditorEveryone) return 0;
    PermMarkers m;
    collect(story.body(), m);
    int removed = 0;
    std::set<std::string> doomed;
    for (const auto& [id, s] : m.starts) {
        if (std::string_view(s.attribute("w:edGrp").value()) != "everyone") continue;
        doomed.insert(id);
        // A range is counted only when both markers exist. A lone "everyone" start is removed but
        // not counted.
        if (m.ends.count(id)) ++removed;
    }
    // Ends whose start is gone mark nothing; they go too.
    for (const auto& [id, e] : m.ends)
        if (!m.starts.count(id)) doomed.insert(id);
    // Each start to be removed belongs to the "everyone" group. An end goes for every doomed id,
    // whether its start was "everyone" or missing. The story is rebuilt only when something was
    // removed.
    for (const std::string& id : doomed) {
        if (auto s = m.starts.find(id); s != m.starts.end() && doomed.count(id) &&
                                        std::string_view(s->second.attribute("w:edGrp").value()) == "everyone")
            s->second.parent().remove_child(s->second);
        if (auto e = m.ends.find(id); e != m.ends.end()) e->second.parent().remove_child(e->second);
    }
    if (!doomed.empty()) story.rebuild();
    return removed;
}

} // namespace bb::wp
