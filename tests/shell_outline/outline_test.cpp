/*
 * Exercises the outline editor against a real library on disk. Each test builds a Program: a
 * program folder with style sets, a user library of one empty book and a recycle bin with its tree
 * file saved, and a TOutline that has opened that book as a copy under an edit root. Tests change
 * that copy by adding titles and documents, importing Word files by headings or whole, or
 * generating a book. They then check the copy, the library tree and the tree file read back from
 * disk, including how macro numbers, page breaks and the chosen style set are written back.
 */
#include "shell/core/outline.h"

#include "common/file_util.h"
#include "common/program_folder.h"
#include "people/default_libraries.h"
#include "platform/wordproc/package.h"
#include "shell/core/biaoti_content.h"
#include "shell/core/heading_import.h"
#include "store/content.h"
#include "store/tree_file.h"
#include "store/word_document_dbc.h"
#include "support/recorder_ui.h"
#include "support/temp_dir.h"
#include "tools/batch_replace.h"
#include "word/make_book.h"
#include "word/ole_word_command.h"
#include "word/style_sets.h"

#include <gtest/gtest.h>

namespace bb::shell {
namespace {

namespace icons = store::icons;

// A program folder with the style sets and a user library holding one empty
// book and a recycle bin, and the outline of that library.
struct Program {
    test::TempDir dir;
    // Read during member initialization, before the constructor body switches the program folder,
    // so the destructor can put the old one back.
    std::string previous = programFolder();
    test::RecorderUi ui;
    // Routes message boxes to ui for the Program's lifetime; it must stay declared after ui.
    ScopedUi scoped{ui};
    store::NodeTree libraryTree;
    std::unique_ptr<store::TWordDocumentDbc> dbc;
    container::DocumentContainer oleword, olewordold;
    TreeNode* book = nullptr;
    word::TBookStyle style;
    // Declared last so it is destroyed first, while the dbc and the containers it was built on
    // still exist.
    std::unique_ptr<TOutline> outline;

    Program() {
        // The folder must hold the libraries and style sets before setProgramFolder points at it
        // and before the data source is made from its files.
        layoutDefaultLibraries(dir.path());
        word::writeStyleSets(dir / "style/");
        setProgramFolder(dir.path());
        dbc = std::make_unique<store::TWordDocumentDbc>(
            store::makeDataSource(dir / "userfile/bookmulu", dir / "userfile/book.mdb", "book"), &libraryTree,
            files::ShareMode::Edit);
        // The book goes under the library's first top-level node with a default book id, and the
        // bin becomes a second top-level node; saveTree writes both to the tree file before the
        // outline opens the book.
        book = libraryTree.first()->addChild("空标书", icons::kBook, icons::kBookSelected);
        book->setBookId(std::make_unique<store::TIdBiaoshu>());
        libraryTree.add(nullptr, kRecycleBinCaption, icons::kRecycleBin, icons::kRecycleBin);
        EXPECT_TRUE(dbc->saveTree());
        // InitStyle runs before the outline exists, so style is ready for addDocument and the
        // imports.
        style.InitStyle();
        outline = std::make_unique<TOutline>(*dbc, oleword);
        EXPECT_TRUE(outline->openBook(book));
    }
    ~Program() { setProgramFolder(previous); }

    // The tree file as saved, read back.
    store::TreeFileContent saved() { return store::readTreeFile(*readFile(dbc->dataSource().treeFile)); }

    // A .docx of paragraphs given as (style id, text); "" is body text.
    std::string docx(const std::string& name, const std::vector<std::pair<std::string, std::string>>& paras) {
        // Starts from a new document's package, drops the body's first child, and inserts each
        // paragraph before sectPr so the section properties stay last.
        wp::Package pkg = wp::Package::openBytes(word::startDocumentPackage(false), "start");
        pugi::xml_node body = pkg.xml("word/document.xml").document_element().child("w:body");
        pugi::xml_node sect = body.child("w:sectPr");
        body.remove_child(body.first_child());
        for (auto& [styleId, text] : paras) {
            pugi::xml_node p = body.insert_child_before("w:p", sect);
            // An empty style id becomes BodyText. xml:space=preserve keeps leading and trailing
            // spaces, which the heading tests need in order to check trimming.
            p.append_child("w:pPr").append_child("w:pStyle").append_attribute("w:val") =
                styleId.empty() ? "BodyText" : styleId.c_str();
            pugi::xml_node t = p.append_child("w:r").append_child("w:t");
            t.append_attribute("xml:space") = "preserve";
            t.text().set(text.c_str());
        }
        const std::string path = dir / name;
        pkg.saveFile(path);
        return path;
    }
    bool importHeadings(const std::string& file) {
        return ImportByHeadings(*outline, outline->book(), file, oleword, olewordold, style);
    }
    // The outline below the book as "caption/icon" lines, indented.
    std::vector<std::string> shape(const TreeNode* n = nullptr, int depth = 0) {
        std::vector<std::string> out;
        if (!n) n = outline->book();
        for (std::size_t i = 0; i < n->childCount(); ++i) {
            const TreeNode* c = n->child(i);
            // Each level indents by two spaces, so a level-2 title reads like "  三级标题/14".
            out.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + c->text() + "/" +
                          std::to_string(c->imageIndex()));
            auto sub = shape(c, depth + 1);
            out.insert(out.end(), sub.begin(), sub.end());
        }
        return out;
    }
    // Text of a stored document.
    std::string documentText(const TreeNode* n) {
        // Reads the file of n's content id straight from disk. All w:t texts are joined with no
        // separator, so paragraphs run together, as in "第一段第二段第三段".
        wp::Package pkg = wp::Package::openFile(store::documentFile(dbc->dataSource(), n->document()->contentId));
        std::string text;
        for (auto t : pkg.xml("word/document.xml").select_nodes("//w:t")) text += t.node().text().get();
        return text;
    }
};

using Lines = std::vector<std::string>;

TEST(Outline, OpeningCopiesTheBookUnderTheEditRootAndMirrorsTheBin) {
    Program p;
    NodeTree& t = p.outline->tree();
    // In the copy's node order, the edit root comes first and the book copy, with its book id,
    // right after it.
    EXPECT_EQ(t.nodeAt(0)->text(), "编辑");
    EXPECT_EQ(t.nodeAt(0)->imageIndex(), icons::kEditRoot);
    EXPECT_EQ(t.nodeAt(1)->text(), "空标书");
    ASSERT_TRUE(t.nodeAt(1)->bookId());
    // Two top-level nodes: the edit root and a mirror of the library's recycle bin.
    ASSERT_EQ(t.topLevelCount(), 2u);
    EXPECT_EQ(t.topLevel(1)->text(), "回收站");
    // The library's first top-level node is not a book, so opening it fails.
    EXPECT_FALSE(p.outline->openBook(p.libraryTree.first()));  // not a book
    // Opening again rebuilds the copy: still one book under the edit root.
    EXPECT_TRUE(p.outline->openBook(p.book));
    EXPECT_EQ(t.first()->childCount(), 1u);
    EXPECT_EQ(t.topLevelCount(), 2u);
}

TEST(Outline, TitlesAndDocumentsAreAddedWrittenBackAndSaved) {
    Program p;
    TreeNode* t1 = p.outline->addTitle(p.outline->book());
    ASSERT_TRUE(t1);
    EXPECT_EQ(t1->text(), "新标题");
    EXPECT_EQ(t1->imageIndex(), 13);
    TreeNode* t = t1;
    // Nine more titles, each under the last, reach level 10, which shows kBeyondTitle9.
    for (int level = 2; level <= 10; ++level) t = p.outline->addTitle(t);
    EXPECT_EQ(t->imageIndex(), icons::kBeyondTitle9);
    EXPECT_EQ(p.outline->addTitle(t), nullptr);  // below level 9 nothing more is offered
    ASSERT_TRUE(p.outline->rename(t1, "投标函"));
    // addDocument names the document after its title plus 文档内容 and creates its file in the store
    // right away.
    TreeNode* d = p.outline->addDocument(t1, p.style);
    ASSERT_TRUE(d && d->document());
    EXPECT_EQ(d->text(), "投标函文档内容");
    EXPECT_EQ(d->imageIndex(), icons::kDocument);
    EXPECT_TRUE(fileExists(store::documentFile(p.dbc->dataSource(), d->document()->contentId)));
    EXPECT_EQ(p.outline->addDocument(d, p.style), nullptr);   // not under a document
    EXPECT_FALSE(p.outline->rename(p.outline->editRoot(), "x"));
    // Once the make state shows a generated book, adding titles and documents is refused.
    p.outline->makeState().state = word::kMakeBookShown;
    EXPECT_EQ(p.outline->addTitle(t1), nullptr);
    EXPECT_EQ(p.outline->addDocument(t1, p.style), nullptr);

    // The library tree and its file hold the same outline.
    auto file = p.saved();
    // The document is child(1) of the saved title because the chain of titles added above is its
    // first child.
    const TreeNode* savedBook = file.nodes.at(0)->child(0);
    ASSERT_EQ(savedBook->childCount(), 1u);
    EXPECT_EQ(savedBook->child(0)->text(), "投标函");
    EXPECT_EQ(savedBook->child(0)->child(1)->text(), "投标函文档内容");
    EXPECT_EQ(savedBook->child(0)->child(1)->document()->contentId, d->document()->contentId);
    // The library's own book node holds the renamed title as well, not just the file.
    EXPECT_EQ(p.book->child(0)->text(), "投标函");
}

TEST(BiaoTiContent, HeadingsHangUnderTheNearestSmallerLevel) {
    store::NodeTree tree;
    TreeNode* book = tree.add(nullptr, "书", icons::kBook, icons::kBook);
    // root wraps the book node. AddAtLevelText hangs a new heading under the nearest node, walking
    // up from the one given, whose level is smaller than the new one.
    TBiaoTiContent root(&tree, book);
    // Spaces and the carriage return are trimmed from the caption.
    auto h1 = TBiaoTiContent::AddAtLevelText(&root, 1, "  第一章  \r");
    ASSERT_TRUE(h1);
    EXPECT_EQ(h1->node()->text(), "第一章");
    auto h3 = TBiaoTiContent::AddAtLevelText(h1.get(), 3, "一级下的三级");
    // Starting from the level-3 node, level 2 walks up to h1, so both headings end up as children
    // of h1.
    auto h2 = TBiaoTiContent::AddAtLevelText(h3.get(), 2, "一级下的二级");
    ASSERT_TRUE(h3 && h2);
    EXPECT_EQ(h3->node()->parent(), h1->node());
    EXPECT_EQ(h2->node()->parent(), h1->node());  // a sibling of the level-3 one
    // A child at a level no greater than its parent's is refused, and so is adding to nothing.
    EXPECT_EQ(h1->AddChildText(1, "同级"), nullptr);
    EXPECT_EQ(TBiaoTiContent::AddAtLevelText(nullptr, 1, "x"), nullptr);
    const std::string longText(200, 'a');
    // headingTitle trims, then cuts to 150 characters: 200 'a' between spaces give 150.
    EXPECT_EQ(headingTitle("  " + longText + "  "), std::string(150, 'a'));
    std::string chinese;
    for (int i = 0; i < 160; ++i) chinese += "标";
    // The limit counts characters, not bytes: 160 Chinese characters, three bytes each in UTF-8,
    // come out as 150 UTF-16 units.
    EXPECT_EQ(utf8ToUtf16(headingTitle(chinese)).size(), 150u);
}

TEST(HeadingImport, TitlesAndDocumentsFollowTheHeadings) {
    Program p;
    const std::string file = p.docx("src.docx", {
        {"", "封面说明文字在第一个标题之前"},
        {"Heading1", "  第一章 总则  "},
        {"", "总则的正文内容"},
        {"Heading3", "三级标题"},
        {"", "三级下的正文"},
        {"Heading2", "二级标题"},
        {"", "二级下的正文"},
        {"Heading1", "第二章"},
    });
    ASSERT_TRUE(p.importHeadings(file));
    Lines shape = p.shape();
    ASSERT_EQ(shape.size(), 8u);
    EXPECT_EQ(shape[1], "第一章 总则/13");
    EXPECT_EQ(shape[3], "  三级标题/14");
    EXPECT_EQ(shape[5], "  二级标题/14");
    EXPECT_EQ(shape[7], "第二章/13");
    for (int i : {0, 2, 4, 6}) {
        EXPECT_EQ(shape[static_cast<std::size_t>(i)].substr(shape[static_cast<std::size_t>(i)].size() - 5), ".../8")
            << shape[static_cast<std::size_t>(i)];
    }
    // Each document holds the text between its heading and the next, named by its first three words.
    const TreeNode* b = p.outline->book();
    EXPECT_EQ(p.documentText(b->child(0)), "封面说明文字在第一个标题之前");
    EXPECT_EQ(p.documentText(b->child(1)->child(0)), "总则的正文内容");
    EXPECT_EQ(b->child(1)->child(0)->text(), "总则的正文...");  // 总则 / 的 / 正文
    EXPECT_EQ(p.ui.texts(), Lines{"文档导入完成！"});
    // Written back and saved.
    EXPECT_EQ(p.saved().nodes.at(0)->child(0)->childCount(), 3u);
}

TEST(HeadingImport, EdgeFilesGiveTheOutlineTheRulesSay) {
    {
        SCOPED_TRACE("first paragraph a heading, no document before it");
        Program p;
        // When a heading comes first there is no leading document, only the heading and its body
        // document.
        ASSERT_TRUE(p.importHeadings(p.docx("a.docx", {{"Heading1", "开头就是标题"}, {"", "正文"}})));
        Lines s = p.shape();
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[0], "开头就是标题/13");
    }
    {
        SCOPED_TRACE("no headings: one document with all the text");
        Program p;
        // All three paragraphs go into the one document.
        ASSERT_TRUE(p.importHeadings(p.docx("b.docx", {{"", "第一段"}, {"", "第二段"}, {"", "第三段"}})));
        ASSERT_EQ(p.shape().size(), 1u);
        EXPECT_EQ(p.documentText(p.outline->book()->child(0)), "第一段第二段第三段");
    }
    {
        SCOPED_TRACE("a missing file");
        Program p;
        // A missing file gives false and one 提示 message, and leaves the outline unchanged.
        EXPECT_FALSE(p.importHeadings(p.dir / "none.docx"));
        EXPECT_EQ(p.ui.texts(), Lines{"该文件不存在！"});
        EXPECT_EQ(p.ui.events[0].caption, "提示");
        EXPECT_TRUE(p.shape().empty());
    }
    {
        SCOPED_TRACE("a title node is refused");
        Program p;
        TreeNode* t = p.outline->addTitle(p.outline->book());
        // Heading import goes only into a book; a title node gets false.
        EXPECT_FALSE(ImportByHeadings(*p.outline, t, p.docx("c.docx", {{"Heading1", "x"}}), p.oleword, p.olewordold, p.style));
    }
}

TEST(HeadingImport, StoppingKeepsWhatWasImportedAndTheTextReadSoFar) {
    Program p;
    const std::string file = p.docx("s.docx", {{"Heading1", "甲"}, {"", "甲的正文"}, {"Heading1", "乙"},
                                               {"", "乙的正文"}, {"Heading1", "丙"}, {"", "丙的正文"}});
    p.ui.cancelAtPosition = 4;  // four paragraphs read, then stop
    // The import still reports success. The shape holds 甲 and 乙, each with its document, and
    // nothing of 丙.
    ASSERT_TRUE(p.importHeadings(file));
    Lines s = p.shape();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0], "甲/13");
    EXPECT_EQ(s[2], "乙/13");
    EXPECT_EQ(p.documentText(p.outline->book()->child(1)->child(0)), "乙的正文");
}

TEST(HeadingImport, AGeneratedBookIsRebuiltIntoTheSameOutline) {
    Program p;
    TOutline& o = *p.outline;
    // Builds two top-level titles, the second with a level-2 title under it, and a document under
    // each named title plus 文档内容.
    TreeNode* t1 = o.addTitle(o.book());
    o.rename(t1, "投标函部分");
    TreeNode* d1 = o.addDocument(t1, p.style);
    TreeNode* t2 = o.addTitle(o.book());
    o.rename(t2, "施工组织设计");
    TreeNode* t21 = o.addTitle(t2);
    o.rename(t21, "施工部署");
    TreeNode* d2 = o.addDocument(t21, p.style);
    for (TreeNode* d : {d1, d2}) {
        // Give each document some text and store it.
        word::TOleWordCommand cmd;
        container::DocumentContainer c;
        const std::string f = store::documentFile(p.dbc->dataSource(), d->document()->contentId);
        ASSERT_EQ(cmd.OpenDocumentFile(f, c), 0);
        // The content text becomes the document's own name plus 的正文, so each can be recognised
        // after the round trip.
        word::SetProp(word::GetProp(word::TQmVariant(c.OleObject()), "Content"), "Text", d->text() + "的正文");
        ASSERT_TRUE(cmd.SaveDocumentAs(c, f));
    }
    // With a table of contents on, the generated file has text before its first heading.
    p.style.tocOn = true;
    word::TMakeBook make{o.makeState(), p.style, p.oleword, p.olewordold, o.tree(), o.book(), tools::applyMacros};
    ASSERT_TRUE(word::MakeBook(make));
    const std::string bookFile = p.dir / "generated.docx";
    ASSERT_TRUE(word::TOleWordCommand().SaveDocumentAs(p.oleword, bookFile));
    word::LeaveBookView(o.makeState(), p.oleword);

    // A second Program, with its own empty library, imports the generated file.
    Program q;
    ASSERT_TRUE(q.importHeadings(bookFile));
    Lines titles;
    // Lines holding "/8" are dropped, leaving the titles, which must keep the levels they had in
    // p.
    for (auto& line : q.shape())
        if (line.find("/8") == std::string::npos) titles.push_back(line);
    EXPECT_EQ(titles, (Lines{"投标函部分/13", "施工组织设计/13", "  施工部署/14"}));
    const TreeNode* b = q.outline->book();
    // The contents come first, as a document before the first heading.
    EXPECT_EQ(store::nodeKind(b->child(0)), store::kKindDocument);
    // The first title is child(1) because child(0) is the contents document.
    EXPECT_EQ(q.documentText(b->child(1)->child(0)), "投标函部分文档内容的正文");
    EXPECT_EQ(q.documentText(b->child(2)->child(0)->child(0)), "施工部署文档内容的正文");
}

TEST(WholeImport, IntoADocumentOrUnderATitle) {
    Program p;
    const std::string file = p.docx("w.docx", {{"", "整篇导入的内容"}});
    TreeNode* t = p.outline->addTitle(p.outline->book());
    p.outline->rename(t, "附件");
    // A missing file gives nullptr and one 文件不存在！ warning.
    EXPECT_EQ(ImportWholeDocument(*p.outline, t, p.dir / "none.docx", p.oleword, p.style), nullptr);
    EXPECT_EQ(p.ui.texts(), Lines{"文件不存在！"});
    EXPECT_EQ(p.ui.events[0].caption, "警告");
    // On a title, the file becomes a new document under it named after the title plus 文档内容. The
    // make state is back at idle, and the saved tree file shows the new node.
    TreeNode* d = ImportWholeDocument(*p.outline, t, file, p.oleword, p.style);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->text(), "附件文档内容");
    EXPECT_EQ(p.outline->makeState().state, word::kMakeIdle);
    EXPECT_NE(p.documentText(d).find("整篇导入的内容"), std::string::npos);
    EXPECT_EQ(p.saved().nodes.at(0)->child(0)->child(0)->childCount(), 1u);
    // On a document the file goes into the document shown.
    EXPECT_EQ(ImportWholeDocument(*p.outline, d, file, p.oleword, p.style), d);
    const std::string shown = word::GetProp(word::GetProp(word::TQmVariant(p.oleword.OleObject()), "Content"), "Text").toText();
    EXPECT_NE(shown.find("整篇导入的内容"), shown.rfind("整篇导入的内容"));
}

// Faults of the working copy: what is noted on the outline's copy of the book
// must reach the library's tree file, and new documents start from the style
// set chosen, not from whatever the container showed last.
TEST(OutlineWriteBack, AMacroNumberAssignedOnTheWorkingCopyReachesTheLibrary) {
    Program p;
    // TMacroSet works on the outline's copy of the book. Adding a name and saving gives macro
    // number 1, which must also reach the library book and the saved file.
    tools::TMacroSet set(p.outline->book(), p.dbc.get(), p.outline->openBookNode());
    ASSERT_TRUE(set.add("项目名称"));
    ASSERT_TRUE(set.save());
    EXPECT_EQ(p.outline->book()->bookId()->macroNumber, 1);
    EXPECT_EQ(p.book->bookId()->macroNumber, 1);
    EXPECT_EQ(p.saved().nodes.at(0)->child(0)->bookId()->macroNumber, 1);
    // Opening the book again rebuilds the copy from the library: the number stays.
    ASSERT_TRUE(p.outline->openBook(p.book));
    tools::TMacroSet again(p.outline->book(), p.dbc.get(), p.outline->openBookNode());
    ASSERT_EQ(again.count(), 1);
    EXPECT_EQ(again.row(1).name, "项目名称");
}

TEST(OutlineWriteBack, GenerationKeepsThePageBreakFlagsInTheTreeFile) {
    Program p;
    TOutline& o = *p.outline;
    TreeNode* t = o.addTitle(o.book());
    // Two documents under one title. With contents and page numbers off, generation must leave
    // pageBreakBefore 0 on the first and 1 on the second, both in the tree file and on the library
    // book.
    TreeNode* d1 = o.addDocument(t, p.style);
    TreeNode* d2 = o.addDocument(t, p.style);
    ASSERT_TRUE(d1 && d2);
    p.style.tocOn = false;
    p.style.pageNumbersOn = false;
    word::TMakeBook make{o.makeState(), p.style, p.oleword, p.olewordold, o.tree(), o.book(), tools::applyMacros};
    ASSERT_TRUE(o.makeBook(make));
    auto file = p.saved();
    const TreeNode* savedTitle = file.nodes.at(0)->child(0)->child(0);
    ASSERT_EQ(savedTitle->childCount(), 2u);
    EXPECT_EQ(savedTitle->child(0)->document()->pageBreakBefore, 0);
    EXPECT_EQ(savedTitle->child(1)->document()->pageBreakBefore, 1);
    EXPECT_EQ(p.book->child(0)->child(1)->document()->pageBreakBefore, 1);
}

TEST(OutlineWriteBack, ANewDocumentStartsFromTheStyleSetChosen) {
    Program p;
    // Mark the second style set so its styles can be told from every other.
    const std::string set2 = p.dir / "style/style2.dot";
    // style2.dot is edited in place to add a paragraph style found in no other set.
    wp::Package pkg = wp::Package::openFile(set2);
    pugi::xml_node style = pkg.xml("word/styles.xml").document_element().append_child("w:style");
    style.append_attribute("w:type") = "paragraph";
    style.append_attribute("w:styleId") = "OnlyInSetTwo";
    style.append_child("w:name").append_attribute("w:val") = "OnlyInSetTwo";
    pkg.saveFile(set2);
    // SelectTemplate(1) picks the second set, the one just marked.
    p.style.SelectTemplate(1);
    // The container shows a document of other styles first, as after a selection.
    word::TOleWordCommand cmd;
    // The container now shows another document, so the new document cannot simply take its styles
    // from what is on screen.
    ASSERT_EQ(cmd.OpenDocumentFile(p.docx("other.docx", {{"", "另一文档"}}), p.oleword), 0);
    TreeNode* d = p.outline->addDocument(p.outline->book(), p.style);
    ASSERT_TRUE(d);
    wp::Package stored = wp::Package::openFile(store::documentFile(p.dbc->dataSource(), d->document()->contentId));
    // The stored file carries the marker style and holds no text.
    EXPECT_TRUE(stored.xml("word/styles.xml").select_node("//w:style[@w:styleId='OnlyInSetTwo']"));
    EXPECT_EQ(p.documentText(d), "");
}

} // namespace
} // namespace bb::shell
