#include "tools/demo_library.h"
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

int count(const std::vector<DemoNode>& nodes, DemoNode::Kind kind) {
    int n = 0;
    for (const auto& node : nodes) n += (node.kind == kind) + count(node.children, kind);
    return n;
}

TEST(DemoDescription, HoldsTheBidAndBothCatalogs) {
    auto libs = parseDemoDescription(demoDescription());
    ASSERT_EQ(libs.size(), 3u);
    EXPECT_EQ(libs[0].name, "user");
    EXPECT_EQ(libs[1].name, "模板");
    EXPECT_EQ(libs[2].name, "素材");
    const DemoNode& book = libs[0].nodes.at(0).children.at(0);
    EXPECT_EQ(book.kind, DemoNode::Book);
    EXPECT_GE(book.macros.size(), 3u);
    std::vector<std::string> titles;
    for (const auto& t : book.children) titles.push_back(t.caption);
    EXPECT_EQ(titles, (std::vector<std::string>{"投标函及投标函附录", "法定代表人身份证明及授权委托书", "投标保证金",
                                                "已标价工程量清单", "施工组织设计", "项目管理机构", "资格审查资料"}));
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
    };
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
    EXPECT_EQ(expandPlaceholders("致：{招标人}，{项目名称}投标"), "致：【招标人】，【项目名称】投标");
    EXPECT_EQ(expandPlaceholders("无{括号"), "无{括号");
    for (const char* kind : {"gantt", "org"}) {
        std::string png = drawDemoPicture(kind, 320, 160);
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
        EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
    }
    EXPECT_THROW(drawDemoPicture("cat", 320, 160), std::runtime_error);
}

store::TreeFileContent readTree(const std::string& path) { return store::readTreeFile(*readFile(path)); }

TEST(DemoLibraries, FillTheLaidOutLibrariesOnceWithValidDocuments) {
    test::TempDir dir;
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
    EXPECT_EQ(book->bookId()->macroNumber, 1);
    auto macros = IniFile::load(dir / "userfile/book/bsMarco1.ini").entries("bsMarco");
    EXPECT_EQ(macros.at(0).first, "项目名称");

    // Titles carry the icon of their depth; every document's content is a valid file.
    std::vector<std::string> files;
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
    ASSERT_EQ(static_cast<int>(files.size()), count(libs[0].nodes, DemoNode::Document));
    EXPECT_EQ(r.documents, count(libs[0].nodes, DemoNode::Document) + count(libs[1].nodes, DemoNode::Document) +
                               count(libs[2].nodes, DemoNode::Document));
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
    EXPECT_EQ(again.kept.size(), 3u);
    EXPECT_EQ(again.documents, 0);
    EXPECT_EQ(*readFile(dir / "userfile/bookmulu.ls"), before);
}

} // namespace
} // namespace bb::tools
