// The command table of bidbook-cli. Each cmd_*.cpp registers its commands with
// a static CliRegistrar; main() parses the global options and dispatches.
#pragma once

#include "common/text.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace bb::cli {

// A failure reported as one line on standard error with exit status 1.
class CliError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Wrong use of a command: its usage is printed, exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Args = std::vector<std::string>;

struct Command {
    std::string name;    // "tree" or "tree show"
    std::string summary; // one line for the command list
    std::string usage;   // full help, printed by --help
    std::function<int(const Args&)> run;
    // False for commands that work on files named on the command line alone;
    // every other command runs only in a program folder (see checkProgramFolder).
    bool usesProgramFolder = true;
};

struct CliRegistrar {
    explicit CliRegistrar(Command command);
};

const std::vector<Command>& commands();

// The last `count` arguments came after "--": the helpers below never take
// them for options (main sets this).
void setLiteralArguments(std::size_t count);

// Small helpers for command bodies.
bool takeFlag(Args& args, const std::string& flag);                  // removes it when present
std::string takeOption(Args& args, const std::string& option, const std::string& fallback = {});
void expectCount(const Args& args, std::size_t min, std::size_t max); // UsageError otherwise
// A text from stored data made safe for a terminal: control characters
// (C0, DEL and C1) are shown as "\xHH", so no escape sequence from a caption
// or a name ever reaches the terminal raw.
std::string printable(const std::string& text);

} // namespace bb::cli
