// Runs the built bidbook-cli with exact arguments (no shell in between, so
// names with newlines or of any length pass as they are).
#pragma once

#include <string>
#include <vector>

namespace bb::test {

struct CliRun {
    int status = -1; // the exit status; -1 when the program did not exit normally
    std::string out, err;
};

// `input` is what the command reads on standard input.
CliRun runCli(const std::vector<std::string>& args, const std::string& input = "");

} // namespace bb::test
