/*
 * Runs the built command-line program as a child process with an exact argument vector and returns
 * its exit status and output. `input` is fed from a file in a temporary folder, and standard
 * output and error are captured into two other files there. Using files rather than pipes means
 * the child cannot block on a full pipe while the parent waits.
 */
#include "cli_run.h"

#include "support/temp_dir.h"

#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace bb::test {

CliRun runCli(const std::vector<std::string>& args, const std::string& input) {
    TempDir io;
    writeBytes(io / "in", input);
    const std::string program = binFolder() + "bidbook-cli";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int in = ::open((io / "in").c_str(), O_RDONLY);
        const int out = ::open((io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // 127 reports to the parent that a file could not be opened or the program could not be
        // started.
        if (in < 0 || out < 0 || err < 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    // waitpid is retried until it succeeds, for example after a signal interrupts it.
    while (::waitpid(pid, &status, 0) < 0) {
    }
    CliRun r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = readFile(io / "out").value_or("");
    r.err = readFile(io / "err").value_or("");
    return r;
}

} // namespace bb::test
