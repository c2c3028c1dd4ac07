/*
 * Paints the node-tree icons and the application icon with QPainter at run time. draw() picks a
 * painting routine for each store::icons index and draws it on a transparent square of
 * kTreeIconSize. treeIconPixmap caches each result per index, and treeNodeIcon builds a QIcon from
 * a normal and a selected index, faded when the node is marked cut. The application icon is drawn
 * on a 64-unit grid scaled to each requested size.
 */
#include "shell/tree_icons.h"

#include "store/node_tree.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace bb::shell {
namespace {

namespace icons = store::icons;

// Coordinates ending in .5 put antialiased 1-pixel strokes on pixel centres so edges stay sharp.
// The open variant adds a lighter slanted flap over the body.
void drawFolder(QPainter& p, bool open) {
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.drawRect(QRectF(1.5, 2.5, 5, 2));
    if (open) {
        p.setBrush(QColor(252, 226, 130));
        QPolygonF flap{{3.5, 7.5}, {15.5, 7.5}, {13.5, 13.5}, {1.5, 13.5}};
        p.drawPolygon(flap);
    }
}

// The selected book uses a lighter blue. Three text lines at y 5, 8 and 11 and a red marker strip
// are drawn over the pages.
void drawBook(QPainter& p, bool open) {
    p.setPen(QPen(QColor(20, 60, 120), 1));
    p.setBrush(open ? QColor(90, 150, 230) : QColor(40, 100, 190));
    p.drawRect(QRectF(2.5, 1.5, 11, 13));
    p.setBrush(QColor(250, 250, 245));
    p.drawRect(QRectF(4.5, 1.5, 9, 13));
    p.setPen(QPen(QColor(120, 130, 150), 1));
    for (int y = 5; y <= 11; y += 3) p.drawLine(QPointF(6, y + 0.5), QPointF(12, y + 0.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 40, 40));
    p.drawRect(QRectF(10, 1, 2, 5));
}

// The path cuts off the top-right corner to make a folded page. The selected variant is tinted
// blue, and four text lines sit at y 6, 8, 10 and 12.
void drawDocument(QPainter& p, bool open) {
    QPainterPath page;
    page.moveTo(3.5, 1.5);
    page.lineTo(10.5, 1.5);
    page.lineTo(13.5, 4.5);
    page.lineTo(13.5, 14.5);
    page.lineTo(3.5, 14.5);
    page.closeSubpath();
    p.setPen(QPen(QColor(70, 80, 100), 1));
    p.setBrush(open ? QColor(225, 238, 255) : QColor(255, 255, 255));
    p.drawPath(page);
    p.setPen(QPen(QColor(40, 90, 180), 1));
    for (int y = 6; y <= 12; y += 2) p.drawLine(QPointF(5.5, y + 0.5), QPointF(11.5, y + 0.5));
}

// The colour shifts with the level: level 1 gives red 56 and blue 68, and level 9 gives red 184
// and blue 132. Level 0 draws + instead of a digit.
void drawTitle(QPainter& p, int level) {
    p.setPen(Qt::NoPen);
    const int shade = 40 + level * 16;
    p.setBrush(QColor(shade, 130, 60 + level * 8));
    p.drawRoundedRect(QRectF(1, 2, 14, 12), 3, 3);
    p.setPen(QColor(255, 255, 255));
    // setPixelSize replaces the 7-point size, so the digit is 10 pixels high whatever the screen's
    // DPI.
    QFont f("DejaVu Sans", 7, QFont::Bold);
    f.setPixelSize(10);
    p.setFont(f);
    p.drawText(QRectF(1, 2, 14, 12), Qt::AlignCenter, level > 0 ? QString::number(level) : QString("+"));
}

void drawRecycleBin(QPainter& p) {
    p.setPen(QPen(QColor(60, 90, 60), 1));
    p.setBrush(QColor(150, 190, 150));
    QPolygonF bin{{3.5, 4.5}, {12.5, 4.5}, {11.5, 14.5}, {4.5, 14.5}};
    p.drawPolygon(bin);
    p.drawRect(QRectF(2.5, 2.5, 11, 2));
    p.drawLine(QPointF(6.5, 6.5), QPointF(6.5, 12.5));
    p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
}

void drawLibraryRoot(QPainter& p) {
    p.setPen(QPen(QColor(80, 50, 20), 1));
    p.setBrush(QColor(170, 110, 60));
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(QColor(60, 110, 200));
    p.drawRect(QRectF(3.5, 3.5, 2, 9));
    p.setBrush(QColor(200, 60, 60));
    p.drawRect(QRectF(6.5, 4.5, 2, 8));
    p.setBrush(QColor(80, 160, 80));
    p.drawRect(QRectF(9.5, 3.5, 3, 9));
}

void drawEditRoot(QPainter& p) {
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(255, 240, 170));
    p.drawRect(QRectF(2.5, 2.5, 10, 12));
    p.setPen(QPen(QColor(30, 30, 120), 2));
    p.drawLine(QPointF(6, 12), QPointF(14, 3));
    p.setPen(QPen(QColor(200, 60, 60), 2));
    p.drawLine(QPointF(12.8, 4.2), QPointF(14, 3));
}

// An index outside 0 to kTreeIconCount - 1 returns the transparent pixmap without opening a
// painter. An in-range index that matches no branch also stays transparent.
QPixmap draw(int index) {
    QPixmap pm(kTreeIconSize, kTreeIconSize);
    pm.fill(Qt::transparent);
    if (index < 0 || index >= kTreeIconCount) return pm;
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (index == icons::kLibraryRoot) drawLibraryRoot(p);
    else if (index == icons::kEditRoot) drawEditRoot(p);
    else if (index == icons::kBook || index == icons::kBookSelected) drawBook(p, index == icons::kBookSelected);
    else if (index == icons::kDocument || index == icons::kDocumentSelected)
        drawDocument(p, index == icons::kDocumentSelected);
    else if (index == icons::kFolder || index == icons::kFolderSelected) drawFolder(p, index == icons::kFolderSelected);
    else if (index >= icons::kTitle1 && index <= icons::kTitle9) drawTitle(p, index - 12);
    else if (index == icons::kBeyondTitle9) drawTitle(p, 0);
    else if (index == icons::kRecycleBin) drawRecycleBin(p);
    return pm;
}

} // namespace

QPixmap treeIconPixmap(int index) {
    // A function-local hash: each index is painted once and kept for the rest of the run,
    // including indexes that come out empty.
    static QHash<int, QPixmap> cache;
    auto it = cache.find(index);
    if (it == cache.end()) it = cache.insert(index, draw(index));
    return *it;
}

QIcon treeNodeIcon(int icon, int selectedIcon, bool cut) {
    QIcon result;
    QPixmap normal = treeIconPixmap(icon);
    QPixmap selected = treeIconPixmap(selectedIcon);
    if (cut) {
        // The cut mark: the picture drawn at half strength.
        for (QPixmap* pm : {&normal, &selected}) {
            // normal and selected are local copies, so replacing them with the faded pixmaps
            // leaves the cached pixmaps unchanged.
            QPixmap faded(pm->size());
            faded.fill(Qt::transparent);
            QPainter p(&faded);
            p.setOpacity(0.4);
            p.drawPixmap(0, 0, *pm);
            // The painter is ended before the pixmap is assigned out, so the copy holds the
            // finished drawing.
            p.end();
            *pm = faded;
        }
    }
    // Only the Normal and Selected modes are set; QIcon derives the other modes, such as Disabled,
    // from the Normal pixmap.
    result.addPixmap(normal, QIcon::Normal);
    result.addPixmap(selected, QIcon::Selected);
    return result;
}

QPixmap applicationIconPixmap(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes are laid out on a 64 x 64 grid and scaled, so each size is drawn directly rather
    // than resampled from another bitmap.
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(24, 62, 120));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    // Draws the pages from back (i = 2, at 22,16) to front (i = 0, at 14,10), so the front page
    // covers the others.
    for (int i = 2; i >= 0; --i) {
        p.setPen(QPen(QColor(60, 70, 90), 1.5));
        p.setBrush(QColor(250, 250, 245));
        p.drawRect(QRectF(14 + i * 4, 10 + i * 3, 30, 40));
    }
    p.setPen(QPen(QColor(150, 160, 180), 2));
    // Four text lines, at y 24, 30, 36 and 42.
    for (int y = 24; y <= 44; y += 6) p.drawLine(QPointF(20, y), QPointF(40, y));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 180, 60));
    QPolygonF ribbon{{36, 10}, {44, 10}, {44, 28}, {40, 24}, {36, 28}};
    p.drawPolygon(ribbon);
    return pm;
}

QIcon applicationIcon() {
    QIcon icon;
    // Each size is painted separately and added to one QIcon, which picks the closest size when
    // the icon is shown.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(applicationIconPixmap(size));
    return icon;
}

} // namespace bb::shell
