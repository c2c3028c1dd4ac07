// A laid-out program folder, the recorder as the UI port and the real main
// window, logged in through its login window.
#pragma once

#include "common/program_folder.h"
#include "shell/main_window.h"
#include "support/recorder_ui.h"
#include "support/temp_dir.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace bb::shell::test {

using bb::test::RecorderUi;
using bb::test::TempDir;
using bb::test::UiEvent;

// Runs `fn` on the next modal dialog once it is shown (the login window).
void onNextModal(std::function<void(QWidget*)> fn);
// Logs in with these answers in the login window when it comes.
void answerLogin(const QString& name, const QString& password);
// Leaves the style dialog that "生成" opens first with "确定" (or "退出").
void answerStyleDialog(bool ok = true);

struct Desktop {
    TempDir dir;
    std::string previous = programFolder();
    RecorderUi ui;
    ScopedUi scoped{ui};
    std::unique_ptr<Tvuroremainfm> w;

    explicit Desktop(bool demo = false);
    ~Desktop();

    // Creates the main window and runs FormShow, logging in as the
    // administrator. True when it started.
    bool start();
    NodeTree& library() { return w->libraryTree(); }
    TreeNode* root() { return library().first(); }
    // Selects the node in its tree's view (selection handling runs).
    void select(TreeNode* node);
    void run(const QString& id) { w->commands().trigger(id); }
    CommandState state(const QString& id) { return w->commands().state(id); }
    // Types a new label into the editor that the rename opened.
    void typeLabel(const QString& text);
    // The library's tree file as saved, read back.
    std::vector<std::string> savedCaptions();
    // Texts of the messages and questions shown since the last call.
    std::vector<std::string> takeTexts();
};

// The node of a tree by its captions from the top ("资料库/f/b").
TreeNode* nodeAt(NodeTree& tree, const std::string& path);

} // namespace bb::shell::test
