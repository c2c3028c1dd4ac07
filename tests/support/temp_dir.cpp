/*
 * Test helpers: writeBytes replaces a file's whole content after creating its folders, and each
 * folder lookup prefers its environment variable over the compiled-in default, passed through
 * withSeparator.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>

namespace bb::test {

void writeBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string testDataFolder() {
    const char* env = std::getenv("BB_TEST_DATA");
    return withSeparator(env ? env : BB_TEST_DATA_DIR);
}

std::string binFolder() {
    const char* env = std::getenv("BB_BIN");
    return withSeparator(env ? env : BB_BIN_DIR);
}

} // namespace bb::test
