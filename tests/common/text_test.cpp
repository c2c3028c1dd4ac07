#include "common/text.h"

#include <gtest/gtest.h>

namespace bb {
namespace {

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

TEST(CountedText, WritesTheByteVectorsOfTheFileFormat) {
    struct Case { std::string utf8; std::string expectedHex; };
    const Case cases[] = {
        {"", "00 00 00 00"},
        {"标书", "04 00 00 00 B1 EA CA E9"},
        {"abc", "03 00 00 00 61 62 63"},
    };
    for (const auto& c : cases) {
        ByteWriter w;
        writeCountedText(w, toNarrow(c.utf8));
        EXPECT_EQ(hex(w.bytes()), c.expectedHex) << c.utf8;
        ByteReader r(w.bytes());
        EXPECT_EQ(toWide(readCountedText(r)), c.utf8);
        EXPECT_TRUE(r.atEnd());
    }
}

TEST(CountedText, BadLengthsAreErrorsNotAllocations) {
    struct Case { const char* name; std::string bytes; };
    const Case cases[] = {
        {"length past end", std::string("\x05\x00\x00\x00" "ab", 6)},
        {"negative length", std::string("\xFF\xFF\xFF\xFF" "ab", 6)},
        {"huge length", std::string("\xFF\xFF\xFF\x7F", 4)},
        {"truncated length", std::string("\x01\x00", 2)},
    };
    for (const auto& c : cases) {
        ByteReader r(c.bytes);
        EXPECT_THROW(readCountedText(r), FormatError) << c.name;
    }
}

TEST(CountedText, ReadsExactlyTheCountIncludingZeroBytes) {
    std::string bytes("\x03\x00\x00\x00" "a\0b" "rest", 11);
    ByteReader r(bytes);
    EXPECT_EQ(readCountedText(r), std::string("a\0b", 3));
    EXPECT_EQ(r.remaining(), 4u);
}

TEST(ComplementBytes, IsItsOwnInverse) {
    EXPECT_EQ(hex(complementBytes("abc")), "9E 9D 9C");
    EXPECT_EQ(complementBytes("\x9E\x9D\x9C"), "abc");
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    EXPECT_EQ(complementBytes(complementBytes(all)), all);
    EXPECT_EQ(complementBytes(""), "");
}

TEST(CodePage936, KeepsItsBytesAndWritesOtherCharactersAsGb18030) {
    struct Case { std::string utf8; std::string narrowHex; };
    const Case cases[] = {
        {"投标函 A1", "CD B6 B1 EA BA AF 20 41 31"},
        {"é", "A8 A6"},                  // in code page 936
        {"€", "80"},                     // code page 936's single byte, not GB18030's A2 E3
        {"😀", "94 39 FC 36"},           // outside code page 936: GB18030's four bytes
        {"项目😀", "CF EE C4 BF 94 39 FC 36"},
        {"Ünïcödé", "81 30 89 35 6E 81 30 8A 37 63 81 30 8B 32 64 A8 A6"}, // as Python's gb18030 codec writes it
        {"", ""},
    };
    for (const auto& c : cases) {
        const std::string narrow = toNarrow(c.utf8);
        EXPECT_EQ(hex(narrow), c.narrowHex) << c.utf8;
        EXPECT_EQ(toWide(narrow), c.utf8) << c.utf8;
    }
    // Bytes that are neither become '?', one character at a time, and do not
    // stop the text: a lone lead byte at the end, an invalid pair, a stray byte
    // in the middle of UTF-8.
    EXPECT_EQ(toWide(std::string("ab\xB1", 3)), "ab?");
    EXPECT_EQ(toWide(std::string("\xFF" "a", 2)), "?a");
    EXPECT_EQ(toNarrow(std::string("a\xFF" "b", 3)), "a?b");
}

// Every two-byte sequence of code page 936 reads as it always did and is
// written back to the same two bytes: files written before stay byte-exact.
TEST(CodePage936, EveryDoubleByteSequenceRoundTripsUnchanged) {
    int checked = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string wide = toWide(pair);
            if (wide == "?") continue; // not assigned in the code page
            ASSERT_EQ(toNarrow(wide), pair) << hex(pair);
            ++checked;
        }
    }
    EXPECT_GT(checked, 21000); // GBK assigns 21886 double-byte codes
}

TEST(Utf16, RoundTripsAndCountsUnitsAsWordDoes) {
    const std::string text = "标书a😀";
    std::u16string units = utf8ToUtf16(text);
    EXPECT_EQ(units.size(), 5u); // two CJK, one ASCII, one surrogate pair
    EXPECT_EQ(utf16ToUtf8(units), text);
}

} // namespace
} // namespace bb

namespace bb {
namespace {

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    // RFC 4648's test vectors.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, coded] : vectors) {
        EXPECT_EQ(base64Encode(plain), coded) << plain;
        EXPECT_EQ(base64Decode(coded), std::optional<std::string>(plain)) << coded;
    }
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    const std::string lines = base64Encode(bytes, 76);
    EXPECT_EQ(lines.find('\n'), 76u);
    EXPECT_NE(lines.back(), '\n');
    EXPECT_EQ(base64Decode(lines), bytes) << "line breaks and spaces are skipped";
    EXPECT_EQ(base64Decode(" Zm9v\r\n\tYmFy "), std::optional<std::string>("foobar"));
    EXPECT_FALSE(base64Decode("Zm9v*YmFy")) << "a character outside the alphabet";
}

TEST(TextHelpers, TrimAndExtension) {
    EXPECT_EQ(trimAny(" \t TOC \\o \t", " \t"), "TOC \\o");
    EXPECT_EQ(trimAny(" \t ", " \t"), "");
    EXPECT_EQ(trimSpacesAndControls("\x01 标题 \x1f"), "标题");
    EXPECT_EQ(trimSpacesAndControls("\xe3\x80\x80x"), "\xe3\x80\x80x") << "only bytes up to 0x20 are blanks";
    const std::pair<const char*, const char*> extensions[] = {
        {"word/media/image1.PNG", "png"}, {"word/document.xml", "xml"}, {"a.b/c", ""}, {"noext", ""}, {"x.", ""},
    };
    for (const auto& [name, ext] : extensions) EXPECT_EQ(fileExtension(name), ext) << name;
}

} // namespace
} // namespace bb
