// Draws the program folder's pictures at build time: the splash picture
// (QmStart.jpg) and the animation the stop window plays while a book is
// generated (Makebook.avi). Usage: bidbook-artwork OUTPUT_FOLDER
#include "avi_writer.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <cstdlib>

namespace {

// A sheet of paper with ruled lines, rotated by `angle` degrees around its centre.
void drawPage(QPainter& p, QPointF centre, QSizeF size, double angle, QColor paper) {
    // The translation and rotation below are undone by restore, so each call starts from the
    // caller's transform and pages drawn one after another don't add up their angles.
    p.save();
    p.translate(centre);
    p.rotate(angle);
    QRectF r(-size.width() / 2, -size.height() / 2, size.width(), size.height());
    p.setPen(QPen(QColor(60, 70, 90), 1.2));
    p.setBrush(paper);
    p.drawRect(r);
    p.setPen(QPen(QColor(150, 160, 180), 1));
    // Rules start 18% of the height below the top edge and repeat every 12% until 4 pixels above
    // the bottom: a 150-pixel page (top at -75) gets lines at -48, -30, -12, 6, 24, 42 and 60.
    for (double y = r.top() + size.height() * 0.18; y < r.bottom() - 4; y += size.height() * 0.12)
        p.drawLine(QPointF(r.left() + 5, y), QPointF(r.right() - 5, y));
    p.restore();
}

QImage splash() {
    QImage img(480, 300, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 300);
    g.setColorAt(0, QColor(24, 62, 120));
    g.setColorAt(1, QColor(12, 30, 64));
    p.fillRect(img.rect(), g);
    // Five pages fanned from -8 to +8 degrees in steps of 4, each 6 pixels right of and above the
    // last; later pages paint over earlier ones.
    for (int i = 0; i < 5; ++i)
        drawPage(p, QPointF(120 + i * 6, 150 - i * 6), QSizeF(110, 150), -8 + i * 4, QColor(250, 250, 245));
    p.setPen(QColor(255, 255, 255));
    QFont title("DejaVu Sans", 34, QFont::Bold);
    p.setFont(title);
    p.drawText(QRectF(210, 90, 260, 60), Qt::AlignLeft | Qt::AlignVCenter, "BidBook");
    p.setFont(QFont("DejaVu Sans", 10));
    p.setPen(QColor(200, 215, 240));
    p.drawText(QRectF(212, 150, 260, 30), Qt::AlignLeft | Qt::AlignVCenter, "Tender documents, one command");
    // An accent rule drawn after both texts, at y 148, between the title box and the subtitle box.
    p.setPen(QPen(QColor(240, 180, 60), 3));
    p.drawLine(212, 148, 440, 148);
    return img;
}

// Pages fly one by one onto a growing stack.
std::vector<QImage> animation() {
    const int frames = 16;
    std::vector<QImage> out;
    for (int f = 0; f < frames; ++f) {
        QImage img(160, 100, QImage::Format_RGB32);
        img.fill(QColor(236, 240, 247));
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // One more page lands every four frames: frames 0-3 show one stacked page and 12-15 show
        // four, each 2 pixels left of and 3 above the one before.
        const int stacked = f / 4;
        for (int i = 0; i <= stacked; ++i)
            drawPage(p, QPointF(110 - i * 2, 62 - i * 3), QSizeF(40, 52), 0, QColor(255, 255, 255));
        // t runs 0, 0.25, 0.5, 0.75 within each group of four, so the flying page stops short of
        // the stack and the next group adds one more stacked page instead.
        double t = (f % 4) / 4.0;
        // The page moves 78 pixels right and 20 down per unit of t, lifted by 18*sin(pi*t) into an
        // arc (at t = 0.5, y = 40 + 10 - 18 = 32), and turns from -25 degrees toward upright;
        // drawn last, it covers the stack.
        drawPage(p, QPointF(30 + t * 78, 40 + t * 20 - 18 * std::sin(t * 3.14159)), QSizeF(40, 52), -25 + t * 25,
                 QColor(255, 252, 230));
        out.push_back(img);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    // A wrong argument count exits with status 2, the write failures below with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: bidbook-artwork OUTPUT_FOLDER\n");
        return 2;
    }
    // Must come before the QGuiApplication constructor, which picks its platform plugin; offscreen
    // lets QPainter and QFont work at build time without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]) + "/";
    if (!splash().save(folder + "QmStart.jpg", "JPG", 90)) {
        std::fprintf(stderr, "bidbook-artwork: cannot write QmStart.jpg\n");
        return 1;
    }
    // 16 frames at 8 per second make a two-second clip of 160x100 pictures.
    if (!bb::artwork::writeAvi(folder + "Makebook.avi", animation(), 8)) {
        std::fprintf(stderr, "bidbook-artwork: cannot write Makebook.avi\n");
        return 1;
    }
    return 0;
}
