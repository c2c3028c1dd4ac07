// The UI port of the command-line tool: messages on standard error, questions
// asked on the terminal (or answered with their default when nobody is there),
// progress as a bar on standard error.
#pragma once

#include "common/ui_port.h"

namespace bb {

class TerminalUi : public UiPort {
public:
    // assumeYes answers every question Yes (the tool's --yes option).
    explicit TerminalUi(bool assumeYes = false);
    void message(const std::string& text, const std::string& caption, MessageIcon icon) override;
    Answer question(const std::string& text, const std::string& caption, Buttons buttons, Answer defaultAnswer,
                    MessageIcon icon) override;
    std::optional<std::string> openFileName(const FileDialog& dialog) override;
    std::optional<std::string> saveFileName(const FileDialog& dialog) override;
    std::unique_ptr<Progress> progress(const std::string& text, int maximum, bool cancellable) override;
    void processEvents() override {}
    bool openWithDesktop(const std::string& pathOrAddress) override;

    // Stops the running long work (from a SIGINT handler).
    static void requestStop();

private:
    bool interactive_;
    bool assumeYes_;
};

} // namespace bb
