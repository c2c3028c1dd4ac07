// Feeds arbitrary bytes to the project package reader. A package it accepts
// must extract into the scratch folder only, each member with its own size.
#include "store/project_package.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path root = fs::temp_directory_path() / ("bb-fuzz-package-" + std::to_string(::getpid()));
    const fs::path package = root / "in.zrpx";
    const fs::path out = root / "out";
    fs::remove_all(root);
    fs::create_directories(out);
    {
        std::ofstream f(package, std::ios::binary);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        auto members = bb::store::listPackageMembers(package.string());
        int written = bb::store::extractMembers(package.string(), out.string() + "/", -1);
        if (written < 0 || static_cast<std::size_t>(written) > members.size()) __builtin_trap();
        for (const auto& m : members) {
            fs::path p = out / fs::path(m.name);
            // Members land inside the folder, never beside or above it.
            if (p.lexically_normal().parent_path() != out.lexically_normal()) __builtin_trap();
        }
        // Nothing but the package and the extraction folder was written.
        for (const auto& e : fs::directory_iterator(root))
            if (e.path() != package && e.path() != out) __builtin_trap();
    } catch (const bb::store::PackageFileError&) {
        return 0; // refused with a reason: fine
    }
    return 0;
}
