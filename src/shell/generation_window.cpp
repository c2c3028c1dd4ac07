/*
 * Reads the frames of an uncompressed AVI and plays them in a loop in the stop window of
 * generation, falling back to twelve drawn frames when the file gives none. readAviFrames walks
 * the RIFF chunk tree with an explicit stack, taking the frame interval from avih, the frame
 * format from strf and one image from each 00db or 00dc chunk. The window's timer steps a frame
 * index through the frames. The stop button, after a Yes, writes 1 into the stop flag the caller
 * owns and then closes. closing_ must be set before any close(), since closeEvent refuses every
 * other close.
 */
#include "shell/generation_window.h"

#include "common/file_util.h"
#include "common/program_folder.h"
#include "common/ui_port.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <cstdlib>

namespace bb::shell {

namespace {

// Reads four bytes at `at` as a little-endian number, the byte order RIFF uses.
std::uint32_t u32(const std::string& b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}
std::uint16_t u16(const std::string& b, std::size_t at) {
    return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}

// Frames of the drawn animation, used when the file is missing or damaged:
// a page being filled line by line.
std::vector<QImage> drawnFrames() {
    std::vector<QImage> frames;
    // Frame f draws f % 7 + 1 lines, every third one shorter, and a dot moved 30° further along a
    // flat ellipse below the page, so the dot completes its loop in twelve frames; for f = 3 that
    // is four lines and the dot at (48, 80).
    for (int f = 0; f < 12; ++f) {
        QImage image(96, 96, QImage::Format_RGB32);
        image.fill(QColor(240, 240, 240));
        QPainter g(&image);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(QColor(120, 120, 120));
        g.setBrush(Qt::white);
        g.drawRect(24, 10, 48, 66);
        g.setPen(QPen(QColor(40, 90, 170), 3));
        for (int line = 0; line <= f % 7; ++line) g.drawLine(30, 20 + line * 8, line % 3 == 2 ? 52 : 66, 20 + line * 8);
        const double angle = f * 30.0 * 3.14159265 / 180.0;
        g.setPen(QPen(QColor(200, 80, 40), 4));
        g.drawPoint(QPointF(48 + 40 * std::cos(angle), 86 - 6 * std::sin(angle)));
        frames.push_back(image);
    }
    return frames;
}

} // namespace

AviFrames readAviFrames(const std::string& b) {
    AviFrames out;
    // Anything that does not start with a RIFF header of form "AVI " gives empty frames, which the
    // window treats as having no file.
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "AVI ") != 0) return out;
    int width = 0, height = 0, bits = 0;
    bool bottomUp = true;
    // Walks the chunks of a list between [begin, end); LISTs are entered.
    std::vector<std::pair<std::size_t, std::size_t>> stack = {{12, std::min<std::size_t>(b.size(), 8 + u32(b, 4))}};
    while (!stack.empty()) {
        // The reference into the stack is used only before push_back can reallocate it, because
        // `at` is advanced before a LIST is entered.
        auto& [at, end] = stack.back();
        if (at + 8 > end) {
            stack.pop_back();
            continue;
        }
        const std::string id = b.substr(at, 4);
        const std::size_t size = u32(b, at + 4);
        const std::size_t data = at + 8;
        // Since at + 8 <= end, end - data cannot underflow, and comparing size with the room left
        // avoids overflowing data + size.
        if (size > end - data) return {};  // a chunk past its list
        // Chunks are padded to an even length: a 5-byte chunk at 100 has its data at 108 and the
        // next chunk at 114.
        at = data + size + (size & 1);
        if (id == "LIST") {
            // The first four data bytes are the list type and are skipped; a list nested deeper
            // than eight levels is passed over as one chunk.
            if (size >= 4 && stack.size() < 8) stack.push_back({data + 4, data + size});
        } else if (id == "avih" && size >= 4) {
            const std::uint32_t us = u32(b, data);
            // The header's microseconds per frame are kept only between 10 ms and 2 s and
            // truncated to milliseconds, so 66667 becomes 66; otherwise the default of 125 stays.
            if (us >= 10000 && us <= 2000000) out.intervalMs = int(us / 1000);
        } else if (id == "strf" && size >= 16) {
            // Offsets follow BITMAPINFOHEADER: width at 4, height at 8, bit count at 14,
            // compression at 16; a positive height means rows stored bottom to top.
            const std::int32_t w = std::int32_t(u32(b, data + 4)), h = std::int32_t(u32(b, data + 8));
            bits = u16(b, data + 14);
            if (w <= 0 || w > 2000 || h == 0 || std::abs(h) > 2000 || (bits != 24 && bits != 32) ||
                u32(b, data + 16) != 0 /* only BI_RGB */)
                return {};
            width = w;
            height = std::abs(h);
            bottomUp = h > 0;
        } else if ((id == "00db" || id == "00dc") && width > 0) {
            const std::size_t bpp = std::size_t(bits) / 8;
            // Rows are padded to four bytes: 30 pixels of 24 bits take 90 bytes, padded to 92.
            const std::size_t stride = (std::size_t(width) * bpp + 3) & ~std::size_t(3);
            // A chunk too short for a whole frame, or any frame after the 600th, is skipped; `at`
            // has already moved past it.
            if (size < stride * std::size_t(height) || out.frames.size() >= 600) continue;
            QImage image(width, height, QImage::Format_RGB32);
            for (int y = 0; y < height; ++y) {
                // A bottom-up image stores its last row first.
                const std::size_t row = data + stride * std::size_t(bottomUp ? height - 1 - y : y);
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < width; ++x) {
                    const std::size_t p = row + std::size_t(x) * bpp;
                    // DIB pixels are stored blue, green, red; the fourth byte of a 32-bit pixel is
                    // ignored.
                    line[x] = qRgb(std::uint8_t(b[p + 2]), std::uint8_t(b[p + 1]), std::uint8_t(b[p]));
                }
            }
            out.frames.push_back(image);
        }
    }
    return out;
}

TfmStopMakebook::TfmStopMakebook(std::uint8_t& stopFlag, QWidget* parent) : QDialog(parent), stop_(stopFlag) {
    setObjectName("TfmStopMakebook");
    setWindowTitle("正在生成....");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    aniStopbook_ = new QLabel(this);
    aniStopbook_->setObjectName("aniStopbook");
    aniStopbook_->setAlignment(Qt::AlignCenter);
    btnStop_ = new QPushButton("停止生成", this);
    btnStop_->setObjectName("btnStop");
    QFont f = btnStop_->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.5);
    btnStop_->setFont(f);
    btnStop_->setMinimumSize(140, 60);
    connect(btnStop_, &QPushButton::clicked, this, &TfmStopMakebook::btnStopClick);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(aniStopbook_);
    layout->addWidget(btnStop_);

    AviFrames avi;
    // A missing or unreadable file leaves avi empty, which selects the drawn frames.
    if (auto bytes = readFile(programFolder() + names::kGenerationAnimation)) avi = readAviFrames(*bytes);
    frames_ = avi.frames.empty() ? drawnFrames() : avi.frames;
    // Frames up to 59 as the window always played them.
    if (frames_.size() > 60) frames_.resize(60);
    // frames_ cannot be empty here, since the drawn fallback has twelve frames.
    aniStopbook_->setMinimumSize(frames_.front().size());
    aniStopbook_->setPixmap(QPixmap::fromImage(frames_.front()));
    timer_ = new QTimer(this);
    // Drawn frames step every 120 ms, file frames at the file's own interval.
    timer_->setInterval(avi.frames.empty() ? 120 : avi.intervalMs);
    connect(timer_, &QTimer::timeout, this, &TfmStopMakebook::nextFrame);
    timer_->start();
    playsFile_ = !avi.frames.empty();
}

void TfmStopMakebook::nextFrame() {
    // Wraps back to 0 after the last frame.
    frame_ = (frame_ + 1) % int(frames_.size());
    aniStopbook_->setPixmap(QPixmap::fromImage(frames_[std::size_t(frame_)]));
}

void TfmStopMakebook::btnStopClick() {
    // Only an explicit Yes stops; No is the default answer.
    if (ui().question("是否终止生成？", kCaptionWarning, Buttons::YesNo, Answer::No) != Answer::Yes) return;
    // Writes through the reference, so the caller's flag becomes 1.
    stop_ = 1;
    closing_ = true;
    close();
}

void TfmStopMakebook::closeEvent(QCloseEvent* event) {
    // No border icons: only the button or the generation closes the window.
    if (!closing_) event->ignore();
}

void TfmStopMakebook::finish() {
    timer_->stop();
    // Set before close() so that closeEvent lets the close through.
    closing_ = true;
    close();
}

} // namespace bb::shell
