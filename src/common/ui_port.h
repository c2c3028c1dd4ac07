// The one interface through which core code talks to the person at the
// machine. The desktop program answers with Qt dialogs, the command-line tool
// with the terminal, the tests with a scripted recorder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bb {

enum class MessageIcon { None, Information, Warning, Question, Error };

// Answers, numbered as the Windows message box returns them.
enum class Answer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// Button sets of a question, as the Windows message box names them.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };

struct FileDialog {
    std::string title;
    std::string filter;          // "Word 文档 (*.doc)|*.doc|所有文件 (*.*)|*.*"
    std::string defaultExtension; // without the dot
    std::string proposedName;
    bool overwritePrompt = false;
};

// A progress window: shown while it lives, closed when destroyed.
class Progress {
public:
    virtual ~Progress() = default;
    virtual void setText(const std::string& text) = 0;
    virtual void setMaximum(int maximum) = 0;
    virtual void setPosition(int position) = 0;
    virtual int position() const = 0;
    void step() { setPosition(position() + 1); }
    // True once the person asked to stop.
    virtual bool cancelled() const = 0;
    virtual void hideCancel() = 0;
};

class UiPort {
public:
    virtual ~UiPort() = default;
    virtual void message(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
    virtual Answer question(const std::string& text, const std::string& caption, Buttons buttons,
                            Answer defaultAnswer, MessageIcon icon = MessageIcon::Question) = 0;
    // The chosen path, or nothing when the dialog was cancelled.
    virtual std::optional<std::string> openFileName(const FileDialog& dialog) = 0;
    virtual std::optional<std::string> saveFileName(const FileDialog& dialog) = 0;
    virtual std::unique_ptr<Progress> progress(const std::string& text, int maximum, bool cancellable) = 0;
    // Lets pending window messages run between the steps of long work.
    virtual void processEvents() = 0;
    // Asks the desktop to open a file or address; false when it could not.
    virtual bool openWithDesktop(const std::string& pathOrAddress) = 0;
};

// The process-wide port. Without one set, a quiet port is used that shows
// nothing and answers every question with its default.
UiPort& ui();
void setUi(UiPort* port);

// Sets a port for the life of a scope and restores the previous one.
class ScopedUi {
public:
    explicit ScopedUi(UiPort& port);
    ~ScopedUi();
    ScopedUi(const ScopedUi&) = delete;
    ScopedUi& operator=(const ScopedUi&) = delete;

private:
    UiPort* previous_;
};

// Captions of the system's message boxes.
inline constexpr const char* kCaptionInfo = "提示";
inline constexpr const char* kCaptionWarning = "警告";
inline constexpr const char* kCaptionAttention = "注意";
inline constexpr const char* kCaptionLeave = "退出";

} // namespace bb
