// Feeds arbitrary bytes to the word-processing package reader. Whatever it
// accepts must parse, save, and open again with the same parts.
#include "platform/wordproc/package.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using bb::wp::Package;
    using bb::wp::PackageError;
    bb::wp::PackageLimits limits;
    limits.maxEntryBytes = 8u << 20; // keep each run small; the bounds themselves are what is fuzzed
    limits.maxTotalBytes = 32u << 20;
    try {
        Package pkg = Package::openBytes(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", limits);
        for (const auto& name : pkg.partNames()) {
            const std::string type = pkg.contentType(name);
            if (type.size() >= 3 && type.compare(type.size() - 3, 3, "xml") == 0) pkg.xml(name);
        }
        std::string saved = pkg.saveBytes();
        Package again = Package::openBytes(saved, "fuzz again", limits);
        if (again.partNames() != pkg.partNames()) __builtin_trap();
    } catch (const PackageError&) {
        return 0; // refused with a reason: fine
    }
    return 0;
}
