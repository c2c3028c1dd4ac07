/*
 * Builds small books in a temporary program folder and checks the document that MakeBook generates
 * from them: paragraph order and styles, page breaks, headers, footers, contents, page numbers,
 * the cover section, macro replacement and content kept only in the database. Program lays out the
 * style sets and libraries, adds a book node, and makes each document node by writing one
 * paragraph into a scratch container and storing it as new content. generate then opens the book
 * in a TOutline and runs MakeBook on the outline's working copy into the oleword container. Tests
 * read paragraphs, package parts and section properties back from oleword's model, and some save
 * the result and run an external validator on it. A second suite makes one book from a corpus of
 * outside documents and checks that it validates with its headings in outline order.
 */
#include "word/make_book.h"

#include "common/file_util.h"
#include "common/program_folder.h"
#include "people/default_libraries.h"
#include "platform/wordproc/doc_properties.h"
#include "platform/wordproc/objects.h"
#include "platform/wordproc/sections.h"
#include "shell/core/outline.h"
#include "store/content.h"
#include "store/document_content.h"
#include "store/word_document_dbc.h"
#include "support/recorder_ui.h"
#include "support/temp_dir.h"
#include "tools/batch_replace.h"
#include "word/ole_word_command.h"
#include "word/style_sets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace bb::word {
namespace {

using store::TreeNode;
namespace icons = store::icons;

// A paragraph as the tests compare it: its style id and its text without the closing paragraph
// mark; defaulted equality lets whole vectors go to EXPECT_EQ.
struct Para {
    std::string style;
    std::string text;
    bool operator==(const Para&) const = default;
};
// Prints a Para in gtest failure messages, which would otherwise show raw bytes.
std::ostream& operator<<(std::ostream& o, const Para& p) { return o << "{" << p.style << ", " << p.text << "}"; }

// A program folder with the style sets and an empty user library; books are
// built in it node by node, each document holding one paragraph of text.
struct Program {
    test::TempDir dir;
    // Captured before the constructor switches the global program folder, so the destructor can
    // put it back for later tests.
    std::string previous = programFolder();
    test::RecorderUi ui;
    // Installs the recorder as the active UI for the Program's lifetime, so messages and progress
    // land in ui, where tests read them.
    ScopedUi scoped{ui};
    store::NodeTree libraryTree;
    std::unique_ptr<store::TWordDocumentDbc> dbc;
    // scratch is reused to write each document's content, oleword receives the generated book, and
    // olewordold is handed to TMakeBook as its second container.
    container::DocumentContainer scratch, oleword, olewordold;
    // The book node under the library tree's first node; every title and document a test adds
    // hangs below it or below its descendants.
    TreeNode* book = nullptr;
    // Starts from InitStyle's defaults with contents, page numbers and numbering after the
    // contents turned off, so each test gets only headings and body text and turns on just what it
    // checks.
    TBookStyle style;

    Program() {
        layoutDefaultLibraries(dir.path());
        writeStyleSets(dir / "style/");
        setProgramFolder(dir.path());
        dbc = std::make_unique<store::TWordDocumentDbc>(
            store::makeDataSource(dir / "userfile/bookmulu", dir / "userfile/book.mdb", "book"), &libraryTree,
            files::ShareMode::Edit);
        // The book gets a TIdBiaoshu record, which marks the node as a book for the outline and
        // for MakeBook.
        book = libraryTree.first()->addChild("测试标书", icons::kBook, icons::kBookSelected);
        book->setBookId(std::make_unique<store::TIdBiaoshu>());
        // The start document every document node is opened from before its text is set.
        test::writeBytes(dir / "start.docx", startDocumentPackage(false));
        style.InitStyle();
        style.tocOn = false;
        style.pageNumbersOn = false;
        style.numberingAfterToc = false;
    }
    ~Program() { setProgramFolder(previous); }

    // The icon picks the title level: kTitle1 gives Heading1, kTitle1 + 1 gives Heading2; the same
    // icon serves as the selected one.
    TreeNode* title(TreeNode* parent, const std::string& text, int icon) { return parent->addChild(text, icon, icon); }
    // Opens the start document into scratch, replaces its whole content with text, stores it as
    // new content in dbc and attaches a record pointing at that content, so each node holds one
    // paragraph of its own.
    TreeNode* document(TreeNode* parent, const std::string& text) {
        TOleWordCommand cmd;
        EXPECT_EQ(cmd.OpenDocumentFile(dir / "start.docx", scratch), 0);
        cmd.ShowInPlace(scratch, false, 100);
        SetProp(GetProp(TQmVariant(scratch.OleObject()), "Content"), "Text", text);
        auto record = std::make_unique<store::Tiddoc>();
        record->store = dbc.get();
        record->contentId = store::createDocument(*dbc, scratch);
        TreeNode* n = parent->addChild(text, icons::kDocument, icons::kDocumentSelected);
        n->setDocument(std::move(record));
        return n;
    }

    // Opens the book in an outline and generates it; the outline stays for inspection.
    std::unique_ptr<shell::TOutline> outline;
    // Runs MakeBook on the outline's working copy, not on the library nodes; a node passed in must
    // therefore come from outline's tree, and null means the copy's book node.
    bool generate(const TreeNode* selectInOutline = nullptr, Progress* progress = nullptr) {
        outline = std::make_unique<shell::TOutline>(*dbc, oleword);
        outline->openBook(book);
        TMakeBook make{outline->makeState(), style, oleword, olewordold, outline->tree(),
                       selectInOutline ? selectInOutline : outline->book(), tools::applyMacros, progress};
        return MakeBook(make);
    }
    wp::DocumentModel& model() { return oleword.document()->model(); }
    // Reads every paragraph of the generated story; the trailing '\r' mark is dropped so texts
    // compare with plain strings, while a page break before a document shows as a leading '\f'.
    std::vector<Para> paragraphs() {
        std::vector<Para> out;
        wp::Story& st = model().story();
        for (std::int64_t i = 0; i < st.paragraphCount(); ++i) {
            pugi::xml_node p = st.paragraphAt(i);
            wp::Span s = st.spanOf(p);
            std::string text = st.text(s.start, s.end);
            if (!text.empty() && text.back() == '\r') text.pop_back();
            out.push_back({wp::Story::paragraphStyleId(p), text});
        }
        return out;
    }
    // Every save writes the same path, so the last save overwrites the one before.
    std::string save() {
        const std::string path = dir / "book.docx";
        EXPECT_TRUE(TOleWordCommand().SaveDocumentAs(oleword, path));
        return path;
    }
    // Reads the section count through late binding on the container's object rather than from the
    // model.
    int sections() { return GetProp(GetProp(TQmVariant(oleword.OleObject()), "Sections"), "Count").toInt(); }
    // Concatenates the bytes of every package part whose name starts with prefix; "word/header"
    // takes header1.xml, header2.xml and so on together, so a search covers all headers at once.
    std::string part(const std::string& prefix) {
        std::string all;
        for (auto& name : model().package().partNames())
            if (name.rfind(prefix, 0) == 0) all += model().package().partBytes(name);
        return all;
    }
};

// Runs the validator tool from the test data through the shell; exit status 0 counts as valid. The
// path is single-quoted so folders with spaces survive.
bool validates(const std::string& path) {
    return std::system((test::testDataFolder() + "/tools/ooxml-validate '" + path + "' >/dev/null").c_str()) == 0;
}

// Expected: title blanks trimmed, a level-2 title as Heading2, a title beyond level 9 giving no
// heading while its document still follows, and only the second of two documents under the same
// title starting with a page break.
TEST(MakeBook, TitlesBecomeHeadingsAndDocumentsFollowInOutlineOrderWithThePageBreakRule) {
    Program p;
    // title, document, document, title, document; under the second title a
    // level-2 title, a level-22 title and its document.
    TreeNode* t1 = p.title(p.book, "  第一部分  ", icons::kTitle1);
    TreeNode* d1 = p.document(t1, "甲文档");
    TreeNode* d2 = p.document(t1, "乙文档");
    TreeNode* t2 = p.title(p.book, "第二部分", icons::kTitle1);
    TreeNode* d3 = p.document(t2, "丙文档");
    TreeNode* t21 = p.title(t2, "第二部分之一", icons::kTitle1 + 1);
    TreeNode* deep = p.title(t21, "太深的标题", icons::kBeyondTitle9);
    p.document(deep, "丁文档");
    ASSERT_TRUE(p.dbc->saveTree());
    ASSERT_TRUE(p.generate());

    const std::vector<Para> want = {
        {"Heading1", "第一部分"}, {"BodyText", "甲文档"}, {"BodyText", "\f乙文档"},
        {"Heading1", "第二部分"}, {"BodyText", "丙文档"},  {"Heading2", "第二部分之一"},
        {"BodyText", "丁文档"},
    };
    std::vector<Para> got = p.paragraphs();
    // The template's own empty paragraph comes first and the final mark last.
    ASSERT_GE(got.size(), want.size());
    std::vector<Para> content;
    for (auto& para : got)
        if (!para.text.empty()) content.push_back(para);
    EXPECT_EQ(content, want);

    // The flags are noted on the working copy's records.
    const TreeNode* copy = p.outline->book();
    // The page break flag is set on the records of the outline's working copy: 0 for the first
    // document under each title, 1 for the second.
    EXPECT_EQ(copy->child(0)->child(0)->document()->pageBreakBefore, 0);
    EXPECT_EQ(copy->child(0)->child(1)->document()->pageBreakBefore, 1);
    EXPECT_EQ(copy->child(1)->child(0)->document()->pageBreakBefore, 0);
    (void)d1; (void)d2; (void)d3;
    // After success the make state shows the generated book, the previous icon is reset to -1, and
    // the only UI message is the completion text.
    EXPECT_EQ(p.outline->makeState().state, kMakeBookShown);
    EXPECT_EQ(p.outline->makeState().previousIcon, -1);
    EXPECT_EQ(p.ui.texts(), std::vector<std::string>{"制作完成！"});
    EXPECT_TRUE(validates(p.save()));
}

// Two documents straight under the book, with no title before them: the first gets no break and
// the second gets '\f'.
TEST(MakeBook, TwoDocumentsFirstUnderTheBookOnlyTheSecondBreaks) {
    Program p;
    p.document(p.book, "第一篇");
    p.document(p.book, "第二篇");
    ASSERT_TRUE(p.generate());
    std::vector<std::string> texts;
    for (auto& para : p.paragraphs())
        if (!para.text.empty()) texts.push_back(para.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"第一篇", "\f第二篇"}));
}

// The recycle bin is added as a separate root of the library tree; its document must never reach
// the generated book.
TEST(MakeBook, TheRecycleBinEndsTheWalkAndATitleSelectedDoesNothing) {
    Program p;
    TreeNode* t = p.title(p.book, "正文", icons::kTitle1);
    p.document(t, "留下的");
    TreeNode* bin = p.libraryTree.add(nullptr, "回收站", icons::kRecycleBin, icons::kRecycleBin);
    p.document(bin, "删掉的");
    ASSERT_TRUE(p.generate());
    for (auto& para : p.paragraphs()) EXPECT_NE(para.text, "删掉的");

    // A title node is selected instead of the book: MakeBook returns false, oleword stays empty
    // and the UI receives nothing.
    Program q;
    TreeNode* qt = q.title(q.book, "正文", icons::kTitle1);
    q.document(qt, "内容");
    q.outline = std::make_unique<shell::TOutline>(*q.dbc, q.oleword);
    q.outline->openBook(q.book);
    TMakeBook make{q.outline->makeState(), q.style, q.oleword, q.olewordold, q.outline->tree(),
                   q.outline->book()->child(0), tools::applyMacros};
    EXPECT_FALSE(MakeBook(make));
    EXPECT_EQ(q.oleword.State(), container::kStateEmpty);
    EXPECT_TRUE(q.ui.events.empty());
}

// With everything turned on, cancelling once progress reaches position 2 keeps only the title
// written for the first node; neither document, nor the header text, nor the page number field is
// added, yet the book still shows with the completion message.
TEST(MakeBook, StoppingAfterTheFirstNodeKeepsItAndAddsNoFinish) {
    Program p;
    p.style.tocOn = true;
    p.style.headerOn = true;
    p.style.headerText = "页眉";
    p.style.pageNumbersOn = true;
    TreeNode* t = p.title(p.book, "第一章", icons::kTitle1);
    p.document(t, "正文一");
    p.document(t, "正文二");
    // Position 2 is set while the first node is handled and checked before the second, so
    // cancelling stops after exactly one node.
    p.ui.cancelAtPosition = 2;  // set while the first node is handled, seen before the second
    auto progress = p.ui.progress("", 0, true);
    ASSERT_TRUE(p.generate(nullptr, progress.get()));
    std::vector<std::string> texts;
    for (auto& para : p.paragraphs())
        if (!para.text.empty()) texts.push_back(para.text);
    EXPECT_EQ(texts, std::vector<std::string>{"第一章"});
    EXPECT_EQ(p.part("word/header").find("页眉"), std::string::npos);
    EXPECT_EQ(p.part("word/footer").find("PAGE"), std::string::npos);
    EXPECT_EQ(p.outline->makeState().state, kMakeBookShown);
    EXPECT_EQ(p.ui.texts(), std::vector<std::string>{"制作完成！"});
}

// Each case sets contents, restart after the contents, header and page number position and
// alignment, then checks the section count, which part holds the PAGE field, its w:jc value, and
// whether the header and footer texts appear.
TEST(MakeBook, HeadersFootersContentsAndPageNumbersAsSet) {
    struct Case {
        const char* name;
        bool toc, afterToc, headerOn;
        const char* header;
        int position, alignment;
        int sections;            // expected
        bool numbersInHeader;    // page number field in a header part
        const char* alignment_;  // the page number paragraph's w:jc
    };
    // Position 1 puts the page number in a header, position 0 in a footer; alignment 1 gives
    // "center" and 2 gives "right". Contents on makes two sections.
    const Case cases[] = {
        {"toc off, numbering after toc on", false, true, true, "", 0, 1, 1, false, "center"},
        {"toc on, restart after it", true, true, false, "不该出现", 0, 1, 2, false, "center"},
        {"top right", false, false, true, "标书页眉", 1, 2, 1, true, "right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program p;
        p.style.tocOn = c.toc;
        p.style.numberingAfterToc = c.afterToc;
        p.style.headerOn = c.headerOn;
        p.style.headerText = c.header;
        p.style.footerOn = false;
        p.style.footerText = "页脚文字";
        p.style.pageNumbersOn = true;
        p.style.pageNumberPosition = c.position;
        p.style.pageNumberAlignment = c.alignment;
        TreeNode* t = p.title(p.book, "第一章", icons::kTitle1);
        p.document(t, "正文");
        ASSERT_TRUE(p.generate());
        EXPECT_EQ(p.sections(), c.sections);
        const std::string headers = p.part("word/header"), footers = p.part("word/footer");
        EXPECT_EQ(headers.find("不该出现"), std::string::npos);
        EXPECT_EQ(footers.find("页脚文字"), std::string::npos);  // footer off empties it
        // Header text is looked for only when the header is on and its text is non-empty.
        if (c.headerOn && *c.header) {
            EXPECT_NE(headers.find(c.header), std::string::npos) << headers;
        }
        const std::string& numbered = c.numbersInHeader ? headers : footers;
        EXPECT_NE(numbered.find("PAGE"), std::string::npos);
        EXPECT_EQ((c.numbersInHeader ? footers : headers).find("PAGE"), std::string::npos);
        EXPECT_NE(numbered.find(std::string("<w:jc w:val=\"") + c.alignment_ + "\"/>"), std::string::npos);
        // With contents on, the first paragraph is the contents title and the document numbers
        // pages from 1 with w:start="1".
        if (c.toc) {
            EXPECT_EQ(p.paragraphs().at(0).text, kDefaultTocTitle);
            EXPECT_NE(p.model().package().partBytes("word/document.xml").find("w:start=\"1\""), std::string::npos);
        }
        EXPECT_TRUE(validates(p.save()));
    }
}

// A book has one cover, wherever it stands in the outline: generation leaves it
// out of the walk and puts it in a section of its own before the contents,
// without header, footer or page number, the pages after it numbered from 1.
TEST(MakeBook, TheCoverComesFirstOnItsOwnPageAndTheBookNamesTheDocument) {
    // The cover is marked first on one document and then on another; afterwards coverOf reports
    // the later one and the first keeps its older flag bits (5) unchanged, while a title cannot be
    // marked at all.
    Program p;
    p.style.tocOn = true;
    p.style.headerOn = true;
    p.style.headerText = "标书页眉";
    p.style.pageNumbersOn = true;
    p.style.numberingAfterToc = false;
    TreeNode* t = p.title(p.book, "第一章", icons::kTitle1);
    TreeNode* first = p.document(t, "正文");
    TreeNode* cover = p.document(p.book, "封面文字");
    first->document()->flags = 5;  // bits of an older installation stay as they were
    ASSERT_TRUE(store::setCover(first, true));
    ASSERT_TRUE(store::setCover(cover, true));
    EXPECT_EQ(store::coverOf(p.book), cover);
    EXPECT_EQ(first->document()->flags, 5);
    EXPECT_FALSE(store::setCover(t, true));
    ASSERT_TRUE(p.dbc->saveTree());
    ASSERT_TRUE(p.generate());

    // The cover text must be the first paragraph and appear exactly once, although the cover node
    // sits after the chapter in the outline.
    const std::vector<Para> paras = p.paragraphs();
    ASSERT_GE(paras.size(), 4u);
    EXPECT_EQ(paras[0].text, "封面文字");
    int covers = 0;
    for (const Para& para : paras) covers += para.text.find("封面文字") != std::string::npos;
    EXPECT_EQ(covers, 1);
    auto sects = p.model().sectionProperties();
    // Two sections: the cover's and the one holding contents and body, which numbers pages from 1.
    ASSERT_EQ(sects.size(), 2u);
    // The cover's section: no header or footer of its own, and, being first, none shown.
    EXPECT_FALSE(sects[0].child("w:headerReference"));
    EXPECT_FALSE(sects[0].child("w:footerReference"));
    EXPECT_TRUE(sects[1].child("w:headerReference"));
    EXPECT_TRUE(sects[1].child("w:footerReference"));
    EXPECT_EQ(sects[1].child("w:pgNumType").attribute("w:start").as_int(), 1);
    // No header is shown for section 0's first page, so the cover shows no page header.
    EXPECT_EQ(wp::shownPart(p.model(), 0, wp::HeaderFooterKind::Header, false), "");
    // The paragraph ending the cover carries the section only: no heading numbering, no style.
    pugi::xml_node mark = sects[0].parent().parent();
    EXPECT_STREQ(mark.child("w:pPr").first_child().name(), "w:sectPr");
    // The contents follow the cover and list the chapter, not the cover.
    EXPECT_NE(std::find(paras.begin(), paras.end(), Para{"Title", kDefaultTocTitle}), paras.end());
    // The document's title property is the book node's name.
    EXPECT_EQ(wp::documentTitle(p.model().package()), "测试标书");
    EXPECT_TRUE(validates(p.save()));

    // Unmarked, the cover is an ordinary document again.
    ASSERT_TRUE(store::setCover(cover, false));
    EXPECT_EQ(store::coverOf(p.book), nullptr);
}

// Macro 1 gets a value and the second macro none: bound spans of the first are replaced in both
// documents, while the empty one's text stays as written.
TEST(MakeBook, MacroValuesReplaceBoundSpansInEveryDocument) {
    Program p;
    tools::TMacroSet set(p.book, p.dbc.get());
    set.add("项目名称");
    set.setValue(1, "滨河路改造工程");
    set.add("空的");
    ASSERT_TRUE(set.save());
    TreeNode* t = p.title(p.book, "投标函", icons::kTitle1);
    // Both documents bind at positions 0 to 6, so their bookmarks carry the same name.
    for (const char* text : {"【项目名称】投标函【空的】", "【项目名称】的说明"}) {
        TreeNode* d = p.document(t, text);
        // Bind inside the stored document, as the batch replacement window does.
        const std::string file = store::documentFile(p.dbc->dataSource(), d->document()->contentId);
        container::DocumentContainer c;
        TOleWordCommand cmd;
        ASSERT_EQ(cmd.OpenDocumentFile(file, c), 0);
        cmd.ShowInPlace(c, false, 100);
        // One bound span is expected for the first macro in each document.
        EXPECT_EQ(tools::bindText(c, "项目名称", "【项目名称】"), 1);
        tools::bindText(c, "空的", "【空的】");
        ASSERT_TRUE(cmd.SaveDocumentAs(c, file));
    }
    ASSERT_TRUE(p.generate());
    std::vector<std::string> texts;
    for (auto& para : p.paragraphs())
        if (!para.text.empty()) texts.push_back(para.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"投标函", "滨河路改造工程投标函【空的】", "\f滨河路改造工程的说明"}));
}

// The first document's content is moved into the database and its file removed; the second has
// neither file nor database content. Only the first must appear, and generation must not write its
// file back.
TEST(MakeBook, ContentKeptOnlyInTheDatabaseGoesThroughTheAuxiliaryContainer) {
    Program p;
    TreeNode* d = p.document(p.book, "只在数据库里");
    const int id = d->document()->contentId;
    const std::string file = store::documentFile(p.dbc->dataSource(), id);
    store::writeContent(p.dbc->dataSource(), *readFile(file), id);
    removeFile(file);
    TreeNode* gone = p.document(p.book, "没有内容");
    removeFile(store::documentFile(p.dbc->dataSource(), gone->document()->contentId));
    ASSERT_TRUE(p.generate());
    std::vector<std::string> texts;
    for (auto& para : p.paragraphs())
        if (!para.text.empty()) texts.push_back(para.text);
    EXPECT_EQ(texts, std::vector<std::string>{"只在数据库里"});
    EXPECT_FALSE(fileExists(file));       // loading never writes the document file
}

} // namespace
} // namespace bb::word

namespace bb::word {
namespace {

// Real documents no one here wrote, all of the corpus that validates itself,
// made into one book with titles on two levels.
TEST(MakeBookCorpus, EveryValidCorpusDocumentGoesInAndTheBookValidates) {
    // Corpus files that do not validate on their own are left out, so a validation failure points
    // at generation.
    const std::set<std::string> invalidSources = {"aatmay.docx", "numbering_reference_to_numbering_zero.docx",
                                                  "comments-rich-para.docx", "tbl-cell-props.docx", "tbl-props.docx"};
    std::vector<std::string> files;
    for (const char* set : {"python-docx", "docxcompose"})
        for (const auto& e : std::filesystem::directory_iterator(test::testDataFolder() + "/corpus/" + set))
            if (e.path().extension() == ".docx" && !invalidSources.count(e.path().filename().string()))
                files.push_back(e.path().string());
    // directory_iterator order is unspecified; sorting fixes the outline order between runs.
    std::sort(files.begin(), files.end());
    // More than 50 files shows the corpus folders were found and read.
    ASSERT_GT(files.size(), 50u);

    Program p;
    p.style.tocOn = true;
    p.style.headerOn = p.style.footerOn = true;
    p.style.headerText = "语料标书";
    p.style.footerText = "页脚";
    p.style.pageNumbersOn = true;
    p.style.numberingAfterToc = true;
    TreeNode* chapter = nullptr;
    TreeNode* section = nullptr;
    int titles = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // A new level-1 title comes every 20 files and a level-2 title every 5 under the current
        // chapter; i = 0 makes both, so section is never null when used. Index 25 sits under the
        // second chapter, section title 6.
        if (i % 20 == 0) chapter = p.title(p.book, "第" + std::to_string(++titles) + "部分", icons::kTitle1);
        if (i % 5 == 0) section = p.title(chapter, "节" + std::to_string(i / 5 + 1), icons::kTitle1 + 1);
        auto record = std::make_unique<store::Tiddoc>();
        record->store = p.dbc.get();
        // Each corpus file is copied as the document file of newly allocated content, bypassing
        // scratch so the document arrives unchanged.
        record->contentId = store::allocateContent(p.dbc->dataSource(), std::nullopt);
        ASSERT_EQ(copyFileReplacing(files[i], store::documentFile(p.dbc->dataSource(), record->contentId)), 0);
        section->addChild(files[i], icons::kDocument, icons::kDocumentSelected)->setDocument(std::move(record));
    }
    ASSERT_TRUE(p.generate());
    const std::string out = p.save();
    EXPECT_TRUE(validates(out));

    // Read back: the headings in outline order, one for each title.
    auto app = wp::Application::create();
    auto doc = app->openDocument(out);
    wp::Story& st = doc->model().story();
    std::vector<std::string> headings;
    for (std::int64_t i = 0; i < st.paragraphCount(); ++i) {
        pugi::xml_node para = st.paragraphAt(i);
        std::string id = wp::Story::paragraphStyleId(para);
        if (id == "Heading1" || id == "Heading2") {
            wp::Span s = st.spanOf(para);
            std::string text = st.text(s.start, s.end);
            // The last character, the paragraph mark, is cut off before comparing with title
            // texts.
            headings.push_back(text.substr(0, text.size() - 1));
        }
    }
    std::vector<std::string> want;
    // Title texts in the working copy's subtree order, which is the expected heading order.
    p.outline->book()->forEachInSubtree([&](TreeNode& n) {
        if (store::nodeKind(&n) == store::kKindTitle) want.push_back(n.text());
    });
    // Corpus documents may carry headings of their own; ours come in order among them.
    std::size_t at = 0;
    for (const auto& h : headings)
        if (at < want.size() && h == want[at]) ++at;
    EXPECT_EQ(at, want.size());
    // Contents with numbering restarting after them yield at least two sections.
    EXPECT_EQ(p.sections() >= 2, true);
}

} // namespace
} // namespace bb::word
