// Default data files compiled into the program (made at build time by
// bidbook-artwork and the help compiler, embedded by bidbook-embed).
#pragma once

#include <cstddef>
#include <vector>

namespace bb::embedded {

struct File {
    const char* relativeName; // under the program folder, '/' as separator
    const unsigned char* data;
    std::size_t size;
};

const std::vector<File>& files();

} // namespace bb::embedded
