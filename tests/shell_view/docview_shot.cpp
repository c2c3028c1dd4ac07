// Screenshots of the page widget for the docs (scripts/screenshot-docview.sh
// runs it under Xvfb): a bid page fitted to the width with typed Chinese text
// and a selection, the same at 75 %, a read-only view, and the message shown
// after the view server was killed.
#include "platform/container/document_container.h"
#include "platform/wordproc/package.h"
#include "platform/wordproc/protection.h"
#include "shell/view/docview_widget.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <string>

namespace {

// Builds the sample in memory: a centred bold heading, a project-name line and thirty numbered
// mixed-language paragraphs. With protectedWithRange the project name is wrapped in a range
// editable by everyone, and the settings set the document to read-only with an empty password, so
// only that name takes edits.
std::string sampleDocx(bool protectedWithRange) {
    std::string body = "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:rFonts w:eastAsia=\"黑体\"/>"
                       "<w:b/><w:sz w:val=\"44\"/></w:rPr><w:t>投标文件</w:t></w:r></w:p>";
    body += "<w:p><w:r><w:rPr><w:rFonts w:eastAsia=\"宋体\"/><w:sz w:val=\"24\"/></w:rPr><w:t xml:space=\"preserve\">"
            "项目名称：</w:t></w:r>";
    if (protectedWithRange) body += "<w:permStart w:id=\"1\" w:edGrp=\"everyone\"/>";
    body += "<w:r><w:rPr><w:rFonts w:eastAsia=\"宋体\"/><w:sz w:val=\"24\"/></w:rPr><w:t>某市政道路改造工程</w:t></w:r>";
    if (protectedWithRange) body += "<w:permEnd w:id=\"1\"/>";
    body += "</w:p>";
    for (int i = 1; i <= 30; ++i)
        body += "<w:p><w:r><w:rPr><w:rFonts w:eastAsia=\"宋体\"/><w:sz w:val=\"24\"/></w:rPr><w:t xml:space=\"preserve\">" +
                std::to_string(i) +
                "．投标人应按招标文件的要求编制投标文件，对技术方案、施工组织设计、质量保证措施与工期安排作出响应。"
                "The tender shall be prepared as the invitation requires.</w:t></w:r></w:p>";
    bb::wp::Package pkg;
    pkg.createXmlPart("word/document.xml",
                      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
                          body + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" "
                                 "w:right=\"1800\" w:bottom=\"1440\" w:left=\"1800\"/></w:sectPr></w:body></w:document>",
                      "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
    // The package-level relationship is what makes document.xml the main part.
    pkg.addRelationship("", bb::wp::rel::kOfficeDocument, "word/document.xml");
    if (protectedWithRange) {
        pkg.createXmlPart("word/settings.xml",
                          "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>",
                          "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml");
        pkg.addRelationship("word/document.xml", bb::wp::rel::kSettings, "settings.xml");
        bb::wp::protectSettings(pkg.xml("word/settings.xml").document_element(), bb::wp::kAllowOnlyReading, "");
    }
    return pkg.saveBytes();
}

// After the sync, 20 rounds of event processing 20 ms apart, about 400 ms, let the widget take
// what the server sent before a shot.
void settle(bb::docview::Client& client, bb::shell::DocViewWidget& w) {
    client.sync(w.documentId());
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QTest::qWait(20);
    }
}

void shoot(QWidget& w, const std::string& path) {
    w.repaint();
    QApplication::processEvents();
    // On a real or virtual screen the window is grabbed from the screen; under the offscreen
    // platform, or when that grab comes back empty, the widget renders itself.
    QPixmap shot = w.screen() && qgetenv("QT_QPA_PLATFORM") != "offscreen" ? w.screen()->grabWindow(w.winId())
                                                                           : w.grab();
    if (shot.isNull()) shot = w.grab();
    shot.save(QString::fromStdString(path));
    // Each written path is printed to stdout, one per line.
    std::printf("%s\n", path.c_str());
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Shots go to the folder named by the first argument, or else to the current folder.
    const std::string out = argc > 1 ? std::string(argv[1]) + "/" : std::string("./");
    bb::docview::ClientOptions o;
    // The view server is expected next to this executable.
    o.serverPath = QCoreApplication::applicationDirPath().toStdString() + "/bidbook-docview";
    bb::docview::Client client(o);
    bb::shell::DocViewWidget widget(client);
    widget.setWindowTitle(QStringLiteral("文档视图"));
    widget.resize(1000, 760);
    widget.show();
    widget.setFocus();
    bb::container::DocumentContainer container;
    container.LoadFromBytes(sampleDocx(true));
    container.setEditing(true);
    container.setView(&widget);
    settle(client, widget);
    // Into the editable range: type there, then select a few characters.
    QTest::keyClick(&widget, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&widget, Qt::Key_Down);
    QTest::keyClick(&widget, Qt::Key_End);
    QInputMethodEvent ime;
    ime.setCommitString(QStringLiteral("（第二标段）"));
    QApplication::sendEvent(&widget, &ime);
    for (int i = 0; i < 6; ++i) QTest::keyClick(&widget, Qt::Key_Left, Qt::ShiftModifier);
    settle(client, widget);
    shoot(widget, out + "docview-fit-width.png");
    // Each view change is settled before its shot.
    widget.setZoom(bb::shell::DocViewWidget::Zoom::Percent, 75);
    settle(client, widget);
    shoot(widget, out + "docview-75.png");
    widget.setZoom(bb::shell::DocViewWidget::Zoom::FitPage);
    // Fit page with editing off gives the read-only shot.
    container.setEditing(false);
    settle(client, widget);
    shoot(widget, out + "docview-read-only-fit-page.png");
    ::kill(client.serverPid(), SIGKILL);
    for (int i = 0; i < 250 && !widget.serverLost(); ++i) QTest::qWait(20);
    QTest::qWait(200);
    shoot(widget, out + "docview-server-lost.png");
    // The view is detached from the container before the locals are destroyed.
    container.setView(nullptr);
    return 0;
}
