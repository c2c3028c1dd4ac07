// Program folder commands: init, settings, demo.
#include "cli.h"

#include "common/ini.h"
#include "common/program_folder.h"
#include "layout/program_layout.h"
#include "tools/demo_library.h"

#include <iostream>

namespace bb::cli {
namespace {

// --quiet silences both report lines but not the work; the demonstration data are added only after
// the folder is laid out, on the same absolute path with a trailing separator.
int runInit(const Args& argsIn) {
    Args args = argsIn;
    bool quiet = takeFlag(args, "--quiet");
    bool demo = takeFlag(args, "--demo");
    expectCount(args, 1, 1);
    auto report = layoutProgramFolder(args[0]);
    if (!quiet)
        std::cout << "program folder " << withSeparator(absolutePath(args[0])) << ": " << report.created.size()
              << " made, " << report.kept.size() << " kept\n";
    if (demo) {
        auto filled = tools::buildDemoLibraries(withSeparator(absolutePath(args[0])));
        if (!quiet)
            std::cout << "demonstration: " << filled.books << " book, " << filled.titles << " titles, "
                      << filled.documents << " documents, " << filled.bindings << " bound texts; "
                      << filled.filled.size() << " libraries filled, " << filled.kept.size() << " kept\n";
    }
    return 0;
}

int runSettings(const Args& argsIn) {
    Args args = argsIn;
    std::string setPath = takeOption(args, "--template-library");
    expectCount(args, 0, 0);
    // A new path is stored before the reading below, so the output already shows it.
    if (!setPath.empty()) writeTemplateLibraryPath(setPath);
    auto [found, path] = readTemplateLibraryPath();
    // Without a stored path the stored line reads "-1 (none chosen)"; the folder line shows what
    // chooseTemplateLibraryFolder picks either way.
    std::cout << "settings file: " << settingsFilePath() << "\n"
              << "stored template library: " << (found ? path : "-1 (none chosen)") << "\n"
              << "template library folder: " << chooseTemplateLibraryFolder() << "\n";
    return 0;
}

// The main job of the run command until the desktop program exists.
int runDemo(const Args& argsIn) {
    Args args = argsIn;
    expectCount(args, 0, 0);
    const std::string folder = programFolder();
    std::cout << "BidBook demonstration in " << folder << "\n";
    int missing = 0;
    for (const auto& name : fixedNames()) {
        // A fixed name counts as present whether it exists as a folder or as a file.
        bool present = folderExists(folder + name) || fileExists(folder + name);
        if (!present) ++missing;
        std::cout << "  " << (present ? "ok      " : "missing ") << name << "\n";
    }
    std::cout << "template library folder: " << chooseTemplateLibraryFolder() << "\n";
    // The listing and the template folder are printed before the error, so every missing name is
    // shown along with the init command to run.
    if (missing) throw CliError(std::to_string(missing) + " fixed names missing; run bidbook-cli init " + folder);
    return 0;
}

// init and demo pass false, so they skip the program folder check: init creates the folder and
// demo reports what is missing itself; settings keeps the default and needs a program folder.
CliRegistrar init{{"init", "lay out a program folder with its fixed names and default data",
                   "bidbook-cli init [--quiet] [--demo] DIR\n  Creates every fixed name of a program folder under DIR with the default\n"
                   "  data; existing files are kept as they are. --demo fills the user library,\n"
                   "  the template and the material catalog with the demonstration bid (a library\n"
                   "  that already has content is kept).",
                   runInit, false}};
CliRegistrar settings{{"settings", "show (or set) the template library setting",
                       "bidbook-cli [-P DIR] settings [--template-library PATH]\n"
                       "  Shows the settings file, the stored template library path and the folder\n"
                       "  chosen from it; --template-library stores PATH first.",
                       runSettings}};
CliRegistrar demo{{"demo", "the demonstration run on a program folder",
                   "bidbook-cli [-P DIR] demo\n  Checks the program folder and runs the demonstration.", runDemo, false}};

} // namespace
} // namespace bb::cli
