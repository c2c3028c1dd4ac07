/*
 * Opens a file with a share lock held for as long as the SharedFile lives: readers take a shared
 * lock, an editor an exclusive one, and a conflicting open fails at once instead of waiting. The
 * lock lives on the descriptor, so moving a SharedFile hands it over and closing drops it.
 * replaceContents writes a new copy beside the file, locks it, flushes it, renames it over the
 * path and only then closes the old descriptor, so the path stays locked throughout. readAll reads
 * through the held descriptor.
 */
#include "platform/files/share_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace bb::files {
namespace {

// Open-file-description locks: they belong to the open file, not the process,
// so two opens inside one process exclude each other as two processes do.
bool lockFd(int fd, ShareMode mode) {
    // A zeroed flock starts at 0 with length 0, which covers the whole file however far it grows;
    // OFD locks also need l_pid to be 0.
    struct flock lock {};
    lock.l_type = mode == ShareMode::Edit ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    // F_OFD_SETLK does not wait: a conflicting lock makes it fail, which open reports as the file
    // being in use.
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

std::string folderPart(const std::string& path) {
    auto pos = path.find_last_of('/');
    // Keeps the trailing slash: "a/b.docx" gives "a/", and a bare name gives ".".
    return pos == std::string::npos ? std::string(".") : path.substr(0, pos + 1);
}

} // namespace

std::optional<SharedFile> SharedFile::open(const std::string& path, ShareMode mode, std::string* error, bool create) {
    int flags = (mode == ShareMode::Edit ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    // Only an editor may create the file; a reader of a missing file fails at open.
    if (create && mode == ShareMode::Edit) flags |= O_CREAT;
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!lockFd(fd, mode)) {
        ::close(fd);
        if (error) *error = path + " is in use by another program";
        return std::nullopt;
    }
    return SharedFile(path, mode, fd);
}

SharedFile::SharedFile(SharedFile&& other) noexcept
    : path_(std::move(other.path_)), mode_(other.mode_), fd_(other.fd_) {
    // Setting -1 keeps the moved-from destructor from closing the descriptor that now belongs
    // here.
    other.fd_ = -1;
}

SharedFile& SharedFile::operator=(SharedFile&& other) noexcept {
    if (this != &other) {
        // The current file is closed first, dropping its lock, before the other's descriptor is
        // taken over.
        close();
        path_ = std::move(other.path_);
        mode_ = other.mode_;
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

SharedFile::~SharedFile() { close(); }

void SharedFile::close() {
    if (fd_ >= 0) ::close(fd_); // closing the description drops its lock
    fd_ = -1;
}

std::string SharedFile::readAll(std::size_t maxBytes) const {
    if (fd_ < 0) throw std::runtime_error("file not open: " + path_);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw std::runtime_error("cannot read " + path_ + ": " + std::strerror(errno));
    // The size is taken once from fstat; if the file shrinks meanwhile, pread returns 0 and data
    // is cut to what was read.
    if (static_cast<std::size_t>(st.st_size) > maxBytes) throw std::runtime_error(path_ + " is too large");
    std::string data(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < data.size()) {
        // pread with explicit offsets leaves the descriptor's position untouched, so readAll can
        // be const and repeated.
        ssize_t n = ::pread(fd_, data.data() + got, data.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error("cannot read " + path_ + ": " + std::strerror(errno));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    data.resize(got);
    return data;
}

void SharedFile::replaceContents(std::string_view bytes) {
    if (fd_ < 0 || mode_ != ShareMode::Edit) throw std::runtime_error(path_ + " is not open for editing");
    std::string tmp = path_ + ".~new";
    ::unlink(tmp.c_str()); // left over by a crash; never part of the library
    // O_EXCL after the unlink makes the copy a file created here, not one that appeared between
    // the two calls.
    int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write " + tmp + ": " + std::strerror(errno));
    // errno is saved first because close and unlink can overwrite it.
    auto fail = [&](const char* what) {
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        throw std::runtime_error(std::string(what) + " " + path_ + ": " + std::strerror(err));
    };
    // The copy is locked before the rename, so once it takes the path it is already exclusively
    // held.
    if (!lockFd(fd, ShareMode::Edit)) fail("cannot lock the new copy of");
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("cannot write");
        done += static_cast<std::size_t>(n);
    }
    // Flushing before the rename means that after a crash the path holds either the old contents
    // or the complete new ones.
    if (::fsync(fd) != 0) fail("cannot flush");
    if (::rename(tmp.c_str(), path_.c_str()) != 0) fail("cannot replace");
    // Syncing the folder makes the rename itself durable; a failure here is ignored because the
    // replacement has already happened.
    int dfd = ::open(folderPart(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    // The new file is locked already; only now let the old description go.
    ::close(fd_);
    // From here this object's descriptor and lock belong to the new file.
    fd_ = fd;
}

} // namespace bb::files
