// The demonstration library: a readable description of a bid for a municipal
// works project (data/demo/bid.txt, compiled into the program) and the code
// that turns it into library content: documents as .docx through the engine,
// nodes through the store, contents through the content storage, macro values
// in the book's macro file and placeholders bound to them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bb::tools {

struct DemoBlock {
    enum Kind { Para, Center, Right, Table, Picture, Caption, Big, Line, Space };
    Kind kind = Para;
    std::string text;                              // para/center/right/caption/big/line; picture kind
    int count = 0;                                 // space: empty lines
    std::vector<std::vector<std::string>> rows;    // table: header row first
};

struct DemoNode {
    enum Kind { Folder, Book, Title, Document };
    Kind kind = Title;
    std::string caption;
    std::vector<std::pair<std::string, std::string>> macros; // book only
    std::vector<DemoBlock> content;                          // document only
    bool cover = false;                                      // document: the book's cover
    std::vector<DemoNode> children;
};

struct DemoLibrary {
    std::string name;  // "user", "模板" or "素材"
    std::vector<DemoNode> nodes;
    int line = 0;
};

// The description compiled into the program.
std::string_view demoDescription();
// Raises std::runtime_error naming the line of a statement it cannot read.
std::vector<DemoLibrary> parseDemoDescription(std::string_view text);

// Placeholder text of a macro in a stored document: "【" NAME "】".
std::string macroPlaceholder(const std::string& name);
// The document text of a description text: {NAME} becomes the placeholder.
std::string expandPlaceholders(const std::string& text);

// A PNG picture drawn by code: "gantt" (a schedule bar chart with its tasks
// and months) or "org" (an organisation chart with its posts), the labels set
// in a Chinese font fontconfig finds. Raises std::runtime_error for another
// kind, or when no font with Chinese characters is installed.
// Column widths (twips) that fit a table's text into `total`: a column of
// numbers or codes gets the width of its longest entry (so no number breaks),
// the others share the rest by how much text they hold.
std::vector<int> fitColumnWidths(const std::vector<std::vector<std::string>>& rows, int total);
// A cell that holds an amount, a quantity, a date or a code: right-aligned
// and never broken.
bool isNumberCell(const std::string& text);
std::string drawDemoPicture(const std::string& kind, int width, int height);

// The .docx bytes of one document of the description, built on the start
// document's styles (placeholders not yet bound).
std::string demoDocumentPackage(const DemoNode& document);

struct DemoReport {
    int books = 0;
    int titles = 0;
    int documents = 0;
    int bindings = 0;
    std::vector<std::string> filled;   // libraries filled
    std::vector<std::string> kept;     // libraries that already had content
};

// Fills the libraries of a laid-out program folder (ending with the
// separator) from the description. A library whose root already has children
// is kept as it is, so running it twice adds nothing.
DemoReport buildDemoLibraries(const std::string& programFolder);

} // namespace bb::tools
