// Plain file routines shared by every layer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bb {

// The platform's folder separator; every fixed folder name ends with it.
#ifdef _WIN32
inline constexpr char kSep = '\\';
#else
inline constexpr char kSep = '/';
#endif

bool fileExists(const std::string& path);   // a regular file
bool folderExists(const std::string& path);
bool removeFile(const std::string& path);    // true when gone afterwards
bool makeFolders(const std::string& path);   // creates missing parents too

// Whole-file read; nothing when the file cannot be read or is larger than
// maxBytes (a guard against reading something absurd into memory).
std::optional<std::string> readFile(const std::string& path, std::uint64_t maxBytes = std::uint64_t(1) << 32);

// Writes the bytes to a new file beside `path`, flushes it to disk and renames
// it over `path`, so a crash leaves either the old file or the new one whole.
// Throws std::runtime_error naming the file on failure (the old file stays).
void writeFileAtomic(const std::string& path, std::string_view bytes);

// Folder part of a path, up to and including its last separator ("" if none).
std::string folderOf(const std::string& path);
// Ensures a trailing separator.
std::string withSeparator(std::string folder);
// Absolute, normalised form of a path (it need not exist).
std::string absolutePath(const std::string& path);

// Free bytes on the file system holding path; nothing when unknown.
std::optional<std::uint64_t> freeSpace(const std::string& path);

} // namespace bb
