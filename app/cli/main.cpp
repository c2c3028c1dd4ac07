// bidbook-cli: the command-line tool over the headless core.
#include "cli.h"

#include "common/program_folder.h"
#include "common/terminal_ui.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>

namespace bb::cli {

namespace {
std::vector<Command>& table() {
    static std::vector<Command> t;
    return t;
}
} // namespace

CliRegistrar::CliRegistrar(Command command) { table().push_back(std::move(command)); }

const std::vector<Command>& commands() { return table(); }

bool takeFlag(Args& args, const std::string& flag) {
    auto it = std::find(args.begin(), args.end(), flag);
    if (it == args.end()) return false;
    args.erase(it);
    return true;
}

std::string takeOption(Args& args, const std::string& option, const std::string& fallback) {
    auto it = std::find(args.begin(), args.end(), option);
    if (it == args.end()) return fallback;
    if (it + 1 == args.end()) throw UsageError(option + " needs a value");
    std::string value = *(it + 1);
    args.erase(it, it + 2);
    return value;
}

void expectCount(const Args& args, std::size_t min, std::size_t max) {
    for (const auto& a : args)
        if (a.size() > 1 && a[0] == '-' && a != "-") throw UsageError("unknown option " + a);
    if (args.size() < min) throw UsageError("missing argument");
    if (args.size() > max) throw UsageError("too many arguments");
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

} // namespace bb::cli

namespace {

using namespace bb::cli;

const char* kVersion = "bidbook-cli 0.1.0";

void printOverview() {
    std::cout << "usage: bidbook-cli [-P DIR] [--yes] COMMAND [ARGS...]\n\n"
                 "  -P DIR     use DIR as the program folder (default: the executable's folder)\n"
                 "  --yes      answer every question Yes\n"
                 "  --version  print the version\n"
                 "  COMMAND --help  help on one command\n\ncommands:\n";
    auto sorted = commands();
    std::sort(sorted.begin(), sorted.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
    std::size_t width = 0;
    for (const auto& c : sorted) width = std::max(width, c.name.size());
    for (const auto& c : sorted) std::cout << "  " << c.name << std::string(width + 2 - c.name.size(), ' ') << c.summary << "\n";
}

// The longest registered name that the leading words of args spell ("tree show").
const Command* findCommand(Args& args) {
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

void onInterrupt(int) { bb::TerminalUi::requestStop(); }

} // namespace

int main(int argc, char** argv) {
    Args args(argv + 1, argv + argc);
    bool assumeYes = false;
    try {
        while (!args.empty() && args[0].size() > 1 && args[0][0] == '-') {
            if (args[0] == "--version") { std::cout << kVersion << "\n"; return 0; }
            if (args[0] == "--help" || args[0] == "-h") { printOverview(); return 0; }
            if (args[0] == "--yes") { assumeYes = true; args.erase(args.begin()); continue; }
            if (args[0] == "-P") {
                if (args.size() < 2) throw UsageError("-P needs a folder");
                bb::setProgramFolder(args[1]);
                args.erase(args.begin(), args.begin() + 2);
                continue;
            }
            throw UsageError("unknown option " + args[0]);
        }
    } catch (const UsageError& e) {
        std::cerr << "bidbook-cli: " << e.what() << " (see bidbook-cli --help)\n";
        return 2;
    }
    if (args.empty()) { printOverview(); return 2; }
    if (args[0] == "help") {
        args.erase(args.begin());
        if (args.empty()) { printOverview(); return 0; }
        args.push_back("--help");
    }

    Args rest = args;
    const Command* command = findCommand(rest);
    if (!command) {
        std::cerr << "bidbook-cli: unknown command '" << args[0] << "' (see bidbook-cli --help)\n";
        return 2;
    }
    if (std::find(rest.begin(), rest.end(), "--help") != rest.end()) {
        std::cout << command->usage << "\n";
        return 0;
    }

    bb::TerminalUi terminal(assumeYes);
    bb::ScopedUi scoped(terminal);
    std::signal(SIGINT, onInterrupt);
    try {
        return command->run(rest);
    } catch (const UsageError& e) {
        std::cerr << "bidbook-cli " << command->name << ": " << e.what() << "\nusage: " << command->usage << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "bidbook-cli " << command->name << ": " << e.what() << "\n";
        return 1;
    }
}
