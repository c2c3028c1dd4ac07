// The scripted UI port of the tests: records every message, question, dialog
// and progress step, and answers from a script.
#pragma once

#include "common/ui_port.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace bb::test {

struct UiEvent {
    enum class Kind { Message, Question, OpenFile, SaveFile, ProgressOpen, ProgressText, ProgressMaximum,
                      ProgressPosition, ProgressHideCancel, ProgressClose, OpenWithDesktop };
    Kind kind;
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::None;
    Buttons buttons = Buttons::Ok;
    Answer defaultAnswer = Answer::Ok;
    Answer answer = Answer::Ok;
    int value = 0;
};

class RecorderUi : public UiPort {
public:
    // Answers for questions, in order; when none is left the default answer is
    // taken and `unscriptedQuestions` counts it.
    std::deque<Answer> answers;
    // Answers for open and save dialogs, in order; nothing means cancelled.
    std::deque<std::optional<std::string>> fileAnswers;
    // Progress reports cancelled once its position reaches this (-1: never).
    int cancelAtPosition = -1;

    std::vector<UiEvent> events;
    int processEventsCalls = 0;
    int unscriptedQuestions = 0;

    void message(const std::string& text, const std::string& caption, MessageIcon icon) override;
    Answer question(const std::string& text, const std::string& caption, Buttons buttons, Answer defaultAnswer,
                    MessageIcon icon) override;
    std::optional<std::string> openFileName(const FileDialog& dialog) override;
    std::optional<std::string> saveFileName(const FileDialog& dialog) override;
    std::unique_ptr<Progress> progress(const std::string& text, int maximum, bool cancellable) override;
    void processEvents() override { ++processEventsCalls; }
    bool openWithDesktop(const std::string& pathOrAddress) override;

    // Texts of the message boxes and questions shown, in order.
    std::vector<std::string> texts() const;
    std::vector<UiEvent> ofKind(UiEvent::Kind kind) const;
};

} // namespace bb::test
