// bidbook-cli: the command-line tool over the headless core.
#include "cli.h"
#include "user_library.h"

#include "common/program_folder.h"
#include "common/terminal_ui.h"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <iostream>

namespace bb::cli {

namespace {
// The command table that every CliRegistrar fills. It is a function-local static, so a registrar
// running during static initialisation finds it constructed, whatever order the files are
// initialised in.
std::vector<Command>& table() {
    static std::vector<Command> t;
    return t;
}

// How many arguments at the end came after "--": they are never options.
std::size_t& literalTail() {
    // Stays 0 until main calls setLiteralArguments. Until then every argument counts as one that
    // may be an option.
    static std::size_t count = 0;
    return count;
}
} // namespace

// Nothing rejects a duplicate name. With two equal names, findCommand keeps the one registered
// first, because only a strictly longer match replaces it.
CliRegistrar::CliRegistrar(Command command) { table().push_back(std::move(command)); }

const std::vector<Command>& commands() { return table(); }

// Must be given the count of arguments after "--" in the same vector that later reaches takeFlag,
// takeOption and expectCount. main calls it once the tool's own options and the "--" itself are
// gone.
void setLiteralArguments(std::size_t count) { literalTail() = count; }

namespace {
// The end of the arguments that may be options.
Args::iterator optionsEnd(Args& args) { return args.end() - static_cast<long>(std::min(literalTail(), args.size())); }
} // namespace

// Removes only the first copy of the flag before the literal tail. Erasing in front of the tail
// keeps the tail count right. Example: {"x","--json","--json"} with a tail of 1 loses index 1 and
// becomes {"x","--json"}.
bool takeFlag(Args& args, const std::string& flag) {
    auto end = optionsEnd(args);
    auto it = std::find(args.begin(), end, flag);
    if (it == end) return false;
    args.erase(it);
    return true;
}

// The value must also lie before the literal tail. With {"--out","x"} and a tail of 1, the end is
// right after "--out", so this throws instead of taking the literal x. A repeated option keeps its
// later copies, which expectCount then reports as unknown.
std::string takeOption(Args& args, const std::string& option, const std::string& fallback) {
    auto end = optionsEnd(args);
    auto it = std::find(args.begin(), end, option);
    if (it == end) return fallback;
    if (it + 1 == end) throw UsageError(option + " needs a value");
    std::string value = *(it + 1);
    args.erase(it, it + 2);
    return value;
}

// Meant for after a command has taken its flags and options: any word left before the tail that
// starts with '-' is unknown, except a lone "-". The min and max bounds count every argument, the
// literal ones included.
void expectCount(const Args& args, std::size_t min, std::size_t max) {
    const std::size_t options = args.size() - std::min(literalTail(), args.size());
    for (std::size_t i = 0; i < options; ++i)
        if (args[i].size() > 1 && args[i][0] == '-' && args[i] != "-") throw UsageError("unknown option " + args[i]);
    if (args.size() < min) throw UsageError("missing argument");
    if (args.size() > max) throw UsageError("too many arguments");
}

// Shows C0 controls, DEL and the two-byte C1 controls as \xNN, so text printed to the terminal
// carries no control sequences. Other bytes pass through as they are. Example: ESC "[2J" becomes
// "\x1B[2J".
std::string printable(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // C1 controls are U+0080..U+009F: 0xC2 0x80..0x9F in UTF-8.
        const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (c < 0x20 || c == 0x7F || c1) {
            // For a C1 pair the index moves past the second byte and prints that byte alone, so C2
            // 85 shows as "\x85".
            const unsigned code = c1 ? static_cast<unsigned char>(text[++i]) : c;
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", code);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace bb::cli

namespace {

using namespace bb::cli;

const char* kVersion = "bidbook-cli 0.1.0";

// Sorts a copy, so the table keeps its registration order. Each name is padded to the longest name
// plus two blanks: with "init" and "tree show", width is 9 and "init" gets 7 blanks.
void printOverview() {
    std::cout << "usage: bidbook-cli [-P DIR] [--yes] [--wait SECONDS] COMMAND [ARGS...] [-- ARGS...]\n\n"
                 "  -P DIR          use DIR as the program folder (default: the executable's folder);\n"
                 "                  only init makes one\n"
                 "  --yes           answer every question Yes\n"
                 "  --wait SECONDS  wait up to SECONDS for a library another program holds\n"
                 "  --version       print the version\n"
                 "  COMMAND --help  help on one command\n"
                 "The options above may stand anywhere before \"--\"; what follows \"--\" is\n"
                 "taken as it is.\n\ncommands:\n";
    auto sorted = commands();
    std::sort(sorted.begin(), sorted.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
    std::size_t width = 0;
    for (const auto& c : sorted) width = std::max(width, c.name.size());
    for (const auto& c : sorted) std::cout << "  " << c.name << std::string(width + 2 - c.name.size(), ' ') << c.summary << "\n";
}

// The longest registered name that the leading words of args spell ("tree show").
const Command* findCommand(Args& args) {
    // Splits each name at blanks and matches it word by word against the leading arguments, and
    // the most words win. With "tree" and "tree show" registered, {"tree","show","x"} picks "tree
    // show" and leaves {"x"}. With no match the arguments are untouched and null is returned.
    const Command* best = nullptr;
    std::size_t bestWords = 0;
    for (const auto& c : commands()) {
        std::size_t words = 0, pos = 0;
        bool match = true;
        while (pos <= c.name.size()) {
            auto end = c.name.find(' ', pos);
            std::string word = c.name.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            if (words >= args.size() || args[words] != word) { match = false; break; }
            ++words;
            if (end == std::string::npos) break;
            pos = end + 1;
        }
        if (match && words > bestWords) { best = &c; bestWords = words; }
    }
    if (best) args.erase(args.begin(), args.begin() + static_cast<long>(bestWords));
    return best;
}

// Only asks the terminal UI to stop; it does no other work in the handler.
void onInterrupt(int) { bb::TerminalUi::requestStop(); }

} // namespace

int main(int argc, char** argv) {
    Args args(argv + 1, argv + argc);
    bool assumeYes = false;
    // The tool's own options stand anywhere before "--"; the command's
    // arguments keep their order.
    try {
        Args rest;
        bool literal = false;
        std::size_t literals = 0;
        // Example: "tree show -P /p x -- --yes" leaves {"tree","show","x","--yes"} with 1 literal,
        // sets the folder to /p, and leaves assumeYes false.
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            if (literal) { rest.push_back(a); ++literals; continue; }
            if (a == "--") { literal = true; continue; }
            // Ends the run as soon as it is reached, so options after it go unchecked.
            if (a == "--version") { std::cout << kVersion << "\n"; return 0; }
            if (a == "--yes") { assumeYes = true; continue; }
            // The value is simply the next argument, even "--" or something that looks like an
            // option.
            if (a == "-P" || a == "--wait") {
                if (i + 1 >= args.size()) throw UsageError(a == "-P" ? "-P needs a folder" : "--wait needs a number of seconds");
                const std::string& value = args[++i];
                if (a == "-P") {
                    if (value.empty()) throw UsageError("-P needs a folder");
                    bb::setProgramFolder(value);
                } else {
                    // from_chars must consume the whole value, so "5s" and "" are refused. "-1"
                    // parses but fails the range check.
                    int seconds = -1;
                    auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
                    if (ec != std::errc() || p != value.data() + value.size() || seconds < 0 || seconds > 86400)
                        throw UsageError("--wait takes a number of seconds from 0 to 86400");
                    setLibraryWait(seconds);
                }
                continue;
            }
            rest.push_back(a);
        }
        args = std::move(rest);
        setLiteralArguments(literals);
        // Only the first word is checked here. Options after the command name are left to the
        // command, and expectCount reports those it does not take.
        if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) { printOverview(); return 0; }
        if (!args.empty() && args[0].size() > 1 && args[0][0] == '-') throw UsageError("unknown option " + args[0]);
    } catch (const UsageError& e) {
        std::cerr << "bidbook-cli: " << e.what() << " (see bidbook-cli --help)\n";
        return 2;
    }
    // With no command the overview is printed with status 2, unlike --help, which gives 0.
    if (args.empty()) { printOverview(); return 2; }
    // "help X" becomes "X --help", so both forms reach the per-command usage below.
    if (args[0] == "help") {
        args.erase(args.begin());
        if (args.empty()) { printOverview(); return 0; }
        args.push_back("--help");
    }

    // Works on a copy, so the error message can still show the first word as typed.
    Args rest = args;
    const Command* command = findCommand(rest);
    if (!command) {
        std::cerr << "bidbook-cli: unknown command '" << printable(args[0]) << "' (see bidbook-cli --help)\n";
        return 2;
    }
    // A --help anywhere before the literal tail prints the usage and exits 0 before the program
    // folder is checked.
    if (std::find(rest.begin(), rest.end() - static_cast<long>(std::min(literalTail(), rest.size())), "--help") !=
        rest.end() - static_cast<long>(std::min(literalTail(), rest.size()))) {
        std::cout << command->usage << "\n";
        return 0;
    }

    bb::TerminalUi terminal(assumeYes);
    bb::ScopedUi scoped(terminal);
    // SIGINT goes to requestStop only from here on; the earlier stages keep the default action.
    std::signal(SIGINT, onInterrupt);
    int status = 1;
    try {
        // The "doc" commands work on the files they are given, wherever the tool is.
        const bool onFilesAlone = !command->usesProgramFolder || command->name.rfind("doc ", 0) == 0;
        if (!onFilesAlone) checkProgramFolder();
        status = command->run(rest);
    } catch (const UsageError& e) {
        std::cerr << "bidbook-cli " << command->name << ": " << printable(e.what()) << "\nusage: " << command->usage << "\n";
        status = 2;
    } catch (const std::exception& e) {
        std::cerr << "bidbook-cli " << command->name << ": " << printable(e.what()) << "\n";
        status = 1;
    }
    // The library is closed after every command, errors included. A failure to close turns a
    // success into status 1.
    try {
        closeUserLibrary();
    } catch (const std::exception& e) {
        std::cerr << "bidbook-cli " << command->name << ": " << printable(e.what()) << "\n";
        status = 1;
    }
    return status;
}
