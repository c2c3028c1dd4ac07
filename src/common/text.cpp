#include "common/text.h"

#include <cerrno>
#include <iconv.h>
#include <memory>

namespace bb {
namespace {

struct IconvHandle {
    iconv_t cd;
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
    if (c >= 0xF0 && c < 0xF8) return 4;
    if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
    if (c >= 0xC0) return 2;
    return 1;
}

// Converts with iconv; on a sequence it cannot convert, writes `substitute` and
// skips `skip(byte)` input bytes, so one bad character never stops the text.
template <class Skip>
std::string convert(const char* to, const char* from, std::string_view in, std::string_view substitute, Skip skip) {
    thread_local std::unique_ptr<IconvHandle> narrowing, widening;
    auto& slot = std::string_view(to) == "CP936" ? narrowing : widening;
    if (!slot) slot = std::make_unique<IconvHandle>(to, from);
    iconv_t cd = slot->cd;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);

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
            // EILSEQ or EINVAL: replace one character and go on.
            std::size_t n = std::min(skip(static_cast<unsigned char>(*src), srcLeft), srcLeft);
            out.append(substitute);
            src += n;
            srcLeft -= n;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

} // namespace

std::string toNarrow(std::string_view utf8) {
    return convert("CP936", "UTF-8", utf8, "?", [](unsigned char c, std::size_t) -> std::size_t { return utf8Length(c); });
}

std::string toWide(std::string_view narrow) {
    // A bad lead byte of a two-byte pair takes its trail byte with it only
    // when a trail byte follows; a single stray byte is replaced alone.
    return convert("UTF-8", "CP936", narrow, "?", [](unsigned char c, std::size_t left) -> std::size_t {
        return (c >= 0x81 && c <= 0xFE && left >= 2) ? std::size_t(2) : std::size_t(1);
    });
}

std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = utf8Length(c);
        char32_t cp = 0xFFFD;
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
            n = s.size() - i;
        }
        i += n;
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
    for (char& c : out) c = static_cast<char>(255 - static_cast<unsigned char>(c));
    return out;
}

void ByteWriter::putInt32(std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) buffer_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void ByteWriter::putBytes(std::string_view bytes) { buffer_.append(bytes); }

std::int32_t ByteReader::getInt32() {
    if (remaining() < 4)
        throw FormatError("unexpected end of data at byte " + std::to_string(pos_) + " (wanted a 4-byte integer)");
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(data_[pos_ + i])) << (8 * i);
    pos_ += 4;
    return static_cast<std::int32_t>(v);
}

std::string ByteReader::getBytes(std::size_t count) {
    if (count > remaining())
        throw FormatError("length " + std::to_string(count) + " at byte " + std::to_string(pos_) +
                          " runs past the end of the data");
    std::string out(data_.substr(pos_, count));
    pos_ += count;
    return out;
}

void writeCountedText(ByteWriter& out, std::string_view narrow) {
    out.putInt32(static_cast<std::int32_t>(narrow.size()));
    out.putBytes(narrow);
}

std::string readCountedText(ByteReader& in) {
    std::size_t at = in.position();
    std::int32_t length = in.getInt32();
    if (length < 0) throw FormatError("negative text length " + std::to_string(length) + " at byte " + std::to_string(at));
    return in.getBytes(static_cast<std::size_t>(length));
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

} // namespace bb
