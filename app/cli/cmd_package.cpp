// Project package commands: export a node of the user library, import a
// package under a node, list a package's members.
#include "cli.h"
#include "user_library.h"

#include "store/node_tree.h"
#include "store/project_package.h"
#include "store/subtree.h"
#include "store/word_document_dbc.h"

#include <iostream>

namespace bb::cli {

namespace {

int runExport(const Args& args) {
    expectCount(args, 2, 2);
    store::TWordDocumentDbc& library = userLibrary().store();
    store::TreeNode* node = findNode(args[0]);
    const int kind = store::nodeKind(node);
    // The kind is checked before anything is written, so a document node is refused with no
    // package file created.
    if (kind != store::kKindBook && kind != store::kKindFolder && kind != store::kKindLibraryRoot)
        throw CliError(args[0] + ": only a book, a folder or a library root can be exported");
    refuseProgramFolderTarget(args[1], "the package");
    // exportPackageTo answers false when no package was written, and the command then fails.
    if (!store::exportPackageTo(library, node, args[1])) throw CliError("no package written to " + args[1]);
    // The document count is taken from the exported node, not read back from the package.
    std::cout << "exported " << printable(store::nodePath(node)) << " (" << store::countDocuments(node) << " documents) to " << args[1]
              << "\n";
    return 0;
}

int runImport(const Args& args) {
    expectCount(args, 2, 2);
    store::TWordDocumentDbc& library = userLibrary().store();
    store::TreeNode* target = findNode(args[1]);
    const int kind = store::nodeKind(target);
    // Only a folder or the library root can receive an import; a book or a document as the parent
    // is refused before the package is read.
    if (kind != store::kKindFolder && kind != store::kKindLibraryRoot)
        throw CliError(args[1] + ": a package is imported under a folder or the library root");
    store::ImportOutcome outcome;
    // added is used only in the Imported case; in every other case the outcome decides the error.
    store::TreeNode* added = store::importPackageFile(library, target, args[0], &outcome);
    // Every listed outcome either returns or throws, so the return after the switch is reached
    // only for an outcome value not named here.
    switch (outcome) {
    case store::ImportOutcome::Imported:
        std::cout << "imported " << printable(store::nodePath(added)) << " (" << store::countDocuments(added)
                  << " documents)\n";
        return 0;
    case store::ImportOutcome::NothingImported: throw CliError("nothing imported from " + args[0] + "; the library is unchanged");
    case store::ImportOutcome::NotAPackage:
        throw CliError(args[0] + " is not a package: it does not begin with a tree file and a database");
    case store::ImportOutcome::Refused: throw CliError("the package was refused; the library is unchanged");
    case store::ImportOutcome::Failed: throw CliError("the import failed; the library is unchanged");
    }
    return 1;
}

int runList(const Args& argsIn) {
    Args args = argsIn;
    const bool json = takeFlag(args, "--json");
    expectCount(args, 1, 1);
    std::vector<store::PackageMember> members;
    try {
        // A package that cannot be read throws, and its reason becomes the command's error
        // message.
        members = store::listPackageMembers(args[0]);
    } catch (const std::exception& e) {
        throw CliError(e.what());
    }
    // Sizes are added in 64 bits. Members of 10 and 20 bytes print "2 members, 30 bytes".
    std::uint64_t total = 0;
    if (json) std::cout << "[";
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto& m = members[i];
        total += static_cast<std::uint64_t>(m.size);
        // A comma goes before every member but the first, giving
        // [{"name":…,"size":10},{"name":…,"size":20}].
        if (json) std::cout << (i ? "," : "") << "{\"name\":" << jsonString(m.name) << ",\"size\":" << m.size << "}";
        else std::cout << m.size << "\t" << printable(m.name) << "\n";
    }
    // JSON output ends with the closing bracket only; the member and byte totals are printed in
    // text mode alone.
    if (json) std::cout << "]\n";
    else std::cout << members.size() << " members, " << total << " bytes\n";
    return 0;
}

CliRegistrar exportCommand{{"package export", "write a package of a book, a folder or the library root",
                            "bidbook-cli [-P DIR] package export PATH FILE.zrpx\n"
                            "  Writes the node at PATH of the user library with its documents and macro\n"
                            "  files as a package (.zrpx). Ctrl+C stops it; no package is written then.",
                            runExport}};
CliRegistrar importCommand{{"package import", "import a package under a folder or the library root",
                            "bidbook-cli [-P DIR] package import FILE TARGET-PARENT\n"
                            "  Reads a .zrpx package (or an older .zrp one) and adds its node under\n"
                            "  TARGET-PARENT with new document ids and macro files. A damaged package is\n"
                            "  refused whole and changes nothing.",
                            runImport}};
CliRegistrar listCommand{{"package list", "list the members of a package with their sizes",
                          "bidbook-cli package list FILE [--json]\n"
                          "  One line per member: its size in bytes and its name; a damaged package is\n"
                          "  reported with the reason.",
                          runList, false}};

} // namespace
} // namespace bb::cli
