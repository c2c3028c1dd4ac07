#include "layout/program_layout.h"

#include "common/file_util.h"
#include "common/program_folder.h"

#include <stdexcept>

namespace bb {

std::vector<std::string> fixedNames() {
    using namespace names;
    return {kTemplateFolder, kUserFolder,           kStyleFolder,          kHelpFolder,
            kScratchSeedFolder, kImportScratchFolder, kExportScratchFolder};
}

LayoutReport layoutProgramFolder(const std::string& folderIn) {
    LayoutReport report;
    const std::string folder = withSeparator(absolutePath(folderIn));
    if (!makeFolders(folder)) throw std::runtime_error("cannot create the program folder " + folder);
    for (const std::string& name : fixedNames()) {
        if (folderExists(folder + name)) {
            report.kept.push_back(name);
            continue;
        }
        if (!makeFolders(folder + name)) throw std::runtime_error("cannot create " + folder + name);
        report.created.push_back(name);
    }
    return report;
}

} // namespace bb
