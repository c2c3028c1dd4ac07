/*
 * Runs the document view server as a child process joined by a socket pair, turning each call into
 * a framed request and, for most calls, waiting for its reply. A reader thread per server reads
 * frames: events go to the user's handler, and replies are matched to waiting requests by sequence
 * number through the pending map and the condition variable. Each loaded document is remembered in
 * docs with what it took to load it, so restart can reload it under the same id after the server
 * is lost. life serializes start, restart and shutdown, m guards the shared state, and writeLock
 * keeps frames from interleaving on the socket.
 */
#include "platform/docview/client.h"

#include "common/file_util.h"
#include "common/program_folder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Handed to the child so it inherits this process's environment.
extern char** environ;

namespace bb::docview {

const char* formatName(Format f) {
    switch (f) {
    case Format::Docx: return "docx";
    case Format::Pdf: return "pdf";
    case Format::Doc: return "doc";
    case Format::Odt: return "odt";
    }
    // Values outside the switch map to "docx".
    return "docx";
}

Format formatForPath(const std::string& path) {
    // Only the text after the last dot counts, lowercased: "Offer.DOCX" gives Docx; "/a.b/file"
    // gives the extension "b/file" and raises.
    auto dot = path.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (ext == "docx") return Format::Docx;
    if (ext == "pdf") return Format::Pdf;
    if (ext == "doc") return Format::Doc;
    if (ext == "odt") return Format::Odt;
    throw DocViewError("unknown document format \"." + ext + "\" (docx, doc, odt or pdf)");
}

namespace {

std::string executableFolder() {
    char buf[4096];
    // readlink does not terminate the buffer, so its length n is used; on failure the folder is
    // empty and the default server path becomes relative.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return folderOf(std::string(buf, static_cast<std::size_t>(n)));
}

// done is set by the reader when the reply arrives or the server is lost; lost tells those two
// apart.
struct Reply {
    bool done = false;
    bool lost = false;
    std::optional<FrameReader> frame;
};

// What a document needs to come back after a restart.
struct DocState {
    // true: the server loads path; false: it loads bytes. A docx save switches a document to its
    // saved bytes.
    bool fromPath = false;
    std::string path;
    std::string bytes;
    std::string extension;
    std::string lokOptions;
    DocumentInfo info;
};

} // namespace

struct Client::Impl {
    ClientOptions options;

    // Recursive because ensureRunning holds it while calling restart, which locks it again.
    std::recursive_mutex life;  // start, restart, shutdown
    mutable std::mutex m;       // everything below
    std::condition_variable cv;
    std::mutex writeLock;
    int fd = -1;
    pid_t pid = 0;
    bool alive = false;
    bool stopping = false;       // an intended shutdown: no ServerLost event
    std::thread reader;
    // A request from the reader thread (inside the event handler) could never get its reply, since
    // that thread is the one that reads replies.
    std::thread::id readerId;
    // Sequence numbers start at 1 and wrap past 0.
    std::uint32_t nextSeq = 1;
    std::map<std::uint32_t, Reply> pending;
    std::map<DocId, DocState> docs;
    DocId nextDoc = 1;
    std::string version;
    EventHandler handler;
    std::mutex handlerLock;

    ~Impl() = default;

    void emit(const Event& e) {
        // setEventHandler waits on the same lock, so a handler is never replaced while it runs.
        std::lock_guard g(handlerLock);
        if (handler) {
            try {
                handler(e);
            } catch (...) {
                // An exception from the user's handler must not end the reader.
            }
        }
    }

    // Gets its own copies of the descriptor and pid, so a loop left over from an old server never
    // touches a newer one.
    void readLoop(int myFd, pid_t myPid) {
        std::string body;
        std::string why = "the document view server stopped";
        for (;;) {
            bool ok = false;
            try {
                ok = readFrame(myFd, body, -1);
            } catch (const ProtocolError& e) {
                why = std::string("the document view server sent a bad message: ") + e.what();
                ok = false;
            }
            // End of file or a bad frame both end the loop.
            if (!ok) break;
            try {
                FrameReader f(std::move(body));
                if (isEvent(f.kind())) {
                    deliver(f);
                    continue;
                }
                std::lock_guard g(m);
                auto it = pending.find(f.seq());
                if (it == pending.end()) continue; // a reply to a request that timed out
                it->second.frame.emplace(std::move(f));
                it->second.done = true;
                cv.notify_all();
            } catch (const ProtocolError& e) {
                why = std::string("the document view server sent a bad message: ") + e.what();
                break;
            }
        }
        // The server is gone (or unusable): reap it and fail what waits. One
        // that was asked to stop gets a moment to end by itself.
        int status = 0;
        bool reaped = false;
        bool polite;
        {
            std::lock_guard g(m);
            // An intended stop gets up to 300 polls of 10 ms, about 3 s, to exit before it is
            // killed.
            polite = stopping;
        }
        for (int i = 0; polite && i < 300 && !reaped; ++i) {
            if (::waitpid(myPid, &status, WNOHANG) == myPid) reaped = true;
            else std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!reaped) {
            ::kill(myPid, SIGKILL);
            // Blocks until the killed child is reaped, retrying when a signal interrupts the wait.
            while (::waitpid(myPid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        // A crash replaces the reason given by the loop.
        if (WIFSIGNALED(status))
            why = "the document view server crashed (signal " + std::to_string(WTERMSIG(status)) + ")";
        bool intended;
        {
            std::lock_guard g(m);
            // Only the loss of the current server clears alive.
            if (fd == myFd) alive = false;
            for (auto& [seq, r] : pending) {
                r.done = true;
                r.lost = true;
            }
            intended = stopping;
            cv.notify_all();
        }
        // ServerLost is emitted only for a loss nobody asked for.
        if (!intended) {
            Event e;
            e.kind = EventKind::ServerLost;
            e.text = why;
            emit(e);
        }
    }

    // Reads the fields in the order the server writes them for each kind; DocumentSize also
    // refreshes the cached info, so info() reports the new size.
    void deliver(FrameReader& f) {
        Event e;
        e.doc = f.doc();
        switch (f.kind()) {
        case Kind::Invalidate:
            e.kind = EventKind::Invalidate;
            e.rects = f.rects();
            break;
        case Kind::Cursor:
            e.kind = EventKind::Cursor;
            e.flag = f.i32() != 0;
            e.rects = f.rects();
            break;
        case Kind::Selection:
            e.kind = EventKind::Selection;
            e.rects = f.rects();
            break;
        case Kind::StateChanged:
            e.kind = EventKind::StateChanged;
            e.text = f.str();
            break;
        case Kind::DocumentSize: {
            e.kind = EventKind::DocumentSize;
            Rect r;
            r.width = f.i32();
            r.height = f.i32();
            e.rects.push_back(r);
            std::lock_guard g(m);
            if (auto it = docs.find(e.doc); it != docs.end()) {
                it->second.info.width = r.width;
                it->second.info.height = r.height;
            }
            break;
        }
        case Kind::Modified:
            e.kind = EventKind::Modified;
            e.flag = f.i32() != 0;
            break;
        case Kind::CommandResult:
            e.kind = EventKind::CommandResult;
            e.text = f.str();
            break;
        case Kind::Dialog:
            e.kind = EventKind::Dialog;
            e.code = f.i32();
            e.text = f.str();
            e.detail = f.str();
            e.flag = f.i32() != 0;
            break;
        case Kind::Callback:
            e.kind = EventKind::Callback;
            e.code = f.i32();
            e.text = f.str();
            break;
        default:
            return; // a kind of a later version: ignored
        }
        emit(e);
    }

    void startLocked() {
        // A reader from a previous server is joined before a new one is made.
        if (reader.joinable()) reader.join();
        // Without a configured path the server is expected next to this program's executable.
        std::string server = options.serverPath.empty() ? executableFolder() + "bidbook-docview" : options.serverPath;
        if (::access(server.c_str(), X_OK) != 0)
            throw DocViewError("the document view server \"" + server + "\" cannot be run");
        std::string scratch = options.scratchFolder.empty() ? programFolder() + "~DocViewTmp" + kSep
                                                            : withSeparator(options.scratchFolder);
        std::string profile = scratch + "profile";
        makeFolders(profile);

        int sv[2];
        // CLOEXEC keeps both ends out of other children; the dup2 below gives the server a copy on
        // descriptor 3 without that flag.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
            throw DocViewError(std::string("cannot make a socket for the document view: ") + std::strerror(errno));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, sv[1], 3);
        std::string fdArg = "3";
        std::vector<char*> argv = {const_cast<char*>("bidbook-docview"), const_cast<char*>("--fd"), fdArg.data(),
                                   const_cast<char*>("--profile"), profile.data(), nullptr};
        pid_t child = 0;
        int rc = ::posix_spawn(&child, server.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(sv[1]);
        if (rc != 0) {
            ::close(sv[0]);
            throw DocViewError("cannot start the document view server: " + std::string(std::strerror(rc)));
        }
        {
            // The shared state is set before the reader starts, so requests can wait on it at
            // once.
            std::lock_guard g(m);
            if (fd >= 0) ::close(fd);
            fd = sv[0];
            pid = child;
            alive = true;
            stopping = false;
        }
        reader = std::thread([this, f = sv[0], child] { readLoop(f, child); });
        readerId = reader.get_id();
        // Handshake under the start timeout: the reply carries the protocol version, a value
        // skipped here, then the server's version string.
        FrameReader hello = requestRaw(FrameWriter(Kind::Hello, 0, 0).i32(kProtocolVersion).str("bidbook").finish(),
                                       Kind::HelloReply, options.startTimeoutMs);
        int v = hello.i32();
        hello.i32();
        std::lock_guard g(m);
        version = hello.str();
        if (v != kProtocolVersion)
            throw DocViewError("the document view server speaks protocol " + std::to_string(v));
    }

    // Ends the current server: politely, then by force.
    void stopLocked(bool polite) {
        pid_t p;
        int f;
        {
            std::lock_guard g(m);
            // Set first, so the reader waits politely and emits no ServerLost.
            stopping = true;
            p = alive ? pid : 0;
            f = fd;
        }
        if (p && polite) {
            try {
                // A failed shutdown request is ignored; the shutdown of the socket below ends the
                // server anyway.
                requestRaw(FrameWriter(Kind::Shutdown, 0, 0).finish(), Kind::Ok, 5000);
            } catch (const DocViewError&) {
            }
        }
        if (f >= 0) ::shutdown(f, SHUT_RDWR); // the reader sees end of file, kills and reaps
        if (reader.joinable()) reader.join();
        std::lock_guard g(m);
        // The descriptor is closed only after the reader is joined, so its number is not reused
        // while the reader reads it.
        if (fd >= 0) ::close(fd);
        fd = -1;
        pid = 0;
        alive = false;
    }

    // Sends a finished frame; the seq is set here. Waits for the reply.
    FrameReader requestRaw(std::string frame, Kind expected, int timeoutMs) {
        if (std::this_thread::get_id() == readerId)
            throw DocViewError("a document view request from its own event handler");
        std::uint32_t seq;
        int f;
        {
            std::lock_guard g(m);
            if (!alive) throw ServerLost("the document view server is not running");
            seq = nextSeq++;
            if (nextSeq == 0) nextSeq = 1;
            // The slot exists before the frame is sent, so a fast reply finds it instead of being
            // dropped as a timed-out one.
            pending[seq];
            f = fd;
        }
        // The sequence number goes into bytes 8 to 11, least significant first: seq 258 writes 02
        // 01 00 00.
        for (int i = 0; i < 4; ++i) frame[8 + i] = static_cast<char>((seq >> (8 * i)) & 0xff);
        bool sent;
        {
            std::lock_guard g(writeLock);
            sent = sendAll(f, frame);
        }
        std::unique_lock g(m);
        if (!sent) {
            pending.erase(seq);
            throw ServerLost("the document view server stopped");
        }
        // On timeout the slot is erased below, so a late reply is dropped by the reader.
        bool done = cv.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return pending[seq].done; });
        Reply r = std::move(pending[seq]);
        pending.erase(seq);
        if (!done) {
            // A server that does not answer is as good as dead: end it so the
            // next request starts a fresh one.
            pid_t p = pid;
            g.unlock();
            // Killing makes the reader see end of file and mark the server lost; the next request
            // then restarts it. The message rounds down: 1500 ms reads "1 s".
            if (p) ::kill(p, SIGKILL);
            throw ServerLost("the document view server did not answer within " + std::to_string(timeoutMs / 1000) +
                             " s");
        }
        if (r.lost) throw ServerLost("the document view server stopped");
        FrameReader& reply = *r.frame;
        // An Error reply carries the server's message as its string.
        if (reply.kind() == Kind::Error) throw DocViewError(reply.str());
        if (reply.kind() != expected)
            throw DocViewError("the document view server gave an unexpected reply");
        return std::move(reply);
    }

    // Fire-and-forget: no seq is written, no reply awaited, and the server is not started for it.
    void postRaw(std::string frame) {
        int f;
        {
            std::lock_guard g(m);
            if (!alive) return; // input for a lost server is dropped
            f = fd;
        }
        std::lock_guard g(writeLock);
        sendAll(f, frame);
    }

    void ensureRunning(Client& self) {
        std::lock_guard l(life);
        bool up, started;
        {
            std::lock_guard g(m);
            up = alive;
            // A server that has run before, or any document loaded, means a restart (reloading
            // docs) rather than a first start.
            started = pid != 0 || !docs.empty();
        }
        if (up) return;
        if (started && !options.restartOnDemand) throw ServerLost("the document view server is not running");
        if (started) self.restart();
        else startLocked();
    }

    FrameReader request(Client& self, std::string frame, Kind expected, int timeoutMs = 0) {
        ensureRunning(self);
        // A timeout of 0 or less means the configured request timeout.
        return requestRaw(std::move(frame), expected, timeoutMs > 0 ? timeoutMs : options.requestTimeoutMs);
    }

    // Gives a new document its id, loads it and keeps its state for reloads after a crash.
    DocId open(Client& self, DocState s) {
        ensureRunning(self);
        DocId id;
        {
            std::lock_guard g(m);
            // The id is taken before loading; a failed load uses it up and nothing is stored.
            id = nextDoc++;
        }
        s.info = loadLocked(id, s);
        std::lock_guard g(m);
        docs[id] = std::move(s);
        return id;
    }

    DocumentInfo loadLocked(DocId id, const DocState& s) {
        FrameWriter w(Kind::Load, 0, id);
        // A document loaded from a path sends an empty byte string.
        w.i32(s.fromPath ? 1 : 0).str(s.path).str(s.fromPath ? std::string_view() : std::string_view(s.bytes))
            .str(s.extension).str(s.lokOptions);
        FrameReader r = requestRaw(w.finish(), Kind::Loaded, options.requestTimeoutMs);
        DocumentInfo info;
        info.width = r.i32();
        info.height = r.i32();
        info.parts = r.i32();
        info.viewId = r.i32();
        return info;
    }
};

Client::Client(ClientOptions options) : d_(std::make_unique<Impl>()) { d_->options = std::move(options); }

Client::~Client() {
    try {
        // Errors while shutting down are swallowed so destruction never throws.
        shutdown();
    } catch (...) {
    }
}

void Client::setEventHandler(EventHandler handler) {
    std::lock_guard g(d_->handlerLock);
    d_->handler = std::move(handler);
}

void Client::start() {
    std::lock_guard l(d_->life);
    {
        std::lock_guard g(d_->m);
        // Does nothing while a server is alive.
        if (d_->alive) return;
    }
    d_->startLocked();
}

bool Client::running() const {
    std::lock_guard g(d_->m);
    return d_->alive;
}

int Client::serverPid() const {
    std::lock_guard g(d_->m);
    // 0 whenever no server is alive.
    return d_->alive ? d_->pid : 0;
}

std::string Client::serverVersion() const {
    std::lock_guard g(d_->m);
    return d_->version;
}

void Client::restart() {
    std::lock_guard l(d_->life);
    // The old server is killed without a shutdown request before the new one starts.
    d_->stopLocked(false);
    d_->startLocked();
    std::map<DocId, DocState> docs;
    {
        std::lock_guard g(d_->m);
        // Copied so each reload runs without holding m, which requestRaw needs.
        docs = d_->docs;
    }
    std::string failed;
    // A document that fails to reload stays in docs; its failures are joined as "2: message; 5:
    // message".
    for (auto& [id, s] : docs) {
        try {
            DocumentInfo info = d_->loadLocked(id, s);
            std::lock_guard g(d_->m);
            // A document closed during the reload is not put back.
            if (auto it = d_->docs.find(id); it != d_->docs.end()) it->second.info = info;
        } catch (const DocViewError& e) {
            failed += (failed.empty() ? "" : "; ") + std::to_string(id) + ": " + e.what();
        }
    }
    Event e;
    e.kind = EventKind::ServerRestarted;
    // Empty text means every document came back.
    e.text = failed;
    d_->emit(e);
}

void Client::shutdown() {
    std::lock_guard l(d_->life);
    d_->stopLocked(true);
}

DocId Client::load(std::string bytes, const std::string& extension, const std::string& lokOptions) {
    DocState s;
    s.bytes = std::move(bytes);
    s.extension = extension;
    s.lokOptions = lokOptions;
    return d_->open(*this, std::move(s));
}

DocId Client::loadFile(const std::string& path, const std::string& lokOptions) {
    DocState s;
    s.fromPath = true;
    // The absolute path is stored so a reload after a restart finds the same file whatever the
    // working folder.
    s.path = absolutePath(path);
    s.lokOptions = lokOptions;
    auto dot = path.find_last_of('.');
    // The extension is passed as written, not lowercased.
    s.extension = dot == std::string::npos ? "" : path.substr(dot + 1);
    if (!fileExists(s.path)) throw DocViewError("cannot read \"" + path + "\"");
    return d_->open(*this, std::move(s));
}

DocumentInfo Client::info(DocId doc) const {
    std::lock_guard g(d_->m);
    auto it = d_->docs.find(doc);
    if (it == d_->docs.end()) throw DocViewError("no document " + std::to_string(doc) + " in the view");
    return it->second.info;
}

std::vector<Rect> Client::pageRectangles(DocId doc) {
    std::string text =
        d_->request(*this, FrameWriter(Kind::PageRectangles, 0, doc).finish(), Kind::TextReply).str();
    std::vector<Rect> out;
    std::size_t start = 0;
    // The reply is "x, y, w, h" groups separated by ';': "0, 0, 100, 200; 0, 210, 100, 200" gives
    // two rectangles; a group that does not parse as four numbers is skipped.
    while (start < text.size()) {
        std::size_t end = text.find(';', start);
        std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        long v[4];
        if (std::sscanf(part.c_str(), " %ld , %ld , %ld , %ld", &v[0], &v[1], &v[2], &v[3]) == 4)
            out.push_back(Rect{static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]),
                               static_cast<std::int32_t>(v[2]), static_cast<std::int32_t>(v[3])});
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

std::vector<DocId> Client::documents() const {
    std::lock_guard g(d_->m);
    std::vector<DocId> out;
    for (auto& [id, s] : d_->docs) out.push_back(id);
    return out;
}

void Client::close(DocId doc) {
    {
        std::lock_guard g(d_->m);
        // An unknown id does nothing; the document is forgotten before the server is told.
        if (!d_->docs.erase(doc)) return;
        if (!d_->alive) return; // nothing to close in a lost server
    }
    try {
        // A lost server is ignored here; other errors reach the caller after the document is
        // already forgotten.
        d_->requestRaw(FrameWriter(Kind::Close, 0, doc).finish(), Kind::Ok, d_->options.requestTimeoutMs);
    } catch (const ServerLost&) {
    }
}

Tile Client::paint(DocId doc, int canvasWidth, int canvasHeight, Rect area) {
    // Each side 1 to 16384 and at most 2^26 pixels: 8192x8192 (67,108,864) passes, 16384x8192
    // raises.
    if (canvasWidth <= 0 || canvasHeight <= 0 || canvasWidth > 16384 || canvasHeight > 16384 ||
        std::int64_t(canvasWidth) * canvasHeight > (std::int64_t(1) << 26))
        throw DocViewError("a tile of " + std::to_string(canvasWidth) + "x" + std::to_string(canvasHeight) +
                           " pixels");
    FrameWriter w(Kind::Paint, 0, doc);
    w.i32(canvasWidth).i32(canvasHeight).i32(area.x).i32(area.y).i32(area.width).i32(area.height);
    FrameReader r = d_->request(*this, w.finish(), Kind::Tile);
    Tile t;
    t.width = r.i32();
    t.height = r.i32();
    t.pixels = r.takeBytes();
    // Four bytes per pixel: a 256x256 tile must bring 262,144 bytes.
    if (t.width <= 0 || t.height <= 0 || t.pixels.size() != std::size_t(t.width) * std::size_t(t.height) * 4)
        throw DocViewError("the document view server sent a tile of the wrong size");
    return t;
}

void Client::postKey(DocId doc, KeyType type, int charCode, int keyCode) {
    // Input is posted without waiting and dropped while the server is lost.
    d_->postRaw(FrameWriter(Kind::Key, 0, doc).i32(static_cast<int>(type)).i32(charCode).i32(keyCode).finish());
}

void Client::postMouse(DocId doc, MouseType type, int x, int y, int count, int buttons, int modifiers) {
    FrameWriter w(Kind::Mouse, 0, doc);
    w.i32(static_cast<int>(type)).i32(x).i32(y).i32(count).i32(buttons).i32(modifiers);
    d_->postRaw(w.finish());
}

void Client::postText(DocId doc, const std::string& text) {
    d_->postRaw(FrameWriter(Kind::Text, 0, doc).str(text).finish());
}

void Client::setClientArea(DocId doc, Rect area) {
    d_->postRaw(FrameWriter(Kind::ClientArea, 0, doc).i32(area.x).i32(area.y).i32(area.width).i32(area.height).finish());
}

void Client::command(DocId doc, const std::string& command, const std::string& jsonArgs, bool notify) {
    d_->request(*this, FrameWriter(Kind::Command, 0, doc).str(command).str(jsonArgs).i32(notify ? 1 : 0).finish(),
                Kind::Ok);
}

std::string Client::commandValues(DocId doc, const std::string& command) {
    return d_->request(*this, FrameWriter(Kind::CommandValues, 0, doc).str(command).finish(), Kind::TextReply).str();
}

std::string Client::textSelection(DocId doc, const std::string& mimeType) {
    return d_->request(*this, FrameWriter(Kind::TextSelection, 0, doc).str(mimeType).finish(), Kind::TextReply).str();
}

std::string Client::save(DocId doc, Format format, const std::string& filterOptions) {
    FrameReader r = d_->request(
        *this, FrameWriter(Kind::Save, 0, doc).str(formatName(format)).str("").str(filterOptions).finish(),
        Kind::Saved);
    std::string bytes = r.takeBytes();
    // A docx save becomes what a restart reloads, so the document comes back as saved rather than
    // as first loaded.
    if (format == Format::Docx) {
        std::lock_guard g(d_->m);
        if (auto it = d_->docs.find(doc); it != d_->docs.end()) {
            it->second.fromPath = false;
            it->second.bytes = bytes;
            it->second.extension = "docx";
        }
    }
    return bytes;
}

void Client::saveFile(DocId doc, const std::string& path, Format format, const std::string& filterOptions) {
    // The path is made absolute, since the server does not share this process's working folder.
    d_->request(*this,
                FrameWriter(Kind::Save, 0, doc).str(formatName(format)).str(absolutePath(path)).str(filterOptions).finish(),
                Kind::Saved);
}

bool Client::runMacro(DocId doc, const std::string& url) {
    // The server's integer answer, nonzero meaning true.
    return d_->request(*this, FrameWriter(Kind::RunMacro, 0, doc).str(url).finish(), Kind::Ok).i32() != 0;
}

void Client::closeDialog(DocId doc, int windowId) {
    d_->request(*this, FrameWriter(Kind::CloseDialog, 0, doc).i32(windowId).finish(), Kind::Ok);
}

void Client::sync(DocId doc) { d_->request(*this, FrameWriter(Kind::Sync, 0, doc).finish(), Kind::Ok); }

std::string convertBytes(const std::string& bytes, const std::string& fromExtension, Format to,
                         const ClientOptions& options) {
    // A client of its own: the server starts with the load and is shut down by the client's
    // destructor, even when save throws.
    Client client(options);
    DocId id = client.load(bytes, fromExtension);
    std::string out = client.save(id, to);
    client.close(id);
    return out;
}

} // namespace bb::docview
