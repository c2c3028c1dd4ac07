// The program folder and the user library as every command of the tool meets
// them: one check that the folder is a program folder, one way to open the
// user library (waiting for a busy one when asked), one resolver of node paths.
#pragma once

#include "shell/core/outline.h"
#include "store/node_path.h"
#include "store/node_tree.h"

#include <string>

namespace bb::cli {

// Refuses (CliError) a program folder that does not exist or is not one,
// naming it and saying how to make one. Only "init" creates a program folder.
void checkProgramFolder();

// Seconds to wait for a library another program holds (--wait); 0 refuses at once.
void setLibraryWait(int seconds);
int libraryWait();

// The user library, opened for editing at first use and held until
// closeUserLibrary(); a damaged or missing library is refused naming its file.
shell::TUserLibrary& userLibrary();
void closeUserLibrary();
// Saves the tree file; CliError when it cannot be written.
void saveUserLibrary();

// A node of the user library by its path (store/node_path.h; store::nodePath
// gives the path every command accepts back), of `kind` unless
// kKindNone; CliError naming the path otherwise.
store::TreeNode* findNode(const std::string& path, int kind = store::kKindNone);

// Refuses (CliError) a file to be written that is one of the program folder's
// own: a fixed file, anything in a fixed folder, the executable.
void refuseProgramFolderTarget(const std::string& path, const std::string& what);

} // namespace bb::cli
