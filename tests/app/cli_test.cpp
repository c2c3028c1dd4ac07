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

// Unlike test::CliRun, this has a single capture, which holds both streams or, on request,
// standard error alone.
struct CliRun {
    int status;
    std::string out; // standard output and standard error together
};

// Standard output and error together, or standard error alone; `input` is
// what the command reads on standard input.
CliRun cli(const std::string& args, bool errorOnly = false, const std::string& input = "") {
    // The command runs through the shell, with input piped from printf, so a "\\n" in a case
    // becomes a newline only as printf reads it. With errorOnly, "2>&1 >/dev/null" first points
    // standard error at the pipe and then discards standard output.
    std::string command = "printf '" + input + "' | " + test::binFolder() + "bidbook-cli " + args +
                          (errorOnly ? " 2>&1 >/dev/null" : " 2>&1");
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
    int status = ::pclose(pipe);
    // pclose gives the wait status; a command ended by a signal reports -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(Cli, ExitStatusAndMessages) {
    test::TempDir dir;
    struct Case { std::string args; int status; std::string needle; };
    // Per these cases, usage mistakes end with status 2 and failed work with 1. The cases run in
    // order: the first "-P fresh demo" runs before init has made the folder and fails, and the
    // last one, after init, succeeds.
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
    // Only standard error is read here, so a count of exactly one newline means the failure
    // message is a single line.
    CliRun failure = cli("-P /nonexistent/folder demo", true);
    ASSERT_EQ(failure.status, 1);
    EXPECT_EQ(std::count(failure.out.begin(), failure.out.end(), '\n'), 1) << failure.out;
}

TEST(Cli, PeopleAndCatalogsOfAFreshProgramFolder) {
    test::TempDir dir;
    ASSERT_EQ(cli("init " + dir.path()).status, 0);
    const std::string P = "-P " + dir.path() + " ";
    struct Case { std::string args; std::string input; int status; std::string output; };
    // Cases run in order and build on each other. 张三 is added and then refused as a duplicate, and
    // his password is checked against the old one and then confirmed. After the change, "new1"
    // fails and "New1" passes, so the check is case-sensitive. Finally he is deleted twice, the
    // second time refused.
    const Case cases[] = {
        {"people check 管理员", "58207419\\n", 0, "0\n"},
        {"people check 管理员", "5820741\\n", 1, "-1\n"},
        {"people check 无此人", "x\\n", 1, "-3\n"},
        {"people add 张三", "", 0, "警告: 增加成功！\n"},
        {"people add 张三", "", 1, "警告: 该用户已存在！\n"},
        {"people list", "", 0, "管理员\n张三\n"},
        {"people passwd 张三", "wrong\\nA\\nB\\n", 1, "警告: 输入的旧密码不正确！\n"},
        {"people passwd 张三", "58207419\\nA\\nB\\n", 1, "警告: 输入的新密码不一致！\n"},
        {"people passwd 张三", "58207419\\nNew1\\nNew1\\n", 0, ""},
        {"people check 张三", "new1\\n", 1, "-1\n"},
        {"people check 张三", "New1\\n", 0, "0\n"},
        {"people delete 张三", "", 0, "警告: 删除成功！\n"},
        {"people delete 张三", "", 1, "警告: 该用户不存在！\n"},
        {"people check 管理员", "", 1, "no password on standard input"},
        {"library catalogs", "", 0, "0\t模板\n1\t素材\n"},
        {"library show --catalog 2", "", 1, "该标书不存在！"},
    };
    for (const auto& c : cases) {
        CliRun r = cli(P + c.args, false, c.input);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.output), std::string::npos) << c.args << "\n" << r.out;
    }
    // The JSON form of library show carries the root caption together with its icon number.
    CliRun show = cli(P + "library show --json");
    EXPECT_EQ(show.status, 0);
    EXPECT_NE(show.out.find("\"caption\":\"资料库\",\"icon\":0"), std::string::npos) << show.out;
}

TEST(Cli, GlobalOptionsStandAnywhereBeforeTheDoubleDash) {
    test::TempDir dir;
    // --quiet comes after the command name and is still taken as an option.
    ASSERT_EQ(cli("init --quiet " + dir.path()).status, 0);
    CliRun after = cli("people list -P " + dir.path());
    EXPECT_EQ(after.status, 0) << after.out;
    EXPECT_EQ(after.out, "管理员\n");
    CliRun between = cli("library -P " + dir.path() + " show");
    EXPECT_EQ(between.status, 0) << between.out;
    // After "--" nothing is an option of the tool: "-P" is a caption there.
    CliRun literal = cli("-P " + dir.path() + " library add-folder -- 资料库 -P");
    EXPECT_EQ(literal.status, 0) << literal.out;
    EXPECT_NE(literal.out.find("added folder 资料库/-P"), std::string::npos) << literal.out;
    // -P as the last argument, with no folder after it, is a usage error with status 2.
    EXPECT_EQ(cli("people list -P").status, 2);
}

} // namespace
} // namespace bb
