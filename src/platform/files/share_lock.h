// Share modes between processes, in place of the Windows share modes the
// system opens its tree files with:
//  - Edit: the holder reads and writes; nobody else may open the file.
//  - View: the holder reads; others may read too, nobody may write.
// An open that the held modes exclude is refused at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bb::files {

enum class ShareMode { Edit, View };

class SharedFile {
public:
    // Opens and locks the file. Nothing (and a reason in `error`) when the file
    // is missing or another holder excludes this mode. Edit mode creates the
    // file when `create` is true.
    static std::optional<SharedFile> open(const std::string& path, ShareMode mode, std::string* error = nullptr,
                                          bool create = false);

    SharedFile(SharedFile&& other) noexcept;
    SharedFile& operator=(SharedFile&& other) noexcept;
    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;
    ~SharedFile();

    const std::string& path() const { return path_; }
    ShareMode mode() const { return mode_; }

    // The whole file through the held handle; throws std::runtime_error.
    std::string readAll(std::size_t maxBytes = std::size_t(1) << 31) const;

    // Edit mode only. Writes the bytes to a new file beside this one, locks it,
    // flushes it and renames it over this one, then holds the new file: a crash
    // at any moment leaves the old or the new file whole, and the lock never
    // lapses. Throws std::runtime_error naming the file; the old one stays.
    void replaceContents(std::string_view bytes);

    // Releases the lock and closes the file.
    void close();

private:
    SharedFile(std::string path, ShareMode mode, int fd) : path_(std::move(path)), mode_(mode), fd_(fd) {}
    std::string path_;
    ShareMode mode_;
    int fd_ = -1;
};

} // namespace bb::files
