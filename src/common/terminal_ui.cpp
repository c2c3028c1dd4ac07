/*
 * Implements the UI port on a terminal: messages and prompts go to standard error, and answers and
 * file names are read line by line from standard input. A question gets its default answer when
 * standard input or standard error is not a terminal. A TerminalUi built with assumeYes answers
 * every question without reading. A progress object draws a 30-column bar only when standard error
 * is a terminal. Its cancellation reads a process-wide flag that requestStop sets and each new
 * progress object clears.
 */
#include "common/terminal_ui.h"

#include <atomic>
#include <cstdio>
#include <iostream>
#include <unistd.h>
#include <sys/wait.h>

namespace bb {
namespace {

// The flag is process-wide because requestStop is static and may run in a signal handler. Each new
// progress object resets it, so a stop aimed at earlier work does not cancel the next.
std::atomic<bool> stopRequested{false};

class TerminalProgress : public Progress {
public:
    TerminalProgress(std::string text, int maximum, bool cancellable)
        : text_(std::move(text)), maximum_(maximum), cancellable_(cancellable), tty_(isatty(2)) {
        stopRequested = false;
        draw();
    }
    ~TerminalProgress() override {
        // Clears the bar's line so later output starts at the line's beginning.
        if (tty_) std::fputs("\r\033[K", stderr);
    }
    void setText(const std::string& text) override { text_ = text; draw(); }
    void setMaximum(int maximum) override { maximum_ = maximum; draw(); }
    void setPosition(int p) override { position_ = p; draw(); }
    int position() const override { return position_; }
    // A stop request is ignored while the work is not cancellable, including after hideCancel.
    bool cancelled() const override { return cancellable_ && stopRequested.load(); }
    void hideCancel() override { cancellable_ = false; }

private:
    void draw() {
        if (!tty_) return;
        const int width = 30;
        // For example, position 5 of 20 fills 5*30/20 = 7 columns. A zero or negative maximum
        // draws an empty bar, and min keeps a position past the maximum from overfilling.
        int filled = maximum_ > 0 ? std::min(width, position_ * width / maximum_) : 0;
        std::fprintf(stderr, "\r\033[K%s [%s%s] %d/%d", text_.c_str(), std::string(filled, '#').c_str(),
                     std::string(width - filled, '.').c_str(), position_, maximum_);
        std::fflush(stderr);
    }
    std::string text_;
    int maximum_;
    int position_ = 0;
    bool cancellable_;
    bool tty_;
};

} // namespace

TerminalUi::TerminalUi(bool assumeYes) : interactive_(isatty(0) && isatty(2)), assumeYes_(assumeYes) {}

void TerminalUi::requestStop() { stopRequested = true; }

void TerminalUi::message(const std::string& text, const std::string& caption, MessageIcon icon) {
    // The caption already says what kind of message it is; the icon adds
    // nothing on a terminal except for errors.
    std::cerr << caption << (icon == MessageIcon::Error ? " (error)" : "") << ": " << text << "\n";
}

Answer TerminalUi::question(const std::string& text, const std::string& caption, Buttons buttons,
                            Answer defaultAnswer, MessageIcon) {
    bool yesNo = buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel;
    // assumeYes overrides even a default of No or Cancel: yes/no questions get Yes, others Ok.
    if (assumeYes_) return yesNo ? Answer::Yes : Answer::Ok;
    if (!interactive_) {
        std::cerr << caption << ": " << text << " -> default answer\n";
        return defaultAnswer;
    }
    std::cerr << caption << ": " << text << (yesNo ? " [y/n] " : " [o/c] ");
    std::string line;
    // End of input or an empty line takes the default answer.
    if (!std::getline(std::cin, line) || line.empty()) return defaultAnswer;
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
    // Any reply other than y or n gives Cancel when Cancel is offered and No otherwise. For
    // Ok/Cancel, 'o' or 'y' means Ok and anything else means Cancel.
    if (yesNo) return c == 'y' ? Answer::Yes : (c == 'n' ? Answer::No : (buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::No));
    return c == 'o' || c == 'y' ? Answer::Ok : Answer::Cancel;
}

std::optional<std::string> TerminalUi::openFileName(const FileDialog& dialog) {
    if (!interactive_) return std::nullopt;
    std::cerr << (dialog.title.empty() ? "Open file" : dialog.title) << ": ";
    std::string line;
    if (!std::getline(std::cin, line) || line.empty()) return std::nullopt;
    return line;
}

std::optional<std::string> TerminalUi::saveFileName(const FileDialog& dialog) {
    if (!interactive_) return std::nullopt;
    std::cerr << (dialog.title.empty() ? "Save as" : dialog.title) << " [" << dialog.proposedName << "]: ";
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    // An empty line accepts the proposed name; end of input cancels.
    return line.empty() ? dialog.proposedName : line;
}

std::unique_ptr<Progress> TerminalUi::progress(const std::string& text, int maximum, bool cancellable) {
    return std::make_unique<TerminalProgress>(text, maximum, cancellable);
}

bool TerminalUi::openWithDesktop(const std::string& pathOrAddress) {
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // The child exits with 127 when xdg-open cannot be started, which the parent reads as
        // failure.
        execlp("xdg-open", "xdg-open", pathOrAddress.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The call blocks until xdg-open exits, and success means it returned status 0.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace bb
