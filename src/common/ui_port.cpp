/*
 * Supplies the process-wide UI port: the pointer set by setUi or ScopedUi, or else a quiet port
 * that shows nothing, never reports cancel and answers each question with its default. ScopedUi
 * saves the pointer it replaces and puts it back when destroyed, so nested scopes must end in
 * reverse order.
 */
#include "common/ui_port.h"

namespace bb {
namespace {

class QuietProgress : public Progress {
public:
    void setText(const std::string&) override {}
    void setMaximum(int) override {}
    // Keeps the position so that Progress::step, which reads position() and adds one, still counts
    // up.
    void setPosition(int p) override { position_ = p; }
    int position() const override { return position_; }
    bool cancelled() const override { return false; }
    void hideCancel() override {}

private:
    int position_ = 0;
};

class QuietUi : public UiPort {
public:
    void message(const std::string&, const std::string&, MessageIcon) override {}
    Answer question(const std::string&, const std::string&, Buttons, Answer def, MessageIcon) override { return def; }
    std::optional<std::string> openFileName(const FileDialog&) override { return std::nullopt; }
    std::optional<std::string> saveFileName(const FileDialog&) override { return std::nullopt; }
    std::unique_ptr<Progress> progress(const std::string&, int, bool) override { return std::make_unique<QuietProgress>(); }
    void processEvents() override {}
    bool openWithDesktop(const std::string&) override { return false; }
};

QuietUi quietUi;
UiPort* current = nullptr;

} // namespace

UiPort& ui() { return current ? *current : quietUi; }
void setUi(UiPort* port) { current = port; }

ScopedUi::ScopedUi(UiPort& port) : previous_(current) { current = &port; }
ScopedUi::~ScopedUi() { current = previous_; }

} // namespace bb
