/*
 * Builds the demonstration libraries from a description embedded in the program.
 * parseDemoDescription turns that text into an outline of libraries, folders, books, titles and
 * documents, each document holding content blocks and each book its macros. demoDocumentPackage
 * turns one document into a Word package: paragraphs, tables whose column widths fitColumnWidths
 * works out, and PNG charts that drawDemoPicture paints with FreeType labels. buildDemoLibraries
 * points the program folder at the target, opens each library's tree and leaves any library that
 * already has content. Builder walks the outline into each empty one, storing every document after
 * binding its {NAME} placeholders, written in the text as 【NAME】, to its book's macros.
 */
#include "tools/demo_library.h"

#include "common/file_util.h"
#include "common/program_folder.h"
#include "people/book_dbc_manage.h"
#include "platform/container/document_container.h"
#include "platform/wordproc/package.h"
#include "store/document_content.h"
#include "store/word_document_dbc.h"
#include "tools/batch_replace.h"
#include "word/book_style.h"
#include "word/ole_word_command.h"
#include "word/style_sets.h"

#include <array>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <set>
#include <stdexcept>
#include <zlib.h>

namespace bb::tools {

extern const unsigned char kDemoDescriptionBytes[];
extern const std::size_t kDemoDescriptionSize;

// Returns a view of the embedded bytes with no copy; the extern arrays have static storage, so the
// view stays valid for the whole run.
std::string_view demoDescription() {
    return {reinterpret_cast<const char*>(kDemoDescriptionBytes), kDemoDescriptionSize};
}

// ---------------------------------------------------------------- the description

namespace {

// Strips spaces, tabs and carriage returns from both ends, but not newlines, so description lines
// with CRLF endings read like LF ones. Example: "  a b\r" gives "a b"; an all-blank string gives
// "".
std::string trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return std::string(s.substr(b, e - b));
}

// Splits at every '|' and trims each piece, so there is always at least one cell. A trailing bar
// adds an empty last cell: "a | b |" gives "a", "b" and "".
std::vector<std::string> splitCells(const std::string& s) {
    std::vector<std::string> cells;
    std::size_t from = 0;
    for (;;) {
        auto bar = s.find('|', from);
        cells.push_back(trimmed(std::string_view(s).substr(from, bar == std::string::npos ? bar : bar - from)));
        if (bar == std::string::npos) break;
        from = bar + 1;
    }
    return cells;
}

// Every parse error goes through here with the 1-based line number; [[noreturn]] lets callers use
// it as the end of a branch.
[[noreturn]] void bad(int line, const std::string& why) {
    throw std::runtime_error("demonstration description, line " + std::to_string(line) + ": " + why);
}

} // namespace

// One statement per line: the first word is the keyword and the rest, trimmed, is its argument.
// Blank lines and lines starting with '#' are skipped. Leading spaces give the nesting, so a
// node's children are the following lines indented deeper than it. Any error throws through bad()
// with the line number.
std::vector<DemoLibrary> parseDemoDescription(std::string_view text) {
    std::vector<DemoLibrary> libs;
    // Open outline nodes by indentation depth.
    std::vector<std::pair<int, DemoNode*>> open;
    int lineNo = 0;
    std::size_t pos = 0;
    // The `<=` gives a last line that has no newline its own pass; pos then becomes size + 1 and
    // the loop ends. Empty text makes one pass over an empty line and returns no libraries.
    while (pos <= text.size()) {
        auto nl = text.find('\n', pos);
        std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        std::string line = trimmed(raw);
        if (line.empty() || line[0] == '#') continue;
        // Only leading spaces count toward the indent; a tab ends the count.
        int indent = 0;
        while (static_cast<std::size_t>(indent) < raw.size() && raw[static_cast<std::size_t>(indent)] == ' ') ++indent;
        // The keyword runs to the first space; with no space there is no argument and rest is "".
        auto sp = line.find(' ');
        const std::string word = line.substr(0, sp);
        const std::string rest = sp == std::string::npos ? "" : trimmed(std::string_view(line).substr(sp + 1));

        // Only the three library names are accepted. A new library clears the stack, so its first
        // node is top-level whatever its indent.
        if (word == "library") {
            if (rest != "user" && rest != "模板" && rest != "素材") bad(lineNo, "unknown library " + rest);
            libs.push_back({rest, {}, lineNo});
            open.clear();
            continue;
        }
        if (libs.empty()) bad(lineNo, "a statement before the first library");
        while (!open.empty() && open.back().first >= indent) open.pop_back();
        DemoNode* parent = open.empty() ? nullptr : open.back().second;

        // "cover" makes a Document node; only its cover flag sets it apart.
        static const std::vector<std::pair<std::string, DemoNode::Kind>> nodeWords = {
            {"folder", DemoNode::Folder}, {"book", DemoNode::Book}, {"title", DemoNode::Title},
            {"document", DemoNode::Document}, {"cover", DemoNode::Document}};
        bool isNode = false;
        for (auto& [w, kind] : nodeWords) {
            if (w != word) continue;
            isNode = true;
            if (rest.empty()) bad(lineNo, word + " without a caption");
            // Documents are leaves: they hold content blocks, never nodes.
            if (parent && parent->kind == DemoNode::Document) bad(lineNo, "a node under a document");
            if (w == "cover" && (!parent || parent->kind != DemoNode::Book)) bad(lineNo, "a cover outside a book");
            DemoNode node;
            node.kind = kind;
            node.caption = rest;
            node.cover = w == "cover";
            // A node with no open ancestor goes straight into the current library's list.
            auto& list = parent ? parent->children : libs.back().nodes;
            list.push_back(std::move(node));
            open.emplace_back(indent, &list.back());
        }
        if (isNode) continue;

        // From here on the statement is content or a macro, and it belongs to the nearest
        // shallower node.
        if (!parent) bad(lineNo, word + " outside a node");
        // A macro must sit directly under a book. The split is at the first '=', so the value may
        // hold '=' and may be empty, but the name may not.
        if (word == "macro") {
            if (parent->kind != DemoNode::Book) bad(lineNo, "a macro outside a book");
            auto eq = rest.find('=');
            if (eq == std::string::npos) bad(lineNo, "a macro needs NAME = VALUE");
            std::string name = trimmed(std::string_view(rest).substr(0, eq));
            if (name.empty()) bad(lineNo, "a macro without a name");
            parent->macros.emplace_back(name, trimmed(std::string_view(rest).substr(eq + 1)));
            continue;
        }
        // Every statement left is a content block and must sit directly under a document.
        if (parent->kind != DemoNode::Document) bad(lineNo, word + " outside a document");
        DemoBlock block;
        if (word == "para" || word == "center" || word == "right" || word == "caption" || word == "big" ||
            word == "line") {
            block.kind = word == "para" ? DemoBlock::Para : word == "center" ? DemoBlock::Center
                       : word == "right" ? DemoBlock::Right : word == "big" ? DemoBlock::Big
                       : word == "line" ? DemoBlock::Line : DemoBlock::Caption;
            block.text = rest;
        } else if (word == "space") {
            block.kind = DemoBlock::Space;
            // atoi gives 0 for text that is not a number, so "space x" fails the range check as
            // well.
            block.count = std::atoi(rest.c_str());
            if (block.count < 1 || block.count > 40) bad(lineNo, "space takes a number of lines from 1 to 40");
        } else if (word == "table") {
            block.kind = DemoBlock::Table;
            block.rows.push_back(splitCells(rest));
        } else if (word == "row") {
            if (parent->content.empty() || parent->content.back().kind != DemoBlock::Table)
                bad(lineNo, "a row outside a table");
            auto cells = splitCells(rest);
            if (cells.size() != parent->content.back().rows.front().size())
                bad(lineNo, "a row with " + std::to_string(cells.size()) + " cells in a table of " +
                                std::to_string(parent->content.back().rows.front().size()));
            parent->content.back().rows.push_back(std::move(cells));
            continue;
        } else if (word == "picture") {
            // The two picture kinds are the ones drawDemoPicture draws.
            if (rest != "gantt" && rest != "org") bad(lineNo, "unknown picture " + rest);
            block.kind = DemoBlock::Picture;
            block.text = rest;
        } else {
            bad(lineNo, "unknown statement " + word);
        }
        parent->content.push_back(std::move(block));
    }
    return libs;
}

// Both the documents' text and the binding in addDocument build a placeholder through this one
// function, so the two stay the same text.
std::string macroPlaceholder(const std::string& name) { return "【" + name + "】"; }

// Replaces each {NAME} with its 【NAME】 form, pairing each '{' with the next '}'. Once no '}'
// follows, the rest is copied unchanged. Example: "合同{金额}元" gives "合同【金额】元", and "{}" gives "【】".
std::string expandPlaceholders(const std::string& text) {
    std::string out;
    std::size_t from = 0;
    for (;;) {
        auto open = text.find('{', from);
        auto close = open == std::string::npos ? open : text.find('}', open);
        if (close == std::string::npos) break;
        out += text.substr(from, open - from);
        out += macroPlaceholder(text.substr(open + 1, close - open - 1));
        from = close + 1;
    }
    return out + text.substr(from);
}

namespace {

// Collects the names between braces into a sorted set, so a name used twice is bound once.
void collectPlaceholders(const std::string& text, std::set<std::string>& names) {
    for (auto open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
        auto close = text.find('}', open);
        if (close == std::string::npos) break;
        names.insert(text.substr(open + 1, close - open - 1));
    }
}

// ---------------------------------------------------------------- pictures

using Rgb = std::array<std::uint8_t, 3>;

// Colours of the pictures: ink, grid, bars and boxes.
constexpr Rgb kWhite{255, 255, 255}, kInk{40, 40, 40}, kGrid{215, 220, 228}, kPaper{240, 244, 250};
// Bar and box colours, cycled by index modulo 4.
constexpr Rgb kBars[4] = {{47, 102, 176}, {226, 124, 40}, {76, 153, 90}, {160, 70, 140}};

// An RGB picture.
struct Canvas {
    // Pixels are stored row by row, three bytes per pixel; a new canvas is white.
    int w, h;
    std::vector<std::uint8_t> px;
    Canvas(int width, int height) : w(width), h(height), px(static_cast<std::size_t>(width * height) * 3, 255) {}
    // Mixes the colour over the pixel at opacity alpha out of 255. Points off the canvas are
    // ignored, so shapes and glyphs may run past the edges. Example: ink 40 at alpha 128 over
    // white gives (40·128 + 255·127)/255 = 147.
    void blend(int x, int y, Rgb c, int alpha) {
        if (x < 0 || y < 0 || x >= w || y >= h || alpha <= 0) return;
        std::uint8_t* p = &px[static_cast<std::size_t>(y * w + x) * 3];
        for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>((c[k] * alpha + p[k] * (255 - alpha)) / 255);
    }
    // Fills the half-open rectangle [x0, x1) × [y0, y1), clipped to the canvas.
    void fill(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x1); ++x) blend(x, y, c, 255);
    }
    // Four bands of thickness t drawn inside the rectangle's edges.
    void frame(int x0, int y0, int x1, int y1, Rgb c, int t = 2) {
        fill(x0, y0, x1, y0 + t, c);
        fill(x0, y1 - t, x1, y1, c);
        fill(x0, y0, x0 + t, y1, c);
        fill(x1 - t, y0, x1, y1, c);
    }
};

// PNG stores integers big-endian, most significant byte first.
void put32(std::string& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
}

// A PNG chunk is length, type, data and CRC. The CRC covers the type and data but not the length,
// hence start is taken after the length is written.
void chunk(std::string& png, const char* type, const std::string& data) {
    put32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png += type;
    png += data;
    put32(png, static_cast<std::uint32_t>(::crc32(0L, reinterpret_cast<const Bytef*>(png.data() + start),
                                                    static_cast<uInt>(png.size() - start))));
}

// PNG with the image data deflated by zlib, which also gives the chunks' CRC-32.
std::string encodePng(const Canvas& c) {
    // Each scanline gets a leading filter byte of 0, meaning no filtering, as the PNG format
    // requires.
    std::string raw;
    const std::size_t row = static_cast<std::size_t>(c.w) * 3;
    raw.reserve((row + 1) * static_cast<std::size_t>(c.h));
    for (int y = 0; y < c.h; ++y) {
        raw.push_back(0);
        raw.append(reinterpret_cast<const char*>(&c.px[static_cast<std::size_t>(y) * row]), row);
    }
    // compressBound gives the worst-case output size for the buffer; it is cut down to the real
    // size once compress2 reports it.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string z(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_BEST_SPEED) != Z_OK)
        throw std::runtime_error("the picture could not be compressed");
    z.resize(size);

    // The fixed PNG signature.
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    put32(ihdr, static_cast<std::uint32_t>(c.w));
    put32(ihdr, static_cast<std::uint32_t>(c.h));
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    // An empty IEND chunk ends the file.
    chunk(png, "IEND", "");
    return png;
}

// Decodes UTF-8 by its lead byte: below 0x80 one byte, below 0xE0 two, below 0xF0 three, else
// four, each continuation byte adding 6 bits. Example: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 =
// 0xE9. A sequence cut off at the end is decoded from the bytes present.
std::u32string utf32(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t v = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; k < n && i + static_cast<std::size_t>(k) < s.size(); ++k)
            v = (v << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(v);
        i += static_cast<std::size_t>(n);
    }
    return out;
}

// Labels set with FreeType in the font fontconfig gives for Chinese sans text.
class LabelFont {
public:
    // Asks fontconfig for a sans-serif font for Simplified Chinese and keeps its file and face
    // index, but only if its character set has both test characters. It frees the fontconfig
    // objects, then opens the face with FreeType. Each failure throws, and a half-made FreeType
    // library is released first.
    LabelFont() {
        FcConfig* config = FcInitLoadConfigAndFonts();
        FcPattern* want = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn"));
        FcConfigSubstitute(config, want, FcMatchPattern);
        FcDefaultSubstitute(want);
        FcResult result = FcResultNoMatch;
        FcPattern* found = FcFontMatch(config, want, &result);
        FcChar8* file = nullptr;
        int index = 0;
        FcCharSet* chars = nullptr;
        // Only a font that has the characters: fontconfig offers its best
        // match even when no installed font covers Chinese.
        if (found && FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch &&
            FcPatternGetCharSet(found, FC_CHARSET, 0, &chars) == FcResultMatch && FcCharSetHasChar(chars, U'图') &&
            FcCharSetHasChar(chars, U'施')) {
            // The index picks the face inside a font collection file; it stays 0 otherwise.
            FcPatternGetInteger(found, FC_INDEX, 0, &index);
            // Copied before the pattern is destroyed, since the file string belongs to the
            // pattern.
            path_ = reinterpret_cast<const char*>(file);
        }
        if (found) FcPatternDestroy(found);
        FcPatternDestroy(want);
        FcConfigDestroy(config);
        if (path_.empty())
            throw std::runtime_error("no font with Chinese characters is installed for the labels of the pictures "
                                     "(Debian: fonts-noto-cjk)");
        if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("FreeType cannot start");
        if (FT_New_Face(library_, path_.c_str(), index, &face_) != 0) {
            FT_Done_FreeType(library_);
            throw std::runtime_error("cannot read the font " + path_);
        }
    }
    // The face is released before its library. Copying is deleted, so each pair of handles is
    // released once.
    ~LabelFont() {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    LabelFont(const LabelFont&) = delete;
    LabelFont& operator=(const LabelFont&) = delete;

    // Sums the glyph advances, which FreeType gives in 26.6 fixed point, then shifts by 6 to get
    // pixels. Example: advances of 768 and 640 give 1408 >> 6 = 22 px. Characters that fail to
    // load add nothing.
    int width(const std::string& text, int px) {
        FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(px));
        long w = 0;
        for (char32_t ch : utf32(text))
            if (FT_Load_Char(face_, ch, FT_LOAD_DEFAULT) == 0) w += face_->glyph->advance.x;
        return static_cast<int>(w >> 6);
    }
    // Draws `text` with its vertical middle at `midY`, starting at x (align 0),
    // centred on x (1) or ending at x (2).
    void draw(Canvas& c, const std::string& text, int px, int x, int midY, Rgb colour, int align = 0) {
        // Measures first, because centring and right alignment need the width before the pen
        // starts.
        const int w = width(text, px);
        // Example: a 60 px label centred on x = 200 starts at 170; aligned to end there it starts
        // at 140.
        int pen = align == 1 ? x - w / 2 : align == 2 ? x - w : x;
        // Puts the baseline 0.36 of the size below the middle so the glyphs sit about centred on
        // midY. Example: px 20 and midY 100 give a baseline of 107.
        const int baseline = midY + static_cast<int>(px * 0.36);
        for (char32_t ch : utf32(text)) {
            // A character the face cannot render is skipped and takes no room.
            if (FT_Load_Char(face_, ch, FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot g = face_->glyph;
            const FT_Bitmap& bm = g->bitmap;
            // Each glyph's grey values serve as the alpha for blend. pitch is the byte stride of a
            // bitmap row and may exceed its width.
            for (unsigned row = 0; row < bm.rows; ++row)
                for (unsigned col = 0; col < bm.width; ++col)
                    c.blend(pen + g->bitmap_left + static_cast<int>(col), baseline - g->bitmap_top + static_cast<int>(row),
                            colour, bm.buffer[row * static_cast<unsigned>(bm.pitch) + col]);
            pen += static_cast<int>(g->advance.x >> 6);
        }
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

} // namespace

// Checks the size and kind before loading a font. Each call opens its own LabelFont, so a missing
// Chinese font throws here. The margin m is a fortieth of the width: 30 px at 1200.
std::string drawDemoPicture(const std::string& kind, int width, int height) {
    if (width < 100 || height < 80 || width > 4000 || height > 4000) throw std::runtime_error("picture size out of range");
    if (kind != "gantt" && kind != "org") throw std::runtime_error("unknown picture " + kind);
    LabelFont font;
    Canvas c(width, height);
    const int m = width / 40;
    if (kind == "gantt") {
        // Twelve months across, six tasks down, as the schedule table lists them.
        static const char* const names[6] = {"施工准备及交通导改", "雨污水管道工程", "道路路基及基层",
                                               "沥青面层", "交通设施、照明及绿化", "竣工验收"};
        static const char* const months[12] = {"7月", "8月", "9月", "10月", "11月", "12月",
                                                "1月", "2月", "3月", "4月", "5月", "6月"};
        // Label height is height/22 but at least 10 px. At 1200×560 that gives label 25, left 360,
        // top 30 + 75 = 105, right 1170 and bottom 530.
        const int label = std::max(10, height / 22);
        const int left = width * 3 / 10, top = m + label * 3, right = width - m, bottom = height - m;
        c.fill(left, top, right, bottom, kPaper);
        // Thirteen grid lines bound twelve month columns. Each month's name is centred in its
        // column, half a column (span/24) right of its line.
        for (int i = 0; i <= 12; ++i) {
            int x = left + (right - left) * i / 12;
            c.fill(x - 1, top, x + 1, bottom, kGrid);
            if (i < 12) font.draw(c, months[i], label, x + (right - left) / 24, top - label * 3 / 4, kInk, 1);
        }
        // The years above their months: July to December, then January to June.
        font.draw(c, "2026年", label, left + (right - left) / 4, m + label / 2, kInk, 1);
        font.draw(c, "2027年", label, left + (right - left) * 3 / 4, m + label / 2, kInk, 1);
        // A divider at the middle of the chart separates the two year headings.
        c.fill(left + (right - left) / 2 - 1, m, left + (right - left) / 2 + 1, top, kGrid);
        // Each task is its start and end in months from the chart's left edge: {0.65, 5.5} runs
        // from early in the first month to the middle of the sixth.
        const double tasks[6][2] = {{0, 1}, {0.65, 5.5}, {3.3, 9}, {8.6, 10.3}, {9.5, 11.5}, {11.5, 11.85}};
        const int rowH = (bottom - top) / 6;
        for (int t = 0; t < 6; ++t) {
            int y = top + rowH * t;
            // A grid line under each row of the name area continues the chart's row lines to the
            // left.
            c.fill(m, y + rowH - 1, left, y + rowH, kGrid);
            font.draw(c, names[t], label, left - m / 2, y + rowH / 2, kInk, 2);
            int x0 = left + static_cast<int>((right - left) * tasks[t][0] / 12);
            int x1 = left + static_cast<int>((right - left) * tasks[t][1] / 12);
            // The bar fills the middle half of its row and is never narrower than 4 px, so a short
            // task stays visible.
            c.fill(x0, y + rowH / 4, std::max(x1, x0 + 4), y + rowH * 3 / 4, kBars[t % 4]);
        }
        c.frame(left, top, right, bottom, kInk);
        c.frame(0, 0, width, height, kInk, 1);
    } else {
        // Project manager, technical lead, then six posts, as the staff table lists them.
        static const char* const posts[6] = {"施工员", "质检员", "安全员", "材料员", "测量员", "资料员"};
        // Boxes are an eighth of the width and a seventh of the height, and the label must fit
        // both. At 1200×520: bw 150, bh 74, label min(29, 30) = 29.
        const int bw = width / 8, bh = height / 7;
        const int label = std::max(10, std::min(bh * 2 / 5, bw / 5));
        const int cx = width / 2;
        auto box = [&](int x, int y, Rgb colour, const std::string& text) {
            c.fill(x - bw / 2, y, x + bw / 2, y + bh, colour);
            c.frame(x - bw / 2, y, x + bw / 2, y + bh, kInk);
            font.draw(c, text, label, x, y + bh / 2, kWhite, 1);
        };
        // Three levels, each starting two box heights below the last, leaving one box height for
        // connectors.
        const int y0 = m, y1 = y0 + bh * 2, y2 = y1 + bh * 2;
        box(cx, y0, kBars[0], "项目经理");
        c.fill(cx - 1, y0 + bh, cx + 1, y1, kInk);
        box(cx, y1, kBars[1], "技术负责人");
        // span is the distance between the first and last post centres, so the six boxes sit
        // span/5 apart.
        const int n = 6, span = width - 2 * m - bw;
        // The horizontal line sits halfway down the gap below the lead's box; each post's drop and
        // the lead's drop meet it.
        c.fill(m + bw / 2, y1 + bh + bh / 2 - 1, m + bw / 2 + span, y1 + bh + bh / 2 + 1, kInk);
        c.fill(cx - 1, y1 + bh, cx + 1, y1 + bh + bh / 2, kInk);
        for (int i = 0; i < n; ++i) {
            int x = m + bw / 2 + span * i / (n - 1);
            c.fill(x - 1, y1 + bh + bh / 2, x + 1, y2, kInk);
            box(x, y2, kBars[2], posts[i]);
        }
        c.frame(0, 0, width, height, kInk, 1);
    }
    return encodePng(c);
}

// ---------------------------------------------------------------- tables

bool isNumberCell(const std::string& text) {
    // A cell counts as a number when, once trimmed, it has at least one digit and nothing but
    // digits, the separators and signs listed, and the two-byte yuan sign. Example: "¥1,200.00"
    // and "3.5%" are numbers, while "—" and "AC-13C" are not.
    const std::string t = trimmed(text);
    bool digit = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') digit = true;
        else if (c == ',' || c == '.' || c == '-' || c == '%' || c == '/' || c == ':' || c == '+') continue;
        else if (t.compare(i, 2, "\xC2\xA5") == 0) ++i;  // ¥
        else return false;
    }
    return digit;
}

namespace {

// Width in twips of a text in table text (10.5 pt): a Chinese or full-width
// character takes the font size, a Latin one a little over half of it.
int textWidth(const std::string& text) {
    // 210 twips is 10.5 pt; code points from U+2E80 up count as Chinese or full-width. Example:
    // "AC-13C路" is 6·118 + 210 = 918.
    int w = 0;
    for (char32_t ch : utf32(text)) w += ch >= 0x2E80 ? 210 : 118;
    return w;
}

// The widest part of a text that may not break: a run of Latin letters,
// digits and signs (a number, a code, "AC-13C").
int longestUnbreakable(const std::string& text) {
    // A run is a stretch of code points below U+2E80 other than the space; a space or a Chinese
    // character ends it. Example: "AC-13C 路段" gives 708.
    int widest = 0, run = 0;
    for (char32_t ch : utf32(text)) {
        if (ch < 0x2E80 && ch != U' ') run += 118;
        else run = 0;
        widest = std::max(widest, run);
    }
    return widest;
}

} // namespace

// Each column gets a natural width (its widest text) and a least width (its widest unbreakable
// run), both plus pad. The header row counts toward these, but not toward body, the widest body
// text, or toward the numeric test. The column count comes from the first row, and an empty table
// gives no widths.
std::vector<int> fitColumnWidths(const std::vector<std::vector<std::string>>& rows, int total) {
    const std::size_t cols = rows.empty() ? 0 : rows.front().size();
    if (cols == 0) return {};
    const int pad = 2 * 85 + 60;  // the cell margins and a little air
    std::vector<int> natural(cols, 0), least(cols, 0);
    std::vector<bool> numeric(cols, false);
    for (std::size_t c = 0; c < cols; ++c) {
        bool any = false, all = true;
        int body = 0;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // A cell missing from a short row counts as empty; placeholders are expanded first so
            // widths follow the printed text.
            const std::string text = c < rows[r].size() ? expandPlaceholders(rows[r][c]) : "";
            natural[c] = std::max(natural[c], textWidth(text) + pad);
            least[c] = std::max(least[c], longestUnbreakable(text) + pad);
            if (r == 0) continue;
            body = std::max(body, textWidth(text) + pad);
            if (text.empty() || text == "—") continue;
            any = true;
            all = all && isNumberCell(text);
        }
        numeric[c] = any && all;
        // A column of numbers keeps its longest entry on one line; so does a
        // column of short entries (a post, a title: six characters); longer
        // text wraps down to six characters. Headings may wrap, at two
        // characters a line at least.
        if (numeric[c]) least[c] = body;
        else least[c] = std::max(least[c], std::min(body, 6 * 210 + pad));
        least[c] = std::max(least[c], 2 * 210 + pad);
    }
    // Example of least widths: a numeric column whose longest entry is "1,234.00" gets 8·118 + 230
    // = 1174. A text column with ten Chinese characters gets at least min(2330, 1490) = 1490. No
    // column goes below 2·210 + 230 = 650.
    std::vector<int> widths(cols);
    int sumNatural = 0, sumLeast = 0;
    for (std::size_t c = 0; c < cols; ++c) {
        sumNatural += natural[c];
        sumLeast += least[c];
    }
    // Three cases by how the text fits: everything fits, not even the least widths fit, or
    // something in between.
    if (sumNatural <= total) {
        // Room to spare: every column as wide as its text, the rest shared by
        // the text columns (all columns when there are none).
        int spare = total - sumNatural, weight = 0;
        bool anyText = false;
        for (std::size_t c = 0; c < cols; ++c) anyText = anyText || !numeric[c];
        for (std::size_t c = 0; c < cols; ++c)
            if (!anyText || !numeric[c]) weight += natural[c];
        for (std::size_t c = 0; c < cols; ++c)
            widths[c] = natural[c] + ((!anyText || !numeric[c]) && weight > 0 ? spare * natural[c] / weight : 0);
    } else if (sumLeast >= total) {
        widths = least;  // wider than the page: nothing may be made narrower
    } else {
        // Too little room: each column gets its least width, and what is left
        // goes to the columns by how much more they would take.
        const int spare = total - sumLeast;
        const int want = sumNatural - sumLeast;
        for (std::size_t c = 0; c < cols; ++c)
            widths[c] = least[c] + (want > 0 ? static_cast<int>(static_cast<long>(spare) * (natural[c] - least[c]) / want) : 0);
    }
    int sum = 0;
    for (int w : widths) sum += w;
    // Only a shortfall is made up. When the least widths exceed the page the sum stays over total.
    if (sum < total) {
        // Rounding: the widest text column takes the last twips.
        std::size_t widest = 0;
        // Prefers a text column over a numeric one, then the wider; on a tie the first stays.
        for (std::size_t c = 1; c < cols; ++c)
            if ((!numeric[c] && numeric[widest]) || (numeric[c] == numeric[widest] && widths[c] > widths[widest])) widest = c;
        widths[widest] += total - sum;
    }
    return widths;
}

// ---------------------------------------------------------------- documents

namespace {

constexpr const char* kImageRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// Inserts before `before`, the section properties in every call here, so content stays ahead of
// the w:sectPr that must close the body. With no text only the paragraph mark is made. The bold
// form also sets size 32 half-points, 16 pt.
pugi::xml_node paragraph(pugi::xml_node body, pugi::xml_node before, const char* style, const char* jc, bool bold,
                         const std::string& text) {
    pugi::xml_node p = body.insert_child_before("w:p", before);
    pugi::xml_node ppr = p.append_child("w:pPr");
    if (style) ppr.append_child("w:pStyle").append_attribute("w:val") = style;
    if (jc) {
        // A centred or right-aligned line is not indented like body text.
        pugi::xml_node ind = ppr.append_child("w:ind");
        ind.append_attribute("w:firstLine") = "0";
        ind.append_attribute("w:firstLineChars") = "0";
        ppr.append_child("w:jc").append_attribute("w:val") = jc;
    }
    if (!text.empty()) {
        pugi::xml_node r = p.append_child("w:r");
        if (bold) {
            pugi::xml_node rpr = r.append_child("w:rPr");
            rpr.append_child("w:b");
            rpr.append_child("w:sz").append_attribute("w:val") = "32";
        }
        pugi::xml_node t = r.append_child("w:t");
        t.append_attribute("xml:space") = "preserve";
        t.text().set(text.c_str());
    }
    return p;
}

// A cover line's look: its size (half points), weight and Chinese font, and
// room around it.
pugi::xml_node styled(pugi::xml_node p, int halfPoints, bool bold, const char* eastAsia) {
    // Space before and after is five times the half-point size in twips: 52 half-points, 26 pt,
    // gives 260 twips, 13 pt, each side.
    pugi::xml_node spacing = p.child("w:pPr").prepend_child("w:spacing");
    spacing.append_attribute("w:before") = halfPoints * 5;
    spacing.append_attribute("w:after") = halfPoints * 5;
    // w:spacing comes after w:pStyle and before w:ind and w:jc in w:pPr.
    if (pugi::xml_node style = p.child("w:pPr").child("w:pStyle")) p.child("w:pPr").insert_move_after(spacing, style);
    for (pugi::xml_node r : p.children("w:r")) {
        pugi::xml_node rpr = r.child("w:rPr") ? r.child("w:rPr") : r.prepend_child("w:rPr");
        while (rpr.first_child()) rpr.remove_child(rpr.first_child());
        pugi::xml_node f = rpr.append_child("w:rFonts");
        f.append_attribute("w:eastAsia") = eastAsia;
        if (bold) {
            rpr.append_child("w:b");
            rpr.append_child("w:bCs");
        }
        rpr.append_child("w:sz").append_attribute("w:val") = halfPoints;
        rpr.append_child("w:szCs").append_attribute("w:val") = halfPoints;
    }
    return p;
}

// Adds one side of the table's cell margins in twips (dxa).
void cellMargin(pugi::xml_node mar, const char* side, int w) {
    pugi::xml_node n = mar.append_child(side);
    n.append_attribute("w:w") = w;
    n.append_attribute("w:type") = "dxa";
}

// A table as a bid's tables look: columns fitted to their text, a header row
// that is bold, shaded and repeated on every page, amounts and codes
// right-aligned and never broken, rows that do not split across pages.
void table(pugi::xml_node body, pugi::xml_node before, const std::vector<std::vector<std::string>>& rows) {
    // Expects at least one row, the header, since the column count comes from it. 8300 twips is
    // the text width the widths are fitted to.
    const std::size_t cols = rows.front().size();
    const int total = 8300;  // twips between the margins of the start document
    const std::vector<int> widths = fitColumnWidths(rows, total);
    // Same numeric rule as fitColumnWidths, body rows only, so alignment matches the widths it
    // computed.
    std::vector<bool> numeric(cols, false);
    for (std::size_t c = 0; c < cols; ++c) {
        bool any = false, all = true;
        for (std::size_t r = 1; r < rows.size(); ++r) {
            const std::string& t = rows[r][c];
            if (t.empty() || t == "—") continue;
            any = true;
            all = all && isNumberCell(t);
        }
        numeric[c] = any && all;
    }
    pugi::xml_node tbl = body.insert_child_before("w:tbl", before);
    pugi::xml_node pr = tbl.append_child("w:tblPr");
    pr.append_child("w:tblStyle").append_attribute("w:val") = "TableGrid";
    pugi::xml_node w = pr.append_child("w:tblW");
    w.append_attribute("w:w") = total;
    w.append_attribute("w:type") = "dxa";
    pr.append_child("w:jc").append_attribute("w:val") = "center";
    pugi::xml_node borders = pr.append_child("w:tblBorders");
    // Border sizes are in eighths of a point: 8 gives a 1 pt outer frame, 4 a half-point inner
    // grid.
    for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
        pugi::xml_node b = borders.append_child(side);
        b.append_attribute("w:val") = "single";
        b.append_attribute("w:sz") = std::string_view(side).find("inside") == std::string_view::npos ? "8" : "4";
        b.append_attribute("w:space") = "0";
        b.append_attribute("w:color") = "auto";
    }
    // A fixed layout makes the grid widths hold instead of being refitted to the content.
    pr.append_child("w:tblLayout").append_attribute("w:type") = "fixed";
    pugi::xml_node mar = pr.append_child("w:tblCellMar");
    // The left and right margins of 85 match the 2·85 in fitColumnWidths' pad.
    cellMargin(mar, "w:top", 28);
    cellMargin(mar, "w:left", 85);
    cellMargin(mar, "w:bottom", 28);
    cellMargin(mar, "w:right", 85);
    pugi::xml_node grid = tbl.append_child("w:tblGrid");
    for (int cw : widths) grid.append_child("w:gridCol").append_attribute("w:w") = cw;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const bool header = r == 0;
        // A row with any cell "合计" is bolded like the header.
        bool total = false;  // the row of sums
        for (const std::string& cell : rows[r]) total = total || cell == "合计";
        pugi::xml_node tr = tbl.append_child("w:tr");
        pugi::xml_node trPr = tr.append_child("w:trPr");
        // cantSplit keeps each row on one page, and tblHeader repeats the first row on every page.
        trPr.append_child("w:cantSplit");
        if (header) trPr.append_child("w:tblHeader");
        for (std::size_t c = 0; c < cols; ++c) {
            const std::string& cell = rows[r][c];
            // A cell is right-aligned and unwrapped only when its column is numeric and it is a
            // number itself; an empty or dash cell in such a column is centred.
            const bool number = !header && numeric[c] && isNumberCell(cell);
            pugi::xml_node tc = tr.append_child("w:tc");
            pugi::xml_node tcPr = tc.append_child("w:tcPr");
            pugi::xml_node tcw = tcPr.append_child("w:tcW");
            tcw.append_attribute("w:w") = widths[c];
            tcw.append_attribute("w:type") = "dxa";
            if (header) {
                pugi::xml_node shd = tcPr.append_child("w:shd");
                shd.append_attribute("w:val") = "clear";
                shd.append_attribute("w:color") = "auto";
                shd.append_attribute("w:fill") = "D9E2F3";
            }
            if (number) tcPr.append_child("w:noWrap");
            tcPr.append_child("w:vAlign").append_attribute("w:val") = "center";
            pugi::xml_node p = tc.append_child("w:p");
            pugi::xml_node ppr = p.append_child("w:pPr");
            pugi::xml_node spacing = ppr.append_child("w:spacing");
            spacing.append_attribute("w:before") = "0";
            spacing.append_attribute("w:after") = "0";
            pugi::xml_node ind = ppr.append_child("w:ind");
            ind.append_attribute("w:firstLine") = "0";
            ind.append_attribute("w:firstLineChars") = "0";
            // Text flush left: justified, a short entry that wraps would be spread apart.
            const char* jc = header ? "center" : number ? "right" : numeric[c] ? "center" : "left";
            ppr.append_child("w:jc").append_attribute("w:val") = jc;
            // An empty cell keeps its paragraph with its formatting but has no run.
            if (cell.empty()) continue;
            pugi::xml_node run = p.append_child("w:r");
            if (header || total) {
                pugi::xml_node rpr = run.append_child("w:rPr");
                rpr.append_child("w:b");
                rpr.append_child("w:bCs");
            }
            pugi::xml_node t = run.append_child("w:t");
            t.append_attribute("xml:space") = "preserve";
            t.text().set(expandPlaceholders(cell).c_str());
        }
    }
}

// Renders the chart to a new media part, links it from the document by an image relationship and
// appends an inline drawing in a centred paragraph. id becomes the drawing's docPr id, counted per
// document by the caller.
void picture(wp::Package& pkg, pugi::xml_node body, pugi::xml_node before, const std::string& kind, int id) {
    const int pw = 1200, ph = kind == "gantt" ? 560 : 520;
    const std::string part = pkg.freePartName("word/media/image%d.png");
    pkg.setPartBytes(part, drawDemoPicture(kind, pw, ph), "image/png");
    const std::string rid = pkg.addRelationship("word/document.xml", kImageRel, wp::Package::relativeTarget("word/document.xml", part));
    // Width 5270500 EMU is about 14.6 cm; the height keeps the picture's aspect. Example: gantt
    // gives 5270500·560/1200 = 2459566.
    const long cx = 5270500, cy = cx * ph / pw;  // 14.6 cm wide
    pugi::xml_node p = paragraph(body, before, nullptr, "center", false, "");
    pugi::xml_node inl = p.append_child("w:r").append_child("w:drawing").append_child("wp:inline");
    // Each prefix is declared on the element that uses it, so the markup is read correctly
    // wherever it lands.
    inl.append_attribute("xmlns:wp") = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
    for (const char* d : {"distT", "distB", "distL", "distR"}) inl.append_attribute(d) = "0";
    pugi::xml_node ext = inl.append_child("wp:extent");
    ext.append_attribute("cx") = cx;
    ext.append_attribute("cy") = cy;
    pugi::xml_node docPr = inl.append_child("wp:docPr");
    docPr.append_attribute("id") = id;
    docPr.append_attribute("name") = ("图片 " + std::to_string(id)).c_str();
    pugi::xml_node frame = inl.append_child("wp:cNvGraphicFramePr").append_child("a:graphicFrameLocks");
    frame.append_attribute("xmlns:a") = "http://schemas.openxmlformats.org/drawingml/2006/main";
    frame.append_attribute("noChangeAspect") = "1";
    pugi::xml_node graphic = inl.append_child("a:graphic");
    graphic.append_attribute("xmlns:a") = "http://schemas.openxmlformats.org/drawingml/2006/main";
    pugi::xml_node data = graphic.append_child("a:graphicData");
    data.append_attribute("uri") = "http://schemas.openxmlformats.org/drawingml/2006/picture";
    pugi::xml_node pic = data.append_child("pic:pic");
    pic.append_attribute("xmlns:pic") = "http://schemas.openxmlformats.org/drawingml/2006/picture";
    pugi::xml_node nv = pic.append_child("pic:nvPicPr");
    pugi::xml_node cnv = nv.append_child("pic:cNvPr");
    cnv.append_attribute("id") = 0;
    cnv.append_attribute("name") = part.substr(part.rfind('/') + 1).c_str();
    nv.append_child("pic:cNvPicPr");
    pugi::xml_node fill = pic.append_child("pic:blipFill");
    pugi::xml_node blip = fill.append_child("a:blip");
    blip.append_attribute("xmlns:r") = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // Links the picture to the relationship added above, and through it to the PNG part.
    blip.append_attribute("r:embed") = rid.c_str();
    fill.append_child("a:stretch").append_child("a:fillRect");
    pugi::xml_node sp = pic.append_child("pic:spPr");
    pugi::xml_node xfrm = sp.append_child("a:xfrm");
    pugi::xml_node off = xfrm.append_child("a:off");
    off.append_attribute("x") = 0;
    off.append_attribute("y") = 0;
    pugi::xml_node e2 = xfrm.append_child("a:ext");
    e2.append_attribute("cx") = cx;
    e2.append_attribute("cy") = cy;
    pugi::xml_node geom = sp.append_child("a:prstGeom");
    geom.append_attribute("prst") = "rect";
    geom.append_child("a:avLst");
}

} // namespace

// Starts from the start document's package, clears its body down to the section properties and
// adds each block before them in order. Returns the saved package bytes.
std::string demoDocumentPackage(const DemoNode& document) {
    wp::Package pkg = wp::Package::openBytes(word::startDocumentPackage(false), "start document");
    pugi::xml_node body = pkg.xml("word/document.xml").document_element().child("w:body");
    pugi::xml_node sect = body.child("w:sectPr");
    // The start document's one empty paragraph goes; the content takes its place.
    for (pugi::xml_node n = body.first_child(); n && n != sect;) {
        pugi::xml_node next = n.next_sibling();
        body.remove_child(n);
        n = next;
    }
    // Counts pictures from 1 so each drawing in this document gets its own docPr id.
    int pictures = 0;
    for (const DemoBlock& b : document.content) {
        // Placeholders are expanded once for the text blocks; table() expands its cells itself.
        const std::string text = expandPlaceholders(b.text);
        switch (b.kind) {
        case DemoBlock::Para: paragraph(body, sect, "BodyText", nullptr, false, text); break;
        case DemoBlock::Center: paragraph(body, sect, nullptr, "center", true, text); break;
        case DemoBlock::Right: paragraph(body, sect, "BodyText", "right", false, text); break;
        case DemoBlock::Caption: paragraph(body, sect, nullptr, "center", false, text); break;
        case DemoBlock::Big: styled(paragraph(body, sect, nullptr, "center", false, text), 52, true, "黑体"); break;
        case DemoBlock::Line: styled(paragraph(body, sect, nullptr, "center", false, text), 32, false, "宋体"); break;
        case DemoBlock::Space:
            for (int i = 0; i < b.count; ++i) paragraph(body, sect, nullptr, nullptr, false, "");
            break;
        case DemoBlock::Table:
            // The table and its following paragraph go in together as one block.
            table(body, sect, b.rows);
            // A table is followed by a paragraph, so two tables never merge.
            paragraph(body, sect, "BodyText", nullptr, false, "");
            break;
        case DemoBlock::Picture: picture(pkg, body, sect, b.text, ++pictures); break;
        }
    }
    // A body needs at least one paragraph or table; a document with no content gets one empty
    // body-text paragraph.
    if (!body.child("w:p") && !body.child("w:tbl")) paragraph(body, sect, "BodyText", nullptr, false, "");
    return pkg.saveBytes();
}

// ---------------------------------------------------------------- the libraries

namespace {

// Holds references to the library's store, the container, the report and a copy of the scratch
// path, so it lives only inside buildDemoLibraries' loop. addNodes recurses through the outline;
// addDocument stores each leaf.
struct Builder {
    store::TWordDocumentDbc& dbc;
    container::DocumentContainer& c;
    std::string scratch;
    DemoReport& report;

    // titleLevel is the heading level for the next title. A folder resets it to 0 and a book to 1,
    // so a title right under either is level 1. macros are the names a document may use: a book
    // replaces them with its own, and other nodes pass them through.
    void addNodes(store::TreeNode* parent, const std::vector<DemoNode>& nodes, int titleLevel,
                  const std::set<std::string>& macros) {
        for (const DemoNode& n : nodes) {
            switch (n.kind) {
            case DemoNode::Folder: {
                auto* f = parent->addChild(n.caption, store::icons::kFolder, store::icons::kFolderSelected);
                addNodes(f, n.children, 0, macros);
                break;
            }
            case DemoNode::Book: {
                auto* b = parent->addChild(n.caption, store::icons::kBook, store::icons::kBookSelected);
                b->setBookId(std::make_unique<store::TIdBiaoshu>());
                std::set<std::string> names;
                if (!n.macros.empty()) {
                    // A false from add ends the build, naming the macro as given twice. The macro
                    // file is saved once after all of the book's macros are set.
                    TMacroSet set(b, &dbc);
                    for (auto& [name, value] : n.macros) {
                        if (!set.add(name)) throw std::runtime_error("macro " + name + " given twice in " + n.caption);
                        set.setValue(set.count(), value);
                        names.insert(name);
                    }
                    if (!set.save()) throw std::runtime_error("cannot save the macro file of " + n.caption);
                }
                ++report.books;
                addNodes(b, n.children, 1, names);
                break;
            }
            case DemoNode::Title: {
                // Level 1 gives kTitle1 and each deeper level the next icon, up to kBeyondTitle9.
                // A title right under a folder counts as level 1 too, since the level is raised to
                // at least 1.
                const int icon = std::min(store::icons::kTitle1 + std::max(titleLevel, 1) - 1, store::icons::kBeyondTitle9);
                auto* t = parent->addChild(n.caption, icon, icon);
                ++report.titles;
                addNodes(t, n.children, std::max(titleLevel, 1) + 1, macros);
                break;
            }
            case DemoNode::Document: addDocument(parent, n, macros); break;
            }
        }
    }

    // Writes the package to the scratch file, opens it in the container and shows it, then binds
    // every placeholder its text and cells use. It then stores the content from the container,
    // checks the stored file exists, hangs a document node under the parent and closes the object.
    void addDocument(store::TreeNode* parent, const DemoNode& n, const std::set<std::string>& macros) {
        writeFileAtomic(scratch, demoDocumentPackage(n));
        word::TOleWordCommand cmd;
        if (cmd.OpenDocumentFile(scratch, c) != 0) throw std::runtime_error("cannot open the document " + n.caption);
        cmd.ShowInPlace(c, false, 100);
        std::set<std::string> used;
        for (const DemoBlock& b : n.content) {
            collectPlaceholders(b.text, used);
            for (auto& row : b.rows)
                for (auto& cell : row) collectPlaceholders(cell, used);
        }
        for (const std::string& name : used) {
            // A placeholder must name a macro of the enclosing book. Each binding count returned
            // is added to the report.
            if (!macros.count(name)) throw std::runtime_error("{" + name + "} in " + n.caption + " names no macro of its book");
            report.bindings += bindText(c, name, macroPlaceholder(name));
        }
        // Runs after every placeholder is bound. The returned id must give an existing content
        // file, otherwise the build stops.
        const int id = store::createDocument(dbc, c);
        if (!fileExists(store::documentFile(dbc.dataSource(), id)))
            throw std::runtime_error("cannot store the document " + n.caption);
        auto record = std::make_unique<store::Tiddoc>();
        record->store = &dbc;
        record->contentId = id;
        // A cover is marked by a flag on the record; the tree shows it like any other document.
        if (n.cover) record->flags |= store::kDocFlagCover;
        auto* d = parent->addChild(n.caption, store::icons::kDocument, store::icons::kDocumentSelected);
        d->setDocument(std::move(record));
        cmd.CloseObject(c);
        ++report.documents;
    }
};

} // namespace

namespace {

// The demonstration bid's documents are formatted by their author (centred
// titles, tables with their own widths, alignment and shading): a fresh
// installation generates them with their formatting kept and a table of
// contents. Settings a person saved already are left alone.
void keepDemoFormatting() {
    word::TBookStyle style;
    style.InitStyle();
    // Whether the settings file exists, not what it holds, decides that a person's settings are
    // kept.
    if (fileExists(style.IniPath())) return;
    style.tocOn = true;
    style.SetKeepBodyStyle(true);
    style.SetKeepTableStyle(true);
    style.SaveSettings();
}

} // namespace

// Parses the whole description first, so an error in it throws before any library is touched. Each
// library is filled only if its tree is empty; kept lists the others and filled the filled ones. A
// failure throws, and the scratch file is removed on the way out.
DemoReport buildDemoLibraries(const std::string& folder) {
    DemoReport report;
    const auto libs = parseDemoDescription(demoDescription());
    // The libraries are found from the program folder, as the program finds them.
    struct FolderScope {
        std::string previous = programFolder();
        explicit FolderScope(const std::string& f) { setProgramFolder(withSeparator(f)); }
        ~FolderScope() { setProgramFolder(previous); }
    } scope(folder);
    // One scratch file serves every document of every library, each write replacing the last.
    const std::string scratch = tempDocumentPath();
    TBookDbcmanage manage;
    container::DocumentContainer c;
    for (const DemoLibrary& lib : libs) {
        // "user" is the user library; "模板" is catalog 0 and "素材" catalog 1.
        store::TBookDataSource source = lib.name == "user" ? manage.userDataSource()
                                        : manage.catalogDataSource(lib.name == "模板" ? 0 : 1);
        if (source.empty() || !store::libraryExists(source))
            throw std::runtime_error("the library " + lib.name + " is not laid out; run bidbook-cli init first");
        store::NodeTree tree;
        store::TWordDocumentDbc dbc(source, &tree, files::ShareMode::Edit);
        if (!dbc.holdsTreeFile() || !dbc.canSave())
            throw std::runtime_error("cannot open the library " + source.treeFile);
        store::TreeNode* root = tree.first();
        // An empty tree gets a root named after the library.
        if (!root) root = tree.add(nullptr, lib.name, store::icons::kLibraryRoot, store::icons::kLibraryRoot);
        // A library with anything under its root is left as it is, so a second run adds nothing
        // twice.
        if (root->hasChildren()) {
            report.kept.push_back(source.treeFile);
            continue;
        }
        Builder b{dbc, c, scratch, report};
        // On any failure the scratch file is removed and the error passes on; this library's tree
        // is not saved.
        try {
            b.addNodes(root, lib.nodes, 0, {});
        } catch (...) {
            removeFile(scratch);
            throw;
        }
        removeFile(scratch);
        root->setExpanded(true);
        if (!dbc.saveTree()) throw std::runtime_error("cannot save " + source.treeFile);
        report.filled.push_back(source.treeFile);
        // The formatting settings follow only once the user library has been filled.
        if (lib.name == "user") keepDemoFormatting();
    }
    return report;
}

} // namespace bb::tools
