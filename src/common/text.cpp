/*
 * Text and byte helpers shared by the other layers. Conversions between UTF-8 and code page 936 go
 * through iconv, with one converter per thread and direction kept open and reset before each use.
 * A character that code page 936 cannot hold is tried as a four-byte GB18030 sequence and
 * otherwise becomes '?', so a conversion never fails as a whole. The rest are UTF-8/UTF-16
 * transcoding, checks on user text, a little-endian length-prefixed byte format whose reader
 * throws FormatError on short data, base64, ASCII-only case folding and JSON string quoting.
 */
#include "common/text.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace bb {
namespace {

struct IconvHandle {
    iconv_t cd;
    // Owns one iconv descriptor. Construction throws runtime_error when iconv lacks either
    // encoding, and copying is disabled so the descriptor is closed exactly once.
    IconvHandle(const char* to, const char* from) : cd(iconv_open(to, from)) {
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~IconvHandle() { iconv_close(cd); }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
};

// Length of the UTF-8 sequence starting with lead byte c (1 for a stray byte).
std::size_t utf8Length(unsigned char c) {
    // For example, 0xE4 gives 3 and 0xC3 gives 2. Continuation bytes 0x80–0xBF and bytes from 0xF8
    // up give 1, which callers treat as one bad byte.
    if (c >= 0xF0 && c < 0xF8) return 4;
    if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
    if (c >= 0xC0) return 2;
    return 1;
}

// An iconv conversion kept per thread and per direction.
iconv_t converter(const char* to, const char* from) {
    thread_local std::map<std::pair<std::string, std::string>, std::unique_ptr<IconvHandle>> handles;
    // The map is thread_local, so a descriptor's state is never shared between threads, and
    // handles stay open until the thread ends.
    auto& slot = handles[{to, from}];
    if (!slot) slot = std::make_unique<IconvHandle>(to, from);
    // Null arguments reset any shift state left by an earlier, possibly interrupted, conversion.
    iconv(slot->cd, nullptr, nullptr, nullptr, nullptr);
    return slot->cd;
}

// The whole of `in` converted, or nothing when iconv stops at any sequence.
std::optional<std::string> convertWhole(const char* to, const char* from, std::string_view in) {
    iconv_t cd = converter(to, from);
    std::string out;
    char buffer[64];
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        // E2BIG only means the 64-byte buffer filled, and its bytes were already appended, so the
        // loop goes on. Any other stop, such as EILSEQ or input ending mid-character (EINVAL),
        // discards the whole result.
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) return std::nullopt;
    }
    return out;
}

// Converts with iconv; on a sequence it cannot convert, asks `fallback` for
// (replacement, input bytes used), so one bad character never stops the text.
template <class Fallback>
std::string convert(const char* to, const char* from, std::string_view in, Fallback fallback) {
    iconv_t cd = converter(to, from);
    std::string out;
    out.reserve(in.size() * 2);
    char buffer[1024];
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        if (rc == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: one character by the fallback, then on.
            auto [replacement, used] = fallback(std::string_view(src, srcLeft));
            // At least one byte is consumed even if the fallback reports zero, and never more than
            // remain, so the loop always advances.
            std::size_t n = std::min(std::max<std::size_t>(used, 1), srcLeft);
            out.append(replacement);
            src += n;
            srcLeft -= n;
            // Fetching the converter again resets its state before conversion resumes after the
            // bad sequence.
            cd = converter(to, from);
        }
    }
    return out;
}

bool isGb18030FourByte(std::string_view s) {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // A four-byte GB18030 sequence alternates a byte 0x81–0xFE with a digit byte 0x30–0x39. Only
    // that shape is checked here; convertWhole decides whether it is valid.
    return s.size() >= 4 && b(0) >= 0x81 && b(0) <= 0xFE && b(1) >= 0x30 && b(1) <= 0x39 && b(2) >= 0x81 &&
           b(2) <= 0xFE && b(3) >= 0x30 && b(3) <= 0x39;
}

} // namespace

std::string toNarrow(std::string_view utf8) {
    return convert("CP936", "UTF-8", utf8, [](std::string_view rest) -> std::pair<std::string, std::size_t> {
        // n is the length of the failing UTF-8 character, cut to what remains. A character outside
        // code page 936 comes out as a four-byte GB18030 sequence, while a truncated or invalid
        // one becomes a single '?'.
        const std::size_t n = std::min(utf8Length(static_cast<unsigned char>(rest[0])), rest.size());
        if (auto four = convertWhole("GB18030", "UTF-8", rest.substr(0, n))) return {*four, n};
        return {"?", n};
    });
}

std::string toWide(std::string_view narrow) {
    return convert("UTF-8", "CP936", narrow, [](std::string_view rest) -> std::pair<std::string, std::size_t> {
        // Four-byte sequences lie outside code page 936, so they are decoded through GB18030,
        // which reads back what toNarrow writes for such characters.
        if (isGb18030FourByte(rest))
            if (auto wide = convertWhole("UTF-8", "GB18030", rest.substr(0, 4))) return {*wide, 4};
        // A bad lead byte of a two-byte pair takes its trail byte with it only
        // when a trail byte follows; a single stray byte is replaced alone.
        const unsigned char c = static_cast<unsigned char>(rest[0]);
        return {"?", (c >= 0x81 && c <= 0xFE && rest.size() >= 2) ? std::size_t(2) : std::size_t(1)};
    });
}

std::string textProblem(std::string_view s, std::size_t maxCharacters) {
    // Returns an empty string for acceptable text, else a phrase that reads after a field's name,
    // such as "is empty".
    if (s.empty()) return "is empty";
    std::size_t characters = 0;
    bool blank = true;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const std::size_t n = utf8Length(c);
        char32_t cp = c;
        // A stray continuation byte or a lead byte of 0xF8 or more is rejected here.
        if (n == 1 && c >= 0x80) return "is not UTF-8";
        if (n > 1) {
            if (i + n > s.size()) return "is not UTF-8";
            // The mask keeps the lead byte's payload bits. For n = 3 it is 0xFF >> 4 = 0x0F, so
            // 0xE4 contributes 4.
            cp = c & (0xFF >> (n + 1));
            for (std::size_t k = 1; k < n; ++k) {
                const unsigned char t = static_cast<unsigned char>(s[i + k]);
                if ((t & 0xC0) != 0x80) return "is not UTF-8";
                cp = (cp << 6) | (t & 0x3F);
            }
        }
        // C0 controls, DEL, C1 controls and the line and paragraph separators are rejected by code
        // point. A tab, for example, gives "holds the control character U+0009".
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
            return std::string("holds the control character ") + code;
        }
        // Only the ASCII space, U+3000 and U+00A0 count as blank. Text made of nothing else reads
        // "is blank".
        if (cp != ' ' && cp != 0x3000 && cp != 0xA0) blank = false;
        ++characters;
        i += n;
    }
    if (blank) return "is blank";
    // Length is counted in code points, not bytes, and only after the blank check.
    if (characters > maxCharacters) return "is longer than " + std::to_string(maxCharacters) + " characters";
    return {};
}

std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = utf8Length(c);
        char32_t cp = 0xFFFD;
        // Each bad sequence yields one U+FFFD. A stray byte consumes one byte. A sequence broken
        // by a wrong continuation consumes only the bytes before it, so the offending byte starts
        // the next character.
        if (n == 1) {
            cp = c < 0x80 ? c : 0xFFFD;
        } else if (i + n <= s.size()) {
            cp = c & (0xFF >> (n + 1));
            bool ok = true;
            for (std::size_t k = 1; k < n; ++k) {
                unsigned char t = static_cast<unsigned char>(s[i + k]);
                if ((t & 0xC0) != 0x80) { ok = false; n = k; break; }
                cp = (cp << 6) | (t & 0x3F);
            }
            if (!ok) cp = 0xFFFD;
        } else {
            // A sequence cut off by the end of input consumes the rest and gives one U+FFFD.
            n = s.size() - i;
        }
        i += n;
        // Code points above U+FFFF become a surrogate pair. For example, U+1F600 minus 0x10000 is
        // 0xF600, giving 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size() * 3);
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        // A high surrogate followed by a low one combines into one code point. A lone surrogate of
        // either kind becomes U+FFFD.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string complementBytes(std::string_view bytes) {
    std::string out(bytes);
    // Each byte becomes 255 minus itself, so applying this twice gives the input back.
    for (char& c : out) c = static_cast<char>(255 - static_cast<unsigned char>(c));
    return out;
}

// The value is written little-endian: 0x01020304 goes out as 04 03 02 01, the order getInt32
// reads.
void ByteWriter::putInt32(std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) buffer_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void ByteWriter::putBytes(std::string_view bytes) { buffer_.append(bytes); }

std::int32_t ByteReader::getInt32() {
    // Throws before moving, so after a failure the read position is unchanged.
    if (remaining() < 4)
        throw FormatError("unexpected end of data at byte " + std::to_string(pos_) + " (wanted a 4-byte integer)");
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(data_[pos_ + i])) << (8 * i);
    pos_ += 4;
    return static_cast<std::int32_t>(v);
}

std::string ByteReader::getBytes(std::size_t count) {
    // Throws without moving when count exceeds what remains.
    if (count > remaining())
        throw FormatError("length " + std::to_string(count) + " at byte " + std::to_string(pos_) +
                          " runs past the end of the data");
    std::string out(data_.substr(pos_, count));
    pos_ += count;
    return out;
}

void writeCountedText(ByteWriter& out, std::string_view narrow) {
    // Counted text is a 4-byte little-endian byte count followed by the bytes, with no terminator.
    out.putInt32(static_cast<std::int32_t>(narrow.size()));
    out.putBytes(narrow);
}

std::string readCountedText(ByteReader& in) {
    std::size_t at = in.position();
    std::int32_t length = in.getInt32();
    // The error names the byte where the length field started, not where the text would begin.
    if (length < 0) throw FormatError("negative text length " + std::to_string(length) + " at byte " + std::to_string(at));
    return in.getBytes(static_cast<std::size_t>(length));
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trimAny(std::string_view text, std::string_view chars) {
    const std::size_t b = text.find_first_not_of(chars);
    // Input made only of characters from the set, or empty input, gives an empty view.
    if (b == std::string_view::npos) return {};
    return text.substr(b, text.find_last_not_of(chars) - b + 1);
}

std::string_view trimSpacesAndControls(std::string_view text) {
    // Every byte up to 0x20 counts as blank: the space and all ASCII controls. Bytes of multi-byte
    // UTF-8 are all above 0x7F and stay.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string fileExtension(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    // A dot before the last '/' belongs to a folder, so "a.b/readme" has no extension, while
    // "x.TXT" gives "txt". Only '/' is treated as a separator.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return asciiLower(name.substr(dot + 1));
}

namespace {
constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
} // namespace

std::string base64Encode(std::string_view bytes, std::size_t lineLength) {
    std::string out;
    // Four characters for every started group of three bytes, so 5 bytes give 8. The reserve adds
    // room for line breaks.
    const std::size_t chars = (bytes.size() + 2) / 3 * 4;
    out.reserve(chars + (lineLength ? chars / lineLength + 1 : 0));
    std::size_t onLine = 0;
    auto put = [&](char c) {
        // A break is written before the character that would pass lineLength, so output never ends
        // with one. lineLength 0 means one unbroken line.
        if (lineLength && onLine == lineLength) {
            out += '\n';
            onLine = 0;
        }
        out += c;
        ++onLine;
    };
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t v = std::uint32_t(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) v |= std::uint32_t(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
        put(kBase64Alphabet[(v >> 18) & 63]);
        put(kBase64Alphabet[(v >> 12) & 63]);
        // A last group of one byte ends in "==", and one of two bytes ends in "=".
        put(i + 1 < bytes.size() ? kBase64Alphabet[(v >> 6) & 63] : '=');
        put(i + 2 < bytes.size() ? kBase64Alphabet[v & 63] : '=');
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    // Built once: each alphabet character maps to its 6-bit value, and every other byte maps to
    // -1.
    static const auto values = [] {
        std::array<int, 256> t{};
        t.fill(-1);
        for (std::size_t k = 0; k < kBase64Alphabet.size(); ++k) t[static_cast<unsigned char>(kBase64Alphabet[k])] = int(k);
        return t;
    }();
    std::string out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t acc = 0;
    int bits = 0;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Decoding stops at the first '=', so anything after padding is ignored. Whitespace
        // anywhere is skipped.
        if (c == '=') break;
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        const int v = values[c];
        // Any other character outside the alphabet rejects the whole text.
        if (v < 0) return std::nullopt;
        acc = (acc << 6) | std::uint32_t(v);
        bits += 6;
        // Bits gather six at a time and leave as bytes once eight are present. Leftover bits of a
        // final partial group are dropped, so "QQ" gives 12 bits and the single byte 'A'.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    // Only A–Z are folded, so bytes above 0x7F, including every multi-byte character, must match
    // exactly.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // DEL and the C1 controls (0xC2 0x80..0x9F) are escaped too: a terminal
        // would act on them.
        if (c == 0x7F || (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                          static_cast<unsigned char>(text[i + 1]) <= 0x9F)) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c == 0x7F ? 0x7Fu : static_cast<unsigned char>(text[++i]));
            out += buf;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

} // namespace bb
