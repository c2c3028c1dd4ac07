/*
 * Drives the real main window from tests. A polling timer answers whichever modal dialog appears
 * next, and the login and style-dialog helpers build on it. Desktop lays out a temporary program
 * folder and points the program at it; its destructor closes the window and restores the folder
 * that was current before. start must run before select, typeLabel, savedCaptions or takeTexts,
 * since they all go through `w`. savedCaptions reads the tree file back from disk, so it shows
 * only what the library has saved.
 */
#include "desktop_fixture.h"

#include "common/file_util.h"
#include "layout/program_layout.h"
#include "shell/login_window.h"
#include "shell/style_dialog.h"
#include "store/tree_file.h"
#include "tools/demo_library.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace bb::shell::test {

// The dialog exists only once the caller's code shows it, so this polls every 10 ms instead of
// looking now. The timer stops and deletes itself at the first modal it sees and then calls fn,
// even if fn ignores that dialog. So each call handles exactly one modal.
void onNextModal(std::function<void(QWidget*)> fn) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    // The lambda copies fn and the timer pointer, so it stays valid after onNextModal has
    // returned.
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            fn(modal);
        }
    });
    timer->start();
}

void answerLogin(const QString& name, const QString& password) {
    onNextModal([name, password](QWidget* modal) {
        auto* login = qobject_cast<Tloggingfm*>(modal);
        // A different modal still uses up this one-shot watcher, so the login is then left
        // unanswered.
        if (!login) return;
        login->namecob()->setCurrentText(name);
        login->edtpassword()->setText(password);
        login->OkbutClick();
    });
}

void answerStyleDialog(bool ok) {
    onNextModal([ok](QWidget* modal) {
        auto* dialog = qobject_cast<Tstylesetfm*>(modal);
        if (!dialog) return;
        if (ok) dialog->okbutClick();
        else dialog->quitbutClick();
    });
}

Desktop::Desktop(bool demo) {
    layoutProgramFolder(dir.path());
    if (demo) tools::buildDemoLibraries(dir.path());
    setProgramFolder(dir.path());
}

Desktop::~Desktop() {
    // Closes the window through formClose before destroying it, and only then restores the folder
    // that `previous` captured before the constructor changed it.
    if (w) {
        w->formClose();
        w.reset();
    }
    setProgramFolder(previous);
}

bool Desktop::start() {
    w = std::make_unique<Tvuroremainfm>();
    // The login answer is armed before formShow, so the watcher is already polling when formShow
    // opens the login window.
    answerLogin("管理员", "58207419");
    const bool ok = w->formShow();
    QApplication::processEvents();
    return ok;
}

void Desktop::select(TreeNode* node) {
    // Selects the node only in the view whose model holds the node's tree; a null node selects
    // nothing.
    for (NodeTreeView* view : {w->libraryView(), w->outlineView(), w->templateView()})
        if (node && view->nodeModel()->tree() == node->tree()) view->selectNode(node);
}

void Desktop::typeLabel(const QString& text) {
    // Events are processed first so the label editor that the rename opened has taken focus.
    QApplication::processEvents();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // The assertion returns only from this function; the caller's test carries on and fails on its
    // own checks.
    ASSERT_NE(editor, nullptr) << "no label editor open";
    editor->selectAll();
    editor->insert(text); // typed as an input method commits it
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
}

std::vector<std::string> Desktop::savedCaptions() {
    std::vector<std::string> out;
    auto bytes = readFile(w->bookDbc()->dataSource().treeFile);
    store::TreeFileContent content = store::readTreeFile(*bytes);
    std::vector<std::pair<const TreeNode*, std::string>> stack;
    // Roots and children are pushed in reverse, so popping gives a preorder walk in tree order.
    // For example, 资料库 holding f, which holds b, yields "资料库", "资料库/f", "资料库/f/b".
    for (auto it = content.nodes.rbegin(); it != content.nodes.rend(); ++it) stack.push_back({it->get(), ""});
    while (!stack.empty()) {
        auto [n, prefix] = stack.back();
        stack.pop_back();
        const std::string path = prefix.empty() ? n->text() : prefix + "/" + n->text();
        out.push_back(path);
        // `i-- > 0` counts from childCount-1 down to 0 without unsigned wrap, and does nothing for
        // a leaf.
        for (std::size_t i = n->childCount(); i-- > 0;) stack.push_back({n->child(i), path});
    }
    return out;
}

std::vector<std::string> Desktop::takeTexts() {
    // The texts are copied before the events are cleared, so the next call reports only later
    // messages.
    std::vector<std::string> texts = ui.texts();
    ui.events.clear();
    return texts;
}

TreeNode* nodeAt(NodeTree& tree, const std::string& path) { return findNodePath(tree, path); }

} // namespace bb::shell::test
