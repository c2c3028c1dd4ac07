// Lays out a program folder with every fixed name and the default data.
#pragma once

#include <string>
#include <vector>

namespace bb {

struct LayoutReport {
    std::vector<std::string> created; // relative names made by this call
    std::vector<std::string> kept;    // already there, left as they were
};

// Creates what is missing under `folder` and never overwrites what exists, so
// running it again over a folder in use loses nothing. Throws
// std::runtime_error naming what could not be made.
LayoutReport layoutProgramFolder(const std::string& folder);

// Relative names every program folder holds after layoutProgramFolder.
std::vector<std::string> fixedNames();

} // namespace bb
