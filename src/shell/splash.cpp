/*
 * Builds the start window, a frameless dialog that stays on top and is centred on the primary
 * screen. It shows either the program folder's own picture or artwork painted in code. A
 * single-shot timer, started in the constructor, accepts the dialog after kSplashMilliseconds, so
 * exec() returns by itself unless the caller stops timer() first.
 */
#include "shell/splash.h"

#include "common/file_util.h"
#include "common/program_folder.h"
#include "shell/main_window.h"
#include "shell/tree_icons.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace bb::shell {

namespace {
constexpr int kWidth = 519;
constexpr int kHeight = 347;
} // namespace

QPixmap splashArtwork() {
    QPixmap pm(kWidth, kHeight);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A vertical gradient runs over the whole pixmap, from the lighter blue at the top to the
    // darker one at the bottom.
    QLinearGradient g(0, 0, 0, kHeight);
    g.setColorAt(0, QColor(24, 62, 120));
    g.setColorAt(1, QColor(12, 30, 64));
    p.fillRect(pm.rect(), g);
    p.drawPixmap(40, 90, applicationIconPixmap(160));
    p.setPen(Qt::white);
    QFont title = p.font();
    title.setPixelSize(44);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(220, 100, 290, 60), Qt::AlignLeft | Qt::AlignVCenter, kApplicationTitle);
    p.setPen(QPen(QColor(240, 180, 60), 3));
    p.drawLine(222, 168, 480, 168);
    QFont small = p.font();
    small.setPixelSize(15);
    small.setBold(false);
    p.setFont(small);
    p.setPen(QColor(200, 215, 240));
    p.drawText(QRect(222, 176, 290, 26), Qt::AlignLeft | Qt::AlignVCenter, "标书编写、管理与生成");
    small.setPixelSize(12);
    p.setFont(small);
    p.drawText(QRect(20, kHeight - 52, kWidth - 40, 20), Qt::AlignLeft, "联系我们：support@bidbook.example");
    p.drawText(QRect(20, kHeight - 32, kWidth - 40, 20), Qt::AlignLeft, "https://bidbook.example");
    return pm;
}

Tfengmianfm::Tfengmianfm(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog) {
    setObjectName("Tfengmianfm");
    setFixedSize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* picture = new QLabel(this);
    picture->setObjectName("splashPicture");
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    const std::string file = programFolder() + names::kSplashPicture;
    QPixmap own;
    // The folder's picture is used only when the file exists and Qt can decode it; otherwise the
    // painted artwork is shown.
    if (fileExists(file) && own.load(QString::fromStdString(file))) {
        showsPicture_ = true;
        picture->setStyleSheet("background: black;");
        // Only pictures larger than the window in either direction are scaled, and they keep their
        // shape: 1038×500 becomes 519×250. Smaller pictures are shown at their own size, centred
        // on the black background.
        picture->setPixmap(own.size().width() > kWidth || own.size().height() > kHeight
                               ? own.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                               : own);
    } else {
        picture->setPixmap(splashArtwork());
    }
    // Without a primary screen the dialog keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    timer_.setSingleShot(true);
    timer_.setInterval(kSplashMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &QDialog::accept);
    timer_.start();
}

} // namespace bb::shell
