#include "platform/wordproc/read_ahead.h"

#include <sys/stat.h>

namespace bb::wp {
namespace {

// What a file looked like when it was read; a later look that differs means
// the package read is not the file any more.
struct FileMark {
    bool valid = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    bool operator==(const FileMark& o) const {
        return valid && o.valid && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

FileMark markOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

bool sameLimits(const PackageLimits& a, const PackageLimits& b) {
    return a.maxEntries == b.maxEntries && a.maxEntryBytes == b.maxEntryBytes && a.maxTotalBytes == b.maxTotalBytes &&
           a.maxCompressionRatio == b.maxCompressionRatio && a.maxXmlDepth == b.maxXmlDepth;
}

// Inflates and parses what an insertion reads: the main part and the XML
// parts it points to. Pictures and other binary parts stay in the zip until
// they are copied.
void readWhatInsertionUses(Package& p) {
    const std::string main = p.mainDocumentPart();
    if (main.empty() || !p.hasPart(main)) return;
    p.xml(main);
    for (const Relationship& rel : p.relationships(main)) {
        if (rel.external) continue;
        const std::string target = Package::resolveTarget(main, rel.target);
        if (!p.hasPart(target)) continue;
        const std::string type = p.contentType(target);
        if (type.size() >= 3 && type.compare(type.size() - 3, 3, "xml") == 0) p.xml(target);
    }
}

thread_local PackageReadAhead* g_current = nullptr;

} // namespace

struct PackageReadAhead::Item {
    std::string path;
    bool done = false;
    FileMark mark;
    std::optional<Package> package;  // empty when reading failed
};

PackageReadAhead::PackageReadAhead(std::vector<std::string> paths, const PackageLimits& limits, std::size_t window)
    : limits_(limits), window_(window == 0 ? 1 : window) {
    items_.reserve(paths.size());
    for (auto& p : paths) {
        auto item = std::make_unique<Item>();
        item->path = std::move(p);
        items_.push_back(std::move(item));
    }
    if (!items_.empty()) thread_ = std::thread([this] { run(); });
}

PackageReadAhead::~PackageReadAhead() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void PackageReadAhead::run() {
    for (;;) {
        Item* item = nullptr;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || reading_ >= items_.size() || reading_ < next_ + window_; });
            if (stopping_ || reading_ >= items_.size()) return;
            if (reading_ < next_) reading_ = next_;  // given up before it was read
            if (reading_ >= items_.size()) return;
            item = items_[reading_].get();
        }
        std::optional<Package> package;
        FileMark mark = markOf(item->path);
        try {
            package = Package::openFile(item->path, limits_, Package::Reading::OnFirstUse);
            readWhatInsertionUses(*package);
        } catch (const std::exception&) {
            package.reset();  // the caller opens it again and raises the error itself
        }
        {
            std::lock_guard lock(mutex_);
            item->package = std::move(package);
            item->mark = mark;
            item->done = true;
            ++reading_;
        }
        changed_.notify_all();
    }
}

std::optional<Package> PackageReadAhead::take(const std::string& path, const PackageLimits& limits) {
    if (!sameLimits(limits, limits_)) return std::nullopt;
    std::unique_lock lock(mutex_);
    std::size_t at = next_;
    while (at < items_.size() && items_[at]->path != path) ++at;
    if (at >= items_.size()) return std::nullopt;
    // Everything before it is given up; the thread moves on past it.
    for (std::size_t i = next_; i < at; ++i) items_[i]->package.reset();
    next_ = at;
    changed_.notify_all();
    changed_.wait(lock, [&] { return items_[at]->done || stopping_; });
    Item& item = *items_[at];
    next_ = at + 1;
    changed_.notify_all();
    std::optional<Package> package = std::move(item.package);
    item.package.reset();
    const FileMark then = item.mark;
    lock.unlock();
    if (package && !(markOf(path) == then)) return std::nullopt;
    return package;
}

ReadAheadScope::ReadAheadScope(PackageReadAhead& readAhead) : previous_(g_current) { g_current = &readAhead; }

ReadAheadScope::~ReadAheadScope() { g_current = previous_; }

PackageReadAhead* currentReadAhead() { return g_current; }

} // namespace bb::wp
