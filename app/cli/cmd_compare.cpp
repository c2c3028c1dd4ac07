// doc compare: the differences between two documents as tracked changes.
#include "cli.h"

#include "tools/compare.h"

#include <iostream>

namespace bb::cli {
namespace {

// Options are taken out first so that exactly OLD, NEW and OUT remain; any failure in comparing or
// saving becomes a CliError, and OUT is written before any change is listed.
int runCompare(const Args& argsIn) {
    Args args = argsIn;
    const bool json = takeFlag(args, "--json");
    const std::string author = takeOption(args, "--author", "BidBook");
    expectCount(args, 3, 3);
    tools::CompareOptions options;
    options.author = author;
    tools::Comparison result;
    try {
        result = tools::compareFiles(args[0], args[1], options);
        result.document.saveFile(args[2]);
    } catch (const std::exception& e) {
        throw CliError(e.what());
    }
    // JSON mode writes one array with a comma before every element but the first; text mode writes
    // tab-separated lines with the change text made terminal-safe, then the count.
    if (json) std::cout << "[";
    for (std::size_t i = 0; i < result.changes.size(); ++i) {
        const tools::Change& c = result.changes[i];
        if (json)
            std::cout << (i ? "," : "") << "{\"kind\":" << jsonString(tools::changeKindName(c.kind))
                      << ",\"story\":" << jsonString(c.story) << ",\"text\":" << jsonString(c.text) << "}";
        else
            std::cout << tools::changeKindName(c.kind) << "\t" << c.story << "\t" << printable(c.text) << "\n";
    }
    if (json) std::cout << "]\n";
    else std::cout << result.changes.size() << " changes\n";
    return 0;
}

// The false flag lets it run outside a program folder; it reads and writes only the named files.
CliRegistrar compareCommand{{"doc compare", "compare two documents into one with the differences as tracked changes",
                             "bidbook-cli doc compare OLD NEW OUT.docx [--author NAME] [--json]\n"
                             "  Writes NEW with every difference from OLD as a tracked change (by NAME,\n"
                             "  \"BidBook\" unless given): accepting them all gives NEW, rejecting them all\n"
                             "  gives OLD. Lists the changes: kind (插入, 删除, 格式), story, text.",
                             runCompare, false}};

} // namespace
} // namespace bb::cli
