// The libraries a fresh program folder starts with: the template library
// database (catalogs 模板 and 素材, the administrator), the two catalog
// libraries, the user library and the seed content database of exports.
#pragma once

#include <string>
#include <vector>

namespace bb {

// Makes whatever of these is missing under programFolder (ending with the
// separator) and never touches what exists; returns the relative names made.
// Throws std::runtime_error naming what could not be made.
std::vector<std::string> layoutDefaultLibraries(const std::string& programFolder);

// Caption of the user library's root node.
inline constexpr const char* kUserLibraryRootCaption = "资料库";

} // namespace bb
