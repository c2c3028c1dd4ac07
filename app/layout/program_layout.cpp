#include "layout/program_layout.h"

#include "common/file_util.h"
#include "common/program_folder.h"
#include "layout/embedded_files.h"
#include "people/default_libraries.h"
#include "word/style_sets.h"

#include <algorithm>

#include <stdexcept>

namespace bb {

namespace {

std::string nativeName(std::string name) {
    std::replace(name.begin(), name.end(), '/', kSep);
    return name;
}

} // namespace

std::vector<std::string> fixedNames() {
    using namespace names;
    return {kTemplateFolder,      kUserFolder,          kStyleFolder,   kHelpFolder,
            kHelpFolder + kHelpFile, kScratchSeedFolder, kImportScratchFolder, kExportScratchFolder,
            kSplashPicture,       kGenerationAnimation};
}

LayoutReport layoutProgramFolder(const std::string& folderIn) {
    LayoutReport report;
    const std::string folder = withSeparator(absolutePath(folderIn));
    if (!makeFolders(folder)) throw std::runtime_error("cannot create the program folder " + folder);
    for (const std::string& name : fixedNames()) {
        if (name.back() != kSep) continue; // files come with the default data below
        if (folderExists(folder + name)) {
            report.kept.push_back(name);
            continue;
        }
        if (!makeFolders(folder + name)) throw std::runtime_error("cannot create " + folder + name);
        report.created.push_back(name);
    }
    for (const auto& file : embedded::files()) {
        const std::string name = nativeName(file.relativeName);
        const std::string_view bytes(reinterpret_cast<const char*>(file.data), file.size);
        // The view server's edit guard is program code kept as files: a newer
        // program replaces it. Everything else that exists is the user's.
        const bool programCode = std::string_view(file.relativeName).substr(0, 8) == "docview/";
        if (fileExists(folder + name) && (!programCode || readFile(folder + name) == std::string(bytes))) {
            report.kept.push_back(name);
            continue;
        }
        makeFolders(folderOf(folder + name));
        writeFileAtomic(folder + name, bytes);
        report.created.push_back(name);
    }
    // The style sets and start documents are made by our own generator.
    const std::string styleFolder = folder + names::kStyleFolder;
    auto madeStyles = word::writeStyleSets(styleFolder);
    for (const std::string& name : word::styleFolderFiles()) {
        bool made = std::find(madeStyles.begin(), madeStyles.end(), name) != madeStyles.end();
        (made ? report.created : report.kept).push_back(names::kStyleFolder + name);
    }
    // The template library, the catalogs, the user library and the export seed.
    for (std::string& name : layoutDefaultLibraries(folder)) report.created.push_back(std::move(name));
    return report;
}

} // namespace bb
