/*
 * Thin wrappers over std::filesystem and POSIX calls that the other layers use to test, create,
 * read and replace files and to split paths. The existence checks pass an error_code, so a failing
 * query reads as false instead of throwing. readFile is bounded by the file's size at open time.
 * writeFileAtomic writes a temporary file and renames it over the target, then uses folderOf and
 * absolutePath to find the folder entry to flush.
 */
#include "common/file_util.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace bb {

bool fileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::path(path), ec);
}

bool folderExists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(fs::path(path), ec);
}

bool removeFile(const std::string& path) {
    std::error_code ec;
    fs::remove(fs::path(path), ec);
    // Success means the path is gone afterwards, so removing a file that never existed also gives
    // true.
    return !fs::exists(fs::path(path), ec);
}

bool makeFolders(const std::string& path) {
    std::error_code ec;
    fs::create_directories(fs::path(path), ec);
    // Success means the folder exists afterwards, so an existing folder gives true and a path held
    // by a regular file gives false.
    return folderExists(path);
}

std::optional<std::string> readFile(const std::string& path, std::uint64_t maxBytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // The size check runs before any allocation. A non-regular file such as a FIFO is refused,
    // since its st_size says nothing about what read would return.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return std::nullopt;
    }
    std::string data;
    data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < data.size()) {
        ssize_t n = ::read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR) continue;
        // End of file or an error stops early, and the resize below trims the buffer to the bytes
        // read, so a file that shrank comes back short.
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    data.resize(got);
    return data;
}

void writeFileAtomic(const std::string& path, std::string_view bytes) {
    // The process id keeps two processes writing the same target apart, e.g. data.ini gets the
    // temporary name data.ini.~new1234.
    std::string tmp = path + ".~new" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            throw std::runtime_error("cannot write " + path + ": " + std::strerror(err));
        }
        done += static_cast<std::size_t>(n);
    }
    // The data reaches the disk before the rename, so the name never points at contents still only
    // in the cache.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(tmp.c_str());
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        throw std::runtime_error("cannot replace " + path + ": " + std::strerror(err));
    }
    // The folder entry is flushed so that the new name survives a crash. If the folder cannot be
    // opened, this step is skipped without error.
    std::string dir = folderOf(absolutePath(path));
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

std::string folderOf(const std::string& path) {
    auto pos = path.find_last_of(kSep);
    return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

std::string withSeparator(std::string folder) {
    if (folder.empty() || folder.back() != kSep) folder.push_back(kSep);
    return folder;
}

std::string absolutePath(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec) return path;
    std::string out = p.lexically_normal().string();
    // A trailing separator on the input is kept on the output, so folder paths keep the form the
    // rest of the code expects.
    if (!path.empty() && path.back() == kSep) out = withSeparator(out);
    return out;
}

std::optional<std::uint64_t> freeSpace(const std::string& path) {
    std::error_code ec;
    // Climbing to the nearest existing ancestor lets a path not yet created be measured. A
    // relative path that runs out of parents is measured at the current folder.
    fs::path p = fs::path(path);
    while (!p.empty() && !fs::exists(p, ec)) p = p.parent_path();
    auto info = fs::space(p.empty() ? fs::path(".") : p, ec);
    if (ec) return std::nullopt;
    return info.available;
}

} // namespace bb
