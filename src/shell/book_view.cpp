/*
 * Carries out the book view's commands on the main window: generating the book from the selected
 * outline node, printing, saving in several formats and leaving the view. Generation runs
 * TMakeBook with a status-row progress and a separate stop window while the main window is
 * disabled. Printing and the non-docx formats save the container as docx bytes and pass them to
 * the document view server, through the view widget's running client or a one-off conversion. The
 * document's "Saved" property links save() and close(): close() offers to save only while it is
 * false.
 */
#include "shell/book_view.h"

#include "common/file_util.h"
#include "common/ui_port.h"
#include "platform/docview/client.h"
#include "shell/book_print.h"
#include "shell/generation_window.h"
#include "shell/main_controller.h"
#include "shell/main_window.h"
#include "shell/style_dialog.h"
#include "word/exact_pages.h"
#include "shell/view/docview_widget.h"
#include "store/document_content.h"
#include "tools/batch_replace.h"
#include "word/make_book.h"
#include "word/ole_word_command.h"
#include "word/qm_variant.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QTemporaryFile>

#include <algorithm>
#include <cctype>
#include <memory>

namespace bb::shell {

namespace {

// A document that cannot be reached gives an empty variant instead of an exception.
word::TQmVariant documentOf(container::DocumentContainer& c) {
    try {
        return word::TQmVariant(c.OleObject());
    } catch (const std::exception&) {
        return {};
    }
}

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Returns the text after the last dot, lower-cased, so "Book.DOCX" gives "docx"; no dot, or a dot
// only in a folder name such as "a.b/book", gives an empty string.
std::string lowerExtension(const std::string& path) {
    const auto dot = path.rfind('.');
    const auto slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// Generation's progress on the main window's status row: the bar counts the
// nodes, panel 1 says "正在生成...". Stopping is the stop window's (not here).
class StatusProgress : public Progress {
public:
    explicit StatusProgress(Tvuroremainfm& w)
        : bar_(w.findChild<QProgressBar*>("pgbarjindu")), status_(w.findChild<QLabel*>("stabar1")) {}
    // Puts the status row back as it was before generation: the bar is emptied and the panel text
    // cleared.
    ~StatusProgress() override {
        if (bar_) {
            bar_->setMaximum(0);
            bar_->setValue(0);
            bar_->setRange(0, 1);  // an empty bar, not the busy animation of a 0 maximum
        }
        if (status_) status_->clear();
    }
    void setText(const std::string& text) override {
        if (status_) status_->setText(QString::fromStdString(text));
    }
    void setMaximum(int maximum) override {
        // A maximum of 0 would switch the bar to its busy animation, so at least 1 is used.
        if (bar_) bar_->setRange(0, std::max(maximum, 1));
    }
    void setPosition(int position) override {
        position_ = position;
        // A position past the maximum shows a full bar, because QProgressBar ignores a value
        // outside its range.
        if (bar_) bar_->setValue(std::min(position, bar_->maximum()));
        // Events run from the first node on: a stop asked before generation
        // starts would be cleared by its start.
        if (position > 0) QApplication::processEvents();
    }
    int position() const override { return position_; }
    // Stopping goes through the stop window, so this progress never reports a cancel.
    bool cancelled() const override { return false; }
    void hideCancel() override {}

private:
    QProgressBar* bar_;
    QLabel* status_;
    int position_ = 0;
};

} // namespace

// Returns true only when a book was made. Nothing happens unless there is an outline, no editing
// is in progress, the make state is idle and the selected node is of book kind.
bool TBookView::generate() {
    TOutline* outline = w_.outline();
    TreeNode* selected = w_.outlineView()->selectedNode();
    if (!outline || w_.editing() || w_.makeState().state != word::kMakeIdle || store::nodeKind(selected) != store::kKindBook)
        return false;
    // The style settings come first; only "确定" lets generation go on.
    {
        // Scoped so the style dialog is destroyed before the main window is disabled.
        Tstylesetfm styleDialog(w_.bookStyle(), &w_);
        if (styleDialog.exec() != QDialog::Accepted) return false;
    }
    w_.setEnabled(false);
    // A window of its own: a child of the disabled main window would be disabled too.
    auto stopWindow = std::make_unique<TfmStopMakebook>(w_.makeState().stop);
    stopWindow->show();
    bool made = false;
    bool shown = false;
    {
        // The view gets the finished book only, not every step of it.
        TEditingMode::ViewBatch batch(w_.editingMode());
        // The progress and the view batch live only in this block, so both end before the stop
        // window is destroyed and the window is enabled again.
        StatusProgress progress(w_);
        word::TMakeBook make{w_.makeState(), w_.bookStyle(), w_.oleword(), w_.olewordold(), outline->tree(), selected,
                             tools::applyMacros, &progress};
        // The book view is on the screen, and the stop window gone, before
        // "制作完成！" is said.
        make.showBook = [&] {
            // The contents name the pages the headings really fall on, as the
            // view lays the book out; without a view the estimate stays.
            if (DocViewWidget* view = w_.editingMode().view()) {
                try {
                    word::SetExactTocPages(w_.oleword(), view->client());
                } catch (const std::exception&) {
                }
            }
            stopWindow->finish();
            progress.setText({});
            batch.end();
            w_.setEnabled(true);
            w_.controller().setTitlesVisible(false);
            w_.updateMode();
            w_.containerChanged();
            // Tells the code after generation that the title, mode and container refresh has
            // already run.
            shown = true;
        };
        try {
            // An exception leaves made false, so the function returns false, and the window is
            // still enabled again below.
            made = outline->makeBook(make);
        } catch (const std::exception&) {
            // Generation catches its own errors; a store failure ends it here.
        }
    }
    stopWindow.reset();
    w_.setEnabled(true);
    if (!made) return false;
    // When showBook never ran, the same refresh of titles, mode and container happens here
    // instead.
    if (!shown) {
        w_.controller().setTitlesVisible(false);
        w_.updateMode();
        w_.containerChanged();
    }
    return true;
}

void TBookView::print() {
    // Printing needs the container in its active state; otherwise the command does nothing.
    if (w_.oleword().State() != container::kStateActive) return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, &w_);
    dialog.setWindowTitle("打印");
    if (dialog.exec() != QDialog::Accepted) return;
    std::string why;
    // The warning adds the reason when one is known, such as CUPS' own message.
    if (!printOn(printer, &why))
        ui().message(why.empty() ? kPrintFailed : kPrintFailed + "\n" + why, kCaptionWarning, MessageIcon::Warning);
}

bool TBookView::printOn(QPrinter& printer, std::string* why) {
    // "Print to file" of the dialog keeps Qt's own PDF writer; a printer gets
    // the view's PDF through CUPS.
    if (printer.outputFormat() == QPrinter::PdfFormat || printer.printerName().isEmpty()) return printTo(printer);
    CupsPrintJob job;
    job.printer = printer.printerName().toStdString();
    job.copies = printer.copyCount();
    // Only an explicit range with a positive first page limits the job; otherwise fromPage stays 0
    // and every page is printed.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        job.fromPage = printer.fromPage();
        job.toPage = printer.toPage();
    }
    if (TreeNode* book = w_.outline() ? w_.outline()->book() : nullptr) job.title = book->text();
    return printToQueue(job, why);
}

bool TBookView::printToQueue(const CupsPrintJob& job, std::string* why) {
    container::DocumentContainer& oleword = w_.oleword();
    if (oleword.State() == container::kStateEmpty) return false;
    try {
        const std::string pdf = docview::convertBytes(oleword.SaveToBytes(), "docx", docview::Format::Pdf);
        // An empty conversion result counts as a failure, just like a thrown error.
        if (pdf.empty()) throw PrintError("文档视图没有排出页面");
        // QTemporaryFile removes the file when it is destroyed, which happens only after
        // sendPdfToCups has submitted it.
        QTemporaryFile file(QDir::tempPath() + "/bidbook-print-XXXXXX.pdf");
        if (!file.open() || file.write(pdf.data(), qint64(pdf.size())) != qint64(pdf.size()) || !file.flush())
            throw PrintError("临时文件无法写入");
        sendPdfToCups(file.fileName().toStdString(), job);
        return true;
    } catch (const std::exception& e) {
        // Each failure, whether from conversion, the file or CUPS, becomes false plus its message.
        if (why) *why = e.what();
        return false;
    }
}

bool TBookView::printTo(QPrinter& printer) {
    container::DocumentContainer& oleword = w_.oleword();
    if (oleword.State() == container::kStateEmpty) return false;
    try {
        // The program's running view server when there is one (it is warm).
        std::unique_ptr<docview::Client> own;
        DocViewWidget* view = w_.editingMode().view();
        if (!view) own = std::make_unique<docview::Client>();
        docview::Client& client = view ? view->client() : *own;
        const docview::DocId doc = client.load(oleword.SaveToBytes());
        // Closes the loaded document on every exit from the try block, early returns and
        // exceptions alike; a close that fails is ignored.
        struct Close {
            docview::Client& client;
            docview::DocId doc;
            ~Close() {
                try {
                    client.close(doc);
                } catch (const std::exception&) {
                }
            }
        } closeAfter{client, doc};
        const std::vector<docview::Rect> pages = client.pageRectangles(doc);
        if (pages.empty()) return false;
        printer.setFullPage(true);
        QPainter painter;
        if (!painter.begin(&printer)) return false;
        // The paper's full rectangle in printer pixels; with setFullPage(true), its top-left is
        // the paper's corner.
        const QRect target = printer.pageLayout().fullRectPixels(printer.resolution());
        // At most 200 pixels an inch: sharp on paper, a page of pixels stays small.
        const int dpi = std::min(printer.resolution(), 200);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const docview::Rect& page = pages[i];
            // Page rectangles are in 1/1440 inch, so a page 11906 wide at 200 dpi is rendered
            // 11906*200/1440 = 1653 pixels wide.
            const int width = std::max(1, page.width * dpi / 1440);
            const int height = std::max(1, page.height * dpi / 1440);
            const docview::Tile tile = client.paint(doc, width, height, page);
            // The image wraps the tile's pixel buffer, four bytes a pixel, without copying it; the
            // tile outlives its use in this iteration.
            const QImage image(reinterpret_cast<const uchar*>(tile.pixels.data()), tile.width, tile.height,
                               tile.width * 4, QImage::Format_ARGB32_Premultiplied);
            if (i > 0) printer.newPage();
            // The page at its own size from the paper's top left.
            const double scale = double(printer.resolution()) / 1440.0;
            // At 1200 dpi the same page covers 11906*1200/1440 ≈ 9921 printer pixels, so the
            // 1653-pixel image is scaled up to fill it.
            const QRect placed(target.topLeft(), QSize(int(page.width * scale), int(page.height * scale)));
            painter.drawImage(placed, image);
        }
        painter.end();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TBookView::save() {
    FileDialog dialog;
    dialog.filter = kBookSaveFilter;
    // The dialog proposes the book's name with a .doc extension and asks before overwriting a
    // file.
    dialog.defaultExtension = "doc";
    dialog.overwritePrompt = true;
    if (TreeNode* book = w_.outline() ? w_.outline()->book() : nullptr) dialog.proposedName = book->text();
    const auto chosen = ui().saveFileName(dialog);
    if (!chosen) return false;
    // A cancelled dialog returns false; once a name is chosen, true is returned, and "Saved" is
    // set only when saveAs succeeded, so close() still asks otherwise.
    if (saveAs(*chosen)) word::SetProp(documentOf(w_.oleword()), "Saved", wp::Variant(true));
    return true;
}

bool TBookView::saveAs(const std::string& path) {
    container::DocumentContainer& oleword = w_.oleword();
    word::TQmVariant doc = documentOf(oleword);
    const std::string ext = lowerExtension(path);
    try {
        // This branch matches the suffix as written, upper-case ".XML"; the branches below compare
        // the lower-cased extension.
        if (endsWith(path, ".XML")) {
            // Word XML, exactly as Word was asked to write it.
            word::SetProp(doc, "XMLSaveDataOnly", wp::Variant(false));
            word::SetProp(doc, "XMLUseXSLTWhenSaving", wp::Variant(false));
            word::SetProp(doc, "XMLSaveThroughXSLT", wp::Variant(std::string()));
            word::SetProp(doc, "XMLHideNamespaces", wp::Variant(false));
            word::SetProp(doc, "XMLShowAdvancedErrors", wp::Variant(false));
            word::TQmVariant refs = word::GetProp(doc, "XMLSchemaReferences");
            word::SetProp(refs, "AutomaticValidation", wp::Variant(true));
            word::SetProp(refs, "IgnoreMixedContent", wp::Variant(false));
            word::SetProp(refs, "AllowSaveAsXMLWithoutValidation", wp::Variant(true));
            word::SetProp(refs, "ShowPlaceholderText", wp::Variant(false));
            word::ExecRaising(doc, "SaveAs",
                              {wp::Variant(path), wp::Variant(11), wp::Variant(false), wp::Variant(std::string()),
                               wp::Variant(false), wp::Variant(std::string()), wp::Variant(false), wp::Variant(false),
                               wp::Variant(false), wp::Variant(false), wp::Variant(false)});
        } else if (ext == "docx") {
            if (!word::TOleWordCommand().SaveDocumentAs(oleword, path)) throw std::runtime_error(path);
        } else {
            // The laid-out pages and the binary Word format come from the view server.
            const docview::Format format = ext == "pdf" ? docview::Format::Pdf : docview::Format::Doc;
            std::string bytes;
            if (DocViewWidget* view = w_.editingMode().view()) {
                docview::Client& client = view->client();
                const docview::DocId doc = client.load(oleword.SaveToBytes(), "docx");
                // The document loaded into the view's client is closed on success and on failure
                // alike; the error is rethrown to the handler below.
                try {
                    bytes = client.save(doc, format);
                } catch (...) {
                    client.close(doc);
                    throw;
                }
                client.close(doc);
            } else {
                // Without a view, a one-off conversion is used instead of the running server.
                bytes = docview::convertBytes(oleword.SaveToBytes(), "docx", format);
            }
            if (bytes.empty()) throw std::runtime_error(path);
            writeFileAtomic(path, bytes);
        }
    } catch (const std::exception& e) {
        // Every failure shows the save-failed message with the error text (for the errors thrown
        // in this method, just the path) and returns false.
        ui().message(store::messages::kDocumentSaveFailed + "\n" + e.what(), kCaptionWarning, MessageIcon::Warning);
        return false;
    }
    return true;
}

bool TBookView::close() {
    word::TQmVariant doc = documentOf(w_.oleword());
    // A missing "Saved" reads as true, so only the plain leave question is asked.
    if (!word::GetProp(doc, "Saved").toBool(true)) {
        const Answer a = ui().question(kBookSaveQuestion, kCaptionLeave, Buttons::YesNoCancel, Answer::Yes);
        if (a == Answer::Cancel) return false;
        if (a == Answer::Yes) save(); // a cancelled save dialog does not stop the close
    } else if (ui().question(kBookLeaveQuestion, kCaptionLeave, Buttons::YesNo, Answer::Yes) != Answer::Yes) {
        return false;
    }
    // The view gets the leave, the container reset and the reapplied outline selection as one
    // batch.
    TEditingMode::ViewBatch batch(w_.editingMode());
    word::LeaveBookView(w_.makeState(), w_.oleword());
    w_.leaveBookViewLayout();
    w_.resetContainer();
    w_.outlineSelectionChanged(w_.outlineView()->selectedNode());
    return true;
}

} // namespace bb::shell
