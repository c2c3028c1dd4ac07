// Frames of the document view protocol (docs/docview-protocol.md), shared by
// the client and the view server. Plain C++: no Qt, no LibreOffice.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bb::docview {

inline constexpr int kProtocolVersion = 1;
inline constexpr std::uint32_t kHeaderSize = 16;          // length field included
inline constexpr std::uint32_t kMaxFrame = 512u << 20;    // bytes after the length field

// Message kinds; the tables of docs/docview-protocol.md.
enum class Kind : std::uint16_t {
    // Requests.
    Hello = 1, Load = 2, Paint = 3, Key = 4, Mouse = 5, Text = 6, Command = 7, Save = 8, RunMacro = 9,
    CommandValues = 10, TextSelection = 11, CloseDialog = 12, ClientArea = 13, Close = 14, Shutdown = 15,
    Sync = 16, PageRectangles = 17,
    // Replies.
    Ok = 64, Error = 65, HelloReply = 66, Loaded = 67, Tile = 68, Saved = 69, TextReply = 70,
    // Events.
    Invalidate = 128, Cursor = 129, Selection = 130, StateChanged = 131, DocumentSize = 132,
    Modified = 133, CommandResult = 134, Dialog = 135, Callback = 136,
};

inline bool isEvent(Kind k) { return static_cast<std::uint16_t>(k) >= 128; }
inline bool isPosted(Kind k) {
    return k == Kind::Key || k == Kind::Mouse || k == Kind::Text || k == Kind::ClientArea;
}

struct Rect {
    std::int32_t x = 0, y = 0, width = 0, height = 0; // twips
    bool operator==(const Rect&) const = default;
};

// A malformed frame: the connection that sent it is dropped.
class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Builds one frame: header first, then fields in order; finish() fills the length.
class FrameWriter {
public:
    FrameWriter(Kind kind, std::uint32_t seq, std::uint32_t doc);
    FrameWriter& i32(std::int32_t v);
    FrameWriter& str(std::string_view s);   // also for bytes
    FrameWriter& rects(const std::vector<Rect>& rs);
    // The finished frame (length set); the writer is left empty.
    std::string finish();

private:
    void u32(std::uint32_t v);
    std::string buf_;
};

// Reads the fields of one frame body (the bytes after the length field).
class FrameReader {
public:
    explicit FrameReader(std::string body);
    Kind kind() const { return kind_; }
    std::uint32_t seq() const { return seq_; }
    std::uint32_t doc() const { return doc_; }
    std::int32_t i32();
    std::string str();
    std::vector<Rect> rects();
    // Moves the next bytes field out without copying the frame again.
    std::string takeBytes() { return str(); }

private:
    std::uint32_t u32();
    std::string body_;
    std::size_t pos_ = 0;
    Kind kind_{};
    std::uint32_t seq_ = 0, doc_ = 0;
};

// Blocking socket helpers (MSG_NOSIGNAL: a dead peer never raises SIGPIPE).
// sendAll returns false when the peer is gone.
bool sendAll(int fd, std::string_view bytes);
// Reads one frame body; timeoutMs < 0 waits without limit. Returns false at
// end of file or on error, throws ProtocolError for a bad length, and sets
// timedOut (when given) when nothing came in time.
bool readFrame(int fd, std::string& body, int timeoutMs = -1, bool* timedOut = nullptr);

} // namespace bb::docview
