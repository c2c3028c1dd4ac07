// Takes screenshots of every window of the desktop program on a fresh
// program folder with the demonstration library. Run by
// scripts/screenshots.sh under Xvfb: desktop_screenshots OUTPUT_FOLDER
#include "desktop_fixture.h"

#include "layout/program_layout.h"
#include "shell/about_window.h"
#include "shell/duration_window.h"
#include "shell/find_dialog.h"
#include "shell/generation_window.h"
#include "shell/login_window.h"
#include "shell/macro_set_window.h"
#include "shell/main_controller.h"
#include "shell/people_dialog.h"
#include "shell/qt_ui.h"
#include "shell/splash.h"
#include "shell/style_dialog.h"
#include "shell/update_notice.h"
#include "tools/demo_library.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>

using namespace bb;
using namespace bb::shell;

namespace {

// The output folder, set once from the command line before any shot; save() builds every PNG path
// from it.
QString out;

// Waits and then flushes pending events, so that layouts, repaints and popups have finished before
// a grab. Every shot uses the default 300 ms.
void settle(int ms = 300) {
    QTest::qWait(ms);
    QApplication::processEvents();
}

// Prints each written path on stdout and each failure on stderr, so a calling script can tell
// which pictures exist. A failed write does not stop the run.
void save(const QPixmap& pm, const char* name) {
    const QString path = out + "/" + name + ".png";
    if (!pm.save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else std::printf("%s\n", qPrintable(path));
}

void shoot(QWidget* w, const char* name) {
    settle();
    save(w->grab(), name);
}

// Grabs the whole primary screen rather than one widget, for shots where a popup menu or a second
// window has to appear together with the main window.
void shootScreen(const char* name) {
    settle();
    save(QGuiApplication::primaryScreen()->grabWindow(0), name);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The QApplication is built before the arguments are checked. Anything other than exactly one
    // output folder gives exit code 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: desktop_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // A fresh temporary folder is laid out, filled with the demonstration libraries and made the
    // program folder, so every window below reads its data from it.
    bb::test::TempDir dir;
    layoutProgramFolder(dir.path());
    tools::buildDemoLibraries(dir.path());
    setProgramFolder(dir.path());

    {
        // Without this picture the splash uses its own artwork, as the start tests show for
        // showsPicture().
        std::filesystem::remove(dir / "QmStart.jpg");
        Tfengmianfm splash;
        splash.show();
        shoot(&splash, "splash");
    }

    QtUi qtUi;
    // For the rest of main, ui() is the Qt UI, so messages, questions and progress appear as real
    // windows that can be grabbed.
    ScopedUi scoped(qtUi);
    Tvuroremainfm w;
    w.resize(1280, 860);
    // formShow() opens the login window modally. This handler shoots it and confirms it, so the
    // start goes on without a person.
    shell::test::onNextModal([](QWidget* modal) {
        shoot(modal, "login");
        if (auto* login = qobject_cast<Tloggingfm*>(modal)) login->OkbutClick();
    });
    if (!w.formShow()) {
        std::fprintf(stderr, "the main window did not start\n");
        return 1;
    }
    w.showNormal();
    w.resize(1280, 860);
    w.move(0, 0);
    NodeTree& lib = w.libraryTree();
    TreeNode* book = nullptr;
    // The first node of book kind, in forEach order, is used. Without one there is nothing to
    // show, and main returns 1.
    lib.forEach([&](TreeNode& n) {
        if (!book && store::nodeKind(&n) == store::kKindBook) book = &n;
    });
    if (!book) return 1;
    // Every ancestor is expanded so that the book's row is visible, both for the selection in the
    // shot and for the menu position taken from that row's rectangle.
    for (TreeNode* p = book; p; p = p->parent()) p->setExpanded(true);
    w.libraryView()->selectNode(book);
    shoot(&w, "main-window");

    QMenu menu;
    w.fillLibraryMenu(&menu);
    // The menu pops up at the centre of the book's row, mapped to global coordinates, so the
    // screen shot shows it over the tree where a right click would open it.
    menu.popup(w.libraryView()->viewport()->mapToGlobal(w.libraryView()->visualRect(
        w.libraryView()->nodeModel()->indexOf(book)).center()));
    shootScreen("library-menu");
    menu.close();

    w.commands().trigger("library.editBook");
    TreeNode* outlineBook = w.outline()->book();
    TreeNode* doc = nullptr;
    outlineBook->forEachInSubtree([&](TreeNode& n) {
        if (!doc && store::nodeKind(&n) == store::kKindDocument) doc = &n;
    });
    w.outline()->tree().forEach([](TreeNode& n) {
        if (n.hasChildren()) n.setExpanded(true);
    });
    if (doc) w.outlineView()->selectNode(doc);
    shoot(&w, "outline");

    QMenu outlineMenu;
    w.fillOutlineMenu(&outlineMenu);
    outlineMenu.popup(w.outlineView()->viewport()->mapToGlobal(
        w.outlineView()->visualRect(w.outlineView()->nodeModel()->indexOf(doc)).center()));
    shootScreen("outline-menu");
    outlineMenu.close();

    w.commands().trigger("outline.editDocument");
    shoot(&w, "editing-mode");
    // The macro window is not returned by the command, so it is looked up by type among the
    // visible top-level widgets.
    w.commands().trigger("edit.macros");
    for (QWidget* t : QApplication::topLevelWidgets()) {
        auto* macros = qobject_cast<TfmMarcoSet*>(t);
        if (!macros || !macros->isVisible()) continue;
        // The demonstration book comes with its macros; one more is added as a person would.
        macros->edtMarcoName()->setText("开标日期");
        if (macros->macros().find("开标日期") == 0) macros->btnAddClick();
        macros->selectRow(1);
        shootScreen("macro-set-beside-button");
        shoot(macros, "macro-set");
        macros->close();
    }
    w.commands().trigger("edit.quit");

    {
        // Fixed values are typed into the fields so that the shot shows them filled in.
        TfmJSGongqi* duration = TfmJSGongqi::showNew(&w);
        duration->dtpStart()->setDate(QDate(2026, 3, 1));
        duration->edtGongqi()->setText("90");
        shoot(duration, "duration");
        duration->close();
    }
    {
        TPasswordsetfm people(w.controller().manage(), &w);
        people.show();
        shoot(&people, "people-password");
        people.pgcPeopleManage()->setCurrentIndex(1);
        shoot(&people, "people-manage");
    }
    {
        TfmAbout about(&w);
        about.show();
        shoot(&about, "about");
    }
    {
        TfmSoftUpdate notice("http://www.example.cn/download.html", "http://www.example.cn/setup.exe", &w);
        notice.show();
        shoot(&notice, "update-notice");
    }

    w.startFind(w.outlineView());
    w.findDialog()->textField()->setText("工程");
    shoot(w.findDialog(), "find");
    w.findDialog()->close();

    {
        // This progress has a cancel button and stands at 4 of 10. The shot is taken inside the
        // block, because destroying the progress object closes the window.
        auto progress = ui().progress("请稍后...", 10, true);
        progress->setPosition(4);
        QWidget* window = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->objectName() == "TfmJindushow" && t->isVisible()) window = t;
        if (window) shoot(window, "progress");
    }

    // question() blocks in a modal loop, so the shot is scheduled first. After 400 ms the timer
    // grabs whatever modal widget is active and closes it, which lets question() return.
    QTimer::singleShot(400, [] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            save(box->grab(), "question");
            box->close();
        }
    });
    ui().question("真的要删除 '第一章' 吗？", kCaptionWarning, Buttons::YesNo, Answer::No, MessageIcon::Question);

    {
        // "格式设置" with its preview, and the dialogs of its buttons.
        Tstylesetfm styles(w.bookStyle(), &w);
        styles.show();
        styles.refreshPreview();
        shoot(&styles, "style-dialog");
        styles.findChild<QComboBox*>("biaoticob")->setCurrentIndex(1);
        // A click on any of these buttons blocks until its dialog closes. The handler is therefore
        // registered before each click: it shoots the dialog and rejects it, which lets the click
        // return.
        for (auto [button, name] : {std::pair{"biaotinumberbut", "numbering-dialog"}, std::pair{"biaotifontbut", "font-dialog"},
                                    std::pair{"biaotiparagraphbut", "paragraph-dialog"},
                                    std::pair{"pagesetbut", "page-setup-dialog"},
                                    std::pair{"pagenumberbut", "page-number-dialog"}}) {
            shell::test::onNextModal([name = name](QWidget* m) {
                shoot(m, name);
                if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
            });
            styles.findChild<QPushButton*>(button)->click();
        }
        styles.quitbutClick();
    }
    {
        std::uint8_t stop = 0;
        TfmStopMakebook stopWindow(stop);
        stopWindow.show();
        shoot(&stopWindow, "stop-window");
    }

    // The titles are shown again after the shot. formClose() then ends the window, which, as the
    // start tests check, also releases the library.
    w.controller().setTitlesVisible(false);
    shoot(&w, "titles-hidden");
    w.controller().setTitlesVisible(true);
    w.formClose();
    return 0;
}
