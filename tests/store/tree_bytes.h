// Builds tree-file bytes field by field for the tests.
#pragma once

#include "common/text.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace bb::test {

class Bytes {
public:
    Bytes& i(std::int32_t v) {
        w_.putInt32(v);
        return *this;
    }
    // A counted text, given in UTF-8 and stored in code page 936.
    Bytes& s(std::string_view utf8) {
        writeCountedText(w_, toNarrow(utf8));
        return *this;
    }
    Bytes& raw(std::string_view bytes) {
        w_.putBytes(bytes);
        return *this;
    }
    Bytes& byte(unsigned char b) {
        char c = static_cast<char>(b);
        w_.putBytes(std::string_view(&c, 1));
        return *this;
    }
    // A format-2 node header: mark, kind, body mark, caption, icons.
    Bytes& node(int kind, std::string_view caption, int icon, int selected) {
        return i(0).i(kind).i(0).s(caption).i(icon).i(selected);
    }
    // A full document record.
    Bytes& doc(int flags, int id, unsigned char pageBreak, int protection, std::string_view password) {
        return i(-2).i(flags).i(id).byte(pageBreak).i(protection).s(password);
    }
    Bytes& perm(std::string_view name, int code) { return i(1).s(name).i(1).i(code); }
    const std::string& str() const { return w_.bytes(); }

private:
    ByteWriter w_;
};

} // namespace bb::test
