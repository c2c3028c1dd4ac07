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

TEST(CodePage936, ConvertsAndSubstitutesWhatItCannotHold) {
    struct Case { std::string utf8; std::string narrowHex; std::string back; };
    const Case cases[] = {
        {"投标函 A1", "CD B6 B1 EA BA AF 20 41 31", "投标函 A1"},
        {"😀", "3F", "?"},                // outside the code page: substitute
        {"a😀b", "61 3F 62", "a?b"},
        {"é", "A8 A6", "é"},              // in GBK
        {"", "", ""},
    };
    for (const auto& c : cases) {
        std::string narrow = toNarrow(c.utf8);
        EXPECT_EQ(hex(narrow), c.narrowHex) << c.utf8;
        EXPECT_EQ(toWide(narrow), c.back) << c.utf8;
    }
    // A lone lead byte at the end, or an invalid pair, does not stop the text.
    EXPECT_EQ(toWide(std::string("ab\xB1", 3)), "ab?");
    EXPECT_EQ(toWide(std::string("\xFF" "a", 2)), "?a");
}

TEST(Utf16, RoundTripsAndCountsUnitsAsWordDoes) {
    const std::string text = "标书a😀";
    std::u16string units = utf8ToUtf16(text);
    EXPECT_EQ(units.size(), 5u); // two CJK, one ASCII, one surrogate pair
    EXPECT_EQ(utf16ToUtf8(units), text);
}

} // namespace
} // namespace bb
