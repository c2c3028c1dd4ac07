// A fresh folder under the system's temporary folder, removed with its content
// when the test ends.
#pragma once

#include "common/file_util.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace bb::test {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bbtest.XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = withSeparator(pattern);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The folder, ending with the separator.
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

// Writes bytes to a file, creating parent folders.
void writeBytes(const std::string& path, const std::string& bytes);
// The folder of the test data copied into the repository (tests/data).
std::string testDataFolder();
// The folder of the built programs (build/bin), ending with the separator.
std::string binFolder();

} // namespace bb::test
