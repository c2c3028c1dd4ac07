/*
 * Builds an uncompressed AVI file in memory and writes it to disk in one go. Riff collects
 * little-endian bytes. Its open writes an id and a zero size and returns where that size sits, and
 * close patches the size once the contents are appended, so chunks must be closed innermost first.
 * writeAvi lays out the header list (main header, one stream header and its bitmap format), then a
 * movi list with one 00db chunk per frame from dibBits, then an idx1 index built from offsets
 * recorded while the frames were written.
 */
#include "avi_writer.h"

#include <QFile>
#include <cstdint>
#include <string>

namespace bb::artwork {
namespace {

class Riff {
public:
    // Lowest byte first, as RIFF stores every integer.
    void u32(std::uint32_t v) { for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF)); }
    void u16(std::uint16_t v) { for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF)); }
    void fourcc(const char* c) { bytes.append(c, 4); }
    // Opens a chunk (or a LIST/RIFF with its form type) and returns where its size goes.
    std::size_t open(const char* id, const char* form = nullptr) {
        fourcc(id);
        std::size_t at = bytes.size();
        // Placeholder size, patched by close.
        u32(0);
        if (form) fourcc(form);
        return at;
    }
    void close(std::size_t at) {
        // The size counts everything after the size field, including a LIST's form type but not
        // the pad byte added below; parents closed later do include that pad.
        std::uint32_t size = static_cast<std::uint32_t>(bytes.size() - at - 4);
        for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xFF);
        if (bytes.size() % 2) bytes.push_back('\0'); // chunks are word aligned
    }
    std::string bytes;
};

// Bottom-up BGR rows padded to four bytes, as a DIB holds them.
std::string dibBits(const QImage& image) {
    // RGB888 holds R, G, B bytes per pixel; they are swapped below into the B, G, R order a DIB
    // expects.
    QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width(), h = rgb.height();
    // Rows round up to a multiple of four bytes: width 161 gives 483, rounded to 484; the
    // 160-pixel animation needs none (480). Pad bytes stay zero from the string's initial fill.
    const int stride = (w * 3 + 3) & ~3;
    std::string out(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h), '\0');
    for (int y = 0; y < h; ++y) {
        // Output row y takes source row h-1-y, so the bottom picture row comes first.
        const uchar* src = rgb.constScanLine(h - 1 - y);
        char* dst = out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        for (int x = 0; x < w; ++x) {
            dst[3 * x] = static_cast<char>(src[3 * x + 2]);
            dst[3 * x + 1] = static_cast<char>(src[3 * x + 1]);
            dst[3 * x + 2] = static_cast<char>(src[3 * x]);
        }
    }
    return out;
}

} // namespace

bool writeAvi(const QString& path, const std::vector<QImage>& frames, int framesPerSecond) {
    if (frames.empty()) return false;
    const auto w = static_cast<std::uint32_t>(frames[0].width());
    const auto h = static_cast<std::uint32_t>(frames[0].height());
    // Taken from the first frame only and used for every frame, per the header's rule that all
    // frames share one size; for 160x100 it is 480 * 100 = 48000 bytes.
    const std::uint32_t frameBytes = ((w * 3 + 3) & ~3u) * h;
    const auto count = static_cast<std::uint32_t>(frames.size());

    Riff r;
    auto riff = r.open("RIFF", "AVI ");
    auto hdrl = r.open("LIST", "hdrl");
    auto avih = r.open("avih");
    // At 8 frames per second: 125000 microseconds; the next field gives 48000 * 8 = 384000 bytes
    // per second.
    r.u32(1000000 / static_cast<std::uint32_t>(framesPerSecond)); // microseconds per frame
    r.u32(frameBytes * static_cast<std::uint32_t>(framesPerSecond));
    r.u32(0);           // padding granularity
    r.u32(0x10);        // AVIF_HASINDEX
    r.u32(count);
    r.u32(0);           // initial frames
    r.u32(1);           // streams
    r.u32(frameBytes);  // suggested buffer
    r.u32(w);
    r.u32(h);
    for (int i = 0; i < 4; ++i) r.u32(0);
    r.close(avih);
    auto strl = r.open("LIST", "strl");
    auto strh = r.open("strh");
    r.fourcc("vids");
    r.fourcc("DIB ");
    r.u32(0);           // flags
    r.u16(0);           // priority
    r.u16(0);           // language
    r.u32(0);           // initial frames
    r.u32(1);           // scale
    r.u32(static_cast<std::uint32_t>(framesPerSecond)); // rate
    r.u32(0);           // start
    r.u32(count);       // length
    r.u32(frameBytes);
    r.u32(0xFFFFFFFF);  // quality: default
    r.u32(0);           // sample size
    r.u16(0); r.u16(0); r.u16(static_cast<std::uint16_t>(w)); r.u16(static_cast<std::uint16_t>(h));
    r.close(strh);
    auto strf = r.open("strf");
    r.u32(40);          // BITMAPINFOHEADER size
    r.u32(w);
    r.u32(h);
    r.u16(1);           // planes
    r.u16(24);          // bits per pixel
    r.u32(0);           // BI_RGB
    r.u32(frameBytes);
    r.u32(2835); r.u32(2835); // 72 dpi
    r.u32(0); r.u32(0);
    r.close(strf);
    r.close(strl);
    r.close(hdrl);

    auto movi = r.open("LIST", "movi");
    std::vector<std::uint32_t> offsets;
    for (const QImage& frame : frames) {
        // idx1 offsets count from the 'movi' form type, which sits at movi + 4; the -4 -4 +4 sums
        // to that, so the first chunk gets offset 4.
        offsets.push_back(static_cast<std::uint32_t>(r.bytes.size() - movi - 4 - 4 + 4));
        auto chunk = r.open("00db");
        r.bytes += dibBits(frame);
        r.close(chunk);
    }
    r.close(movi);
    auto idx = r.open("idx1");
    // One entry per frame in the order of the movi chunks, each a key frame because every frame is
    // a whole picture.
    for (std::uint32_t offset : offsets) {
        r.fourcc("00db");
        r.u32(0x10);    // AVIIF_KEYFRAME
        r.u32(offset);  // from the 'movi' form type
        r.u32(frameBytes);
    }
    r.close(idx);
    r.close(riff);

    QFile file(path);
    // The file is opened only after the whole byte string is built; a short write returns false.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(r.bytes.data(), static_cast<qint64>(r.bytes.size())) == static_cast<qint64>(r.bytes.size());
}

} // namespace bb::artwork
