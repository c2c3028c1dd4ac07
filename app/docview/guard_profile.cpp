/*
 * Installs the edit guard into a LibreOffice user profile. It copies the guard's python and Basic
 * folders over what is already there, and adds the BidBookGuard entry to the profile's Basic
 * library container once. A profile without registrymodifications.xcu is taken as fresh: it first
 * gets LibreOffice's presets and a registry that marks setup as done. The filesystem steps report
 * through an error_code the function does not read. The only false return is for a guard folder
 * that lacks either marker file.
 */
#include "guard_profile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace bb::docview {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLibraryEntry =
    " <library:library library:name=\"BidBookGuard\" xlink:href=\"$(USER)/basic/BidBookGuard/script.xlb/\" "
    "xlink:type=\"simple\" library:link=\"true\" library:readonly=\"false\"/>\n";

constexpr const char* kEmptyContainer =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE library:libraries PUBLIC \"-//OpenOffice.org//DTD OfficeDocument 1.0//EN\" \"libraries.dtd\">\n"
    "<library:libraries xmlns:library=\"http://openoffice.org/2000/library\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n"
    "</library:libraries>\n";

constexpr const char* kSetUpRegistry =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "<item oor:path=\"/org.openoffice.Setup/Office\"><prop oor:name=\"ooSetupInstCompleted\" oor:op=\"fuse\">"
    "<value>true</value></prop></item>\n"
    "</oor:items>\n";

// A missing or unreadable file gives an empty string.
std::string readAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Truncates the file first; a failed write goes unreported.
void writeAll(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << bytes;
}

} // namespace

bool installEditGuard(const std::string& profileDir, const std::string& guardDir,
                      const std::string& libreOfficeProgram) {
    const fs::path guard(guardDir);
    std::error_code ec;
    // Both files must exist; otherwise nothing in the profile is touched.
    if (!fs::exists(guard / "python" / "bidbook_guard.py", ec) ||
        !fs::exists(guard / "basic" / "BidBookGuard" / "Guard.xba", ec))
        return false;
    const fs::path user = fs::path(profileDir) / "user";
    const fs::path basic = user / "basic";
    const fs::path container = basic / "script.xlc";
    const fs::path registry = user / "registrymodifications.xcu";
    if (!fs::exists(registry, ec)) {
        // A fresh profile. LibreOffice's first start would copy its presets
        // over the profile, library lists included, dropping the guard's
        // entry; so the presets are copied here and the profile marked as
        // set up, which is all that first-start step does.
        const fs::path presets = fs::path(libreOfficeProgram) / ".." / "presets";
        fs::create_directories(user, ec);
        if (fs::exists(presets, ec))
            fs::copy(presets, user, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
        // Written after the copy, so it replaces any registry file that came with the presets.
        writeAll(registry, kSetUpRegistry);
    }
    fs::create_directories(basic, ec);
    // Only a missing container is created, so an existing one keeps its other libraries.
    if (!fs::exists(container, ec)) writeAll(container, kEmptyContainer);
    fs::create_directories(user / "Scripts" / "python", ec);
    // overwrite_existing brings the program folder's current guard files in on every start.
    fs::copy(guard / "python", user / "Scripts" / "python",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    fs::create_directories(basic / "BidBookGuard", ec);
    fs::copy(guard / "basic" / "BidBookGuard", basic / "BidBookGuard",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    std::string xlc = readAll(container);
    // The test looks for the quoted name anywhere in the file, so the entry is never added twice.
    if (xlc.find("\"BidBookGuard\"") == std::string::npos) {
        const std::size_t end = xlc.rfind("</library:libraries>");
        // A container with no closing tag, such as an empty read, is replaced whole by the empty
        // container, and the entry goes in before the new closing tag.
        if (end == std::string::npos) xlc = kEmptyContainer, xlc.insert(xlc.rfind("</library:libraries>"), kLibraryEntry);
        else xlc.insert(end, kLibraryEntry);
        writeAll(container, xlc);
    }
    return true;
}

} // namespace bb::docview
