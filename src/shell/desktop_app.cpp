#include "shell/desktop_app.h"

#include "common/program_folder.h"
#include "common/ui_port.h"
#include "shell/main_window.h"
#include "shell/qt_ui.h"
#include "shell/single_instance.h"
#include "shell/splash.h"
#include "shell/tree_icons.h"
#include "shell/update_notice.h"
#include "update/auto_update.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include <memory>

namespace bb::shell {

int runDesktop(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("bidbook");
    QApplication::setApplicationVersion(BB_VERSION);
    QApplication::setWindowIcon(applicationIcon());
    QApplication::setDesktopFileName("bidbook");

    QCommandLineParser parser;
    parser.setApplicationDescription("标书工坊 — the desktop program");
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption folder("P", "The program folder (default: the executable's folder).", "DIR");
    parser.addOption(folder);
    parser.process(app);
    if (parser.isSet(folder))
        setProgramFolder(withSeparator(QDir(parser.value(folder)).absolutePath().toStdString()));

    QtUi qtUi;
    ScopedUi scoped(qtUi);

    SingleInstance instance(QString::fromStdString(programFolder()));
    if (instance.anotherRunning()) {
        ui().message(kAlreadyRunning, kCaptionWarning, MessageIcon::Warning);
        instance.raiseOther();
        return 0;
    }
    instance.listen();

    {
        Tfengmianfm splash;
        splash.exec();
    }

    Tvuroremainfm window;
    QObject::connect(&instance, &SingleInstance::raiseRequested, &window, [&window] {
        if (window.isMinimized()) window.showMaximized();
        window.raise();
        window.activateWindow();
    });
    QObject::connect(&window, &Tvuroremainfm::terminateRequested, &app, [&window] {
        window.close();
        QCoreApplication::exit(0);
    }, Qt::QueuedConnection);
    // The update check runs beside everything else; its notice comes to this
    // thread, over the main window. Stopped (and waited for) before the window goes.
    std::unique_ptr<update::TAutoUpdate> updateCheck(
        update::makeUpdateCheck(QCoreApplication::applicationFilePath().toStdString(), programFolder(), nullptr));
    if (updateCheck) {
        showNoticeOf(updateCheck.get(), &window);
        updateCheck->start(QThread::IdlePriority);
    }
    window.show();
    return app.exec();
}

} // namespace bb::shell
