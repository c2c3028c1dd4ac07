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
    return withSeparator(env ? env : "tests/data");
}

} // namespace bb::test
