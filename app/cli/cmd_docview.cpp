// Commands through the document view server: a PDF, a page as a picture, or
// a conversion between Word, OpenDocument and PDF without the desktop.
#include "cli.h"

#include "common/file_util.h"
#include "platform/docview/client.h"
#include "platform/wordproc/legacy_word.h"

#include <QImage>

#include <cmath>
#include <iostream>

namespace bb::cli {
namespace {

using docview::Client;
using docview::DocViewError;
using docview::Format;

std::string readInput(const std::string& path) {
    // Reads at most 2^30 bytes; when readFile gives no result the command stops, naming the file.
    auto bytes = readFile(path, std::uint64_t(1) << 30);
    if (!bytes) throw CliError("cannot read \"" + path + "\"");
    return *bytes;
}

// The document's format by its first bytes (a Word 97-2003 compound file, a
// zip package, anything else by its extension).
std::string extensionOf(const std::string& path, const std::string& bytes) {
    // The compound-file signature wins over the name, so a Word 97-2003 file named .docx still
    // loads as doc.
    if (bytes.size() >= 4 && bytes.compare(0, 4, "\xD0\xCF\x11\xE0") == 0) return "doc";
    auto dot = path.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // A zip package is docx unless the lowercased extension is odt, which is a zip too: "a.ODT"
    // with PK gives odt and "Report" with PK gives docx; a non-zip without an extension also ends
    // as docx.
    if (bytes.size() >= 2 && bytes.compare(0, 2, "PK") == 0 && ext != "odt") return "docx";
    return ext.empty() ? "docx" : ext;
}

void saveTo(const std::string& in, const std::string& out, Format format) {
    std::string bytes = readInput(in);
    try {
        Client client;
        // OUT is written only after the server has produced the whole result; view-server errors
        // carry the input's name, other runtime errors, such as a failed write, keep their own
        // message.
        auto doc = client.load(bytes, extensionOf(in, bytes));
        std::string result = client.save(doc, format);
        writeFileAtomic(out, result);
    } catch (const DocViewError& e) {
        throw CliError(in + ": " + e.what());
    } catch (const std::runtime_error& e) {
        throw CliError(e.what());
    }
}

int runPdf(const Args& argsIn) {
    Args args = argsIn;
    expectCount(args, 2, 2);
    saveTo(args[0], args[1], Format::Pdf);
    return 0;
}

int runConvert(const Args& argsIn) {
    Args args = argsIn;
    expectCount(args, 2, 2);
    Format format;
    try {
        // The format comes from OUT's extension before IN is read, so an unknown extension is a
        // usage error (status 2) with no work done.
        format = docview::formatForPath(args[1]);
    } catch (const DocViewError& e) {
        throw UsageError(e.what());
    }
    saveTo(args[0], args[1], format);
    return 0;
}

int runRender(const Args& argsIn) {
    Args args = argsIn;
    std::string dpiText = takeOption(args, "--dpi", "96");
    expectCount(args, 3, 3);
    // atoi gives 0 for text that is not a number, which the range checks below reject.
    int dpi = std::atoi(dpiText.c_str());
    int page = std::atoi(args[1].c_str());
    if (dpi < 10 || dpi > 1200) throw UsageError("--dpi takes a number from 10 to 1200");
    if (page < 1) throw UsageError("pages count from 1");
    std::string bytes = readInput(args[0]);
    try {
        Client client;
        auto doc = client.load(bytes, extensionOf(args[0], bytes));
        auto pages = client.pageRectangles(doc);
        if (page > static_cast<int>(pages.size()))
            throw CliError(args[0] + " has " + std::to_string(pages.size()) + " pages");
        docview::Rect r = pages[static_cast<std::size_t>(page - 1)];
        // Page rectangles are in 1/1440 inch: an A4 width of 11906 at 96 dpi gives 11906 * 96 /
        // 1440 = 793.7, rounded to 794 pixels.
        int w = static_cast<int>(std::lround(r.width * dpi / 1440.0));
        int h = static_cast<int>(std::lround(r.height * dpi / 1440.0));
        docview::Tile tile = client.paint(doc, w, h, r);
        // The QImage wraps the tile's buffer without copying (4 bytes per pixel, premultiplied
        // ARGB); the conversion makes its own opaque RGB32 copy for the PNG.
        QImage image(reinterpret_cast<const uchar*>(tile.pixels.data()), tile.width, tile.height, tile.width * 4,
                     QImage::Format_ARGB32_Premultiplied);
        if (!image.convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(args[2]), "PNG"))
            throw CliError("cannot write \"" + args[2] + "\"");
    } catch (const DocViewError& e) {
        throw CliError(args[0] + ": " + e.what());
    }
    return 0;
}

// Word 97-2003 files given to any command (import, insertion, comparison)
// are converted through the view server.
const bool legacyWordInstalled = [] {
    // The lambda runs once during static initialisation, so the converter is in place before main
    // dispatches any command; its file name argument is unused.
    wp::setLegacyWordConverter([](std::string_view bytes, const std::string&) {
        return docview::convertBytes(std::string(bytes), "doc", Format::Docx);
    });
    return true;
}();

// These three leave usesProgramFolder at its default, so they run only in a program folder.
CliRegistrar pdf{{"doc pdf", "export a document as PDF through the document view",
                  "bidbook-cli doc pdf IN OUT.pdf\n"
                  "  Lays the document out with LibreOffice's Writer (the document view server) and\n"
                  "  writes a PDF. IN may be .docx, .doc (Word 97-2003) or .odt.",
                  runPdf}};
CliRegistrar render{{"doc render", "draw one page of a document as a PNG picture",
                     "bidbook-cli doc render IN PAGE OUT.png [--dpi N]\n"
                     "  Draws page PAGE (from 1) of IN at N dots per inch (96 unless given).",
                     runRender}};
CliRegistrar convert{{"doc convert", "convert a document between .docx, .doc, .odt and .pdf",
                      "bidbook-cli doc convert IN OUT\n"
                      "  Converts IN through the document view; the format follows OUT's extension\n"
                      "  (.docx, .doc, .odt or .pdf).",
                      runConvert}};

} // namespace
} // namespace bb::cli
