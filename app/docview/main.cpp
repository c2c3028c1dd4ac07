// bidbook-docview: the view server, the only code that links LibreOffice.
// One LibreOfficeKit office per process, driven by the protocol of
// docs/docview-protocol.md on the socket the client passed as --fd. A crash
// here costs the client one restart, never its own process.
#define LOK_USE_UNSTABLE_API
#include <LibreOfficeKit/LibreOfficeKit.hxx>
#include <LibreOfficeKit/LibreOfficeKitEnums.h>
#include <LibreOfficeKit/LibreOfficeKitInit.h>

#include "guard_profile.h"
#include "common/text.h"
#include "platform/docview/protocol.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace bb::docview {
namespace {

const char* kInstallPath = "/usr/lib/libreoffice/program";

// ---- Outgoing messages: one writer thread, so LibreOffice's thread never
// blocks on the socket and replies and events keep their order.
class Outbox {
public:
    explicit Outbox(int fd) : fd_(fd), thread_([this] { run(); }) {}
    void push(std::string frame) {
        {
            std::lock_guard g(m_);
            q_.push_back(std::move(frame));
        }
        cv_.notify_one();
    }
    // Waits until everything queued so far has been written.
    void drain() {
        std::unique_lock g(m_);
        cv_.wait_for(g, std::chrono::seconds(5), [&] { return q_.empty() && !busy_; });
    }

private:
    void run() {
        for (;;) {
            std::string frame;
            {
                std::unique_lock g(m_);
                cv_.wait(g, [&] { return !q_.empty(); });
                frame = std::move(q_.front());
                q_.pop_front();
                busy_ = true;
            }
            if (!sendAll(fd_, frame)) _exit(0); // the client is gone
            {
                std::lock_guard g(m_);
                busy_ = false;
            }
            cv_.notify_all();
        }
    }
    int fd_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::string> q_;
    bool busy_ = false;
    std::thread thread_;
};

Outbox* outbox = nullptr;

// ---- Small parsers for LibreOfficeKit's payloads.

// "x, y, w, h[, part]" (or the "rectangle" member of a JSON payload).
bool parseRect(const std::string& s, Rect& r) {
    long v[4];
    const char* p = s.c_str();
    for (int i = 0; i < 4; ++i) {
        while (*p == ' ' || *p == ',') ++p;
        char* end = nullptr;
        v[i] = std::strtol(p, &end, 10);
        if (end == p) return false;
        p = end;
    }
    r = Rect{static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]), static_cast<std::int32_t>(v[2]),
             static_cast<std::int32_t>(v[3])};
    return true;
}

// The string value of a top-level "key" in a JSON object, or "".
std::string jsonMember(const std::string& json, const std::string& key) {
    std::string needle = "\"" + key + "\"";
    auto at = json.find(needle);
    if (at == std::string::npos) return {};
    at = json.find(':', at + needle.size());
    if (at == std::string::npos) return {};
    ++at;
    while (at < json.size() && json[at] == ' ') ++at;
    if (at < json.size() && json[at] == '"') {
        auto end = json.find('"', at + 1);
        return end == std::string::npos ? std::string() : json.substr(at + 1, end - at - 1);
    }
    auto end = json.find_first_of(",}", at);
    return json.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string fileUrl(const std::string& path) {
    std::string out = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char b[4];
            std::snprintf(b, sizeof b, "%%%02X", c);
            out += b;
        }
    }
    return out;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// ---- Documents.

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Doc {
    std::uint32_t id = 0;
    // LibreOffice finishes opening a document on its own thread after the
    // load returns; a command dispatched before that is lost. The document is
    // taken as ready once its callbacks have been quiet for a moment.
    std::atomic<std::int64_t> lastCallback{0};
    std::int64_t loadedAt = 0;
    bool ready = false;
    // Commands dispatched and not yet reported done (by name); results the
    // client did not ask for are not forwarded.
    std::mutex resultLock;
    std::condition_variable resultCv;
    std::map<std::string, int> awaited;
    std::map<std::string, int> forwarded;
    std::unique_ptr<lok::Document> lok;
    int viewId = 0;
    std::string tempFile; // the loaded bytes, removed once LibreOffice has read them
    std::string url;      // the file URL LibreOffice loaded it from (the edit guard finds it by it)
    Rect cursor;
};

std::mutex docsLock; // guards the map against the dialog closer
std::map<std::uint32_t, std::unique_ptr<Doc>> docs;

// Posted keys not yet seen to take effect (see "Order of input").
std::mutex inputLock;
std::condition_variable inputCv;
std::uint64_t keysPosted = 0, keysSeen = 0;

// Dialog windows to close, handed to a thread of their own: the thread that
// posted the command may be inside the dialog's loop.
std::mutex dialogLock;
std::condition_variable dialogCv;
std::deque<std::pair<std::uint32_t, unsigned>> dialogsToClose;

void sendEvent(FrameWriter& w) { outbox->push(w.finish()); }

void onCallback(int type, const char* payloadC, void* data) {
    auto* doc = static_cast<Doc*>(data);
    std::string payload = payloadC ? payloadC : "";
    doc->lastCallback = nowMs();
    const std::uint32_t id = doc->id;
    auto seenInput = [] {
        std::lock_guard g(inputLock);
        keysSeen = keysPosted;
        inputCv.notify_all();
    };
    switch (type) {
    case LOK_CALLBACK_INVALIDATE_TILES: {
        FrameWriter w(Kind::Invalidate, 0, id);
        Rect r;
        std::vector<Rect> rs;
        if (payload.rfind("EMPTY", 0) != 0 && parseRect(payload, r)) rs.push_back(r);
        w.rects(rs);
        sendEvent(w);
        seenInput();
        return;
    }
    case LOK_CALLBACK_INVALIDATE_VISIBLE_CURSOR: {
        std::string rect = payload.rfind("{", 0) == 0 ? jsonMember(payload, "rectangle") : payload;
        Rect r;
        if (parseRect(rect, r)) doc->cursor = r;
        FrameWriter w(Kind::Cursor, 0, id);
        w.i32(1).rects({doc->cursor});
        sendEvent(w);
        seenInput();
        return;
    }
    case LOK_CALLBACK_CURSOR_VISIBLE: {
        FrameWriter w(Kind::Cursor, 0, id);
        w.i32(payload == "true" ? 1 : 0).rects({doc->cursor});
        sendEvent(w);
        return;
    }
    case LOK_CALLBACK_TEXT_SELECTION: {
        std::vector<Rect> rs;
        std::stringstream ss(payload);
        std::string part;
        while (std::getline(ss, part, ';')) {
            Rect r;
            if (parseRect(part, r)) rs.push_back(r);
        }
        FrameWriter w(Kind::Selection, 0, id);
        w.rects(rs);
        sendEvent(w);
        seenInput();
        return;
    }
    case LOK_CALLBACK_STATE_CHANGED: {
        FrameWriter w(Kind::StateChanged, 0, id);
        w.str(payload);
        sendEvent(w);
        const std::string modified = ".uno:ModifiedStatus=";
        if (payload.rfind(modified, 0) == 0) {
            FrameWriter m(Kind::Modified, 0, id);
            m.i32(payload.substr(modified.size()) == "true" ? 1 : 0);
            sendEvent(m);
        }
        return;
    }
    case LOK_CALLBACK_DOCUMENT_SIZE_CHANGED: {
        Rect r;
        std::string twice = payload + ", 0, 0";
        if (!parseRect(twice, r)) return;
        FrameWriter w(Kind::DocumentSize, 0, id);
        w.i32(r.x).i32(r.y);
        sendEvent(w);
        return;
    }
    case LOK_CALLBACK_UNO_COMMAND_RESULT: {
        std::string name = jsonMember(payload, "commandName");
        bool forward = true;
        {
            std::lock_guard g(doc->resultLock);
            if (doc->awaited[name] > 0) {
                --doc->awaited[name];
                if (doc->forwarded[name] > 0) --doc->forwarded[name];
                else forward = false;
            }
            doc->resultCv.notify_all();
        }
        if (forward) {
            FrameWriter w(Kind::CommandResult, 0, id);
            w.str(payload);
            sendEvent(w);
        }
        return;
    }
    case LOK_CALLBACK_WINDOW:
    case LOK_CALLBACK_JSDIALOG: {
        // The sidebar describes itself this way; it is no dialog and the
        // program has its own panels.
        if (type == LOK_CALLBACK_JSDIALOG && jsonMember(payload, "jsontype") == "sidebar") return;
        std::string action = type == LOK_CALLBACK_JSDIALOG ? "jsdialog" : jsonMember(payload, "action");
        std::string idText = jsonMember(payload, "id");
        unsigned windowId = static_cast<unsigned>(std::strtoul(idText.c_str(), nullptr, 10));
        bool close = windowId != 0 && (action == "created" || action == "jsdialog");
        FrameWriter w(Kind::Dialog, 0, id);
        w.i32(static_cast<std::int32_t>(windowId)).str(action).str(payload).i32(close ? 1 : 0);
        sendEvent(w);
        if (close) {
            std::lock_guard g(dialogLock);
            dialogsToClose.emplace_back(id, windowId);
            dialogCv.notify_one();
        }
        return;
    }
    default: {
        FrameWriter w(Kind::Callback, 0, id);
        w.i32(type).str(payload);
        sendEvent(w);
        return;
    }
    }
}

void dialogCloser() {
    for (;;) {
        std::pair<std::uint32_t, unsigned> item;
        {
            std::unique_lock g(dialogLock);
            dialogCv.wait(g, [] { return !dialogsToClose.empty(); });
            item = dialogsToClose.front();
            dialogsToClose.pop_front();
        }
        std::lock_guard g(docsLock);
        auto it = docs.find(item.first);
        if (it != docs.end()) {
            it->second->lok->setView(it->second->viewId);
            it->second->lok->postWindow(item.second, LOK_WINDOW_CLOSE);
        }
    }
}

void awaitReady(Doc& d) {
    while (!d.ready) {
        std::int64_t now = nowMs();
        if (now - std::max<std::int64_t>(d.lastCallback, d.loadedAt) >= 150 || now - d.loadedAt > 3000) {
            d.ready = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Dispatches a command and waits (bounded) until LibreOffice reports it done:
// a dispatch returns before the command has run, and a command dispatched
// too early after loading is dropped without a word unless a result was asked
// for. Later requests therefore see its effect.
void dispatchAndWait(Doc& d, const std::string& command, const std::string& args, bool forward) {
    {
        std::lock_guard g(d.resultLock);
        ++d.awaited[command];
        if (forward) ++d.forwarded[command];
    }
    d.lok->postUnoCommand(command.c_str(), args.empty() ? nullptr : args.c_str(), true);
    std::unique_lock g(d.resultLock);
    bool done = d.resultCv.wait_for(g, std::chrono::seconds(5), [&] { return d.awaited[command] == 0 || d.awaited[command] < 0; });
    if (!done) {
        // Give up waiting; a late result is then not taken for a later one's.
        --d.awaited[command];
        if (forward) --d.forwarded[command];
    }
}

// Waits (bounded) until the keys posted so far have shown an effect, so a
// command that LibreOffice runs at once cannot overtake them.
void awaitPostedKeys() {
    std::unique_lock g(inputLock);
    inputCv.wait_for(g, std::chrono::milliseconds(500), [] { return keysSeen >= keysPosted; });
    keysSeen = keysPosted;
}

class Server {
public:
    Server(lok::Office* office, std::string scratch) : office_(office), scratch_(std::move(scratch)) {}

    void handle(FrameReader& in) {
        const std::uint32_t seq = in.seq();
        try {
            dispatch(in);
        } catch (const ProtocolError&) {
            throw;
        } catch (const std::exception& e) {
            if (!isPosted(in.kind())) outbox->push(FrameWriter(Kind::Error, seq, in.doc()).str(e.what()).finish());
        }
    }

private:
    // The document a request names, made current; input and commands wait
    // until it has finished opening, painting need not.
    Doc& doc(std::uint32_t id, bool forInput = true) {
        auto it = docs.find(id);
        if (it == docs.end()) throw std::runtime_error("no document " + std::to_string(id) + " is loaded");
        if (forInput) awaitReady(*it->second);
        it->second->lok->setView(it->second->viewId);
        return *it->second;
    }

    void ok(const FrameReader& in, int value = 0) { outbox->push(FrameWriter(Kind::Ok, in.seq(), in.doc()).i32(value).finish()); }

    std::string tempPath(const std::string& ext) {
        return scratch_ + "doc-" + std::to_string(getpid()) + "-" + std::to_string(++tempCounter_) + "." + ext;
    }

    void dispatch(FrameReader& in) {
        const std::uint32_t seq = in.seq(), id = in.doc();

        switch (in.kind()) {
        case Kind::Hello: {
            int version = in.i32();
            if (version != kProtocolVersion)
                throw std::runtime_error("protocol version " + std::to_string(version) + " is not spoken here (" +
                                         std::to_string(kProtocolVersion) + ")");
            char* info = office_->getVersionInfo();
            std::string v = info ? info : "";
            std::free(info);
            outbox->push(FrameWriter(Kind::HelloReply, seq, 0).i32(kProtocolVersion).i32(getpid()).str(v).finish());
            return;
        }
        case Kind::Load: {
            if (docs.count(id)) throw std::runtime_error("document " + std::to_string(id) + " is already loaded");
            int flags = in.i32();
            std::string path = in.str();
            std::string data = in.takeBytes();
            std::string ext = lower(in.str());
            std::string options = in.str();
            if (options.empty()) options = "Language=zh-CN";
            auto d = std::make_unique<Doc>();
            d->id = id;
            if (!(flags & 1)) {
                if (ext != "docx" && ext != "doc" && ext != "odt" && ext != "rtf") ext = "docx";
                path = tempPath(ext);
                std::ofstream f(path, std::ios::binary);
                f.write(data.data(), static_cast<std::streamsize>(data.size()));
                if (!f.flush()) throw std::runtime_error("cannot write the document to " + path);
                d->tempFile = path;
            }
            d->url = fileUrl(path);
            d->lok.reset(office_->documentLoad(d->url.c_str(), options.c_str()));
            // LibreOffice has read the bytes; the file goes now, so no crash
            // can leave it behind.
            if (!d->tempFile.empty()) std::remove(d->tempFile.c_str());
            if (!d->lok) {
                char* err = office_->getError();
                std::string msg = err && *err ? err : "LibreOffice could not open the document";
                std::free(err);
                throw std::runtime_error(msg);
            }
            if (d->lok->getDocumentType() != LOK_DOCTYPE_TEXT) {
                throw std::runtime_error("not a text document");
            }
            d->lok->initializeForRendering("{}");
            d->viewId = d->lok->getView();
            Doc* raw = d.get();
            d->loadedAt = nowMs();
            d->lok->registerCallback(onCallback, raw);
            long w = 0, h = 0;
            d->lok->getDocumentSize(&w, &h);
            int parts = d->lok->getParts();
            {
                std::lock_guard g(docsLock);
                docs[id] = std::move(d);
            }
            outbox->push(FrameWriter(Kind::Loaded, seq, id)
                             .i32(static_cast<int>(w)).i32(static_cast<int>(h)).i32(parts).i32(raw->viewId)
                             .finish());
            return;
        }
        case Kind::Paint: {
            int cw = in.i32(), ch = in.i32();
            Rect r{in.i32(), in.i32(), in.i32(), in.i32()};
            // At most 64 million pixels (256 MiB) a tile, so a bad request
            // cannot make the server allocate without bound.
            if (cw <= 0 || ch <= 0 || cw > 16384 || ch > 16384 || std::int64_t(cw) * ch > (std::int64_t(1) << 26) ||
                r.width <= 0 || r.height <= 0)
                throw std::runtime_error("a tile of the wrong size");
            Doc& d = doc(id, false);
            std::string pixels(std::size_t(cw) * std::size_t(ch) * 4, '\0');
            d.lok->paintTile(reinterpret_cast<unsigned char*>(pixels.data()), cw, ch, r.x, r.y, r.width, r.height);
            outbox->push(FrameWriter(Kind::Tile, seq, id).i32(cw).i32(ch).str(pixels).finish());
            return;
        }
        case Kind::Key: {
            int type = in.i32(), charCode = in.i32(), keyCode = in.i32();
            Doc& d = doc(id);
            if (type == 0) {
                std::lock_guard g(inputLock);
                ++keysPosted;
            }
            d.lok->postKeyEvent(type == 0 ? LOK_KEYEVENT_KEYINPUT : LOK_KEYEVENT_KEYUP, charCode, keyCode);
            return;
        }
        case Kind::Mouse: {
            int type = in.i32(), x = in.i32(), y = in.i32(), count = in.i32(), buttons = in.i32(), mods = in.i32();
            static const int types[] = {LOK_MOUSEEVENT_MOUSEBUTTONDOWN, LOK_MOUSEEVENT_MOUSEBUTTONUP,
                                        LOK_MOUSEEVENT_MOUSEMOVE};
            if (type < 0 || type > 2) throw std::runtime_error("an unknown mouse event");
            Doc& d = doc(id);
            if (type == 0) {
                std::lock_guard g(inputLock);
                ++keysPosted; // a click moves the cursor as a key does
            }
            d.lok->postMouseEvent(types[type], x, y, count, buttons, mods);
            return;
        }
        case Kind::Text: {
            std::string text = in.str();
            Doc& d = doc(id);
            awaitPostedKeys();
            std::string args = R"({"Text":{"type":"string","value":)" + jsonString(text) + "}}";
            dispatchAndWait(d, ".uno:InsertText", args, false);
            return;
        }
        case Kind::ClientArea: {
            Rect r{in.i32(), in.i32(), in.i32(), in.i32()};
            doc(id, false).lok->setClientVisibleArea(r.x, r.y, r.width, r.height);
            return;
        }
        case Kind::Command: {
            std::string command = in.str(), args = in.str();
            bool notify = in.i32() != 0;
            if (lower(command).rfind(".uno:editdoc", 0) == 0)
                throw std::runtime_error(".uno:EditDoc is refused: it crashes LibreOffice 7.4");
            if (command.rfind(".uno:", 0) != 0) throw std::runtime_error("not a .uno: command: " + command);
            Doc& d = doc(id);
            awaitPostedKeys();
            dispatchAndWait(d, command, args, notify);
            ok(in);
            return;
        }
        case Kind::Save: {
            std::string format = lower(in.str()), path = in.str(), filter = in.str();
            if (format != "docx" && format != "pdf" && format != "doc" && format != "odt")
                throw std::runtime_error("cannot save as \"" + format + "\"");
            Doc& d = doc(id);
            awaitPostedKeys();
            bool toBytes = path.empty();
            if (toBytes) path = tempPath(format);
            bool saved = d.lok->saveAs(fileUrl(path).c_str(), format.c_str(), filter.empty() ? nullptr : filter.c_str());
            std::string bytes;
            if (saved && toBytes) {
                std::ifstream f(path, std::ios::binary);
                bytes.assign(std::istreambuf_iterator<char>(f), {});
            }
            if (toBytes) std::remove(path.c_str());
            if (!saved) {
                char* err = office_->getError();
                std::string msg = err && *err ? err : "LibreOffice could not save the document";
                std::free(err);
                throw std::runtime_error(msg);
            }
            outbox->push(FrameWriter(Kind::Saved, seq, id).str(bytes).finish());
            return;
        }
        case Kind::RunMacro: {
            std::string url = in.str();
            if (id) {
                // "$(DOCURL)" stands for the document's file URL: the edit guard's macros take it.
                const std::string& docUrl = doc(id).url;
                for (std::size_t at; (at = url.find("$(DOCURL)")) != std::string::npos;) url.replace(at, 9, docUrl);
            }
            awaitPostedKeys();
            ok(in, office_->runMacro(url.c_str()) ? 1 : 0);
            return;
        }
        case Kind::CommandValues: {
            std::string command = in.str();
            Doc& d = doc(id);
            awaitPostedKeys();
            char* v = d.lok->getCommandValues(command.c_str());
            std::string text = v ? v : "";
            std::free(v);
            outbox->push(FrameWriter(Kind::TextReply, seq, id).str(text).finish());
            return;
        }
        case Kind::TextSelection: {
            std::string mime = in.str();
            Doc& d = doc(id);
            awaitPostedKeys();
            char* used = nullptr;
            char* v = d.lok->getTextSelection(mime.c_str(), &used);
            std::string text = v ? v : "";
            std::free(v);
            std::free(used);
            outbox->push(FrameWriter(Kind::TextReply, seq, id).str(text).finish());
            return;
        }
        case Kind::CloseDialog: {
            int window = in.i32();
            doc(id).lok->postWindow(static_cast<unsigned>(window), LOK_WINDOW_CLOSE);
            ok(in);
            return;
        }
        case Kind::PageRectangles: {
            Doc& d = doc(id, false);
            awaitPostedKeys();
            char* v = d.lok->getPartPageRectangles();
            std::string text = v ? v : "";
            std::free(v);
            outbox->push(FrameWriter(Kind::TextReply, seq, id).str(text).finish());
            return;
        }
        case Kind::Sync:
            if (id) doc(id);
            awaitPostedKeys();
            ok(in);
            return;
        case Kind::Close: {
            std::unique_ptr<Doc> d;
            {
                std::lock_guard g(docsLock);
                auto it = docs.find(id);
                if (it != docs.end()) {
                    d = std::move(it->second);
                    docs.erase(it);
                }
            }
            if (d) d->lok.reset();
            ok(in);
            return;
        }
        case Kind::Shutdown: {
            // An orderly end keeps the profile whole for the next start.
            std::lock_guard g(docsLock);
            for (auto& [docId, d] : docs) d->lok.reset();
            docs.clear();
            delete office_;
            ok(in);
            outbox->drain();
            _exit(0);
        }
        default:
            throw std::runtime_error("an unknown request " + std::to_string(static_cast<int>(in.kind())));
        }
    }

public:
    // Leaves at once when the client is gone: nothing here is unsaved (the
    // client holds the documents).
    [[noreturn]] void finish(int code) { _exit(code); }

private:
    lok::Office* office_;
    std::string scratch_;
    unsigned tempCounter_ = 0;
};

std::string executableFolder() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    std::string p(buf, static_cast<std::size_t>(n));
    return p.substr(0, p.rfind('/') + 1);
}

int usage() {
    std::fprintf(stderr, "usage: bidbook-docview --fd N --profile DIR [--fonts FILE] [--install DIR]\n"
                         "The document view server; the program starts it, a person does not.\n");
    return 2;
}

} // namespace
} // namespace bb::docview

int main(int argc, char** argv) {
    using namespace bb::docview;
    int fd = -1;
    std::string profile, fonts, install = kInstallPath;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--fd") fd = std::atoi(argv[i + 1]);
        else if (a == "--profile") profile = argv[i + 1];
        else if (a == "--fonts") fonts = argv[i + 1];
        else if (a == "--install") install = argv[i + 1];
        else return usage();
    }
    if (fd < 0 || profile.empty()) return usage();
    std::signal(SIGPIPE, SIG_IGN);
    if (profile.back() == '/') profile.pop_back();
    const std::string scratch = profile.substr(0, profile.rfind('/') + 1);

    // Fonts the documents name map to Debian's fonts through our own
    // configuration; it includes the system's, so everything else stays.
    if (fonts.empty()) fonts = executableFolder() + "docview/fonts.conf";
    if (access(fonts.c_str(), R_OK) == 0) setenv("FONTCONFIG_FILE", fonts.c_str(), 1);
    // LibreOffice's own chatter goes to a log beside the profile.
    if (FILE* log = std::freopen((scratch + "docview.log").c_str(), "w", stderr)) (void)log;

    // The edit guard (a dispatch interceptor for documents with editable
    // ranges and read-only views) goes into the profile before LibreOffice reads it.
    bb::docview::installEditGuard(profile, executableFolder() + "docview/guard/", install);

    outbox = new Outbox(fd);
    const std::int64_t t0 = nowMs();
    std::unique_ptr<lok::Office> office(lok::lok_cpp_init(install.c_str(), fileUrl(profile).c_str()));
    std::fprintf(stderr, "bidbook-docview %d: LibreOffice started in %lld ms\n", getpid(),
                 static_cast<long long>(nowMs() - t0));
    if (!office) {
        std::fprintf(stderr, "LibreOfficeKit could not start from %s\n", install.c_str());
        // Answer the greeting with the reason, so the client can say it.
        std::string body;
        if (readFrame(fd, body, 10000)) {
            FrameReader in(std::move(body));
            outbox->push(FrameWriter(Kind::Error, in.seq(), 0).str("LibreOffice could not start from " + install).finish());
            outbox->drain();
        }
        _exit(1);
    }
    std::thread(dialogCloser).detach();
    Server server(office.release(), scratch);
    std::string body;
    for (;;) {
        try {
            if (!readFrame(fd, body, -1)) server.finish(0); // the client is gone
            FrameReader in(std::move(body));
            server.handle(in);
        } catch (const ProtocolError& e) {
            std::fprintf(stderr, "bad message: %s\n", e.what());
            server.finish(1);
        }
    }
}
