// Library tree file commands: tree show, tree rewrite, tree check.
#include "cli.h"

#include "common/file_util.h"
#include "common/text.h"
#include "platform/files/share_lock.h"
#include "store/node_tree.h"
#include "store/tree_file.h"
#include "tree_print.h"

#include <iostream>
#include <sstream>

namespace bb::cli {
namespace {

using namespace bb::store;

// The format enum is printed as its underlying number.
int formatNumber(TreeFormat f) { return static_cast<int>(f); }

// Reads a tree file through a view-mode open, so that a library another
// program holds for editing is reported as in use, not read half-written.
TreeFileContent loadFile(const std::string& path) {
    std::string error;
    // When the open fails, the message it leaves in error becomes the command's error.
    auto file = files::SharedFile::open(path, files::ShareMode::View, &error);
    if (!file) throw CliError(error);
    try {
        // The read is capped at kMaxTreeFileBytes. A parse failure is reported with the path, so
        // the three commands give the same message for a damaged file.
        return readTreeFile(file->readAll(kMaxTreeFileBytes));
    } catch (const std::exception& e) {
        throw CliError(path + ": not a readable tree file: " + e.what());
    }
}

std::size_t countNodes(const TreeFileContent& c) {
    std::size_t n = 0;
    // Each top-level node counts itself plus its descendants. Two top nodes, one with three
    // descendants, give 5.
    for (const auto& top : c.nodes) n += 1 + top->descendantCount();
    return n;
}

int runShow(const Args& argsIn) {
    Args args = argsIn;
    bool json = takeFlag(args, "--json");
    expectCount(args, 1, 1);
    TreeFileContent c = loadFile(args[0]);
    std::ostringstream out;
    if (json) {
        out << "{\"file\":" << jsonString(args[0]) << ",\"format\":" << formatNumber(c.format) << ",\"permissions\":[";
        for (std::size_t i = 0; i < c.permissions.size(); ++i)
            out << (i ? "," : "") << "{\"name\":" << jsonString(toWide(c.permissions[i].name))
                << ",\"code\":" << c.permissions[i].code << "}";
        out << "],\"nodes\":[";
        for (std::size_t i = 0; i < c.nodes.size(); ++i) {
            if (i) out << ",";
            printNodeJson(out, *c.nodes[i]);
        }
        out << "]}\n";
    } else {
        out << "file: " << args[0] << "\nformat: " << formatNumber(c.format) << "\nnodes: " << countNodes(c)
            << "\npermissions: " << c.permissions.size() << "\n";
        for (const auto& p : c.permissions) out << "  " << jsonString(toWide(p.name)) << " code " << p.code << "\n";
        for (const auto& n : c.nodes) printNodeText(out, *n);
    }
    std::cout << out.str();
    return 0;
}

int runRewrite(const Args& argsIn) {
    Args args = argsIn;
    expectCount(args, 2, 2);
    TreeFileContent c = loadFile(args[0]);
    const TreeFormat from = c.format;
    NodeTree tree;
    // The nodes are moved into the tree, so c.nodes must not be used after this; c.permissions is
    // still used below.
    tree.replaceAll(std::move(c.nodes));
    // The new bytes are built before OUT is touched, so a failure to read or serialise leaves OUT
    // as it was.
    const std::string bytes = writeTreeFile(tree, c.permissions);
    const std::string& out = args[1];
    if (fileExists(out)) {
        // Replaced under an edit lock, never while another program holds it.
        std::string error;
        // An existing OUT is replaced only through an edit-mode open, so a file another program
        // holds open fails with that program's lock message.
        auto file = files::SharedFile::open(out, files::ShareMode::Edit, &error);
        if (!file) throw CliError(error);
        file->replaceContents(bytes);
    } else {
        writeFileAtomic(out, bytes);
    }
    // The node count comes from the tree that was written, and the format number shown is that of
    // IN.
    std::cout << args[0] << " (format " << formatNumber(from) << ") -> " << out << " (format 2): " << tree.count()
              << " nodes, " << c.permissions.size() << " permission records\n";
    return 0;
}

int runCheck(const Args& argsIn) {
    Args args = argsIn;
    expectCount(args, 1, 1);
    // Any read or parse failure leaves through loadFile as a CliError, so reaching the summary
    // means the file is readable.
    TreeFileContent c = loadFile(args[0]);
    std::cout << args[0] << ": readable, format " << formatNumber(c.format) << ", " << countNodes(c) << " nodes, "
              << c.permissions.size() << " permission records\n";
    return 0;
}

CliRegistrar show{{"tree show", "print the outline of a library tree file",
                   "bidbook-cli tree show FILE [--json]\n"
                   "  Prints every node (caption, icon, selected icon, kind and its record) with\n"
                   "  its children nested, and the permission records. Formats 2, 1 and the\n"
                   "  text outline are read.",
                   runShow, false}};
CliRegistrar rewrite{{"tree rewrite", "read a tree file in any format and write it in format 2",
                      "bidbook-cli tree rewrite IN OUT\n"
                      "  Reads IN (format 2, 1 or the text outline) and writes OUT in format 2,\n"
                      "  replacing OUT atomically. A damaged IN is refused and OUT is not touched.",
                      runRewrite, false}};
CliRegistrar check{{"tree check", "say whether a tree file is readable",
                    "bidbook-cli tree check FILE\n"
                    "  Exit status 0 and a summary when FILE is a readable tree file; otherwise\n"
                    "  a one-line reason and exit status 1.",
                    runCheck, false}};

} // namespace
} // namespace bb::cli
