// Positions, ranges and bookmarks of the main story.
#include "engine_fixture.h"

#include <gtest/gtest.h>

namespace bb::test {
namespace {

using wp::ObjectPtr;
using wp::Variant;

ObjectPtr obj(const Variant& v) { return v.toObject(); }

struct PositionCase {
    const char* name;
    std::string body;
    int length;
    std::string text;
    int paragraphs;
};

std::string cell(const std::string& inner) { return "<w:tc>" + inner + "</w:tc>"; }

// Each case gives the body XML, the expected story length in positions, the text Content reports
// and the paragraph count. Characters, marks and objects take positions; wrappers such as
// hyperlinks, content controls, bookmarks and proofing markers take none.
TEST(Story, PositionsCountAsWordCountsThem) {
    const std::string field =
        "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
    // In the table case every end-of-cell and end-of-row mark takes one position but reads as
    // "\r\a". Tracing it: x plus a cell mark is 2, yz plus a cell mark is 3, then the row mark,
    // giving 6. The empty cell is 1, the cell with an empty paragraph and q is 3, then the row
    // mark, giving 11, and the final paragraph gives 12. In the field case the positions are begin
    // 1, " PAGE " 6, separate 1, "7" 1, end 1 and the mark 1, which is 11, while Text shows only
    // the result "7\r".
    const PositionCase cases[] = {
        {"paragraph marks", para("abc") + para(""), 5, "abc\r\r", 2},
        {"tab and line break", "<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/></w:r></w:p>", 5, "a\tb\v\r", 1},
        {"page break", "<w:p><w:r><w:t>a</w:t><w:br w:type=\"page\"/></w:r></w:p>", 3, "a\f\r", 1},
        {"table cells and rows",
         "<w:tbl><w:tr>" + cell(para("x")) + cell(para("yz")) + "</w:tr><w:tr>" + cell(para("")) + cell(para("") + para("q")) +
             "</w:tr></w:tbl>" + para(""),
         12, "x\r\ayz\r\a\r\a\r\a\rq\r\a\r\a\r", 6},
        {"inline picture",
         "<w:p><w:r><w:t>a</w:t></w:r><w:r><w:drawing><wp:inline/></w:drawing></w:r><w:r><w:t>b</w:t></w:r></w:p>", 4,
         "a\x01" "b\r", 1},
        {"text outside the basic plane", para("\xF0\x9F\x98\x80中"), 4, "\xF0\x9F\x98\x80中\r", 1},
        {"field code counts, result shows", field, 11, "7\r", 1},
        {"hyperlink and content control",
         "<w:p><w:hyperlink r:id=\"rId9\"><w:r><w:t>ab</w:t></w:r></w:hyperlink></w:p>"
         "<w:sdt><w:sdtPr/><w:sdtContent>" + para("cd") + "</w:sdtContent></w:sdt>" + para(""),
         7, "ab\rcd\r\r", 3},
        {"markers take no position",
         "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"b\"/><w:proofErr w:type=\"spellStart\"/><w:r><w:rPr><w:b/></w:rPr>"
         "<w:t>ab</w:t></w:r><w:bookmarkEnd w:id=\"0\"/></w:p><w:sectPr/>",
         3, "ab\r", 1},
        {"a table at the end gets a paragraph after it", "<w:tbl><w:tr>" + cell(para("x")) + "</w:tr></w:tbl>", 4,
         "x\r\a\r\a\r", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = openEngineDoc(c.body);
        ObjectPtr content = obj(e.doc->get("Content"));
        EXPECT_EQ(content->get("Start").toInt(), 0);
        EXPECT_EQ(content->get("End").toInt(), c.length);
        EXPECT_EQ(content->get("Text").toText(), c.text);
        EXPECT_EQ(obj(e.doc->get("Paragraphs"))->get("Count").toInt(), c.paragraphs);
        // Paragraph ranges tile the story.
        ObjectPtr paras = obj(e.doc->get("Paragraphs"));
        int last = 0;
        // Each paragraph must start at or after the end of the one before, and the last must end
        // at the story length, so paragraphs neither overlap nor leave a gap at the end.
        for (int i = 1; i <= c.paragraphs; ++i) {
            ObjectPtr r = obj(obj(paras->call("Item", {i}))->get("Range"));
            EXPECT_GE(r->get("Start").toInt(), last);
            last = r->get("End").toInt();
        }
        EXPECT_EQ(last, c.length);
    }
}

// Positions are a, b and the mark at 0 to 2; x, the cell mark and the row mark at 3 to 5; then c,
// d and the mark at 6 to 8, so the story ends at 9.
TEST(Story, RangesClipAndTablesAnswer) {
    auto e = openEngineDoc(para("ab") + "<w:tbl><w:tr>" + cell(para("x")) + "</w:tr></w:tbl>" + para("cd"));
    // a b ¶ | x cell row | c d ¶  -> 0..8
    ObjectPtr r = obj(e.doc->call("Range", {-5, 100}));
    EXPECT_EQ(r->get("Start").toInt(), 0);
    EXPECT_EQ(r->get("End").toInt(), 9);
    ObjectPtr tables = obj(e.doc->get("Tables"));
    ASSERT_EQ(tables->get("Count").toInt(), 1);
    ObjectPtr tr = obj(obj(tables->call("Item", {1}))->get("Range"));
    EXPECT_EQ(tr->get("Start").toInt(), 3);
    EXPECT_EQ(tr->get("End").toInt(), 6);
    // The query with 12 answers true at 3, inside the table, and false at 6, the first position
    // after it.
    EXPECT_TRUE(obj(e.doc->call("Range", {3, 3}))->get("Information", {12}).toBool());
    EXPECT_FALSE(obj(e.doc->call("Range", {6, 6}))->get("Information", {12}).toBool());
    // Range 0 to 2 stops before the table and finds none; range 0 to 4 overlaps it and finds it.
    EXPECT_EQ(obj(obj(e.doc->call("Range", {0, 2}))->get("Tables"))->get("Count").toInt(), 0);
    EXPECT_EQ(obj(obj(e.doc->call("Range", {0, 4}))->get("Tables"))->get("Count").toInt(), 1);
    // No insertion point after the final paragraph mark.
    ObjectPtr c = obj(e.doc->get("Content"));
    c->call("Collapse", {0});
    EXPECT_EQ(c->get("Start").toInt(), 8);
    // An end before the start is raised to the start, so 7 to 2 becomes an empty range at 7.
    ObjectPtr w = obj(e.doc->call("Range", {7, 2}));
    EXPECT_EQ(w->get("Start").toInt(), 7);
    EXPECT_EQ(w->get("End").toInt(), 7);
}

// Writes seven characters into a bold, centred "abcdef" at 3. The range then covers exactly the
// new text, 3 to 10. The "\r" splits the paragraph, and the "\t" becomes a w:tab element, not
// text.
TEST(Story, TextWritesKeepFormattingAndMakeValidMarkup) {
    auto e = openEngineDoc("<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>abcdef</w:t></w:r></w:p>");
    ObjectPtr r = obj(e.doc->call("Range", {3, 3}));
    r->put("Text", " X\tY\rZ ");
    EXPECT_EQ(obj(e.doc->get("Content"))->get("Text").toText(), "abc X\tY\rZ def\r");
    EXPECT_EQ(r->get("Start").toInt(), 3);
    EXPECT_EQ(r->get("End").toInt(), 10);
    pugi::xml_node body = e.doc->model().story().body();
    // Both halves keep the paragraph's properties; the new text keeps the run's.
    EXPECT_EQ(body.select_nodes("w:p/w:pPr/w:jc").size(), 2u);
    for (auto t : body.select_nodes(".//w:t"))
        EXPECT_TRUE(t.node().parent().child("w:rPr").child("w:b")) << t.node().child_value();
    EXPECT_EQ(body.select_nodes(".//w:tab").size(), 1u);
    // Every w:t keeps spaces, so the leading and trailing blanks of " X" and "Z " survive.
    for (auto t : body.select_nodes(".//w:t"))
        EXPECT_STREQ(t.node().attribute("xml:space").value(), "preserve");
}

// The body is ab at 0 to 2, cd at 3 to 5, an empty paragraph at 6, the table with x at 7, its cell
// mark at 8 and row mark at 9, then ef at 10 to 12. After Delete the range collapses to its start
// in every case.
TEST(Story, DeleteJoinsParagraphsAndRemovesWholeTables) {
    struct Case {
        const char* name;
        int start, end;
        std::string text;
    } cases[] = {
        {"across a paragraph mark", 1, 4, "ad\r\rx\r\a\r\aef\r"},
        {"a whole table", 7, 10, "ab\rcd\r\ref\r"},
        {"inside a cell keeps the cell", 7, 8, "ab\rcd\r\r\r\a\r\aef\r"},
        {"everything leaves one paragraph", 0, 100, "\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 1 to 4 removes b, a mark and c, joining the first two paragraphs. 7 to 10 spans the
        // whole table, so the table goes. 7 to 8 takes only x and leaves the cell. Deleting
        // everything still leaves one empty paragraph.
        auto e = openEngineDoc(para("ab") + para("cd") + para("") + "<w:tbl><w:tr>" + cell(para("x")) + "</w:tr></w:tbl>" +
                               para("ef"));
        ObjectPtr r = obj(e.doc->call("Range", {c.start, c.end}));
        r->call("Delete");
        EXPECT_EQ(obj(e.doc->get("Content"))->get("Text").toText(), c.text);
        EXPECT_EQ(r->get("Start").toInt(), c.start);
        EXPECT_EQ(r->get("End").toInt(), c.start);
    }
}

// "Hello world" puts world at 6 to 11, and "second" starts at 12. A range and a bookmark on world,
// and a range on second, are all checked after each edit made before them.
TEST(Story, RangesAndBookmarksFollowEditsBeforeThem) {
    auto e = openEngineDoc(para("Hello world") + para("second"));
    ObjectPtr bookmarks = obj(e.doc->get("Bookmarks"));
    ObjectPtr world = obj(e.doc->call("Range", {6, 11}));
    bookmarks->call("Add", {"place", Variant(world)});
    ObjectPtr second = obj(e.doc->call("Range", {12, 18}));
    ObjectPtr bm = obj(bookmarks->call("Item", {1}));

    // Inserting four characters at 0 shifts the bookmark from 6 to 11 to 10 to 15.
    obj(e.doc->call("Range", {0, 0}))->put("Text", "Big ");
    EXPECT_EQ(bm->get("Start").toInt(), 10);
    EXPECT_EQ(bm->get("End").toInt(), 15);
    EXPECT_EQ(obj(bm->get("Range"))->get("Text").toText(), "world");
    EXPECT_EQ(world->get("Text").toText(), "world");
    EXPECT_EQ(second->get("Text").toText(), "second");

    // Deleting the four characters again and adding a paragraph mark at 0 must still leave all
    // three objects on the same words.
    obj(e.doc->call("Range", {0, 4}))->call("Delete");
    obj(e.doc->call("Range", {0, 0}))->call("InsertParagraphAfter");
    EXPECT_EQ(obj(bm->get("Range"))->get("Text").toText(), "world");
    EXPECT_EQ(world->get("Text").toText(), "world");
    EXPECT_EQ(second->get("Text").toText(), "second");

    // Text typed right at the end of a range or bookmark stays outside it.
    obj(e.doc->call("Range", {world->get("End").toInt(), world->get("End").toInt()}))->put("Text", "!");
    EXPECT_EQ(world->get("Text").toText(), "world");
    EXPECT_EQ(obj(bm->get("Range"))->get("Text").toText(), "world");
}

// a covers "two" (4 to 7) and b covers "one two" (0 to 7).
TEST(Story, WritingTextOverAWholeBookmarkRemovesIt) {
    auto e = openEngineDoc(para("one two three"));
    ObjectPtr bookmarks = obj(e.doc->get("Bookmarks"));
    bookmarks->call("Add", {"a", Variant(obj(e.doc->call("Range", {4, 7})))});
    bookmarks->call("Add", {"b", Variant(obj(e.doc->call("Range", {0, 7})))});
    ASSERT_EQ(bookmarks->get("Count").toInt(), 2);
    // Overwriting all of a removes a, while b, which only contained it, shrinks to "one 2" (0 to
    // 5).
    obj(obj(bookmarks->call("Item", {"a"}))->get("Range"))->put("Text", "2");
    EXPECT_EQ(obj(e.doc->get("Content"))->get("Text").toText(), "one 2 three\r");
    ASSERT_EQ(bookmarks->get("Count").toInt(), 1);
    ObjectPtr b = obj(bookmarks->call("Item", {1}));
    EXPECT_EQ(b->get("Name").toText(), "b");
    EXPECT_EQ(obj(b->get("Range"))->get("Text").toText(), "one 2");
    // A bookmark moved by its Start and End, then deleted.
    b->put("Start", 4);
    EXPECT_EQ(obj(b->get("Range"))->get("Text").toText(), "2");
    b->put("End", 11);
    EXPECT_EQ(obj(b->get("Range"))->get("Text").toText(), "2 three");
    // Delete removes both the start and the end markers from the body, not only the collection
    // entry.
    b->call("Delete");
    EXPECT_EQ(bookmarks->get("Count").toInt(), 0);
    pugi::xml_node body = e.doc->model().story().body();
    EXPECT_EQ(body.select_nodes(".//w:bookmarkStart").size(), 0u);
    EXPECT_EQ(body.select_nodes(".//w:bookmarkEnd").size(), 0u);
}

// The collection lists names without regard to case (Alpha, mid, zeta), while a range's Bookmarks
// lists them by position.
TEST(Story, BookmarksInNameOrderAndByRange) {
    auto e = openEngineDoc(para("alpha beta gamma"));
    ObjectPtr bookmarks = obj(e.doc->get("Bookmarks"));
    bookmarks->call("Add", {"zeta", Variant(obj(e.doc->call("Range", {0, 5})))});
    bookmarks->call("Add", {"Alpha", Variant(obj(e.doc->call("Range", {11, 16})))});
    bookmarks->call("Add", {"mid", Variant(obj(e.doc->call("Range", {6, 6})))});
    EXPECT_EQ(obj(bookmarks->call("Item", {1}))->get("Name").toText(), "Alpha");
    EXPECT_EQ(obj(bookmarks->call("Item", {3}))->get("Name").toText(), "zeta");
    // 0 to 10 holds zeta (0 to 5) and the empty mid at 6, but not Alpha (11 to 16).
    ObjectPtr inRange = obj(obj(e.doc->call("Range", {0, 10}))->get("Bookmarks"));
    ASSERT_EQ(inRange->get("Count").toInt(), 2);
    EXPECT_EQ(obj(inRange->call("Item", {1}))->get("Name").toText(), "zeta");
    EXPECT_EQ(obj(inRange->call("Item", {2}))->get("Name").toText(), "mid");
    // A name starting with a digit is refused.
    EXPECT_THROW(bookmarks->call("Add", {"1bad", Variant(obj(e.doc->call("Range", {0, 1})))}), wp::AutomationError);
    // Adding a name again moves the bookmark.
    bookmarks->call("Add", {"ZETA", Variant(obj(e.doc->call("Range", {6, 10})))});
    EXPECT_EQ(bookmarks->get("Count").toInt(), 3);
    EXPECT_EQ(obj(obj(bookmarks->call("Item", {"zeta"}))->get("Range"))->get("Text").toText(), "beta");
}

// Outline level is w:outlineLvl plus 1, and 10 is body text. Heading1 has 0, giving 1, and
// MyHeading inherits it through basedOn. Heading2 is expected at 2 although its style has no
// w:outlineLvl. Direct w:val 3 gives 4, and direct w:val 9 on a Heading1 paragraph wins over the
// style and gives 10.
TEST(Story, ParagraphsOutlineLevelsFromFormattingAndStyles) {
    auto e = openEngineDoc(para("h1", "Heading1") + para("mine", "MyHeading") + para("h2", "Heading2") + para("body") +
                               "<w:p><w:pPr><w:outlineLvl w:val=\"3\"/></w:pPr><w:r><w:t>direct</w:t></w:r></w:p>" +
                               "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:outlineLvl w:val=\"9\"/></w:pPr></w:p>",
                           kHeadingStyles);
    ObjectPtr paras = obj(e.doc->get("Paragraphs"));
    const int expected[] = {1, 1, 2, 10, 4, 10};
    ASSERT_EQ(paras->get("Count").toInt(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(obj(paras->call("Item", {i + 1}))->get("OutlineLevel").toInt(), expected[i]) << i;
    // With h1 at 0 to 2, mine at 3 to 7, h2 at 8 to 10 and body from 11, range 3 to 12 touches
    // paragraphs two to four.
    ObjectPtr sub = obj(obj(e.doc->call("Range", {3, 12}))->get("Paragraphs"));
    EXPECT_EQ(sub->get("Count").toInt(), 3);
    EXPECT_EQ(obj(obj(sub->call("Item", {1}))->get("Range"))->get("Text").toText(), "mine\r");
}

// Each pass sets the selection to Content's End, types a title there and applies style -2, then
// adds a paragraph and collapses with 0 to move past the new mark.
TEST(Story, TitleTypedAtTheEndAsGenerationDoesIt) {
    auto e = openEngineDoc(para("start") + para(""), kHeadingStyles);
    ObjectPtr sel = obj(e.app->get("Selection"));
    for (const char* title : {"第一章", "第二章"}) {
        // The typed text lands before the final mark, so the last empty paragraph stays last and
        // ends the text as "\r\r".
        int end = obj(e.doc->get("Content"))->get("End").toInt();
        sel->put("Start", end);
        sel->put("End", end);
        sel->call("TypeText", {title});
        sel->put("Style", -2);
        sel->call("InsertParagraphAfter");
        sel->call("Collapse", {0});
    }
    EXPECT_EQ(obj(e.doc->get("Content"))->get("Text").toText(), "start\r第一章\r第二章\r\r");
    ObjectPtr paras = obj(e.doc->get("Paragraphs"));
    ASSERT_EQ(paras->get("Count").toInt(), 4);
    // The typed titles reach outline level 1 through the style, while the original and the
    // trailing empty paragraphs stay at 10.
    EXPECT_EQ(obj(paras->call("Item", {1}))->get("OutlineLevel").toInt(), 10);
    EXPECT_EQ(obj(paras->call("Item", {2}))->get("OutlineLevel").toInt(), 1);
    EXPECT_EQ(obj(paras->call("Item", {3}))->get("OutlineLevel").toInt(), 1);
    EXPECT_EQ(obj(paras->call("Item", {4}))->get("OutlineLevel").toInt(), 10);
}

} // namespace
} // namespace bb::test
