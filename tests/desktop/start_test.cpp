// Start-up and shutdown: login, the libraries, the container, the banner, the
// splash and the single-instance rule.
#include "desktop_fixture.h"

#include "common/ini.h"
#include "shell/banner.h"
#include "shell/login_window.h"
#include "shell/main_controller.h"
#include "shell/ole_word_window.h"
#include "shell/single_instance.h"
#include "shell/splash.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace bb::shell::test {
namespace {

TEST(Start, LoginOpensTheLibrariesAndTheStartDocument) {
    // Start goes through login, after which several things are checked. The library root is
    // expanded with nothing selected. The first template library is open and the template list has
    // two entries. The outline tab stays hidden until a book is opened. The start document is
    // active in the container. No message has been shown.
    Desktop d;
    ASSERT_TRUE(d.start());
    EXPECT_EQ(d.w->windowTitle(), kApplicationTitle);
    ASSERT_NE(d.w->bookDbc(), nullptr);
    EXPECT_EQ(d.root()->text(), "资料库");
    EXPECT_TRUE(d.root()->expanded());
    EXPECT_EQ(d.w->libraryView()->selectedNode(), nullptr);
    ASSERT_NE(d.w->controller().mobanDbc(), nullptr) << "the first template library";
    EXPECT_EQ(d.w->templateList()->count(), 2);
    EXPECT_EQ(d.w->templateList()->currentIndex(), 0);
    EXPECT_EQ(d.w->templateList()->itemText(0), "模板");
    EXPECT_EQ(d.w->pagebook()->currentIndex(), 0);
    EXPECT_FALSE(d.w->pagebook()->isTabVisible(1)) << "the outline tab comes with the first book";
    EXPECT_EQ(d.w->oleword().State(), container::kStateActive) << "the start document, shown in place";
    EXPECT_EQ(d.w->mode(), MainMode::Browse);
    EXPECT_EQ(wordVersion(), 12);
    EXPECT_EQ(d.w->controller().manage().currentUser(), "管理员");
    // The login wrote the template library's path to the settings.
    EXPECT_EQ(readTemplateLibraryPath().second, d.w->controller().manage().templateDatabasePath());
    // The failure message reads front() only when the check fails, which is when texts() is
    // non-empty, because gtest evaluates the streamed message only on failure.
    EXPECT_TRUE(d.ui.texts().empty()) << d.ui.texts().front();
}

TEST(Start, WrongPasswordKeepsTheLoginWindowAndExitEndsTheProgram) {
    Desktop d;
    // The window is made here instead of by start(), so that formShow() runs with the login
    // handler below.
    d.w = std::make_unique<Tvuroremainfm>();
    std::vector<std::string> shownWhileOpen;
    QStringList names;
    QString password, path;
    // Runs when the login window opens modally. It reads the shown defaults, types a wrong
    // password and confirms. A refused login keeps the window open, so the handler then presses
    // exit, and formShow() returns false.
    onNextModal([&](QWidget* modal) {
        auto* login = qobject_cast<Tloggingfm*>(modal);
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(login->windowTitle(), "登录");
        for (int i = 0; i < login->namecob()->count(); ++i) names << login->namecob()->itemText(i);
        password = login->edtpassword()->text();
        path = login->edtMobanpath()->text();
        login->edtpassword()->setText("wrong");
        login->OkbutClick();
        // The messages are captured right after the refused confirmation, while the window is
        // still open, to show that the warning comes before exit.
        shownWhileOpen = d.ui.texts();
        EXPECT_TRUE(login->isVisible()) << "a refused login keeps the window";
        login->ExitbutClick();
    });
    EXPECT_FALSE(d.w->formShow());
    EXPECT_EQ(names, QStringList{"管理员"});
    EXPECT_EQ(password, "58207419");
    EXPECT_TRUE(path.endsWith("模板库.mdb"));
    EXPECT_EQ(shownWhileOpen, std::vector<std::string>{kLoginFailed});
    EXPECT_EQ(d.ui.events[0].caption, "警告");
    EXPECT_EQ(d.ui.events[0].icon, MessageIcon::Warning);
    EXPECT_EQ(d.w->bookDbc(), nullptr) << "the user library is not opened";
}

TEST(Start, UserLibraryInUseEndsTheStart) {
    Desktop d;
    // Another program holds the user library for editing.
    store::NodeTree other;
    // The holder opens the user library in Edit share mode and stays alive for the whole test.
    // start() finds the library held, shows kLibraryUnavailable and never sets up the book
    // connection.
    TBookDbcmanage manage;
    store::TWordDocumentDbc holder(manage.userDataSource(), &other, files::ShareMode::Edit);
    EXPECT_FALSE(d.start());
    EXPECT_EQ(d.ui.texts(), std::vector<std::string>{kLibraryUnavailable});
    EXPECT_EQ(d.w->bookDbc(), nullptr);
}

TEST(Start, MissingStartDocumentEndsTheStartSilently) {
    Desktop d;
    // Only when all three start documents are gone does the start fail, and it fails without any
    // message.
    for (const char* start : {"startdot.dot", "startdot2007.docx", "style1.dot"}) std::filesystem::remove(d.dir / (std::string("style/") + start));
    EXPECT_FALSE(d.start());
    EXPECT_TRUE(d.ui.texts().empty());
}

TEST(Start, FormCloseReleasesTheLibrary) {
    Desktop d;
    ASSERT_TRUE(d.start());
    // The data source is copied first, because bookDbc() is null after formClose(). canOpenTree in
    // Edit mode then serves as the probe for whether the window still holds the library.
    const store::TBookDataSource source = d.w->bookDbc()->dataSource();
    EXPECT_FALSE(store::canOpenTree(source, files::ShareMode::Edit)) << "held while shown";
    EXPECT_TRUE(d.w->formClose());
    EXPECT_EQ(d.w->bookDbc(), nullptr);
    EXPECT_TRUE(store::canOpenTree(source, files::ShareMode::Edit));
}

TEST(Start, SecondInstanceIsRefusedAndRaisesTheFirst) {
    bb::test::TempDir dir;
    SingleInstance first(QString::fromStdString(dir.path()));
    EXPECT_FALSE(first.anotherRunning());
    // The first instance must listen before the second can find it. raiseOther() reaches the first
    // as raiseRequested, and wait() runs the event loop for up to 2000 ms until it arrives.
    ASSERT_TRUE(first.listen());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    SingleInstance second(QString::fromStdString(dir.path()));
    EXPECT_TRUE(second.anotherRunning());
    EXPECT_TRUE(second.raiseOther());
    EXPECT_TRUE(raised.wait(2000));
    // Another program folder is another program.
    bb::test::TempDir otherDir;
    // The instance key comes from the program folder, so a different folder sees no running
    // instance.
    EXPECT_FALSE(SingleInstance(QString::fromStdString(otherDir.path())).anotherRunning());
}

TEST(Start, SplashShowsTheFolderPictureOrItsOwnArtwork) {
    bb::test::TempDir dir;
    // The program folder is global state, so it is saved and restored for the tests that run
    // later.
    const std::string previous = programFolder();
    setProgramFolder(dir.path());
    {
        Tfengmianfm splash;
        EXPECT_FALSE(splash.showsPicture());
        EXPECT_EQ(splash.size(), QSize(519, 347));
        EXPECT_EQ(splash.timer().interval(), 3000);
        EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    }
    // A 40×30 picture saved as QmStart.jpg is enough for the splash to show it in place of its own
    // artwork.
    QPixmap(40, 30).save(QString::fromStdString(dir / "QmStart.jpg"), "JPG");
    {
        Tfengmianfm splash;
        EXPECT_TRUE(splash.showsPicture());
        splash.show();
        // The spy is created before the wait. Waiting 4000 ms leaves a margin over the splash's
        // 3000 ms timer.
        QSignalSpy closed(&splash, &QDialog::accepted);
        EXPECT_TRUE(closed.wait(4000)) << "closed after 3 s";
    }
    setProgramFolder(previous);
}

TEST(Start, BannerShowsThePageOrHides) {
    bb::test::TempDir dir;
    QWidget panel;
    QLabel view(&panel);
    panel.show();
    {
        Banner banner(&panel, &view);
        // An empty address fails at once and hides the panel. The panel is shown again afterwards
        // because of this.
        banner.start(QString());
        EXPECT_TRUE(banner.failed());
        EXPECT_FALSE(panel.isVisible()) << "no address: no banner";
    }
    panel.show();
    bb::test::writeBytes(dir / "news.html", "<html><body><p>今日新闻：招标公告</p></body></html>");
    {
        Banner banner(&panel, &view);
        QSignalSpy loaded(&banner, &Banner::loaded);
        // A local file URL lets the page load without a network. The view shows only the page's
        // text.
        banner.start(QUrl::fromLocalFile(QString::fromStdString(dir / "news.html")).toString());
        ASSERT_TRUE(loaded.wait(3000));
        EXPECT_EQ(view.text(), "今日新闻：招标公告");
        EXPECT_TRUE(panel.isVisible());
        EXPECT_EQ(banner.timer().interval(), 600000);
        // Refreshed on every second tick only.
        banner.tick();
        // After the load on start, which counts as one (as the unreachable case shows), three
        // ticks bring the count to three.
        banner.tick();
        banner.tick();
        EXPECT_EQ(banner.loads(), 3);
    }
    {
        Banner banner(&panel, &view);
        QSignalSpy hidden(&banner, &Banner::hidden);
        // An address that cannot be reached hides the banner for good: later ticks make no new
        // attempt, so the count stays at the single attempt made on start.
        banner.start("http://127.0.0.1:9/");
        ASSERT_TRUE(hidden.wait(5000));
        EXPECT_FALSE(panel.isVisible()) << "unreachable: hidden for good";
        banner.tick();
        banner.tick();
        EXPECT_EQ(banner.loads(), 1);
    }
}

} // namespace
} // namespace bb::shell::test
