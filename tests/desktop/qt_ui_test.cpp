// The Qt UI port: the system's filters in Qt's form, and the progress window
// that disables the main window until it goes.
#include "shell/qt_ui.h"

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace bb::shell {
namespace {

// Finds the progress window by its object name "TfmJindushow" among the visible top-level widgets,
// so the tests below depend on QtUi keeping that name. A window that has been hidden is not
// counted, which is how the tests tell that a window left over from an earlier block has gone.
QList<QWidget*> progressWindows() {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "TfmJindushow" && w->isVisible()) out << w;
    return out;
}

TEST(QtUi, FiltersInQtForm) {
    // Each "name|patterns" pair becomes "name (patterns)", pairs are joined by ";;", and a ';'
    // inside the patterns becomes a space, as the second case shows. A name that contains a '.' is
    // kept as it is.
    EXPECT_EQ(qtFileFilter("doc|*.doc|XML|*.XML"), "doc (*.doc);;XML (*.XML)");
    EXPECT_EQ(qtFileFilter("doc;docx|*.doc;*.docx"), "doc;docx (*.doc *.docx)");
    EXPECT_EQ(qtFileFilter("模板库.mdb|模板库.mdb"), "模板库.mdb (模板库.mdb)");
}

TEST(QtUi, ProgressWindowDisablesTheMainWindowAndCancels) {
    QMainWindow main;
    main.show();
    QtUi ui;
    {
        // The window lives exactly as long as the progress object: while it exists the main window
        // is disabled, and closing the window with the cancel button enables the main window again
        // even though the object still exists.
        auto progress = ui.progress("请稍后...", 3, true);
        EXPECT_FALSE(main.isEnabled());
        auto window = progressWindows();
        ASSERT_EQ(window.size(), 1);
        EXPECT_EQ(window[0]->windowTitle(), "运行中......");
        progress->step();
        EXPECT_EQ(progress->position(), 1);
        EXPECT_FALSE(progress->cancelled());
        QTest::mouseClick(window[0]->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
        EXPECT_TRUE(progress->cancelled());
        EXPECT_TRUE(main.isEnabled()) << "closing the window enables the main window";
    }
    {
        // With the last argument false the cancel button is hidden, but the main window is still
        // disabled. Leaving this block destroys the object, and the check after the block sees the
        // main window enabled again.
        auto progress = ui.progress("请稍后...", 3, false);
        auto windows = progressWindows();
        ASSERT_EQ(windows.size(), 1);
        EXPECT_TRUE(windows[0]->findChild<QPushButton*>("btnCancel")->isHidden());
        EXPECT_FALSE(main.isEnabled());
    }
    EXPECT_TRUE(main.isEnabled());
}

TEST(QtUi, QuestionsCarryTheirButtonsAndDefault) {
    QtUi ui;
    QString seenTitle, seenText, defaultText;
    QStringList buttons;
    // A zero-delay timer fires only once question() is inside its modal loop, so the lambda finds
    // the box as the active modal widget. Clicking the default button ends that loop; an ASSERT
    // failure inside the lambda only returns from the lambda.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seenTitle = box->windowTitle();
        seenText = box->text();
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        defaultText = box->defaultButton()->text();
        box->defaultButton()->click();
    });
    const Answer a = ui.question("真的要删除 'x' 吗？", "警告", Buttons::YesNo, Answer::No, MessageIcon::Question);
    EXPECT_EQ(a, Answer::No);
    EXPECT_EQ(seenTitle, "警告");
    EXPECT_EQ(seenText, "真的要删除 'x' 吗？");
    EXPECT_EQ(buttons.size(), 2);
    // The default button's text shows that Answer::No is presented as "否(&N)".
    EXPECT_EQ(defaultText, "否(&N)");
}

} // namespace
} // namespace bb::shell
