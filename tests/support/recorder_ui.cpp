/*
 * Implements the test UI port by logging: every message, question, dialog, progress step and
 * desktop open is appended to events as a UiEvent. Questions and file dialogs take their replies
 * from the front of the scripted queues. Each progress is a RecordedProgress that writes into the
 * same list through a reference back to its RecorderUi. Tests then filter that log with texts()
 * and ofKind().
 */
#include "support/recorder_ui.h"

namespace bb::test {
namespace {

// Holds a reference to its RecorderUi, so it must be destroyed before that UI; its destructor logs
// ProgressClose with the last position, which is when the caller releases the unique_ptr.
class RecordedProgress : public Progress {
public:
    RecordedProgress(RecorderUi& ui, bool cancellable) : ui_(ui), cancellable_(cancellable) {}
    ~RecordedProgress() override { record(UiEvent::Kind::ProgressClose, "", position_); }
    void setText(const std::string& text) override { record(UiEvent::Kind::ProgressText, text, 0); }
    void setMaximum(int maximum) override { record(UiEvent::Kind::ProgressMaximum, "", maximum); }
    void setPosition(int p) override {
        position_ = p;
        record(UiEvent::Kind::ProgressPosition, "", p);
    }
    int position() const override { return position_; }
    // True only while cancellable and a threshold is set: with cancelAtPosition 4, positions 0 to
    // 3 give false and 4 or more give true.
    bool cancelled() const override {
        return cancellable_ && ui_.cancelAtPosition >= 0 && position_ >= ui_.cancelAtPosition;
    }
    // From here on cancellable_ stays false, so cancelled() returns false whatever
    // cancelAtPosition holds.
    void hideCancel() override {
        cancellable_ = false;
        record(UiEvent::Kind::ProgressHideCancel, "", 0);
    }

private:
    void record(UiEvent::Kind kind, const std::string& text, int value) {
        UiEvent e{kind, text, ""};
        e.value = value;
        ui_.events.push_back(e);
    }
    RecorderUi& ui_;
    bool cancellable_;
    int position_ = 0;
};

} // namespace

void RecorderUi::message(const std::string& text, const std::string& caption, MessageIcon icon) {
    UiEvent e{UiEvent::Kind::Message, text, caption};
    e.icon = icon;
    events.push_back(e);
}

Answer RecorderUi::question(const std::string& text, const std::string& caption, Buttons buttons,
                            Answer defaultAnswer, MessageIcon icon) {
    UiEvent e{UiEvent::Kind::Question, text, caption};
    e.icon = icon;
    e.buttons = buttons;
    e.defaultAnswer = defaultAnswer;
    // An empty script falls back to the caller's default answer and counts the question as
    // unscripted.
    if (answers.empty()) {
        ++unscriptedQuestions;
        e.answer = defaultAnswer;
    } else {
        e.answer = answers.front();
        answers.pop_front();
    }
    events.push_back(e);
    return e.answer;
}

std::optional<std::string> RecorderUi::openFileName(const FileDialog& dialog) {
    events.push_back({UiEvent::Kind::OpenFile, dialog.filter, dialog.title});
    // No queued answer, and a queued nullopt alike, read as a cancelled dialog.
    if (fileAnswers.empty()) return std::nullopt;
    auto a = fileAnswers.front();
    fileAnswers.pop_front();
    return a;
}

std::optional<std::string> RecorderUi::saveFileName(const FileDialog& dialog) {
    events.push_back({UiEvent::Kind::SaveFile, dialog.proposedName, dialog.title});
    if (fileAnswers.empty()) return std::nullopt;
    auto a = fileAnswers.front();
    fileAnswers.pop_front();
    return a;
}

std::unique_ptr<Progress> RecorderUi::progress(const std::string& text, int maximum, bool cancellable) {
    UiEvent e{UiEvent::Kind::ProgressOpen, text, ""};
    e.value = maximum;
    events.push_back(e);
    return std::make_unique<RecordedProgress>(*this, cancellable);
}

bool RecorderUi::openWithDesktop(const std::string& pathOrAddress) {
    events.push_back({UiEvent::Kind::OpenWithDesktop, pathOrAddress, ""});
    return true;
}

std::vector<std::string> RecorderUi::texts() const {
    std::vector<std::string> out;
    for (const auto& e : events)
        if (e.kind == UiEvent::Kind::Message || e.kind == UiEvent::Kind::Question) out.push_back(e.text);
    return out;
}

std::vector<UiEvent> RecorderUi::ofKind(UiEvent::Kind kind) const {
    std::vector<UiEvent> out;
    for (const auto& e : events)
        if (e.kind == kind) out.push_back(e);
    return out;
}

} // namespace bb::test
