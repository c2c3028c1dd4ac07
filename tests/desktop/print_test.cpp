// "打印" to a real CUPS queue: the test server of scripts/cups-test-server.sh
// (started by the ctest fixture cups_server) has a PDF printer, so what the
// queue received can be read back: the book's pages, the range chosen.
#include "desktop_fixture.h"

#include "common/file_util.h"
#include "shell/book_print.h"
#include "word/book_style.h"

#include <QImage>
#include <QPrinter>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace bb::shell::test {
namespace {

namespace fs = std::filesystem;

std::string output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    return out;
}

int pages(const std::string& pdf) {
    const std::string info = output("pdfinfo '" + pdf + "' 2>/dev/null");
    const auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// The PDF the queue writes for the next job, waited for. The queue names its
// files after the job's title, so each is taken away once read.
std::string nextJobPdf(const std::string& outDir, const std::string& keepAs) {
    for (int i = 0; i < 600; ++i) {
        for (const auto& e : fs::directory_iterator(outDir)) {
            const std::string p = e.path().string();
            if (e.path().extension() == ".pdf" && pages(p) > 0) {
                fs::rename(p, keepAs);
                return keepAs;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

// Page `page` of a PDF as a small picture.
QImage pagePicture(const std::string& pdf, int page, const std::string& png) {
    output("pdftoppm -r 20 -gray -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf +
           "' '" + png + "'");
    return QImage(QString::fromStdString(png + ".pgm")).convertToFormat(QImage::Format_Grayscale8);
}

// Mean difference of two pictures, 0 … 255 (scaled to the first one's size).
double difference(const QImage& a, QImage b) {
    if (a.isNull() || b.isNull()) return 255;
    b = b.scaled(a.size()).convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) sum += std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x]));
    return sum / (a.width() * a.height());
}

TEST(Printing, TheBookReachesACupsQueueAsAPdfWithItsPagesAndRange) {
    const char* state = std::getenv("BB_CUPS_STATE");
    ASSERT_NE(state, nullptr) << "run through ctest: the fixture cups_server starts the CUPS test server";
    std::string dir = readFile(state).value_or("");
    while (!dir.empty() && (dir.back() == '\n' || dir.back() == ' ')) dir.pop_back();
    ASSERT_FALSE(dir.empty()) << "the CUPS test server did not start: see the output of the test cups_server_start";
    setenv("CUPS_SERVER", (dir + "/cups.sock").c_str(), 1);

    Desktop d;
    ASSERT_TRUE(d.start());
    // Contents on a page of their own, then the body: a book of several pages.
    d.w->bookStyle().tocOn = true;
    d.w->bookStyle().SaveSettings();
    d.select(d.root());
    d.run("library.addBook");
    d.typeLabel("打印测试标书");
    d.run("library.editBook");
    for (const char* caption : {"投标函", "投标报价"}) {
        d.select(d.w->outline()->book());
        d.run("outline.addTitle");
        d.typeLabel(caption);
    }
    d.select(d.w->outline()->book());
    answerStyleDialog();
    d.run("outline.generate");
    ASSERT_EQ(d.w->mode(), MainMode::BookView);

    // The pages as the view lays the book out.
    ASSERT_TRUE(d.w->bookView().saveAs(d.dir / "view.pdf"));
    const int bookPages = pages(d.dir / "view.pdf");
    ASSERT_GE(bookPages, 2);

    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName("BidBookTestPDF");
    ASSERT_EQ(printer.printerName(), "BidBookTestPDF") << "Qt's print dialog sees the queue through CUPS";
    ASSERT_EQ(printer.outputFormat(), QPrinter::NativeFormat);
    printer.setCopyCount(2);
    std::string why;
    ASSERT_TRUE(d.w->bookView().printOn(printer, &why)) << why;
    const std::string whole = nextJobPdf(dir + "/out", d.dir / "job1.pdf");
    ASSERT_FALSE(whole.empty()) << "no PDF reached the queue's output";
    EXPECT_EQ(pages(whole), bookPages);
    // The queue's page log counts the pages of every copy ("total N").
    const std::string log = readFile(dir + "/log/page_log").value_or("");
    const auto total = log.find(" total ");
    ASSERT_NE(total, std::string::npos) << log;
    EXPECT_EQ(std::atoi(log.c_str() + total + 7), 2 * bookPages) << "two copies";
    printer.setCopyCount(1);

    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 2);
    ASSERT_TRUE(d.w->bookView().printOn(printer, &why)) << why;
    const std::string second = nextJobPdf(dir + "/out", d.dir / "job2.pdf");
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(pages(second), 1) << "only the range chosen";
    // The queue's PDF is drawn anew (PostScript on the way), so the pages are
    // compared as pictures: the printed page is the book's second one.
    const QImage printed = pagePicture(second, 1, d.dir / "printed");
    const double toSecond = difference(printed, pagePicture(d.dir / "view.pdf", 2, d.dir / "view2"));
    const double toFirst = difference(printed, pagePicture(d.dir / "view.pdf", 1, d.dir / "view1"));
    EXPECT_LT(toSecond, 8) << "the printed page looks like the book's second page";
    EXPECT_LT(toSecond * 2, toFirst) << "and not like its first";

    // A queue that does not exist is reported, not passed over.
    const CupsPrintJob missing{"NoSuchQueue", "x"};
    EXPECT_FALSE(d.w->bookView().printToQueue(missing, &why));
    EXPECT_FALSE(why.empty());
}

} // namespace
} // namespace bb::shell::test
