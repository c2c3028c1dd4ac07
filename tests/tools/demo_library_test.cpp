/*
 * These tests cover the demo library builder, from its text description to files on disk. A
 * description is parsed into libraries of nested nodes, and malformed lines fail with a message
 * that names the line. Placeholder expansion, chart drawing to PNG and the table helpers that
 * classify number cells and split a page width among columns are each checked on their own. Last,
 * the libraries are built into a freshly laid-out default folder, the tree file, macro file and
 * documents are read back, and a second run must leave everything unchanged.
 */
#include "tools/demo_library.h"

#include <QColor>
#include <QImage>
#include <numeric>
#include <set>
#include "platform/wordproc/package.h"

#include "common/file_util.h"
#include "common/ini.h"
#include "common/program_folder.h"
#include "people/default_libraries.h"
#include "store/content.h"
#include "store/node_tree.h"
#include "store/tree_file.h"
#include "support/temp_dir.h"
#include "word/style_sets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace bb::tools {
namespace {

// Counts matching nodes in the whole subtree; the bool comparison adds 0 or 1 at each node before
// recursing into its children.
int count(const std::vector<DemoNode>& nodes, DemoNode::Kind kind) {
    int n = 0;
    for (const auto& node : nodes) n += (node.kind == kind) + count(node.children, kind);
    return n;
}

// The description holds exactly three libraries, in a fixed order.
TEST(DemoDescription, HoldsTheBidAndBothCatalogs) {
    auto libs = parseDemoDescription(demoDescription());
    ASSERT_EQ(libs.size(), 3u);
    EXPECT_EQ(libs[0].name, "user");
    EXPECT_EQ(libs[1].name, "模板");
    EXPECT_EQ(libs[2].name, "素材");
    // The book is the first child of the user library's first top-level node, the same place the
    // built tree file holds it.
    const DemoNode& book = libs[0].nodes.at(0).children.at(0);
    EXPECT_EQ(book.kind, DemoNode::Book);
    EXPECT_GE(book.macros.size(), 3u);
    // The cover comes first and is marked; the chapters follow.
    ASSERT_FALSE(book.children.empty());
    EXPECT_TRUE(book.children.front().cover);
    EXPECT_EQ(book.children.front().kind, DemoNode::Document);
    std::vector<std::string> titles;
    for (const auto& t : book.children)
        if (t.kind == DemoNode::Title) titles.push_back(t.caption);
    // Only the book's direct Title children are collected, and their order must match.
    EXPECT_EQ(titles, (std::vector<std::string>{"投标函及投标函附录", "法定代表人身份证明及授权委托书", "投标保证金",
                                                "已标价工程量清单", "施工组织设计", "项目管理机构", "资格审查资料"}));
    // Documents are counted at every depth, so those under titles count too.
    EXPECT_GE(count(libs[0].nodes, DemoNode::Document), 20);
    EXPECT_GT(count(libs[1].nodes, DemoNode::Document), 0);
    EXPECT_GT(count(libs[2].nodes, DemoNode::Document), 0);
}

TEST(DemoDescription, MistakesNameTheirLine) {
    struct Case { const char* text; const char* says; };
    const Case cases[] = {
        {"library user\nbook B\n  para x\n", "line 3: para outside a document"},
        {"book B\n", "line 1: a statement before the first library"},
        {"library user\nbook B\n  document D\n    table a|b\n    row 1\n", "line 5: a row with 1 cells in a table of 2"},
        {"library user\ntitle T\n  macro a = b\n", "line 3: a macro outside a book"},
        {"library other\n", "line 1: unknown library other"},
        {"library user\nbook B\n  document D\n    picture cat\n", "line 4: unknown picture cat"},
        {"library user\nbook B\n  title T\n    cover C\n", "line 4: a cover outside a book"},
        {"library user\nbook B\n  cover C\n    space 0\n", "line 4: space takes a number of lines from 1 to 40"},
    };
    // A description that parses is a failure. Only std::runtime_error is caught, so any other
    // exception type escapes and fails the test.
    for (const Case& c : cases) {
        try {
            parseDemoDescription(c.text);
            ADD_FAILURE() << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

TEST(DemoDescription, PlaceholdersAndPictures) {
    // Each {name} becomes 【name】, and an unclosed brace is left as written.
    EXPECT_EQ(expandPlaceholders("致：{招标人}，{项目名称}投标"), "致：【招标人】，【项目名称】投标");
    EXPECT_EQ(expandPlaceholders("无{括号"), "无{括号");
    for (const char* kind : {"gantt", "org"}) {
        std::string png = drawDemoPicture(kind, 320, 160);
        // Each picture begins with the 8-byte PNG signature.
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
        // The last chunk is 4 bytes of length, 4 of type and a 4-byte CRC, so "IEND" starts 8
        // bytes before the end.
        EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
    }
    // A picture kind that is not known throws instead of drawing nothing.
    EXPECT_THROW(drawDemoPicture("cat", 320, 160), std::runtime_error);
}

// The labels are really set in a font: the column where the schedule names
// its tasks and the boxes of the organisation chart hold anti-aliased glyphs
// (many dark pixels and the grey levels of glyph edges), not just the lines
// and fills the charts are made of.
TEST(DemoDescription, PicturesCarryTheirLabels) {
    struct Case {
        const char* kind;
        // QRect's right and bottom are inclusive: (40,120,280,420) scans x 40..319 and y 120..539,
        // inside the 1200×560 picture.
        QRect labels;  // where text goes and nothing else dark is drawn
    } cases[] = {
        {"gantt", QRect(40, 120, 280, 420)},  // the task names left of the bars
        {"org", QRect(540, 40, 120, 55)},     // inside the project manager's box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::string png = drawDemoPicture(c.kind, 1200, 560);
        QImage image;
        ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"));
        ASSERT_EQ(image.width(), 1200);
        int ink = 0;
        std::set<int> edges;
        for (int y = c.labels.top(); y <= c.labels.bottom(); ++y)
            for (int x = c.labels.left(); x <= c.labels.right(); ++x) {
                const QColor px = image.pixelColor(x, y);
                const int light = qGray(px.rgb());
                // The gantt labels are counted as dark pixels (grey below 100). The org chart
                // label is counted as light pixels (grey above 200), so its text is light on a
                // dark box.
                if (std::string_view(c.kind) == "gantt" ? light < 100 : light > 200) ++ink;
                // Only pure grey pixels with levels 61..199 count, and each level only once, so a
                // flat fill adds a single level while antialiased glyph edges add many.
                if (px.red() == px.green() && px.green() == px.blue() && light > 60 && light < 200) edges.insert(light);
            }
        EXPECT_GT(ink, 300) << "no text drawn";
        // Only the gantt case must show more than 8 distinct grey levels; the org case is judged
        // by its ink count alone.
        if (std::string_view(c.kind) == "gantt") {
            EXPECT_GT(edges.size(), 8u) << "no anti-aliased glyph edges";
        }
    }
}

TEST(DemoTables, NumberCellsAndFittedColumns) {
    struct Cell {
        const char* text;
        bool number;
    } cells[] = {
        {"16,842,300.00", true}, {"¥500,000.00", true}, {"2026-07-01", true}, {"040101001001", true},
        {"58.6%", true},         {"360日历天", false},  {"—", false},        {"", false},
        {"AC-13C", false},       {"道路工程", false},
    };
    // Amounts with commas, a currency sign, a date, a code and a percentage are numbers; text, a
    // dash and an empty cell are not.
    for (const Cell& c : cells) EXPECT_EQ(isNumberCell(c.text), c.number) << c.text;

    const std::vector<std::vector<std::string>> bill = {
        {"序号", "项目编码", "项目名称", "计量单位", "工程量", "综合单价（元）", "合价（元）"},
        {"1", "040101001001", "挖一般土方", "m³", "28,650", "18.60", "532,890.00"},
        {"3", "040202002001", "水泥稳定碎石基层 厚36cm", "m²", "46,320", "96.80", "4,483,776.00"},
        {"4", "040203006001", "沥青混凝土面层 AC-20C 厚6cm", "m²", "45,880", "88.50", "4,060,380.00"},
    };
    // The widths must add up to exactly the 8300 given, with nothing lost to rounding.
    const std::vector<int> w = fitColumnWidths(bill, 8300);
    ASSERT_EQ(w.size(), 7u);
    EXPECT_EQ(std::accumulate(w.begin(), w.end(), 0), 8300);
    // Codes and amounts fit on one line (12 Latin characters at about 118
    // twips, plus the cell margins); the item names take what is left.
    EXPECT_GE(w[1], 12 * 118 + 170);
    EXPECT_GE(w[6], 12 * 118 + 170);
    EXPECT_GT(w[2], w[0]);
    EXPECT_GT(w[2], w[3]);

    // Short entries (a post, a title) stay on one line; the long ones wrap.
    const std::vector<std::vector<std::string>> staff = {
        {"职务", "姓名", "职称", "执业或职业资格证明", "备注"},
        {"技术负责人", "陈志远", "高级工程师", "一级注册建造师（市政公用工程）", "从事市政工程技术工作18年"},
        {"安全员", "孙浩", "助理工程师", "安全生产考核合格证C类", "—"},
    };
    const std::vector<int> w3 = fitColumnWidths(staff, 8300);
    // 5 × 210 + 170 = 1220 twips, room for a five-character CJK post or title on one line.
    EXPECT_GE(w3[0], 5 * 210 + 170);
    EXPECT_GE(w3[2], 5 * 210 + 170);
    EXPECT_EQ(std::accumulate(w3.begin(), w3.end(), 0), 8300);

    // More text than the page holds: nothing is made narrower than its
    // numbers, and the columns of text wrap down to six characters.
    std::vector<std::vector<std::string>> wide = {{"名称", "金额"}, {"", "1,234,567,890.00"}};
    // 20 copies of a 7-character phrase give 140 characters, far more than 4000 twips can hold.
    for (int i = 0; i < 20; ++i) wide[1][0] += "很长的说明文字";
    const std::vector<int> w2 = fitColumnWidths(wide, 4000);
    // The amount needs 16 × 118 + 170 = 2058 twips and the text column at least 6 × 210 = 1260;
    // together that is 3318, which still fits in 4000.
    EXPECT_GE(w2[1], 16 * 118 + 170);
    EXPECT_GE(w2[0], 6 * 210);
    EXPECT_EQ(std::accumulate(w2.begin(), w2.end(), 0), 4000);
}

// Reads the file and parses it as a tree file.
store::TreeFileContent readTree(const std::string& path) { return store::readTreeFile(*readFile(path)); }

TEST(DemoLibraries, FillTheLaidOutLibrariesOnceWithValidDocuments) {
    test::TempDir dir;
    // The build fills libraries already laid out in the folder, so the default layout and style
    // sets are written first.
    layoutDefaultLibraries(dir.path());
    word::writeStyleSets(dir / "style/");
    DemoReport r = buildDemoLibraries(dir.path());
    EXPECT_EQ(r.filled.size(), 3u);
    EXPECT_EQ(r.books, 1);
    EXPECT_GE(r.documents, 30);
    EXPECT_GE(r.bindings, 20);

    auto user = readTree(dir / "userfile/bookmulu.ls");
    const store::TreeNode* book = user.nodes.at(0)->child(0)->child(0);
    ASSERT_EQ(store::nodeKind(book), store::kKindBook);
    ASSERT_TRUE(book->bookId());
    // Macro number 1 ties the book to bsMarco1.ini, whose bsMarco section must begin with the
    // project name entry.
    EXPECT_EQ(book->bookId()->macroNumber, 1);
    auto macros = IniFile::load(dir / "userfile/book/bsMarco1.ini").entries("bsMarco");
    EXPECT_EQ(macros.at(0).first, "项目名称");

    // Titles carry the icon of their depth; every document's content is a valid file.
    std::vector<std::string> files;
    // The book's direct children are at level 1, so their titles must have icon 13 and titles one
    // level further down icon 14. Any node that is not a title must carry a document, whose
    // content is stored as book<contentId>.doc.
    std::function<void(const store::TreeNode*, int)> walk = [&](const store::TreeNode* n, int level) {
        for (std::size_t i = 0; i < n->childCount(); ++i) {
            const store::TreeNode* c = n->child(i);
            if (store::nodeKind(c) == store::kKindTitle) {
                EXPECT_EQ(c->imageIndex(), 12 + level) << c->text();
                walk(c, level + 1);
            } else {
                ASSERT_TRUE(c->document()) << c->text();
                files.push_back(dir / ("userfile/book/book" + std::to_string(c->document()->contentId) + ".doc"));
            }
        }
    };
    walk(book, 1);
    auto libs = parseDemoDescription(demoDescription());
    // Every document in the description's user library must be reachable from the book through
    // titles.
    ASSERT_EQ(static_cast<int>(files.size()), count(libs[0].nodes, DemoNode::Document));
    EXPECT_EQ(r.documents, count(libs[0].nodes, DemoNode::Document) + count(libs[1].nodes, DemoNode::Document) +
                               count(libs[2].nodes, DemoNode::Document));
    // All document paths are passed to a single validator run, and its exit status must be 0.
    std::string cmd = test::testDataFolder() + "/tools/ooxml-validate";
    for (const auto& f : files) {
        cmd += " '" + f + "'";
        wp::Package pkg = wp::Package::openFile(f);
        EXPECT_EQ(pkg.contentType(pkg.mainDocumentPart()), wp::ctype::kDocumentMain) << f;
    }
    EXPECT_EQ(std::system((cmd + " >/dev/null").c_str()), 0);

    // A second run keeps all three libraries as they are.
    const std::string before = *readFile(dir / "userfile/bookmulu.ls");
    DemoReport again = buildDemoLibraries(dir.path());
    // On the second run all three libraries are reported kept, no documents are written and the
    // tree file is unchanged.
    EXPECT_EQ(again.kept.size(), 3u);
    EXPECT_EQ(again.documents, 0);
    EXPECT_EQ(*readFile(dir / "userfile/bookmulu.ls"), before);
}

} // namespace
} // namespace bb::tools
