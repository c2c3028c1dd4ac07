/*
 * Encodes and decodes the protocol's frames and moves them over blocking sockets. A frame is a
 * 4-byte little-endian length, then a 12-byte header (2-byte kind, 2 zero bytes, sequence number,
 * document id), then the fields. Integers are 4 bytes little-endian, strings carry a 4-byte
 * length, and rectangle lists carry a count and four i32 each. FrameWriter appends fields in order
 * and finish() patches the length. readFrame pulls one body off the socket, and FrameReader walks
 * it in the same order, checking every length against the bytes left.
 */
#include "platform/docview/protocol.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bb::docview {

FrameWriter::FrameWriter(Kind kind, std::uint32_t seq, std::uint32_t doc) {
    buf_.reserve(64);
    // Reserving the 4 length bytes first keeps the header at fixed offsets; finish() overwrites
    // them once every field is in.
    u32(0); // length, set by finish()
    auto k = static_cast<std::uint16_t>(kind);
    buf_.push_back(static_cast<char>(k & 0xff));
    buf_.push_back(static_cast<char>(k >> 8));
    // Two zero padding bytes put seq at offset 8 and doc at 12, giving the 16-byte header that
    // kHeaderSize counts.
    buf_.push_back(0);
    buf_.push_back(0);
    u32(seq);
    u32(doc);
}

void FrameWriter::u32(std::uint32_t v) {
    // Least significant byte first: 0x01020304 is written as 04 03 02 01, the order
    // FrameReader::u32 and readFrame reassemble.
    char b[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                 static_cast<char>((v >> 16) & 0xff), static_cast<char>(v >> 24)};
    buf_.append(b, 4);
}

FrameWriter& FrameWriter::i32(std::int32_t v) {
    u32(static_cast<std::uint32_t>(v));
    return *this;
}

FrameWriter& FrameWriter::str(std::string_view s) {
    // Checked against kMaxFrame before the cast, so a size above 32 bits cannot wrap into a short
    // length; the whole frame is checked again in finish().
    if (s.size() > kMaxFrame) throw ProtocolError("a field of " + std::to_string(s.size()) + " bytes is too long");
    u32(static_cast<std::uint32_t>(s.size()));
    buf_.append(s);
    return *this;
}

FrameWriter& FrameWriter::rects(const std::vector<Rect>& rs) {
    u32(static_cast<std::uint32_t>(rs.size()));
    // Each rectangle takes 16 bytes, x, y, width, height in that order, which FrameReader::rects
    // reads back.
    for (const Rect& r : rs) i32(r.x).i32(r.y).i32(r.width).i32(r.height);
    return *this;
}

std::string FrameWriter::finish() {
    // The length excludes its own 4 bytes: a frame holding only the header gets 12.
    std::size_t length = buf_.size() - 4;
    if (length > kMaxFrame) throw ProtocolError("a message of " + std::to_string(length) + " bytes is too long");
    for (int i = 0; i < 4; ++i) buf_[i] = static_cast<char>((length >> (8 * i)) & 0xff);
    // Moving the buffer out leaves the writer empty, so one writer builds one frame.
    return std::move(buf_);
}

FrameReader::FrameReader(std::string body) : body_(std::move(body)) {
    // The body must hold at least the 12 header bytes; the kind comes from bytes 0 and 1, and
    // starting pos_ at 4 skips the two padding bytes.
    if (body_.size() < kHeaderSize - 4) throw ProtocolError("a message shorter than its header");
    auto k = static_cast<std::uint16_t>(static_cast<unsigned char>(body_[0]) |
                                        (static_cast<unsigned char>(body_[1]) << 8));
    kind_ = static_cast<Kind>(k);
    pos_ = 4;
    seq_ = u32();
    doc_ = u32();
}

std::uint32_t FrameReader::u32() {
    // Written as remaining size rather than pos_ + 4 so the check cannot overflow; pos_ never
    // passes the end of body_.
    if (body_.size() - pos_ < 4) throw ProtocolError("a message ends inside a field");
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(body_[pos_ + i])) << (8 * i);
    pos_ += 4;
    return v;
}

std::int32_t FrameReader::i32() { return static_cast<std::int32_t>(u32()); }

std::string FrameReader::str() {
    std::uint32_t n = u32();
    // The same remaining-bytes form keeps a huge declared length from overflowing pos_ + n.
    if (n > body_.size() - pos_) throw ProtocolError("a field's length runs past the end of its message");
    std::string s = body_.substr(pos_, n);
    pos_ += n;
    return s;
}

std::vector<Rect> FrameReader::rects() {
    std::uint32_t n = u32();
    // Bounding the count by the bytes left before allocating: with 40 bytes left at most 2
    // rectangles pass, so a corrupt count cannot force a huge vector.
    if (n > (body_.size() - pos_) / 16) throw ProtocolError("a rectangle count runs past the end of its message");
    std::vector<Rect> out(n);
    for (Rect& r : out) {
        r.x = i32();
        r.y = i32();
        r.width = i32();
        r.height = i32();
    }
    return out;
}

bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // A short send just advances the view and loops; MSG_NOSIGNAL turns a closed peer into an
        // error return instead of a signal.
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Any error other than an interrupt is taken as the peer being gone.
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

namespace {

// Reads exactly n bytes; the deadline applies only before the first byte of
// a frame (a frame once started is read to its end).
enum class ReadResult { Ok, Eof, Timeout };

ReadResult readExact(int fd, char* out, std::size_t n, int timeoutMs) {
    std::size_t got = 0;
    while (got < n) {
        if (timeoutMs >= 0 && got == 0) {
            pollfd p{fd, POLLIN, 0};
            int r = ::poll(&p, 1, timeoutMs);
            if (r < 0 && errno == EINTR) continue;
            // An interrupted poll retries with the full timeout again; only a poll that returns 0
            // counts as a timeout.
            if (r == 0) return ReadResult::Timeout;
        }
        ssize_t k = ::recv(fd, out + got, n - got, 0);
        if (k == 0) return ReadResult::Eof;
        if (k < 0) {
            if (errno == EINTR) continue;
            // Receive errors other than an interrupt are reported as Eof, so callers treat them as
            // a lost connection.
            return ReadResult::Eof;
        }
        got += static_cast<std::size_t>(k);
    }
    return ReadResult::Ok;
}

} // namespace

bool readFrame(int fd, std::string& body, int timeoutMs, bool* timedOut) {
    if (timedOut) *timedOut = false;
    unsigned char len[4];
    ReadResult r = readExact(fd, reinterpret_cast<char*>(len), 4, timeoutMs);
    if (r == ReadResult::Timeout) {
        if (timedOut) *timedOut = true;
        return false;
    }
    if (r == ReadResult::Eof) return false;
    std::uint32_t n = std::uint32_t(len[0]) | (std::uint32_t(len[1]) << 8) | (std::uint32_t(len[2]) << 16) |
                      (std::uint32_t(len[3]) << 24);
    // The length is checked before resizing, so a corrupt prefix cannot make the body allocate up
    // to 4 GiB or leave too few bytes for the header.
    if (n < kHeaderSize - 4 || n > kMaxFrame) throw ProtocolError("a message length of " + std::to_string(n) + " bytes");
    body.resize(n);
    // The body is read with no deadline: once a length has arrived, the rest of the frame is
    // waited for, and an end of file midway gives false.
    return readExact(fd, body.data(), n, -1) == ReadResult::Ok;
}

} // namespace bb::docview
