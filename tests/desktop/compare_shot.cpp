// Screenshots of "文档比较" and of a comparison's result window, over two
// documents made here (a word changed, a row added, a run made bold, a
// paragraph removed). Run by scripts/screenshot-compare.sh under Xvfb:
// compare_screenshots OUTPUT_FOLDER
#include "shell/compare_dialog.h"
#include "shell/compare_window.h"
#include "shell/qt_ui.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <cstdio>

using namespace bb;

namespace {

// Opens the stock document and replaces everything in its body before w:sectPr with the given XML,
// so section settings are kept. The fragment is wrapped in a w:body that declares the w namespace
// so the prefixed elements parse.
wp::Package documentWith(const std::string& body) {
    wp::Package pkg = wp::Package::openFile(test::testDataFolder() + "corpus/python-docx/doc-default.docx");
    pugi::xml_node b = pkg.xml("word/document.xml").document_element().child("w:body");
    pugi::xml_document frag;
    frag.load_string(("<w:body xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + body +
                      "</w:body>").c_str());
    while (b.first_child() != b.child("w:sectPr")) b.remove_child(b.first_child());
    // Each parsed child is copied before sectPr in turn, so the fragment keeps its order.
    for (pugi::xml_node c : frag.document_element().children()) b.insert_copy_before(c, b.child("w:sectPr"));
    return pkg;
}

// One paragraph with one run; rPr, when given, becomes the run's properties, as "<w:b/>" makes it
// bold. xml:space="preserve" keeps leading and trailing spaces.
std::string p(const std::string& text, const std::string& rPr = "") {
    return "<w:p><w:r>" + (rPr.empty() ? "" : "<w:rPr>" + rPr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + text +
           "</w:t></w:r></w:p>";
}

// A bordered two-column table of the first `rows` rows of cells; the cell array has three rows, so
// rows must not exceed 3.
std::string table(int rows) {
    std::string out = "<w:tbl><w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/><w:left w:val=\"single\" "
                      "w:sz=\"4\"/><w:bottom w:val=\"single\" w:sz=\"4\"/><w:right w:val=\"single\" w:sz=\"4\"/>"
                      "<w:insideH w:val=\"single\" w:sz=\"4\"/><w:insideV w:val=\"single\" w:sz=\"4\"/></w:tblBorders>"
                      "</w:tblPr><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>";
    const char* cells[][2] = {{"材料", "单价（元）"}, {"钢筋", "4200"}, {"水泥", "480"}};
    for (int r = 0; r < rows; ++r)
        out += "<w:tr><w:tc>" + p(cells[r][0]) + "</w:tc><w:tc>" + p(cells[r][1]) + "</w:tc></w:tr>";
    return out + "</w:tbl>";
}

// Waits, then drains pending events so layout and painting finish before a grab.
void settle(int ms) {
    QTest::qWait(ms);
    QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: compare_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    test::TempDir dir;
    // The old document has the pledge paragraph, a clause the new one drops, and a two-row table.
    // The new one changes the pledge's wording, makes it bold and adds a third row.
    documentWith(p("第一章 投标函") + p("我方承诺工期为九十日历天，质量达到合格标准。") + p("本条款在合同签订后失效。") +
                 table(2) + p(""))
        .saveFile(dir / "旧版投标函.docx");
    documentWith(p("第一章 投标函") + p("我方承诺工期为一百二十日历天，质量达到优良标准。", "<w:b/>") + table(3) + p(""))
        .saveFile(dir / "新版投标函.docx");

    shell::QtUi qtUi;
    ScopedUi scoped(qtUi);
    docview::ClientOptions views;
    views.serverPath = test::binFolder() + "bidbook-docview";
    views.scratchFolder = dir / "views";
    QWidget owner;
    shell::TfmCompdoc dialog(&owner, views);
    // Fills the two path fields found by object name before showing the dialog for the first shot.
    dialog.findChild<QLineEdit*>("edtSrcfile")->setText(QString::fromStdString(dir / "旧版投标函.docx"));
    dialog.findChild<QLineEdit*>("edtCompfile")->setText(QString::fromStdString(dir / "新版投标函.docx"));
    dialog.show();
    settle(300);
    dialog.grab().save(out + "/compare-dialog.png");
    // Clicking btnCompfile runs the comparison; lastWindow gives the result window, and without
    // one the program exits with 1.
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnCompfile"), Qt::LeftButton);
    shell::TCompareWindow* window = dialog.lastWindow();
    if (!window) return 1;
    window->resize(1360, 820);
    // The long wait gives the comparison, served through bidbook-docview, time to fill the window.
    settle(3000);
    // Selects the third change so the shot shows a selected entry.
    window->findChild<QListWidget*>("lstChanges")->setCurrentRow(2);
    settle(1500);
    window->grab().save(out + "/compare-window.png");
    // Prints the two image paths for the calling script.
    std::printf("%s/compare-dialog.png\n%s/compare-window.png\n", qPrintable(out), qPrintable(out));
    window->close();
    return 0;
}
