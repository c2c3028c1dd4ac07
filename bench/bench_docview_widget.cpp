// The page widget over the real view server: time until the first page is
// visible after a document is shown (server cold and warm), key-to-repaint
// latency (a key typed until the repainted tiles are on the widget), and the
// memory of both processes. Runs under QT_QPA_PLATFORM=offscreen.
#include "platform/container/document_container.h"
#include "platform/wordproc/package.h"
#include "shell/view/docview_widget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Returns what follows "VmRSS:" in /proc/<pid>/status, with its spacing and unit included (for
// example "   84512 kB"). It returns "?" if the file cannot be read or has no such line.
std::string rssOf(int pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return line.substr(6);
    return "?";
}

// About twelve pages of Chinese and Latin text in numbered paragraphs.
std::string sampleDocx() {
    std::string body;
    for (int i = 0; i < 240; ++i)
        body += "<w:p><w:r><w:t xml:space=\"preserve\">第" + std::to_string(i + 1) +
                "段 投标人应按招标文件的要求编制投标文件，The bidder shall prepare the tender as required. "
                "本项目的技术方案、实施计划与质量保证措施如下所述。</w:t></w:r></w:p>";
    // The package holds only the main document part and the root relationship that points at it.
    // saveBytes gives the bytes that LoadFromBytes takes below.
    bb::wp::Package pkg;
    pkg.createXmlPart("word/document.xml",
                      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
                          body + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>",
                      "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
    pkg.addRelationship("", bb::wp::rel::kOfficeDocument, "word/document.xml");
    return pkg.saveBytes();
}

// Sorts a copy, so the caller's order stays as it was. The index p*(n-1) is rounded and clamped to
// n-1: 300 samples give index 150 for p 0.5, 284 for 0.95, and 299 (the maximum) for 1.0. No
// samples give 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * (v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks the platform plugin when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string bin = QCoreApplication::applicationDirPath().toStdString() + "/";
    // mkdtemp rewrites the XXXXXX in place, so from here on scratch names the created folder.
    char scratch[] = "/tmp/bbbench.XXXXXX";
    if (!mkdtemp(scratch)) return 1;
    bb::docview::ClientOptions o;
    o.serverPath = bin + "bidbook-docview";
    o.scratchFolder = std::string(scratch) + "/";
    const std::string docx = sampleDocx();

    // Each round builds a fresh Client. Only the warm round calls start() before the widget is
    // given a document.
    for (const char* round : {"cold", "warm"}) {
        bb::docview::Client client(o);
        if (std::string(round) == "warm") client.start();
        bb::shell::DocViewWidget widget(client);
        widget.resize(1000, 800);
        widget.show();
        bb::container::DocumentContainer container;
        container.LoadFromBytes(docx);
        container.setEditing(true);
        QElapsedTimer t;
        t.start();
        container.setView(&widget);
        // loaded covers setView alone. The printed total also includes the painting that the grab
        // below forces.
        const double loaded = t.nsecsElapsed() / 1e6;
        (void)widget.viewport()->grab();  // paints every visible tile now
        std::printf("first page visible (server %s): %.0f ms (shown %.0f ms, then %d tiles painted)\n", round,
                    t.nsecsElapsed() / 1e6, loaded, widget.tilesPainted());
        if (std::string(round) == "cold") continue;

        // Key-to-repaint: a character typed until the tiles it invalidated are painted again.
        QTest::keyClick(&widget, Qt::Key_Home, Qt::ControlModifier);
        // Flushes the Ctrl+Home key and the work it causes, so none of it lands in the first timed
        // sample.
        client.sync(widget.documentId());
        QApplication::processEvents();
        std::vector<double> ms;
        for (int i = 0; i < 300; ++i) {
            // A sample ends when the painted-tile counter moves past this snapshot.
            const int before = widget.tilesPainted();
            QElapsedTimer k;
            k.start();
            QTest::keyClick(&widget, Qt::Key(Qt::Key_A + i % 26));
            // The wait is capped at 2000 ms, so a repaint that never comes records about two
            // seconds instead of stalling the run. Events run for at most 1 ms per call, and
            // repaint() paints at once instead of waiting for a scheduled update.
            while (widget.tilesPainted() == before && k.elapsed() < 2000) {
                QApplication::processEvents(QEventLoop::AllEvents, 1);
                if (widget.tilesPainted() == before) widget.viewport()->repaint();
            }
            ms.push_back(k.nsecsElapsed() / 1e6);
        }
        std::printf("key-to-repaint over %zu keys: median %.1f ms, p95 %.1f ms, max %.1f ms\n", ms.size(),
                    percentile(ms, 0.5), percentile(ms, 0.95), percentile(ms, 1.0));
        std::printf("memory: program %s, view server %s\n", rssOf(getpid()).c_str(),
                    rssOf(client.serverPid()).c_str());
        // Detaches the widget before the locals are destroyed in reverse order: container, widget,
        // then client.
        container.setView(nullptr);
    }
    // The exit status is 1 if the command that removes the scratch folder fails.
    std::string rm = std::string("rm -rf ") + scratch;
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
