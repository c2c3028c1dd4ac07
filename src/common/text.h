// Text forms of the system: UTF-8 in memory, code page 936 on disk, and the
// length-prefixed text of the binary files.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bb {

// Raised when bytes read from a file do not form what the format promises
// (a length past the end, a negative count, ...).
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An ordered list of texts; duplicates allowed, insertion order kept.
using TextList = std::vector<std::string>;

// UTF-8 -> the 8-bit text of the files: code page 936 for every character it
// holds (those bytes never change), and GB18030's four-byte sequence for any
// other character, so no character is lost. GB18030 is code page 936's
// superset, so readers of either get the text back. Only bytes that are not
// UTF-8 at all become '?'.
std::string toNarrow(std::string_view utf8);
// Code page 936 or GB18030 -> UTF-8: code page 936 first, GB18030's four-byte
// sequences where code page 936 has none. A byte sequence that is neither
// becomes '?'.
std::string toWide(std::string_view narrow);

// Why a name or caption typed by a user cannot be kept, in a few English
// words ("is empty", "is blank", "holds the control character U+000A", "is
// longer than 50 characters", "is not UTF-8"); empty when it can.
std::string textProblem(std::string_view utf8, std::size_t maxCharacters);

// UTF-8 <-> UTF-16, for positions counted the way the word processor counts them.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

// Every byte b becomes 255 - b; applying it twice gives the input back.
std::string complementBytes(std::string_view bytes);

// Little-endian writer over a growing byte buffer.
class ByteWriter {
public:
    void putInt32(std::int32_t value);
    void putBytes(std::string_view bytes);
    const std::string& bytes() const { return buffer_; }
    std::string take() { return std::move(buffer_); }

private:
    std::string buffer_;
};

// Little-endian reader over a byte buffer held in memory. Every read checks
// the bytes left, so a bad length is a FormatError, never a huge allocation.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : data_(bytes) {}
    std::int32_t getInt32();
    std::string getBytes(std::size_t count);
    std::size_t remaining() const { return data_.size() - pos_; }
    std::size_t position() const { return pos_; }
    bool atEnd() const { return pos_ == data_.size(); }

private:
    std::string_view data_;
    std::size_t pos_ = 0;
};

// int32 byte count then the bytes, no terminator.
void writeCountedText(ByteWriter& out, std::string_view narrow);
// Reads exactly the counted bytes; a negative count or one past the end of
// the data raises FormatError.
std::string readCountedText(ByteReader& in);

// ASCII-only case folding, as Windows compares INI names and SQL column names.
std::string asciiLower(std::string_view text);
bool equalsNoCase(std::string_view a, std::string_view b);

// `text` without the leading and trailing characters listed in `chars`.
std::string_view trimAny(std::string_view text, std::string_view chars);
// `text` without leading and trailing spaces and control characters (bytes
// up to 0x20), as captions and titles are compared.
std::string_view trimSpacesAndControls(std::string_view text);

// The extension of the last segment of a path or part name, lower-cased and
// without the dot; "" when the segment has none ("word/media/a.PNG" → "png").
std::string fileExtension(std::string_view name);

// Base64 (RFC 4648 alphabet, padded); `lineLength` > 0 breaks the text into
// lines of that many characters, as Word writes its binary data.
std::string base64Encode(std::string_view bytes, std::size_t lineLength = 0);
// Reads base64, skipping spaces, tabs and line breaks; nothing for any other
// character outside the alphabet. Text after the padding is not read.
std::optional<std::string> base64Decode(std::string_view text);

// `text` as a quoted JSON string: quotes, backslashes and control characters
// (C0, DEL and C1) escaped, so it is safe in JSON and on a terminal.
std::string jsonString(const std::string& text);

} // namespace bb
