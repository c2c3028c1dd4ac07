// The client of the view server bidbook-docview: starts it on demand, sends
// requests, delivers its events, and outlives its crashes (restart and
// reload). Protocol: docs/docview-protocol.md. Plain C++ (POSIX sockets and
// one reader thread), used by the command-line tool and the desktop program.
#pragma once

#include "platform/docview/protocol.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace bb::docview {

using DocId = std::uint32_t; // chosen by the client, kept across restarts; 0 is none

// A request the server refused or could not do (the message says why).
class DocViewError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The server died (or stopped answering) during a call. The client is still
// usable: the next request starts a new server and reloads the documents.
class ServerLost : public DocViewError {
public:
    using DocViewError::DocViewError;
};

enum class EventKind {
    Invalidate,      // rects (empty: the whole document)
    Cursor,          // rects[0] the cursor, flag = visible
    Selection,       // rects (empty: none)
    StateChanged,    // text ".uno:Bold=true" or JSON
    DocumentSize,    // rects[0].width/height
    Modified,        // flag
    CommandResult,   // text JSON
    Dialog,          // code = window id, text = action, detail = JSON, flag = closed by the server
    Callback,        // code = LibreOfficeKit callback type, text = payload
    ServerLost,      // doc 0; text says what happened. Show it; the documents come back on restart
    ServerRestarted, // doc 0; every open document was reloaded from its last bytes
};

struct Event {
    EventKind kind{};
    DocId doc = 0;
    std::vector<Rect> rects;
    bool flag = false;
    int code = 0;
    std::string text;
    std::string detail;
};

// BGRA premultiplied pixels, width*4 bytes a row (QImage::Format_ARGB32_Premultiplied).
struct Tile {
    int width = 0;
    int height = 0;
    std::string pixels;
};

struct DocumentInfo {
    int width = 0;  // twips
    int height = 0; // twips
    int parts = 0;
    int viewId = 0;
};

enum class Format { Docx, Pdf, Doc, Odt };
// "docx", "pdf", "doc", "odt".
const char* formatName(Format f);
// By a path's extension (case-insensitive); throws DocViewError for others.
Format formatForPath(const std::string& path);

enum class KeyType { Input = 0, Up = 1 };
// LibreOfficeKit's key codes (VCL's) for postKey; modifiers are added to them.
// A letter key is 512 + its index in the alphabet, a digit 256 + the digit.
namespace keys {
inline constexpr int Down = 1024, Up = 1025, Left = 1026, Right = 1027, Home = 1028, End = 1029, PageUp = 1030,
                     PageDown = 1031, Return = 1280, Escape = 1281, Tab = 1282, Backspace = 1283, Space = 1284,
                     Insert = 1285, Delete = 1286;
inline constexpr int Shift = 0x1000, Ctrl = 0x2000, Alt = 0x4000;
} // namespace keys
enum class MouseType { Down = 0, Up = 1, Move = 2 };

struct ClientOptions {
    // The server executable; empty: "bidbook-docview" beside this executable.
    std::string serverPath;
    // Scratch folder holding the LibreOffice profile; empty: "~DocViewTmp/"
    // under the program folder.
    std::string scratchFolder;
    int requestTimeoutMs = 60000; // every synchronous request
    int startTimeoutMs = 60000;   // server start up to its Hello reply
    // Restart a lost server at the next request (else only restart() does).
    bool restartOnDemand = true;
};

class Client {
public:
    using EventHandler = std::function<void(const Event&)>;

    explicit Client(ClientOptions options = {});
    ~Client(); // shuts the server down (or kills it when it does not answer)
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Called on the client's reader thread; must not make synchronous requests.
    void setEventHandler(EventHandler handler);

    // Starts the server when none runs (requests do this on demand).
    void start();
    bool running() const;
    int serverPid() const; // 0 when none
    // A new server (the old one killed if alive) with every open document
    // reloaded from its last bytes.
    void restart();
    void shutdown();

    // Loads a document (its content type found by LibreOffice; `extension`
    // helps for bytes: "docx", "doc", "odt"). Keeps the bytes for a restart.
    DocId load(std::string bytes, const std::string& extension = "docx", const std::string& lokOptions = {});
    DocId loadFile(const std::string& path, const std::string& lokOptions = {});
    DocumentInfo info(DocId doc) const;
    // Each page's rectangle in the document (twips), first page first.
    std::vector<Rect> pageRectangles(DocId doc);
    std::vector<DocId> documents() const;
    void close(DocId doc);

    Tile paint(DocId doc, int canvasWidth, int canvasHeight, Rect area);
    void postKey(DocId doc, KeyType type, int charCode, int keyCode);
    void postMouse(DocId doc, MouseType type, int x, int y, int count = 1, int buttons = 1, int modifiers = 0);
    void postText(DocId doc, const std::string& text); // as .uno:InsertText
    void setClientArea(DocId doc, Rect area);
    void command(DocId doc, const std::string& command, const std::string& jsonArgs = {}, bool notify = false);
    std::string commandValues(DocId doc, const std::string& command);
    std::string textSelection(DocId doc, const std::string& mimeType = "text/plain;charset=utf-8");
    // Bytes of the document in a format; a .docx also becomes the bytes a
    // restart reloads.
    std::string save(DocId doc, Format format, const std::string& filterOptions = {});
    void saveFile(DocId doc, const std::string& path, Format format, const std::string& filterOptions = {});
    bool runMacro(DocId doc, const std::string& url);
    void closeDialog(DocId doc, int windowId);
    // Returns once keys posted so far have been taken in by the document.
    void sync(DocId doc);

    // LibreOffice's version information (JSON) of the running server.
    std::string serverVersion() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Converts a document between formats through a server of its own (the
// command-line tool's `doc convert` and the engine's .doc import hook).
std::string convertBytes(const std::string& bytes, const std::string& fromExtension, Format to,
                         const ClientOptions& options = {});

} // namespace bb::docview
