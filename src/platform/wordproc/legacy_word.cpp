/*
 * Keeps the one converter in a function-local static, so it exists from first use and is shared
 * process-wide, and checks the first four bytes of a file against the compound-file signature.
 */
#include "platform/wordproc/legacy_word.h"

namespace bb::wp {

namespace {
LegacyWordConverter& slot() {
    static LegacyWordConverter converter;
    return converter;
}
} // namespace

void setLegacyWordConverter(LegacyWordConverter converter) { slot() = std::move(converter); }
const LegacyWordConverter& legacyWordConverter() { return slot(); }

bool isCompoundFile(std::string_view bytes) {
    return bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0xD0 &&
           static_cast<unsigned char>(bytes[1]) == 0xCF && static_cast<unsigned char>(bytes[2]) == 0x11 &&
           static_cast<unsigned char>(bytes[3]) == 0xE0;
}

} // namespace bb::wp
