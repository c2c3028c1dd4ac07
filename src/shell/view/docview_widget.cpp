/*
 * Shows a document rendered by a docview::Client as cached 256-pixel tiles and forwards keys,
 * mouse input and input-method text to it. The client's event handler records the modified state
 * at once and queues onEvent on the widget's event loop. onEvent drops invalidated tiles, tracks
 * the cursor and selection, resizes the document, pops up context menus and reports refused
 * commands and dialogs. For read-only or guarded documents, edits are sent as commands rather than
 * raw keys, so the macro installed by installGuard through runGuard can check them. zoomPercent,
 * scale, origin, toView and toTwips convert between twips and viewport pixels, and updateGeometry
 * derives the scroll ranges and reports the visible area to the server. When the server is lost, a
 * panel with a reopen button covers the viewport until reopen succeeds.
 */
#include "shell/view/docview_widget.h"

#include <QApplication>
#include <QDateTime>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <chrono>
#include <functional>
#include <thread>

namespace bb::shell {

namespace {

// Tiles are cached by column and row at this edge length, so a change of scale makes every cached
// tile stale.
constexpr int kTile = 256;        // tile edge in pixels
constexpr int kMargin = 16;       // grey border around the document, pixels
constexpr double kTwipsPerInch = 1440.0;
constexpr int kContextMenuCallback = 23;  // LOK_CALLBACK_CONTEXT_MENU
// A dialog LibreOffice opens this soon after a command of the user's belongs to it.
constexpr qint64 kDialogAfterCommandMs = 5000;

// LibreOffice's (VCL's) key codes and modifiers.
constexpr int kKeyDown = 1024, kKeyUp = 1025, kKeyLeft = 1026, kKeyRight = 1027, kKeyHome = 1028,
              kKeyEnd = 1029, kKeyPageUp = 1030, kKeyPageDown = 1031, kKeyReturn = 1280, kKeyEscape = 1281,
              kKeyTab = 1282, kKeyBackspace = 1283, kKeySpace = 1284, kKeyInsert = 1285, kKeyDelete = 1286;
// Modifiers are OR'd into the same int as the key code before posting, for example Ctrl+Left gives
// 0x2000 | 1026.
constexpr int kShift = 0x1000, kCtrl = 0x2000, kAlt = 0x4000;

// The Meta modifier is not mapped.
int vclModifiers(Qt::KeyboardModifiers m) {
    int out = 0;
    if (m & Qt::ShiftModifier) out |= kShift;
    if (m & Qt::ControlModifier) out |= kCtrl;
    if (m & Qt::AltModifier) out |= kAlt;
    return out;
}

// The VCL key code of a Qt key (without modifiers); 0 when it has none.
int vclKey(int key) {
    switch (key) {
    case Qt::Key_Down: return kKeyDown;
    case Qt::Key_Up: return kKeyUp;
    case Qt::Key_Left: return kKeyLeft;
    case Qt::Key_Right: return kKeyRight;
    case Qt::Key_Home: return kKeyHome;
    case Qt::Key_End: return kKeyEnd;
    case Qt::Key_PageUp: return kKeyPageUp;
    case Qt::Key_PageDown: return kKeyPageDown;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kKeyReturn;
    case Qt::Key_Escape: return kKeyEscape;
    case Qt::Key_Tab: return kKeyTab;
    case Qt::Key_Backspace: return kKeyBackspace;
    case Qt::Key_Space: return kKeySpace;
    case Qt::Key_Insert: return kKeyInsert;
    case Qt::Key_Delete: return kKeyDelete;
    default: break;
    }
    // Letters, digits and function keys are mapped arithmetically: Qt::Key_C gives 512 + 2 = 514,
    // Key_7 gives 263, and F1 to F24 give 768 to 791.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 512 + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return 256 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 768 + (key - Qt::Key_F1);
    return 0;
}

// Relies on Down, Up, Left, Right, Home, End, PageUp and PageDown being the contiguous codes 1024
// to 1031.
bool isNavigation(int vcl) { return vcl >= kKeyDown && vcl <= kKeyPageDown; }

// What Ctrl+letter does where the document may change only through commands.
const char* shortcutCommand(int key, bool mayEdit) {
    // Copy and SelectAll are returned even when editing is not allowed; the editing shortcuts, and
    // any other letter, return nullptr, so the key is ignored.
    switch (key) {
    case Qt::Key_C: return ".uno:Copy";
    case Qt::Key_A: return ".uno:SelectAll";
    case Qt::Key_X: return mayEdit ? ".uno:Cut" : nullptr;
    case Qt::Key_V: return mayEdit ? ".uno:Paste" : nullptr;
    case Qt::Key_Z: return mayEdit ? ".uno:Undo" : nullptr;
    case Qt::Key_Y: return mayEdit ? ".uno:Redo" : nullptr;
    default: return nullptr;
    }
}

// The argument is placed between quotes as given, for example ("install", "ranges") yields
// Run("install","$(DOCURL)","ranges").
std::string macroUrl(const char* function, const std::string& argument) {
    // $(DOCURL): the server puts in the file URL of the request's document.
    return std::string("macro:///BidBookGuard.Guard.Run(\"") + function + "\",\"$(DOCURL)\",\"" + argument + "\")";
}

} // namespace

// The widget keeps only a reference to the client, so the client must outlive it; the destructor
// still calls into it.
DocViewWidget::DocViewWidget(docview::Client& client, QWidget* parent) : QAbstractScrollArea(parent), client_(client) {
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    // With tracking off, mouseMoveEvent arrives only while a button is held.
    viewport()->setMouseTracking(false);
    viewport()->setCursor(Qt::IBeamCursor);

    lostPanel_ = new QWidget(this);
    auto* layout = new QVBoxLayout(lostPanel_);
    lostLabel_ = new QLabel(lostPanel_);
    lostLabel_->setWordWrap(true);
    lostLabel_->setAlignment(Qt::AlignCenter);
    auto* button = new QPushButton(QStringLiteral("重新打开"), lostPanel_);
    button->setObjectName(QStringLiteral("reopenButton"));
    layout->addStretch();
    layout->addWidget(lostLabel_);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch();
    lostPanel_->setAutoFillBackground(true);
    lostPanel_->hide();
    connect(button, &QPushButton::clicked, this, [this] { reopen(); });

    // modified_ and modifiedEvents_ are updated in the handler itself rather than in onEvent,
    // because isModified and setUnmodified wait for them in a sleep loop that does not run the
    // event loop. Only events for shownDoc_ count.
    client_.setEventHandler([this](const docview::Event& e) {
        if (e.kind == docview::EventKind::Modified && e.doc == shownDoc_) {
            modified_ = e.flag;
            ++modifiedEvents_;
        }
        // The event is copied into the lambda. With `this` as context, a queued call is dropped if
        // the widget is destroyed first.
        QMetaObject::invokeMethod(this, [this, e] { onEvent(e); }, Qt::QueuedConnection);
    });
}

// The handler is cleared first so that no further events are queued to the dying widget; a
// document is closed only while the server is believed alive.
DocViewWidget::~DocViewWidget() {
    client_.setEventHandler({});
    if (doc_ && !lost_) {
        try {
            client_.close(doc_);
        } catch (const std::exception&) {
            // the server is gone: nothing to close
        }
    }
}

// ---- the container's view

void DocViewWidget::showDocument(const std::string& docx, bool readOnly, bool guarded) {
    // Closes any previous document and clears its tiles, selection and cursor before the new one
    // loads.
    clearDocument();
    readOnly_ = readOnly;
    guarded_ = guarded;
    // The bytes are kept so that pullDocument can return them when no document is open, for
    // instance after a failed load.
    shownBytes_ = docx;
    modified_ = false;
    editSent_ = false;
    try {
        doc_ = client_.load(docx, "docx");
        shownDoc_ = doc_;
        docview::DocumentInfo info = client_.info(doc_);
        docWidth_ = info.width;
        docHeight_ = info.height;
        const std::vector<docview::Rect> pages = client_.pageRectangles(doc_);
        // The first page's rectangle is used only by the FitPage zoom; an empty list leaves it all
        // zero, which selects the A4 estimate.
        firstPage_ = pages.empty() ? docview::Rect{} : pages.front();
        setLost(false);
        // A failing guard throws DocViewError, which the handler below turns into a read-only
        // view.
        installGuard();
    } catch (const docview::ServerLost& e) {
        // If load itself threw, doc_ stays 0 and later calls do nothing until another document is
        // shown.
        setLost(true, QString::fromStdString(e.what()));
    } catch (const docview::DocViewError& e) {
        // Without its guard a document with editable ranges could be changed
        // anywhere: show it for reading only.
        readOnly_ = true;
        emit commandRefused(QString::fromStdString(e.what()));
    }
    // A new document always starts scrolled to its top-left corner.
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateGeometry();
}

void DocViewWidget::clearDocument() {
    if (doc_) {
        try {
            client_.close(doc_);
        } catch (const std::exception&) {
            // a lost server holds nothing any more
        }
    }
    // A doc_ of 0 means "no document", and every method that talks to the server checks it first.
    doc_ = 0;
    shownDoc_ = 0;
    docWidth_ = docHeight_ = 0;
    tiles_.clear();
    selection_.clear();
    cursorVisible_ = false;
    preedit_.clear();
    updateGeometry();
}

bool DocViewWidget::isModified() {
    if (!doc_ || lost_) return false;
    // sync runs before the wait so that events already pending are delivered first.
    client_.sync(doc_);
    // LibreOffice reports a change from its idle handler, a few hundred ms
    // after the edit: a save right after typing must not miss it.
    if (editSent_)
        for (int i = 0; i < 200 && !modified_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    editSent_ = false;  // known now (an edit the guard refused changed nothing)
    return modified_;
}

void DocViewWidget::setUnmodified() {
    const bool wasModified = modified_;
    const int seen = modifiedEvents_;
    // The wait below is also bounded at 2 seconds; it waits for any new Modified event, whatever
    // its flag, and only when the document was modified before.
    runGuard("saved");
    // LibreOffice reports only changes of the state it last reported: until
    // it has said "not modified", the next edit would not be reported at all.
    if (wasModified)
        for (int i = 0; i < 200 && modifiedEvents_ == seen; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    modified_ = false;
    editSent_ = false;
}

void DocViewWidget::clearUndo() { runGuard("clear_undo"); }

// The marks are applied in the order shadow, then mark_selection, and removed in reverse order
// around the save, so the saved bytes carry them while the view is left as before.
std::string DocViewWidget::pullDocument(bool rangeDoubles, bool selectionMark) {
    if (!doc_) return shownBytes_;
    // Without a document, none of these guard functions runs, because runGuard returns at once.
    if (rangeDoubles) runGuard("shadow");
    if (selectionMark) runGuard("mark_selection");
    std::string bytes = client_.save(doc_, docview::Format::Docx);
    if (selectionMark) runGuard("unmark_selection");
    if (rangeDoubles) runGuard("unshadow");
    return bytes;
}

void DocViewWidget::selectMarked() { runGuard("select_mark"); }

void DocViewWidget::selectBookmark(const std::string& name) { runGuard("select_bookmark", name); }

// Without a document this does nothing. A macro that the client reports as not run becomes a
// DocViewError naming the function.
void DocViewWidget::runGuard(const char* function, const std::string& argument) {
    if (!doc_) return;
    if (!client_.runMacro(doc_, macroUrl(function, argument)))
        throw docview::DocViewError(std::string("the view's edit guard did not run: ") + function);
}

// A document that is neither read-only nor guarded gets no guard.
void DocViewWidget::installGuard() {
    // A read-only copy carries read-only protection, so LibreOffice takes no
    // input anyway; the guard refuses every edit command as well.
    if (readOnly_) runGuard("install", "readonly");
    else if (guarded_) runGuard("install", "ranges");
}

void DocViewWidget::dispatch(const std::string& command, const std::string& json) {
    // Dropped silently without a document, after a loss, or in read-only mode. The timestamp lets
    // onEvent tie a dialog event to this command, and editSent_ makes isModified wait.
    if (!doc_ || lost_ || readOnly_) return;
    lastDispatchMs_ = QDateTime::currentMSecsSinceEpoch();
    editSent_ = true;
    try {
        client_.command(doc_, command, json, true);
    } catch (const docview::DocViewError&) {
        // a lost server is reported by its event; a refused command by its result
    }
    // Focus returns to the view after a command given from a menu.
    setFocus();
}

namespace {

// Builds menu entries recursively. A separator is never added as the first item, an empty submenu
// is disabled, and a command entry without a command name is skipped.
void fillMenu(QMenu* menu, const QJsonArray& entries, const std::function<void(const std::string&)>& run) {
    for (const QJsonValue& v : entries) {
        const QJsonObject entry = v.toObject();
        const QString type = entry.value("type").toString();
        QString text = entry.value("text").toString();
        text.replace('~', '&');  // LibreOffice marks the access key with "~"
        // QJsonValue::toString returns the default for any non-string value, so only the string
        // "false" disables an entry; a JSON boolean false counts as enabled.
        const bool enabled = entry.value("enabled").toString("true") != "false";
        if (type == "separator") {
            if (!menu->isEmpty()) menu->addSeparator();
        } else if (type == "menu") {
            QMenu* sub = menu->addMenu(text);
            fillMenu(sub, entry.value("menu").toArray(), run);
            sub->setEnabled(enabled && !sub->isEmpty());
        } else if (type == "command") {
            const std::string command = entry.value("command").toString().toStdString();
            if (command.empty()) continue;
            QAction* a = menu->addAction(text);
            a->setEnabled(enabled);
            const QString check = entry.value("checktype").toString();
            if (!check.isEmpty()) {
                a->setCheckable(true);
                a->setChecked(entry.value("checked").toString() == "true");
            }
            // The menu is the connection's context, so the connection goes away with the menu;
            // `run` and the command are captured by value.
            QObject::connect(a, &QAction::triggered, menu, [run, command] { run(command); });
        }
    }
}

} // namespace

// The caller owns the returned menu. Invalid JSON yields an empty object, and therefore an empty
// menu.
QMenu* DocViewWidget::buildContextMenu(const QString& json, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("documentContextMenu"));
    const QJsonObject root = QJsonDocument::fromJson(json.toUtf8()).object();
    fillMenu(menu, root.value("menu").toArray(), [this](const std::string& command) { dispatch(command); });
    return menu;
}

// ---- server lost and reopened

void DocViewWidget::setLost(bool lost, const QString& why) {
    // A repeated report of the same state is ignored, so the first message of a loss stays on the
    // panel.
    if (lost_ == lost) return;
    lost_ = lost;
    if (lost) {
        lostLabel_->setText(QStringLiteral("文档视图意外关闭了，已保存的内容没有丢失。\n点“重新打开”再次显示文档。") +
                            (why.isEmpty() ? QString() : QStringLiteral("\n\n") + why));
        // The panel is given the viewport's geometry here, and resizeEvent keeps it matched
        // afterwards.
        lostPanel_->setGeometry(viewport()->geometry());
        lostPanel_->show();
        lostPanel_->raise();
    } else {
        lostPanel_->hide();
    }
    // Tiles are cleared in both directions so that images from the old server are never redrawn.
    tiles_.clear();
    viewport()->update();
    emit serverLostChanged(lost);
}

// The existing doc_ handle is kept. On success the document's size is read again and the guard is
// reinstalled; any failure keeps the panel up, showing the new message.
void DocViewWidget::reopen() {
    try {
        // Every document comes back from its last bytes (another request may
        // have started the new server already).
        if (!client_.running()) client_.restart();
        if (doc_) {
            docview::DocumentInfo info = client_.info(doc_);
            docWidth_ = info.width;
            docHeight_ = info.height;
            installGuard();
        }
        setLost(false);
    } catch (const docview::DocViewError& e) {
        setLost(true, QString::fromStdString(e.what()));
    }
    updateGeometry();
}

void DocViewWidget::onEvent(const docview::Event& e) {
    using docview::EventKind;
    // A server loss is handled whatever document it concerns, even when none is open.
    if (e.kind == EventKind::ServerLost) {
        setLost(true, QString::fromStdString(e.text));
        return;
    }
    if (e.kind == EventKind::ServerRestarted) {
        // Another request started a new server and reloaded the document,
        // without its guard: the message stays until the user reopens, which
        // installs the guard again.
        return;
    }
    // Events for other documents of the same client are ignored.
    if (!doc_ || e.doc != doc_) return;
    switch (e.kind) {
    // An empty rectangle list invalidates every tile. Otherwise each twip rectangle is turned into
    // tile indices at the current scale: at 100 % and 96 dpi a tile covers 3840 twips, so x =
    // 5000, width = 3000 drops columns 1 and 2. The cache key holds the column in the high 32 bits
    // and the row in the low 32 bits, and negative indices are clamped to 0.
    case EventKind::Invalidate: {
        if (e.rects.empty()) {
            tiles_.clear();
        } else {
            const double s = scale();
            for (const docview::Rect& r : e.rects) {
                int c0 = int(std::floor(r.x * s / kTile)), c1 = int(std::floor((r.x + r.width) * s / kTile));
                int r0 = int(std::floor(r.y * s / kTile)), r1 = int(std::floor((r.y + r.height) * s / kTile));
                for (int c = std::max(0, c0); c <= c1; ++c)
                    for (int row = std::max(0, r0); row <= r1; ++row) tiles_.remove(quint64(c) << 32 | quint64(row));
            }
        }
        viewport()->update();
        break;
    }
    case EventKind::Cursor:
        // The cursor counts as visible when the flag is set or rectangles were given; without
        // rectangles cursor_ keeps its last position.
        cursorVisible_ = e.flag || !e.rects.empty();
        if (!e.rects.empty()) cursor_ = e.rects.front();
        followCursor();
        viewport()->update();
        break;
    case EventKind::Selection:
        selection_ = e.rects;
        viewport()->update();
        break;
    case EventKind::DocumentSize:
        // Only the first rectangle's width and height are used as the document size.
        if (!e.rects.empty()) {
            docWidth_ = e.rects.front().width;
            docHeight_ = e.rects.front().height;
            updateGeometry();
        }
        break;
    case EventKind::StateChanged:
        emit commandStateChanged(QString::fromStdString(e.text));
        break;
    case EventKind::Callback:
        // Ignored for read-only documents. An empty menu is deleted at once, and WA_DeleteOnClose
        // frees a shown menu when it closes. The menu opens at the last right-press position, or
        // at the pointer when none was recorded.
        if (e.code == kContextMenuCallback && !readOnly_) {
            QMenu* menu = buildContextMenu(QString::fromStdString(e.text), this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            if (menu->isEmpty()) delete menu;
            else menu->popup(contextPos_.isNull() ? QCursor::pos() : contextPos_);
        }
        break;
    case EventKind::Dialog:
        // The server closed it (none may wait unseen); say so when it came
        // from a command the person gave, which therefore did not run.
        if (e.flag && lastDispatchMs_ >= 0 && QDateTime::currentMSecsSinceEpoch() - lastDispatchMs_ < kDialogAfterCommandMs) {
            // Resetting to -1 means that only the first dialog within 5 seconds of a command is
            // reported for it.
            lastDispatchMs_ = -1;
            emit dialogRefused(QString::fromStdString(e.detail));
        }
        break;
    case EventKind::CommandResult:
        // The result text is searched for a false "success" written with or without a space after
        // the colon.
        if (e.text.find("\"success\": false") != std::string::npos ||
            e.text.find("\"success\":false") != std::string::npos)
            emit commandRefused(QString::fromStdString(e.text));
        break;
    default: break;
    }
}

// ---- geometry and zoom

void DocViewWidget::setZoom(Zoom mode, int percent) {
    // The percentage is clamped to 10–500 and stored in every mode; the fit modes use it only
    // while the document width is unknown.
    zoomMode_ = mode;
    percent_ = std::clamp(percent, 10, 500);
    tiles_.clear();
    updateGeometry();
    emit zoomChanged(zoomPercent());
}

int DocViewWidget::zoomPercent() const {
    if (zoomMode_ == Zoom::Percent || docWidth_ <= 0) return percent_;
    const double dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    const double pageWidthPx = docWidth_ / kTwipsPerInch * dpi;
    double byWidth = (viewport()->width() - 2 * kMargin) / pageWidthPx;
    double zoom = byWidth;
    if (zoomMode_ == Zoom::FitPage) {
        // The whole first page (A4 proportions of the width when the server did not say).
        const double pageHeightPx = firstPage_.height > 0 ? (firstPage_.height + 2 * (firstPage_.y > 0 ? firstPage_.y : 0)) / kTwipsPerInch * dpi
                                                          : pageWidthPx * 1.4142;
        zoom = std::min(byWidth, (viewport()->height() - 2 * kMargin) / pageHeightPx);
    }
    return std::clamp(int(std::lround(zoom * 100)), 10, 500);
}

// Rounds the nominal scale to one that maps a tile onto a whole number of twips. At 133 % and 96
// dpi, 256 / 0.08867 = 2887.2 is rounded to 2887, giving a scale of 256 / 2887. Because this calls
// zoomPercent, the scale in the fit modes also changes with the viewport size.
double DocViewWidget::scale() const {
    const double dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    const double nominal = zoomPercent() / 100.0 * dpi / kTwipsPerInch;
    // Tiles cover a whole number of twips, so the scale is what one tile maps exactly.
    const int tileTwips = std::max(1, int(std::lround(kTile / nominal)));
    return double(kTile) / tileTwips;
}

// A document narrower than the viewport is centred horizontally and ignores the horizontal scroll
// bar; vertically the origin is always the margin minus the scroll position.
QPoint DocViewWidget::origin() const {
    const int contentWidth = int(std::ceil(docWidth_ * scale())) + 2 * kMargin;
    int x = kMargin - horizontalScrollBar()->value();
    if (contentWidth < viewport()->width()) x = (viewport()->width() - contentWidth) / 2 + kMargin;
    return {x, kMargin - verticalScrollBar()->value()};
}

// Positions are floored and sizes ceiled to at least 1 pixel, so a zero-width cursor still covers
// a pixel.
QRect DocViewWidget::toView(const docview::Rect& r) const {
    const double s = scale();
    const QPoint o = origin();
    return QRect(o.x() + int(std::floor(r.x * s)), o.y() + int(std::floor(r.y * s)),
                 std::max(1, int(std::ceil(r.width * s))), std::max(1, int(std::ceil(r.height * s))));
}

// The inverse of toView, rounded to whole twips; points in the grey margin give negative twips.
QPoint DocViewWidget::toTwips(const QPoint& p) const {
    const double s = scale();
    const QPoint o = origin();
    return {int(std::lround((p.x() - o.x()) / s)), int(std::lround((p.y() - o.y()) / s))};
}

// The scroll ranges are the content size with margins minus the viewport size, and never negative.
// Narrowing a range can move the scroll value, which calls scrollContentsBy.
void DocViewWidget::updateGeometry() {
    const double s = scale();
    const int w = int(std::ceil(docWidth_ * s)) + 2 * kMargin;
    const int h = int(std::ceil(docHeight_ * s)) + 2 * kMargin;
    horizontalScrollBar()->setRange(0, std::max(0, w - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, h - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(40);
    postClientArea();
    viewport()->update();
}

void DocViewWidget::postClientArea() {
    if (!doc_ || lost_) return;
    // Clamping moves only the start to 0, while the width and height come from the unclamped
    // corners.
    const QPoint a = toTwips({0, 0}), b = toTwips({viewport()->width(), viewport()->height()});
    try {
        client_.setClientArea(doc_, {std::max(0, a.x()), std::max(0, a.y()), b.x() - a.x(), b.y() - a.y()});
    } catch (const docview::DocViewError&) {
        // a lost server is reported by its event
    }
}

void DocViewWidget::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    lostPanel_->setGeometry(viewport()->geometry());
    // In the fit modes a resize changes the zoom and so the scale of every cached tile; in Percent
    // mode the scale stays the same.
    if (zoomMode_ != Zoom::Percent) tiles_.clear();
    updateGeometry();
}

// The scroll deltas are unused: origin reads the scroll bars directly, and the whole viewport is
// repainted.
void DocViewWidget::scrollContentsBy(int, int) {
    postClientArea();
    viewport()->update();
}

// Scrolls by exactly the amount the cursor rectangle, padded by the margin, lies outside the
// viewport; a padded top at −30 scrolls up by 30 pixels.
void DocViewWidget::followCursor() {
    if (!cursorVisible_ || cursor_.height <= 0) return;
    const QRect c = toView(cursor_).adjusted(-kMargin, -kMargin, kMargin, kMargin);
    const QRect v = viewport()->rect();
    if (c.top() < v.top()) verticalScrollBar()->setValue(verticalScrollBar()->value() + c.top());
    else if (c.bottom() > v.bottom()) verticalScrollBar()->setValue(verticalScrollBar()->value() + c.bottom() - v.bottom());
    if (c.left() < v.left()) horizontalScrollBar()->setValue(horizontalScrollBar()->value() + c.left());
    else if (c.right() > v.right())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + c.right() - v.right());
}

// ---- painting

QImage DocViewWidget::tile(int column, int row) {
    // A cache miss asks the server to paint 256 × 256 pixels covering a square of tw twips. tw is
    // computed as in scale, so neighbouring tiles meet without gaps.
    const quint64 key = quint64(column) << 32 | quint64(row);
    auto it = tiles_.constFind(key);
    if (it != tiles_.constEnd()) return *it;
    const int tw = int(std::lround(kTile / scale()));
    docview::Tile t = client_.paint(doc_, kTile, kTile, {column * tw, row * tw, tw, tw});
    ++tilesPainted_;
    // The pixel rows are copied only when the buffer holds at least width × height × 4 bytes, and
    // they are taken as premultiplied ARGB.
    QImage img(t.width, t.height, QImage::Format_ARGB32_Premultiplied);
    const std::size_t rowBytes = std::size_t(t.width) * 4;
    if (t.pixels.size() >= rowBytes * std::size_t(t.height))
        for (int y = 0; y < t.height; ++y) std::memcpy(img.scanLine(y), t.pixels.data() + rowBytes * y, rowBytes);
    // The cache holds what is near the screen; a zoom or a big scroll refills it.
    if (tiles_.size() > 400) tiles_.clear();
    tiles_.insert(key, img);
    return img;
}

void DocViewWidget::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), QColor(0xE6, 0xE6, 0xE6));
    if (!doc_ || lost_ || docWidth_ <= 0) return;
    const double s = scale();
    const QPoint o = origin();
    const QRect docRect(o, QSize(int(std::ceil(docWidth_ * s)), int(std::ceil(docHeight_ * s))));
    // What LibreOffice leaves unpainted (transparent) shows as paper.
    p.fillRect(docRect, Qt::white);
    p.setClipRect(docRect.intersected(viewport()->rect()));
    const QRect visible = docRect.intersected(viewport()->rect());
    if (visible.isEmpty()) return;
    // visible lies inside docRect, so these offsets are never negative and integer division gives
    // the first and last tile index.
    const int c0 = (visible.left() - o.x()) / kTile, c1 = (visible.right() - o.x()) / kTile;
    const int r0 = (visible.top() - o.y()) / kTile, r1 = (visible.bottom() - o.y()) / kTile;
    // A loss found while painting is queued instead of being handled at once, because setLost
    // changes widgets and repaints.
    try {
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) p.drawImage(QPoint(o.x() + c * kTile, o.y() + r * kTile), tile(c, r));
    } catch (const docview::ServerLost& e) {
        // Reported by its event as well; do not ask the server again from here.
        QMetaObject::invokeMethod(this, [this, why = QString::fromStdString(e.what())] { setLost(true, why); },
                                  Qt::QueuedConnection);
        return;
    } catch (const docview::DocViewError&) {
        return;
    }
    // The selection is drawn as a translucent blue layer over the tiles (alpha 70).
    for (const docview::Rect& r : selection_) p.fillRect(toView(r), QColor(0x33, 0x66, 0xCC, 70));
    // The caret is drawn only while the widget has focus, and at least 2 pixels wide.
    if (cursorVisible_ && hasFocus()) {
        QRect c = toView(cursor_);
        c.setWidth(std::max(2, c.width()));
        p.fillRect(c, Qt::black);
    }
    if (!preedit_.isEmpty()) {
        // The text the input method is composing, drawn at the cursor and underlined.
        QRect c = toView(cursor_);
        QFont f = font();
        // The composing text is sized at three quarters of the cursor height, but at least 8
        // pixels.
        f.setPixelSize(std::max(8, c.height() * 3 / 4));
        p.setFont(f);
        const QRect box = p.fontMetrics().boundingRect(preedit_).translated(c.left() + 2, c.bottom() - 2);
        p.fillRect(box.adjusted(-1, -1, 1, 1), Qt::white);
        p.drawText(c.left() + 2, c.bottom() - 2, preedit_);
        p.drawLine(box.left(), c.bottom(), box.right(), c.bottom());
    }
}

// ---- input

void DocViewWidget::keyPressEvent(QKeyEvent* e) {
    if (!doc_ || lost_) return;
    const int key = e->key();
    const int mods = vclModifiers(e->modifiers());
    const int vcl = vclKey(key);
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    // Keys that may change the document (isModified waits for their effect).
    if (!readOnly_) {
        const bool printable = !e->text().isEmpty() && e->text().at(0).isPrint();
        // Ctrl+X/V/Z/Y and Return, Tab, Backspace, Delete or printable text mark a pending edit,
        // even in guarded mode where the guard may refuse it; a refused edit makes isModified wait
        // without need.
        if (ctrl ? (key == Qt::Key_X || key == Qt::Key_V || key == Qt::Key_Z || key == Qt::Key_Y)
                 : (vcl == kKeyReturn || vcl == kKeyTab || vcl == kKeyBackspace || vcl == kKeyDelete || printable))
            editSent_ = true;
    }
    try {
        // Read-only and guarded documents always return from this branch; unguarded keys continue
        // below as raw key events.
        if (readOnly_ || guarded_) {
            // Only moving, selecting and copying as keys; edits as commands,
            // which the view's edit guard checks (keys would bypass it).
            if (isNavigation(vcl) || vcl == kKeyEscape) {
                // A key is sent as a press followed at once by its release, with no character
                // code.
                client_.postKey(doc_, docview::KeyType::Input, 0, vcl | mods);
                client_.postKey(doc_, docview::KeyType::Up, 0, vcl | mods);
            } else if (ctrl) {
                // These commands go straight to the client rather than through dispatch, so Copy
                // and SelectAll still work in read-only mode and lastDispatchMs_ is not set.
                if (const char* command = shortcutCommand(key, !readOnly_)) client_.command(doc_, command, {}, true);
            } else if (readOnly_) {
                // nothing changes a document shown for reading
            } else if (vcl == kKeyReturn) {
                client_.command(doc_, ".uno:InsertPara", {}, true);
            } else if (vcl == kKeyBackspace) {
                client_.command(doc_, ".uno:SwBackspace", {}, true);
            } else if (vcl == kKeyDelete) {
                client_.command(doc_, ".uno:Delete", {}, true);
            } else if (vcl == kKeyTab && !(mods & kShift)) {
                client_.postText(doc_, "\t");
            } else if (!e->text().isEmpty() && e->text().at(0).isPrint()) {
                // QString::toStdString sends the text as UTF-8.
                client_.postText(doc_, e->text().toStdString());
            }
            return;
        }
        const QString text = e->text();
        int charCode = 0;
        // A character code is sent only for a single printable character, Return or Tab without
        // Ctrl; longer text is posted as text, and a key with neither a VCL code nor a character
        // is dropped.
        if (text.size() == 1 && (text.at(0).isPrint() || vcl == kKeyReturn || vcl == kKeyTab) && !ctrl)
            charCode = text.at(0).unicode();
        if (text.size() > 1 && !ctrl) {
            client_.postText(doc_, text.toStdString());
            return;
        }
        if (vcl == 0 && charCode == 0) return;
        client_.postKey(doc_, docview::KeyType::Input, charCode, vcl | mods);
        client_.postKey(doc_, docview::KeyType::Up, charCode, vcl | mods);
    } catch (const docview::ServerLost&) {
        // the event shows the message
    } catch (const docview::DocViewError&) {
        // a refused command: the guard said no
    }
}

// Left empty because keyPressEvent already sends the release with each key.
void DocViewWidget::keyReleaseEvent(QKeyEvent*) {}  // key up is sent with the key

void DocViewWidget::inputMethodEvent(QInputMethodEvent* e) {
    // The preedit string is always stored so that paintEvent can draw it; committed text is sent
    // only when the document may be edited.
    preedit_ = e->preeditString();
    if (!e->commitString().isEmpty() && doc_ && !lost_ && !readOnly_) {
        editSent_ = true;
        try {
            client_.postText(doc_, e->commitString().toStdString());
        } catch (const docview::DocViewError&) {
            // reported by the lost-server event
        }
    }
    viewport()->update();
    e->accept();
}

QVariant DocViewWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    // The input method is enabled only when a document is open and editable. The cursor rectangle
    // is shifted by the viewport's position into widget coordinates.
    case Qt::ImEnabled: return doc_ != 0 && !readOnly_;
    case Qt::ImCursorRectangle: return QRect(toView(cursor_).translated(viewport()->pos()));
    case Qt::ImFont: return font();
    default: return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void DocViewWidget::sendMouse(docview::MouseType type, QMouseEvent* e, int count) {
    if (!doc_ || lost_) return;
    const QPoint t = toTwips(e->position().toPoint());
    int buttons = 0;
    // On release the button that went up is used, because e->buttons() no longer contains it. The
    // buttons form a mask of 1 for left, 2 for middle and 4 for right.
    const Qt::MouseButtons b = type == docview::MouseType::Up ? Qt::MouseButtons(e->button()) : e->buttons();
    if (b & Qt::LeftButton) buttons |= 1;
    if (b & Qt::MiddleButton) buttons |= 2;
    if (b & Qt::RightButton) buttons |= 4;
    // A guarded or read-only document gets no middle-button paste and no
    // drag of a selection: a drag would move text past the edit guard.
    if ((readOnly_ || guarded_) && (buttons & 2)) return;
    try {
        client_.postMouse(doc_, type, t.x(), t.y(), count, buttons, vclModifiers(e->modifiers()));
    } catch (const docview::DocViewError&) {
        // reported by the lost-server event
    }
}

void DocViewWidget::mousePressEvent(QMouseEvent* e) {
    setFocus();
    // The global position of a right press is stored for placing the context menu.
    if (e->button() == Qt::RightButton) contextPos_ = e->globalPosition().toPoint();
    // Sends Escape, then Left, to collapse the selection, and clears selection_ before the press
    // is forwarded.
    if ((readOnly_ || guarded_) && e->button() == Qt::LeftButton) {
        // Pressing inside the selection would start LibreOffice's drag and
        // drop; collapse the selection first so a press only places the cursor.
        const QPoint p = e->position().toPoint();
        for (const docview::Rect& r : selection_)
            if (toView(r).contains(p)) {
                try {
                    client_.postKey(doc_, docview::KeyType::Input, 0, kKeyEscape);
                    client_.postKey(doc_, docview::KeyType::Up, 0, kKeyEscape);
                    client_.postKey(doc_, docview::KeyType::Input, 0, kKeyLeft);
                    client_.postKey(doc_, docview::KeyType::Up, 0, kKeyLeft);
                } catch (const docview::DocViewError&) {
                }
                selection_.clear();
                break;
            }
    }
    sendMouse(docview::MouseType::Down, e, 1);
}

void DocViewWidget::mouseReleaseEvent(QMouseEvent* e) { sendMouse(docview::MouseType::Up, e, 1); }

void DocViewWidget::mouseMoveEvent(QMouseEvent* e) {
    // Moves are forwarded only while the left button is held.
    if (e->buttons() & Qt::LeftButton) sendMouse(docview::MouseType::Move, e, 1);
}

// Sends a press and release with a count of 2; Qt delivers its own release afterwards, which
// mouseReleaseEvent forwards with a count of 1.
void DocViewWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    sendMouse(docview::MouseType::Down, e, 2);
    sendMouse(docview::MouseType::Up, e, 2);
}

} // namespace bb::shell
