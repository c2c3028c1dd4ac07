// People commands: what the login window and the people dialog do, from the
// command line. Passwords are read from standard input, never from arguments.
#include "cli.h"

#include "common/file_util.h"
#include "common/program_folder.h"
#include "people/book_dbc_manage.h"
#include "people/password_actions.h"

#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace bb::cli {
namespace {

// One line of standard input; echo is off when it is a terminal.
std::string readSecret(const char* prompt) {
    // Descriptor 0 is standard input. When input is piped, no prompt is written and the terminal
    // settings are not touched.
    const bool tty = isatty(0);
    termios saved{};
    if (tty) {
        std::cerr << prompt << std::flush;
        // The current settings are kept so that exactly these are put back after the line is read.
        tcgetattr(0, &saved);
        termios quiet = saved;
        // Only the ECHO bit is cleared, so line editing and Enter still work while the typed
        // password stays hidden.
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(0, TCSANOW, &quiet);
    }
    std::string line;
    bool got = static_cast<bool>(std::getline(std::cin, line));
    if (tty) {
        // The settings are restored before any error is thrown below, so a failed read never
        // leaves the terminal silent.
        tcsetattr(0, TCSANOW, &saved);
        // The Enter the user typed was not echoed, so a newline is written to stderr to move past
        // the prompt.
        std::cerr << "\n";
    }
    // getline fails at end of input. The prompt is named so that a short pipe shows which of the
    // expected lines was missing.
    if (!got) throw CliError(std::string("no password on standard input (") + prompt + ")");
    // A trailing carriage return from CRLF input is dropped, so "abc\r\n" yields "abc".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The people live in the template library database; without it every
// people command would answer as if the table were empty.
void requirePeopleTable(const TBookDbcmanage& manager) {
    const std::string& db = manager.templateDatabasePath();
    // Only the presence of the file is checked; a file with no people table still passes here.
    if (!fileExists(db))
        throw CliError("no template library database " + db + "; bidbook-cli init " + programFolder() +
                       " lays out what is missing");
}

int runList(const Args& args) {
    expectCount(args, 0, 0);
    TBookDbcmanage manager;
    requirePeopleTable(manager);
    for (const auto& name : manager.people().listPeople()) std::cout << printable(name) << "\n";
    return 0;
}

int runAdd(const Args& args) {
    expectCount(args, 1, 1);
    TBookDbcmanage manager;
    requirePeopleTable(manager);
    // The bool from addPeople becomes the exit status: 0 when the person was added, 1 otherwise.
    return TPasswordActions(manager.people()).addPeople(args[0]) ? 0 : 1;
}

int runDelete(const Args& args) {
    expectCount(args, 1, 1);
    TBookDbcmanage manager;
    requirePeopleTable(manager);
    return TPasswordActions(manager.people()).deletePeople(args[0]) ? 0 : 1;
}

int runPasswd(const Args& args) {
    expectCount(args, 1, 1);
    // All three lines are read before the manager is opened, so the input is consumed even when
    // the template database turns out to be missing. Piped input must give them in this order, for
    // example "old\nnew\nnew\n".
    std::string oldPassword = readSecret("旧密码: ");
    std::string newPassword = readSecret("新密码: ");
    std::string again = readSecret("重新输入新密码: ");
    TBookDbcmanage manager;
    requirePeopleTable(manager);
    // Both new-password entries are passed on along with the old one, and the exit status follows
    // the boolean result.
    return TPasswordActions(manager.people()).savePassword(args[0], oldPassword, newPassword, again) ? 0 : 1;
}

// Prints the result code of the check; exit status 0 only for a match.
int runCheck(const Args& args) {
    expectCount(args, 1, 1);
    std::string password = readSecret("密码: ");
    TBookDbcmanage manager;
    requirePeopleTable(manager);
    // The raw code is printed so that scripts can tell the failures apart. The usage text lists
    // them: 0, -1, -2 and -3.
    int result = manager.people().checkPassword(args[0], password);
    std::cout << result << "\n";
    return result == kPeopleOk ? 0 : 1;
}

CliRegistrar list{{"people list", "list the people of the template library", "bidbook-cli [-P DIR] people list",
                   runList}};
CliRegistrar add{{"people add", "add a person with the default password",
                  "bidbook-cli [-P DIR] people add NAME\n  Adds NAME with the default password, unless the name "
                  "exists (letter case aside).\n  An empty or blank name, one with a control character and one "
                  "of more than 50\n  characters are refused.",
                  runAdd}};
CliRegistrar del{{"people delete", "delete a person", "bidbook-cli [-P DIR] people delete NAME", runDelete}};
CliRegistrar passwd{{"people passwd", "change a person's password",
                     "bidbook-cli [-P DIR] people passwd NAME\n  Reads the old password, the new one and the new "
                     "one again, one per line, from standard input.",
                     runPasswd}};
CliRegistrar check{{"people check", "check a person's password",
                    "bidbook-cli [-P DIR] people check NAME\n  Reads the password from standard input and prints the "
                    "result: 0 match, -1 wrong password,\n  -2 no people table (or an empty one), -3 no such person.",
                    runCheck}};

} // namespace
} // namespace bb::cli

// Library commands of the template library manager: the catalogs and the
// outline of a library.
#include "common/ui_port.h"
#include "store/word_document_dbc.h"
#include "tree_print.h"

#include <sstream>

namespace bb::cli {
namespace {

int runCatalogs(const Args& args) {
    expectCount(args, 0, 0);
    TBookDbcmanage manager;
    const TextList names = manager.catalogNames();
    // The printed index is the number that library show takes after --catalog.
    for (std::size_t i = 0; i < names.size(); ++i) std::cout << i << "\t" << printable(names[i]) << "\n";
    return 0;
}

int runShow(const Args& argsIn) {
    Args args = argsIn;
    bool json = takeFlag(args, "--json");
    std::string catalog = takeOption(args, "--catalog");
    expectCount(args, 0, 0);
    TBookDbcmanage manager;
    store::TBookDataSource source;
    // Without --catalog, the user library's data source is shown.
    if (catalog.empty()) {
        source = manager.userDataSource();
    } else {
        int index = 0;
        try {
            // std::stoi rejects an empty or non-numeric value with an exception; a leading number
            // such as "2x" is taken as 2.
            index = std::stoi(catalog);
        } catch (const std::exception&) {
            throw UsageError("--catalog needs a number");
        }
        source = manager.catalogDataSource(index);
        // An empty data source means the index names no catalog, which is why a negative or
        // too-large index ends here.
        if (source.empty()) throw CliError("no catalog " + catalog);
    }
    // Viewing never locks out an editor for long: the file is held only while read.
    store::NodeTree tree;
    store::TWordDocumentDbc library(source, &tree, files::ShareMode::View);
    // The library counts as unreadable only when it cannot be saved and no nodes were read. A
    // view-mode open that still read a tree goes on to print it.
    if (!library.canSave() && tree.empty()) throw CliError("cannot show the library " + source.treeFile);
    // The whole outline is built in memory and written at once, so a failure while printing a node
    // leaves nothing half-printed on stdout.
    std::ostringstream out;
    if (json) {
        out << "{\"treeFile\":" << jsonString(source.treeFile) << ",\"contentDb\":" << jsonString(source.contentDb)
            << ",\"nodes\":[";
        // A comma goes before each top-level node but the first, keeping the nodes array valid
        // JSON.
        for (std::size_t i = 0; i < tree.topLevelCount(); ++i) {
            if (i) out << ",";
            printNodeJson(out, *tree.topLevel(i));
        }
        out << "]}\n";
    } else {
        for (std::size_t i = 0; i < tree.topLevelCount(); ++i) printNodeText(out, *tree.topLevel(i));
    }
    std::cout << out.str();
    return 0;
}

CliRegistrar catalogs{{"library catalogs", "list the template catalogs",
                       "bidbook-cli [-P DIR] library catalogs\n  One line per catalog: its index and its name.",
                       runCatalogs}};
CliRegistrar show{{"library show", "print the outline of the user library or of a catalog",
                   "bidbook-cli [-P DIR] library show [--catalog N] [--json]\n  Without --catalog, the user library.",
                   runShow}};

} // namespace
} // namespace bb::cli
