#pragma once
// Reading the documents of a generation ahead of their insertion.
//
// Inserting a document spends most of its time inflating and parsing the
// source package (its body, styles and numbering), none of which touches the
// book. A read-ahead opens the next few documents on a thread of its own while
// the book takes the current one, so on a machine with more than one core the
// two overlap. Insertion asks for each file by name (`take`); a file that was
// not read ahead, changed since, or could not be read is opened by the caller
// as before, so its errors are raised where they always were.

#include "platform/wordproc/package.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace bb::wp {

class PackageReadAhead {
public:
    // Reads `paths` in order, at most `window` packages ahead of the last one taken.
    explicit PackageReadAhead(std::vector<std::string> paths, const PackageLimits& limits = {},
                              std::size_t window = 4);
    ~PackageReadAhead();  // stops reading and waits for the thread
    PackageReadAhead(const PackageReadAhead&) = delete;
    PackageReadAhead& operator=(const PackageReadAhead&) = delete;

    // The package of `path` opened with `limits`, waiting while it is being
    // read; nothing when it is not among the paths still ahead, was opened
    // with other limits, failed to read or changed on disk since. Paths
    // before it in the list are given up.
    std::optional<Package> take(const std::string& path, const PackageLimits& limits);

private:
    struct Item;
    void run();

    PackageLimits limits_;
    std::size_t window_;
    std::vector<std::unique_ptr<Item>> items_;
    std::size_t next_ = 0;     // first item not taken or given up
    std::size_t reading_ = 0;  // first item the thread has not finished
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

// The read-ahead in effect for DocumentModel::insertFile (none by default).
// Installed for the span of a generation, for insertions on the thread that
// installed it.
class ReadAheadScope {
public:
    explicit ReadAheadScope(PackageReadAhead& readAhead);
    ~ReadAheadScope();
    ReadAheadScope(const ReadAheadScope&) = delete;
    ReadAheadScope& operator=(const ReadAheadScope&) = delete;

private:
    PackageReadAhead* previous_;
};
PackageReadAhead* currentReadAhead();

} // namespace bb::wp
