// The client against the real view server and LibreOffice: typing into the
// demonstration bid, a killed server, dialogs, and the command line's PDF,
// pictures and conversions with the fonts the documents ask for.
#include "platform/docview/client.h"
#include "platform/wordproc/package.h"
#include "support/temp_dir.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <sys/wait.h>

namespace bb::docview {
namespace {

struct Ran {
    int status;
    std::string out;
};

Ran shell(const std::string& command) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    std::string out;
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
    int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

Ran cli(const std::string& args) { return shell(test::binFolder() + "bidbook-cli " + args); }

const std::string kBook = "2026年投标项目/滨江新区滨河路道路及排水改造工程投标文件";

// The demonstration bid, generated once per test process.
const std::string& demoBid() {
    static test::TempDir dir;
    static std::string path = [] {
        std::string out = dir / "bid.docx";
        Ran init = cli("init --quiet --demo '" + dir.path() + "program'");
        if (init.status != 0) throw std::runtime_error(init.out);
        Ran gen = cli("-P '" + dir.path() + "program' generate '" + kBook + "' '" + out + "' --toc --keep-body-styles");
        if (gen.status != 0) throw std::runtime_error(gen.out);
        return out;
    }();
    return path;
}

std::string readAll(const std::string& path) {
    auto bytes = readFile(path);
    if (!bytes) throw std::runtime_error("cannot read " + path);
    return *bytes;
}

ClientOptions options() {
    ClientOptions o;
    o.serverPath = test::binFolder() + "bidbook-docview";
    o.scratchFolder = BB_DOCVIEW_SCRATCH;
    o.requestTimeoutMs = 60000;
    return o;
}

// Collects the events the reader thread delivers.
class Events {
public:
    void attach(Client& c) {
        c.setEventHandler([this](const Event& e) {
            std::lock_guard g(m_);
            events_.push_back(e);
            cv_.notify_all();
        });
    }
    bool waitFor(EventKind kind, int ms = 10000, std::function<bool(const Event&)> also = {}) {
        std::unique_lock g(m_);
        return cv_.wait_for(g, std::chrono::milliseconds(ms), [&] {
            for (const Event& e : events_)
                if (e.kind == kind && (!also || also(e))) return true;
            return false;
        });
    }
    int count(EventKind kind) {
        std::lock_guard g(m_);
        return static_cast<int>(std::count_if(events_.begin(), events_.end(), [&](const Event& e) { return e.kind == kind; }));
    }
    void clear() {
        std::lock_guard g(m_);
        events_.clear();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<Event> events_;
};

std::string json(const std::string& name, const std::string& type, const std::string& value) {
    return "\"" + name + "\":{\"type\":\"" + type + "\",\"value\":\"" + value + "\"}";
}

// Selects the first occurrence of text, as Find does.
void find(Client& c, DocId doc, const std::string& text) {
    c.command(doc, ".uno:ExecuteSearch",
              "{" + json("SearchItem.SearchString", "string", text) + "," + json("SearchItem.Backward", "boolean", "false") +
                  "," + json("SearchItem.Command", "long", "0") + "}");
}

void key(Client& c, DocId doc, int code, int charCode = 0) {
    c.postKey(doc, KeyType::Input, charCode, code);
    c.postKey(doc, KeyType::Up, charCode, code);
}

// Each paragraph of the main story: its text, and which of its characters
// (UTF-8 bytes) are bold.
struct Para {
    std::string text;
    std::string bold;
};

std::vector<Para> paragraphs(const std::string& docx) {
    wp::Package pkg = wp::Package::openBytes(docx, "saved");
    std::vector<Para> out;
    for (pugi::xpath_node p : pkg.xml("word/document.xml").select_nodes("//w:body//w:p")) {
        Para para;
        for (pugi::xpath_node r : p.node().select_nodes(".//w:r")) {
            pugi::xml_node b = r.node().child("w:rPr").child("w:b");
            std::string val = b.attribute("w:val").value();
            bool bold = b && val != "0" && val != "false";
            for (pugi::xml_node t : r.node().children("w:t")) {
                para.text += t.text().get();
                if (bold) para.bold += t.text().get();
            }
        }
        out.push_back(para);
    }
    return out;
}

const Para* paragraphWith(const std::vector<Para>& ps, const std::string& text) {
    for (const Para& p : ps)
        if (p.text.find(text) != std::string::npos) return &p;
    return nullptr;
}

TEST(Docview, TypesChineseIntoTheBidMakesItBoldAndSavesIt) {
    Client client(options());
    Events events;
    events.attach(client);
    DocId doc = client.load(readAll(demoBid()));
    DocumentInfo info = client.info(doc);
    EXPECT_GT(info.width, 10000);
    EXPECT_GT(info.height, 16 * 15000) << "the bid has more than 16 pages";
    ASSERT_GE(client.pageRectangles(doc).size(), 16u);

    // The spot: right after "致：" in the letter of tender (the cursor ends a
    // found text; Right leaves the selection and steps over "："). 
    find(client, doc, "致");
    key(client, doc, keys::Right);
    client.postText(doc, "审阅意见");
    for (int i = 0; i < 4; ++i) key(client, doc, keys::Left | keys::Shift);
    EXPECT_EQ(client.textSelection(doc), "审阅意见") << "keys and text arrived out of order";
    client.command(doc, ".uno:Bold");
    EXPECT_TRUE(events.waitFor(EventKind::Modified, 10000, [](const Event& e) { return e.flag; }));
    EXPECT_TRUE(events.waitFor(EventKind::StateChanged, 10000,
                               [](const Event& e) { return e.text == ".uno:Bold=true"; }));
    EXPECT_GT(events.count(EventKind::Invalidate), 0);
    EXPECT_GT(events.count(EventKind::Cursor), 0);
    EXPECT_GT(events.count(EventKind::Selection), 0);

    auto ps = paragraphs(client.save(doc, Format::Docx));
    const Para* p = paragraphWith(ps, "致：审阅意见滨江新区城市建设投资有限公司");
    ASSERT_NE(p, nullptr) << (paragraphWith(ps, "审阅意见") ? paragraphWith(ps, "审阅意见")->text : "none");
    EXPECT_EQ(p->bold, "审阅意见");

    // The view paints what it shows: a page is not blank.
    Rect first = client.pageRectangles(doc).front();
    Tile tile = client.paint(doc, 400, 566, first);
    ASSERT_EQ(tile.pixels.size(), 400u * 566u * 4u);
    std::size_t dark = 0;
    for (std::size_t i = 0; i < tile.pixels.size(); i += 4)
        if (static_cast<unsigned char>(tile.pixels[i]) < 128) ++dark;
    EXPECT_GT(dark, 500u);
}

TEST(Docview, AKilledServerLeavesTheClientWorkingWithWhatWasSaved) {
    Client client(options());
    Events events;
    events.attach(client);
    DocId doc = client.load(readAll(demoBid()));
    find(client, doc, "致");
    key(client, doc, keys::Right);
    client.postText(doc, "保存之前");
    {
        auto before = paragraphs(client.save(doc, Format::Docx)); // what a save pulled is what comes back
        ASSERT_NE(paragraphWith(before, "致：保存之前滨江新区"), nullptr) << paragraphWith(before, "致")->text << " / " << (paragraphWith(before, "保存之前") ? paragraphWith(before, "保存之前")->text : "nowhere");
    }
    client.postText(doc, "未保存");

    int pid = client.serverPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_TRUE(events.waitFor(EventKind::ServerLost, 10000));
    EXPECT_FALSE(client.running());
    client.postText(doc, "丢弃"); // input for a lost server is dropped, not an error

    // The next request starts a new server and reloads the document.
    Rect first = client.pageRectangles(doc).front();
    EXPECT_TRUE(events.waitFor(EventKind::ServerRestarted, 1000));
    EXPECT_NE(client.serverPid(), pid);
    EXPECT_EQ(client.paint(doc, 100, 141, first).width, 100);
    auto ps = paragraphs(client.save(doc, Format::Docx));
    const Para* p = paragraphWith(ps, "致：保存之前滨江新区");
    EXPECT_NE(p, nullptr) << (paragraphWith(ps, "致") ? paragraphWith(ps, "致")->text : "none");

    // Without restarts on demand a lost server is an error until restart().
    ClientOptions o = options();
    o.restartOnDemand = false;
    Client manual(o);
    DocId d2 = manual.load(readAll(demoBid()));
    ::kill(manual.serverPid(), SIGKILL);
    EXPECT_THROW(
        for (int i = 0; i < 100; ++i) {
            manual.pageRectangles(d2);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        },
        ServerLost);
    manual.restart();
    EXPECT_GE(manual.pageRectangles(d2).size(), 16u);
}

TEST(Docview, DialogsAreReportedAndClosedAndEditDocIsRefused) {
    Client client(options());
    Events events;
    events.attach(client);
    DocId doc = client.load(readAll(demoBid()));
    EXPECT_THROW(client.command(doc, ".uno:EditDoc"), DocViewError);
    EXPECT_THROW(client.paint(doc, 16384, 16384, {0, 0, 1000, 1000}), DocViewError);
    // Macros run through the office; one that does not exist is a refusal.
    EXPECT_TRUE(client.runMacro(doc, "macro:///Tools.Misc.GetProductName"));
    EXPECT_FALSE(client.runMacro(doc, "macro:///NoSuch.Module.Sub"));
    client.command(doc, ".uno:FontDialog");
    EXPECT_TRUE(events.waitFor(EventKind::Dialog, 10000, [](const Event& e) { return e.flag; }));
    // The server still answers, and a second dialog does not pile onto the first.
    client.command(doc, ".uno:ParagraphDialog");
    client.postText(doc, "对话框之后");
    client.sync(doc);
    auto ps = paragraphs(client.save(doc, Format::Docx));
    EXPECT_NE(paragraphWith(ps, "对话框之后"), nullptr);
}

TEST(DocviewCli, PdfPicturesAndConversionsWithTheFontsDocumentsName) {
    test::TempDir dir;
    const std::string P = "-P '" + dir.path() + "' ";
    ASSERT_EQ(cli("init --quiet '" + dir.path() + "'").status, 0);

    // The bid's Chinese text is set in the CJK fonts the fontconfig file maps
    // 宋体 and 黑体 to (without it both would fall back to one sans face).
    const std::string pdf = dir / "bid.pdf";
    Ran r = cli(P + "doc pdf '" + demoBid() + "' '" + pdf + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    Ran fonts = shell("pdffonts '" + pdf + "'");
    ASSERT_EQ(fonts.status, 0) << fonts.out;
    // (The Noto CJK collections share one CFF font named "…jp" across their
    // language faces, so the PDF names it so whichever face was chosen.)
    EXPECT_NE(fonts.out.find("NotoSerifCJK"), std::string::npos) << "宋体 is not a Song face:\n" << fonts.out;
    EXPECT_NE(fonts.out.find("NotoSansCJK"), std::string::npos) << "黑体 is not a Hei face:\n" << fonts.out;
    EXPECT_NE(fonts.out.find("LiberationSerif"), std::string::npos) << fonts.out;
    EXPECT_NE(shell("pdftotext -f 3 -l 3 '" + pdf + "' -").out.find("投标函"), std::string::npos);

    const std::string png = dir / "page3.png";
    r = cli(P + "doc render '" + demoBid() + "' 3 '" + png + "' --dpi 72");
    ASSERT_EQ(r.status, 0) << r.out;
    std::string picture = readAll(png);
    ASSERT_GT(picture.size(), 24u);
    EXPECT_EQ(picture.substr(1, 3), "PNG");
    auto be32 = [&](std::size_t at) {
        return (unsigned(static_cast<unsigned char>(picture[at])) << 24) | (unsigned(static_cast<unsigned char>(picture[at + 1])) << 16) |
               (unsigned(static_cast<unsigned char>(picture[at + 2])) << 8) | unsigned(static_cast<unsigned char>(picture[at + 3]));
    };
    EXPECT_EQ(be32(16), 595u); // A4 at 72 dpi
    EXPECT_EQ(be32(20), 842u);
    EXPECT_NE(cli(P + "doc render '" + demoBid() + "' 400 '" + png + "'").status, 0);

    // Conversions by the output's extension; a Word 97-2003 file made from a
    // corpus document is then read by the engine (the conversion hook) and
    // imported along its headings.
    const std::string corpus = test::testDataFolder() + "corpus/python-docx/par-known-styles.docx";
    const std::string doc = dir / "known-styles.doc";
    r = cli(P + "doc convert '" + corpus + "' '" + doc + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(readAll(doc).substr(0, 4), "\xD0\xCF\x11\xE0");
    r = cli(P + "doc convert '" + doc + "' '" + dir / "back.odt'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(readAll(dir / "back.odt").find("application/vnd.oasis.opendocument.text"), std::string::npos);
    Ran converted = cli(P + "doc text '" + doc + "'");
    ASSERT_EQ(converted.status, 0) << converted.out;
    EXPECT_NE(converted.out.find("Heading"), std::string::npos) << converted.out;
    const std::string merged = dir / "merged.docx";
    r = cli(P + "doc insert '" + merged + "' '" + corpus + "' '" + doc + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    Ran both = cli("doc text '" + merged + "'");
    const std::string line = "Heading 1";
    std::size_t first = both.out.find(line);
    ASSERT_NE(first, std::string::npos) << both.out;
    EXPECT_NE(both.out.find(line, first + 1), std::string::npos) << "the .doc was not inserted:\n" << both.out;
    EXPECT_EQ(cli(P + "doc convert '" + corpus + "' '" + dir / "x.rtf'").status, 2);
}

// Text without blanks, so a heading matches however the PDF spaces it.
std::string squeezed(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f') out += c;
    return out;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from <= text.size()) {
        auto nl = text.find('\n', from);
        std::string line = text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
        if (!squeezed(line).empty()) lines.push_back(line);
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    return lines;
}

// The demonstration bid as a reviewer checks it, page by page in the PDF: the
// cover alone on page 1 without a page number, no blank page, every contents
// entry names the page (as printed in its footer) its heading is on, and with
// "章标题另起一页" every chapter starts a page. Without that switch the
// engine's estimate is pages off, so the entries must come from the layout.
void checkExactPages(bool chaptersOnNewPages) {
    test::TempDir dir;
    const std::string program = dir / "program";
    Ran init = cli("init --quiet --demo '" + program + "'");
    ASSERT_EQ(init.status, 0) << init.out;
    if (!chaptersOnNewPages) {
        Ran off = cli("style chapter-page '" + program + "/style/style1.dot' off");
        ASSERT_EQ(off.status, 0) << off.out;
        EXPECT_NE(off.out.find("章标题另起一页 off"), std::string::npos) << off.out;
    }
    const std::string book = dir / "bid.docx";
    Ran gen = cli("-P '" + program + "' generate '" + kBook + "' '" + book +
                  "' --toc --page-numbers bottom --align center --restart-after-toc --exact-pages");
    ASSERT_EQ(gen.status, 0) << gen.out;
    EXPECT_NE(gen.out.find("contents: "), std::string::npos) << gen.out;

    // The entries as the book's contents carry them: heading text and page.
    struct Entry {
        int level;
        std::string text;
        std::string page;
    };
    std::vector<Entry> entries;
    wp::Package pkg = wp::Package::openFile(book);
    for (auto x : pkg.xml("word/document.xml").select_nodes("//w:p[w:pPr/w:pStyle[starts-with(@w:val,'TOC')]]")) {
        Entry e{0, "", ""};
        e.level = std::atoi(x.node().child("w:pPr").child("w:pStyle").attribute("w:val").value() + 3);
        bool afterTab = false;
        for (auto run : x.node().select_nodes(".//w:r")) {
            if (run.node().child("w:tab")) afterTab = true;
            for (auto t : run.node().children("w:t")) (afterTab ? e.page : e.text) += t.text().get();
        }
        entries.push_back(e);
    }
    ASSERT_GE(entries.size(), 15u);

    const std::string pdf = dir / "bid.pdf";
    Ran r = cli("-P '" + program + "' doc pdf '" + book + "' '" + pdf + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    Ran info = shell("pdfinfo '" + pdf + "'");
    const auto at = info.out.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info.out;
    const int pages = std::atoi(info.out.c_str() + at + 6);
    ASSERT_GT(pages, 10);
    std::vector<std::vector<std::string>> text(static_cast<std::size_t>(pages) + 1);
    std::map<std::string, int> pageShowing;  // printed number -> physical page
    std::vector<std::string> footer(static_cast<std::size_t>(pages) + 1);
    for (int n = 1; n <= pages; ++n) {
        const std::string page = " -f " + std::to_string(n) + " -l " + std::to_string(n) + " '" + pdf + "' -";
        text[static_cast<std::size_t>(n)] = linesOf(shell("pdftotext" + page).out);
        // The footer: the strip of an A4 page below the bottom margin.
        footer[static_cast<std::size_t>(n)] = squeezed(shell("pdftotext -x 0 -y 775 -W 595 -H 67" + page).out);
        pageShowing[footer[static_cast<std::size_t>(n)]] = n;
    }
    // No page is blank but for its number (a chapter's page break after a
    // section break left one).
    for (int n = 1; n <= pages; ++n) {
        std::string all;
        for (const auto& l : text[static_cast<std::size_t>(n)]) all += squeezed(l);
        EXPECT_NE(all, footer[static_cast<std::size_t>(n)]) << "page " << n << " is blank";
    }
    // Page 1: the cover, no page number; page 2: the contents.
    ASSERT_FALSE(text[1].empty());
    EXPECT_NE(squeezed(text[1].front() + text[1].back()).find("滨江新区"), std::string::npos);
    EXPECT_EQ(footer[1], "") << "the cover shows a page number";
    ASSERT_GE(text[2].size(), 2u);
    EXPECT_NE(squeezed(text[2][0] + text[2][1]).find("目录"), std::string::npos);  // its letters spaced apart

    for (const Entry& e : entries) {
        SCOPED_TRACE(e.text + " … " + e.page);
        auto shown = pageShowing.find(e.page);
        ASSERT_NE(shown, pageShowing.end()) << "no page shows the number " << e.page;
        const auto& lines = text[static_cast<std::size_t>(shown->second)];
        std::string page;
        for (const auto& l : lines) page += squeezed(l);
        EXPECT_NE(page.find(squeezed(e.text)), std::string::npos) << "page " << shown->second << ":\n" << page;
        if (chaptersOnNewPages && e.level == 1) {
            EXPECT_EQ(squeezed(lines.front()), squeezed(e.text)) << "the chapter does not start its page";
        }
    }
}

TEST(DocviewCli, ExactPagesNameThePageEveryHeadingIsOn) {
    {
        SCOPED_TRACE("chapters on new pages");
        checkExactPages(true);
    }
    {
        SCOPED_TRACE("chapters run on");
        checkExactPages(false);
    }
}

} // namespace
} // namespace bb::docview
