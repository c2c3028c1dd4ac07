#include "shell/desktop_app.h"

#include "common/program_folder.h"
#include "common/ui_port.h"
#include "platform/docview/client.h"
#include "platform/wordproc/legacy_word.h"
#include "shell/main_window.h"
#include "shell/ole_word_window.h"
#include "shell/qt_ui.h"
#include "shell/single_instance.h"
#include "shell/splash.h"
#include "shell/tree_icons.h"
#include "shell/update_notice.h"
#include "shell/view/docview_widget.h"
#include "update/auto_update.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>

#include <future>
#include <thread>

#include <memory>

namespace bb::shell {

namespace {

// Word 97-2003 files, wherever the program opens one (import, insertion),
// are converted by the program's own view server.
std::string convertLegacyWord(docview::Client& client, std::string_view bytes) {
    const docview::DocId doc = client.load(std::string(bytes), "doc");
    std::string docx;
    try {
        docx = client.save(doc, docview::Format::Docx);
    } catch (...) {
        client.close(doc);
        throw;
    }
    client.close(doc);
    return docx;
}

} // namespace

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

    // The document view's server (LibreOffice) starts while the splash and
    // the login window are up, so the first document shows without waiting.
    // The window is destroyed before the client (declared first).
    docview::Client client;
    std::promise<std::string> startedPromise;  // "" or why the server did not start
    std::future<std::string> started = startedPromise.get_future();
    std::thread starter([&client, p = std::move(startedPromise)]() mutable {
        try {
            client.start();
            p.set_value({});
        } catch (const std::exception& e) {
            p.set_value(e.what()[0] ? e.what() : "unknown error");
        }
    });
    wp::setLegacyWordConverter(
        [&client](std::string_view bytes, const std::string&) { return convertLegacyWord(client, bytes); });

    {
        Tfengmianfm splash;
        splash.exec();
    }

    Tvuroremainfm window;
    // Once the server answers, its page widget shows the container's document;
    // if it cannot start, the text of the document stays with the reason.
    QTimer startWatch;
    startWatch.setInterval(50);
    QObject::connect(&startWatch, &QTimer::timeout, &window, [&] {
        if (started.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
        startWatch.stop();
        const std::string why = started.get();
        if (why.empty()) window.editingMode().attachView(new DocViewWidget(client));
        else window.olewordWindow()->setViewUnavailable(QString::fromStdString(why));
    });
    startWatch.start();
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
    const int code = app.exec();
    starter.join();
    wp::setLegacyWordConverter({});
    return code;
}

} // namespace bb::shell
