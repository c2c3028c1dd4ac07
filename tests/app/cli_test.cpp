// Runs the built bidbook-cli as a user would and checks exit codes and output.
#include "support/temp_dir.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace bb {
namespace {

struct CliRun {
    int status;
    std::string out; // standard output and standard error together
};

// Standard output and error together, or standard error alone.
CliRun cli(const std::string& args, bool errorOnly = false) {
    std::string command = test::binFolder() + "bidbook-cli " + args + (errorOnly ? " 2>&1 >/dev/null" : " 2>&1") +
                          " </dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
    int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(Cli, ExitStatusAndMessages) {
    test::TempDir dir;
    struct Case { std::string args; int status; std::string needle; };
    const Case cases[] = {
        {"--version", 0, "bidbook-cli "},
        {"--help", 0, "init"},
        {"init --help", 0, "bidbook-cli init"},
        {"no-such-command", 2, "unknown command"},
        {"-P", 2, "-P needs a folder"},
        {"init", 2, "missing argument"},
        {"-P " + dir.path() + "fresh demo", 1, "fixed names missing"},
        {"init " + dir.path() + "fresh", 0, "made"},
        {"-P " + dir.path() + "fresh demo", 0, "ok"},
    };
    for (const auto& c : cases) {
        CliRun r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.needle), std::string::npos) << c.args << "\n" << r.out;
    }
}

TEST(Cli, FailureIsOneLineOnStandardError) {
    CliRun failure = cli("-P /nonexistent/folder demo", true);
    ASSERT_EQ(failure.status, 1);
    EXPECT_EQ(std::count(failure.out.begin(), failure.out.end(), '\n'), 1) << failure.out;
}

} // namespace
} // namespace bb
