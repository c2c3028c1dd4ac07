// Puts the document view's edit guard into the server's LibreOffice profile:
// the Python dispatch interceptor under user/Scripts/python and its Basic
// entry point (the library BidBookGuard, which LibreOfficeKit's runMacro
// reaches as macro:///BidBookGuard.Guard.Run(...)) under user/basic, listed
// in the profile's library container. Done before LibreOffice starts, every
// time, so a new program brings its guard along.
#pragma once

#include <string>

namespace bb::docview {

// `guardDir`: the program folder's "docview/guard/"; `libreOfficeProgram`:
// LibreOffice's program folder (its presets make a fresh profile). Returns false, leaving the profile as it was, when the
// program folder has no guard.
bool installEditGuard(const std::string& profileDir, const std::string& guardDir,
                      const std::string& libreOfficeProgram);

} // namespace bb::docview
