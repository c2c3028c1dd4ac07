// The page widget: shows a document of the view server (LibreOffice's Writer
// core in the process bidbook-docview) as pages and lets the user type in it.
//
// It is the container's document view (container::DocumentView): the
// container hands it .docx bytes and takes .docx bytes back; it never owns
// the document. Tiles of pages are painted by the server and kept in a cache;
// keys, mouse and input-method text go to the server in the order the user
// gave them. A document shown read-only takes no input that could change it;
// a guarded one (editable ranges) gets typed text as ".uno:InsertText" and
// Enter, Backspace and Delete as commands, which the server's edit guard sees.
// When the server dies the widget says so and offers to reopen; the main
// window goes on, and what the container holds is not lost.
//
// Use: DocViewWidget w(client); container.setView(&w); container.setEditing(true);
#pragma once

#include "platform/container/document_view.h"
#include "platform/docview/client.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>

#include <atomic>
#include <vector>

class QLabel;
class QMenu;
class QPushButton;
class QWidget;

namespace bb::shell {

class DocViewWidget : public QAbstractScrollArea, public container::DocumentView {
    Q_OBJECT
public:
    enum class Zoom { FitPage, FitWidth, Percent };

    // The widget takes the client's event handler for its lifetime.
    explicit DocViewWidget(docview::Client& client, QWidget* parent = nullptr);
    ~DocViewWidget() override;

    // Zoom: fit the whole page, fit the page width, or a percentage (10 … 500).
    void setZoom(Zoom mode, int percent = 100);
    Zoom zoomMode() const { return zoomMode_; }
    int zoomPercent() const;  // the percentage in effect (also for the fitting modes)

    // The document shown (0: none) and whether the server was lost.
    docview::DocId documentId() const { return doc_; }
    bool serverLost() const { return lost_; }
    // Starts a new server and shows the document again (the lost-server
    // message's button does this).
    void reopen();
    // Selects the span of a bookmark of the document shown and scrolls to it
    // (the comparison's result window goes to a change this way).
    void selectBookmark(const std::string& name);
    // Tiles fetched from the server so far (benchmarks and tests watch repaints with it).
    int tilesPainted() const { return tilesPainted_; }
    bool readOnly() const { return readOnly_; }
    docview::Client& client() { return client_; }

    // Runs a command of the word processor (".uno:Bold", LibreOffice's JSON
    // arguments) on the document, as the formatting bar and the context menu
    // do. Nothing while the document is shown for reading; the edit guard
    // judges it in a guarded document.
    void dispatch(const std::string& command, const std::string& json = {});
    // The document's context menu from LibreOffice's description (JSON with
    // "menu": entries of type "command", "separator" or "menu"): its entries
    // dispatch their commands; disabled ones stay disabled.
    QMenu* buildContextMenu(const QString& json, QWidget* parent);

    // container::DocumentView
    void showDocument(const std::string& docx, bool readOnly, bool guarded) override;
    void clearDocument() override;
    bool isModified() override;
    void setUnmodified() override;
    void clearUndo() override;
    std::string pullDocument(bool rangeDoubles, bool selectionMark) override;
    void selectMarked() override;

signals:
    void zoomChanged(int percent);
    void serverLostChanged(bool lost);
    // A command the guard or LibreOffice refused (JSON of the result).
    void commandRefused(const QString& json);
    // A command-state event (".uno:Bold=true" or LibreOffice's JSON): the
    // formatting bar follows it.
    void commandStateChanged(const QString& state);
    // LibreOffice would have shown a dialog for a command the user gave; the
    // server closed it at once (it would wait unseen), so the command did not
    // run. `json`: LibreOffice's description of the dialog.
    void dialogRefused(const QString& json);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void inputMethodEvent(QInputMethodEvent*) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery) const override;
    bool focusNextPrevChild(bool) override { return false; }  // Tab belongs to the document

private:
    void onEvent(const docview::Event& e);  // on the GUI thread
    void runGuard(const char* function, const std::string& argument = {});
    void installGuard();
    void setLost(bool lost, const QString& why = {});
    void updateGeometry();
    void postClientArea();
    void followCursor();
    void sendMouse(docview::MouseType type, QMouseEvent* e, int count);
    // Twips <-> viewport pixels at the current zoom and scroll position.
    double scale() const;  // pixels per twip
    QPoint origin() const;  // viewport position of the document's (0, 0)
    QRect toView(const docview::Rect& twips) const;
    QPoint toTwips(const QPoint& viewPos) const;
    QImage tile(int column, int row);

    docview::Client& client_;
    docview::DocId doc_ = 0;
    bool readOnly_ = true;
    bool guarded_ = false;
    std::string shownBytes_;
    int docWidth_ = 0, docHeight_ = 0;  // twips
    docview::Rect firstPage_;           // twips, for fitting a page
    Zoom zoomMode_ = Zoom::FitWidth;
    int percent_ = 100;
    QHash<quint64, QImage> tiles_;  // key: column << 32 | row, at the current zoom
    std::vector<docview::Rect> selection_;
    docview::Rect cursor_;
    bool cursorVisible_ = false;
    QString preedit_;
    std::atomic<bool> modified_{false};
    std::atomic<int> modifiedEvents_{0};
    std::atomic<docview::DocId> shownDoc_{0};  // doc_, for the event handler's thread
    bool editSent_ = false;  // input that may change the document sent since its state was known
    bool lost_ = false;
    int tilesPainted_ = 0;
    QPoint contextPos_;          // global position of the last right-button press
    qint64 lastDispatchMs_ = -1;  // when the user last gave a command (dialogs it opens are refused)
    QWidget* lostPanel_ = nullptr;
    QLabel* lostLabel_ = nullptr;
};

} // namespace bb::shell
