/*
 * Tests the tree-file reader and writer directly, without the command-line program. Expected files
 * are built with test::Bytes in the field order the writer uses, so most tests compare whole byte
 * strings. readTreeFile accepts format 2, format 1 and the legacy text outline, and every
 * writeTreeFile result shown here is format 2. The rewrite helper chains reader, NodeTree and
 * writer, so a file that comes back unchanged from a second pass shows the layout is stable.
 * Damaged input must throw TreeFileError, with a message that names the reason.
 */
#include "store/tree_file.h"
#include "tree_bytes.h"

#include <gtest/gtest.h>

namespace bb::store {
namespace {

using test::Bytes;

// Reads the bytes, moves the nodes into a fresh tree and writes it back with the permissions that
// were read. If perms is given, it receives a copy of those permissions. Any TreeFileError from
// the reader reaches the caller.
std::string rewrite(std::string_view bytes, std::vector<TPopeDom>* perms = nullptr) {
    auto content = readTreeFile(bytes);
    NodeTree tree;
    tree.replaceAll(std::move(content.nodes));
    if (perms) *perms = content.permissions;
    return writeTreeFile(tree, content.permissions);
}

// An empty tree is three integers: the -2 format mark, a zero permission count and the zero end
// mark that closes the top-level list.
TEST(TreeFileWrite, EmptyTreeIsTwelveBytes) {
    NodeTree tree;
    EXPECT_EQ(writeTreeFile(tree, {}), std::string("\xFE\xFF\xFF\xFF\0\0\0\0\0\0\0\0", 12));
}

TEST(TreeFileWrite, NodeRecordsAreLaidOutByteForByte) {
    NodeTree tree;
    // The captions here carry leading and trailing spaces, tabs and line breaks, and the expected
    // bytes show them trimmed.
    tree.add(nullptr, "  资料库 ", icons::kLibraryRoot, icons::kLibraryRoot);
    auto* book = tree.add(tree.first(), "\t标书\r\n", icons::kBook, icons::kBookSelected); // no record yet
    auto* doc = tree.add(book, "文档", icons::kDocument, icons::kDocumentSelected);
    auto rec = std::make_unique<Tiddoc>();
    rec->contentId = 15;
    doc->setDocument(std::move(rec));
    tree.add(book, "无记录", icons::kDocument, icons::kDocumentSelected);
    tree.add(book, "深", icons::kBeyondTitle9, icons::kBeyondTitle9);

    // Checks that the narrow encoding takes two bytes per character here, so the counted caption
    // in the expected bytes is 6 bytes long.
    ASSERT_EQ(toNarrow("资料库").size(), 6u);
    // Kinds follow from the icons: library root 5, book 2, document 0, the beyond-title icon -1.
    // Only the book and documents carry a record between their icons and child counts. The book
    // with no record gets 0, -1, "无记录" gets a default document record with content id -1, and "文档"
    // keeps id 15 with defaults elsewhere.
    const std::string expected = Bytes()
                                     .i(-2).i(0)
                                     .i(1).node(5, "资料库", 0, 0).i(1)
                                     .node(2, "标书", 4, 5).i(0).i(-1).i(3)
                                     .node(0, "文档", 8, 9).doc(0, 15, 0, -1, "").i(0)
                                     .node(0, "无记录", 8, 9).doc(0, -1, 0, -1, "").i(0)
                                     .node(-1, "深", 22, 22).i(0)
                                     .i(0)
                                     .str();
    const std::string written = writeTreeFile(tree, {});
    EXPECT_EQ(written, expected);
    // The document record after the selected icon: 4 + 4 + 4 + 1 + 4 + 4 bytes.
    EXPECT_EQ(Bytes().doc(0, 15, 0, -1, "").str().size(), 21u);
}

TEST(TreeFileWrite, NestingIsBoundedAsTheReaderBoundsIt) {
    NodeTree tree;
    TreeNode* n = tree.add(nullptr, "top", icons::kFolder, icons::kFolderSelected);
    // Builds a chain of kMaxTreeDepth folders under top. It round-trips, and its descendant count
    // equals the loop count. One more level makes the writer throw, so it never writes a file the
    // reader would refuse.
    for (int i = 0; i < kMaxTreeDepth; ++i) n = n->addChild("f", icons::kFolder, icons::kFolderSelected);
    EXPECT_EQ(readTreeFile(writeTreeFile(tree, {})).nodes[0]->descendantCount(), std::size_t(kMaxTreeDepth));
    n->addChild("one too deep", icons::kFolder, icons::kFolderSelected);
    EXPECT_THROW(writeTreeFile(tree, {}), TreeFileError);
}

TEST(TreeFileRead, Format2KeepsEveryFieldAndRoundTrips) {
    const std::string file = Bytes()
                                 .i(-2).i(3).perm("甲", 2).perm("", 7).perm("b", -5)
                                 .i(42).node(5, "资料库", 0, 0).i(2)
                                 .node(3, "文件夹", 10, 11).i(1)
                                 .node(2, "标书", 4, 5).i(0).i(12).i(1)
                                 .node(1, "第一章", 13, 13).i(1)
                                 .node(0, "文档", 8, 9).doc(77, 31, 1, 3, "密码").i(0)
                                 .node(4, "回收站", 37, 37).i(0)
                                 .i(-9).node(6, "编辑", 1, 1).i(0)
                                 .i(0)
                                 .str();
    auto content = readTreeFile(file);
    EXPECT_EQ(content.format, TreeFormat::Format2);
    EXPECT_EQ(content.permissions, (std::vector<TPopeDom>{{toNarrow("甲"), 2}, {"", 7}, {"b", -5}}));
    ASSERT_EQ(content.nodes.size(), 2u);
    TreeNode* root = content.nodes[0].get();
    EXPECT_EQ(root->text(), "资料库");
    TreeNode* book = root->child(0)->child(0);
    ASSERT_TRUE(book->bookId());
    EXPECT_EQ(book->bookId()->macroNumber, 12);
    const Tiddoc* d = book->child(0)->child(0)->document();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->flags, 77);
    EXPECT_EQ(d->contentId, 31);
    EXPECT_EQ(d->pageBreakBefore, 1);
    EXPECT_EQ(d->protectionType, 3);
    EXPECT_EQ(d->protectionPassword, toNarrow("密码"));
    EXPECT_EQ(content.nodes[1]->text(), "编辑");

    // Written back, only the top-level marks differ (they carry nothing).
    std::string again = rewrite(file);
    EXPECT_EQ(again.size(), file.size());
    EXPECT_EQ(rewrite(again), again);
    EXPECT_EQ(readTreeFile(again).permissions, content.permissions);
}

TEST(TreeFileRead, OlderShapesOfFormat2Records) {
    struct Case {
        const char* what;
        std::string file;
        std::function<void(TreeNode&)> check;
    };
    // Content id 15 and -1 are short document records: one integer, the content id, with flags 0
    // and protection -1. A value below -1 starts the full record. A book record whose first
    // integer is not 0 is that integer alone, and the macro number stays -1.
    const Case cases[] = {
        {"short document record", Bytes().i(-2).i(0).i(1).node(0, "文", 8, 9).i(15).i(0).i(0).str(),
         [](TreeNode& n) {
             ASSERT_TRUE(n.document());
             EXPECT_EQ(n.document()->contentId, 15);
             EXPECT_EQ(n.document()->protectionType, -1);
             EXPECT_EQ(n.document()->flags, 0);
         }},
        {"short record -1", Bytes().i(-2).i(0).i(1).node(0, "文", 8, 9).i(-1).i(0).i(0).str(),
         [](TreeNode& n) { EXPECT_EQ(n.document()->contentId, -1); }},
        {"any signature below -1 starts the full record",
         Bytes().i(-2).i(0).i(1).node(0, "文", 8, 9).i(-7).i(1).i(2).byte(0).i(-1).s("").i(0).i(0).str(),
         [](TreeNode& n) { EXPECT_EQ(n.document()->contentId, 2); }},
        {"book record not starting with 0 is that one integer",
         Bytes().i(-2).i(0).i(1).node(2, "书", 4, 5).i(7).i(0).i(0).str(),
         [](TreeNode& n) {
             ASSERT_TRUE(n.bookId());
             EXPECT_EQ(n.bookId()->macroNumber, -1);
         }},
        {"body mark not 0: default caption and icons, no record",
         Bytes().i(-2).i(0).i(1).i(0).i(0).i(5).i(1).i(0).i(2).i(77).i(0).i(0).i(0).str(),
         [](TreeNode& n) {
             EXPECT_EQ(n.text(), "标书");
             EXPECT_EQ(n.imageIndex(), 0);
             EXPECT_FALSE(n.hasData());
             ASSERT_EQ(n.childCount(), 1u);
             EXPECT_EQ(n.child(0)->text(), "s");
         }},
    };
    // Each file holds one top-level node, checked by its lambda. SCOPED_TRACE names the case when
    // a check fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto content = readTreeFile(c.file);
        ASSERT_EQ(content.nodes.size(), 1u);
        c.check(*content.nodes[0]);
    }
}

TEST(TreeFileRead, Format1) {
    // Format 1 has no kind or body mark: a node is a mark, caption, icons, then for a document
    // either one integer (23 here) or a full record, then the child count.
    const std::string file = Bytes()
                                 .i(-1).i(1).perm("p", 9)
                                 .i(1).s("资料库").i(0).i(0).i(1)
                                 .s("标书").i(4).i(5).i(2)
                                 .s("短").i(8).i(9).i(23).i(0)
                                 .s("长").i(8).i(9).doc(0, 24, 1, 2, "").i(0)
                                 .i(0)
                                 .str();
    auto content = readTreeFile(file);
    EXPECT_EQ(content.format, TreeFormat::Format1);
    EXPECT_EQ(content.permissions, (std::vector<TPopeDom>{{"p", 9}}));
    TreeNode* book = content.nodes.at(0)->child(0);
    ASSERT_TRUE(book->bookId()) << "a format-1 book gets a new identifier record";
    EXPECT_EQ(book->bookId()->macroNumber, -1);
    EXPECT_EQ(book->child(0)->document()->contentId, 23);
    EXPECT_EQ(book->child(1)->document()->contentId, 24);
    EXPECT_EQ(book->child(1)->document()->pageBreakBefore, 1);

    // Rewritten, "短" expands its short record into a full one with defaults, and the book gains
    // the 0, -1 record.
    const std::string expected = Bytes()
                                     .i(-2).i(1).perm("p", 9)
                                     .i(1).node(5, "资料库", 0, 0).i(1)
                                     .node(2, "标书", 4, 5).i(0).i(-1).i(2)
                                     .node(0, "短", 8, 9).doc(0, 23, 0, -1, "").i(0)
                                     .node(0, "长", 8, 9).doc(0, 24, 1, 2, "").i(0)
                                     .i(0)
                                     .str();
    EXPECT_EQ(rewrite(file), expected);
}

TEST(TreeFileRead, LegacyTextOutline) {
    // One node per line: tabs give the depth, then the caption, icons and an optional content id
    // ending in d. The caption "标题 一" keeps its inner space. The blank line is skipped, a bare
    // line feed and a missing last line break are accepted, and the leading space puts 回收站 under
    // the root.
    const std::string file = toNarrow("资料库 0 0\r\n"
                                      "\t文件夹  10 11\r\n"
                                      "\t\t标书 4 5\r\n"
                                      "\t\t\t第一节 8 9 23d\r\n"
                                      "\r\n"
                                      "\t\t\t标题 一 13 13\r\n"
                                      " 回收站 37 37\n"
                                      "编辑 1 1");
    auto content = readTreeFile(file);
    EXPECT_EQ(content.format, TreeFormat::Legacy);
    EXPECT_TRUE(content.permissions.empty());
    ASSERT_EQ(content.nodes.size(), 2u);
    TreeNode* root = content.nodes[0].get();
    EXPECT_EQ(root->text(), "资料库");
    ASSERT_EQ(root->childCount(), 2u);
    TreeNode* folder = root->child(0);
    EXPECT_EQ(folder->text(), "文件夹");
    EXPECT_EQ(folder->imageIndex(), 10);
    TreeNode* book = folder->child(0);
    EXPECT_EQ(book->text(), "标书");
    EXPECT_EQ(book->imageIndex(), 4);
    EXPECT_EQ(book->selectedIndex(), 5);
    EXPECT_FALSE(book->hasData()) << "a legacy book has no record until saved";
    ASSERT_EQ(book->childCount(), 2u);
    TreeNode* doc = book->child(0);
    EXPECT_EQ(doc->text(), "第一节");
    EXPECT_EQ(doc->imageIndex(), 8);
    EXPECT_EQ(doc->selectedIndex(), 9);
    ASSERT_TRUE(doc->document());
    EXPECT_EQ(doc->document()->contentId, 23);
    EXPECT_EQ(doc->document()->protectionType, -1);
    EXPECT_EQ(book->child(1)->text(), "标题 一");
    EXPECT_EQ(root->child(1)->text(), "回收站");
    EXPECT_EQ(content.nodes[1]->text(), "编辑");

    // Saved, the book gets its default identifier record.
    NodeTree tree;
    tree.replaceAll(std::move(content.nodes));
    auto again = readTreeFile(writeTreeFile(tree, {}));
    EXPECT_EQ(again.nodes[0]->child(0)->child(0)->bookId()->macroNumber, -1);
}

TEST(TreeFileRead, DamagedFilesAreRefusedWithAReason) {
    // Every prefix of this valid file, from empty to one byte short, must throw, so no field can
    // be cut short unnoticed.
    const std::string good = Bytes()
                                 .i(-2).i(1).perm("p", 2)
                                 .i(1).node(5, "资料库", 0, 0).i(1)
                                 .node(2, "标书", 4, 5).i(0).i(3).i(1)
                                 .node(0, "文档", 8, 9).doc(0, 15, 0, -1, "pw").i(0)
                                 .i(0)
                                 .str();
    ASSERT_NO_THROW(readTreeFile(good));
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_THROW(readTreeFile(std::string_view(good).substr(0, n)), TreeFileError) << "prefix of " << n << " bytes";

    // kMaxTreeDepth + 5 nested folders, each claiming one child and never closed. The depth limit
    // must be reported ("deeper") rather than the missing end marks.
    std::string deep = Bytes().i(-2).i(0).i(1).str();
    for (int i = 0; i < kMaxTreeDepth + 5; ++i) deep += Bytes().node(3, "f", 10, 11).i(1).str();
    struct Case { const char* what; std::string bytes; const char* says; };
    // The huge counts fail when the data runs out, so their message names the end. "password past
    // the end" is a full document record with a password count of 50 and nothing after it. Legacy
    // errors name the line or the whole-number rule.
    const Case cases[] = {
        {"negative permission count", Bytes().i(-2).i(-1).i(0).str(), "negative"},
        {"absurd permission count", Bytes().i(-2).i(0x7fffffff).perm("a", 1).i(0).str(), "end"},
        {"negative text count", Bytes().i(-2).i(1).i(-3).str(), "negative"},
        {"text past the end", Bytes().i(-2).i(1).i(1).i(1000000).raw("abc").str(), "past the end"},
        {"negative caption length", Bytes().i(-2).i(0).i(1).i(0).i(3).i(0).i(-8).str(), "negative"},
        {"negative child count", Bytes().i(-2).i(0).i(1).node(3, "f", 10, 11).i(-1).i(0).str(), "negative"},
        {"absurd child count", Bytes().i(-2).i(0).i(1).node(3, "f", 10, 11).i(0x7fffffff).i(0).str(), "end"},
        {"password past the end", Bytes().i(-2).i(0).i(1).node(0, "d", 8, 9).i(-2).i(0).i(1).byte(0).i(-1).i(50).str(),
         "past the end"},
        {"no end mark", Bytes().i(-2).i(0).i(1).node(3, "f", 10, 11).i(0).str(), "end"},
        {"nesting bomb", deep, "deeper"},
        {"three bytes", std::string("\xFE\xFF\xFF", 3), "too short"},
        {"empty file", std::string(), "too short"},
        {"legacy word for a number", toNarrow("标书 4 x\r\n"), "line 1"},
        {"legacy fraction", toNarrow("资料库 0 0\r\n\t标书 4 5.5\r\n"), "line 2"},
        {"legacy overflow", toNarrow("a 99999999999 1\r\n"), "whole number"},
        {"legacy document id", toNarrow("a 8 9 1x2d\r\n"), "whole number"},
        {"legacy line of one number", "abc 5\n", "whole number"},
    };
    // Each case must throw TreeFileError whose message contains its says text. A case that reads
    // without error is recorded as a failure.
    for (const auto& c : cases) {
        try {
            readTreeFile(c.bytes);
            ADD_FAILURE() << c.what << " accepted";
        } catch (const TreeFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

} // namespace
} // namespace bb::store
