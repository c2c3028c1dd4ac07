// Built-in styles, outline levels, the organizer's copy, and the Font and
// ParagraphFormat mapping onto w:rPr / w:pPr through the style objects.
#include "docx_test_util.h"

#include "common/text.h"
#include "platform/wordproc/formatting.h"
#include "platform/wordproc/styles.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace bb::wp;
using namespace bb::test;
using namespace bb::test::docx;

namespace {

// Each call builds a fresh one-paragraph package, so no test sees styles added by another. It is
// wrapped in a shared_ptr because makeStylesObject takes shared ownership; tests that only need a
// Package& dereference it.
std::shared_ptr<Package> blank() {
    return std::make_shared<Package>(
        Package::openBytes(minimalDocx("<w:p><w:r><w:t>x</w:t></w:r></w:p>"), "blank.docx"));
}

// Uses pugixml's format_raw, which adds no indentation or newlines. That lets the font test search
// the output for exact substrings such as "<w:b/><w:bCs/>".
std::string raw(pugi::xml_node n) {
    // Minimal pugi::xml_writer. Print may call write several times, so each chunk is appended
    // rather than assigned.
    struct W : pugi::xml_writer {
        std::string s;
        void write(const void* d, size_t k) override { s.append(static_cast<const char*>(d), k); }
    } w;
    n.print(w, "", pugi::format_raw);
    return w.s;
}

// Goes through stylesRoot with create=false so counting never adds a styles part. On a package
// without one, the null root has no children and the count is 0.
std::size_t styleCount(Package& p) {
    std::size_t n = 0;
    for (auto s : stylesRoot(p, false).children("w:style")) { (void)s; ++n; }
    return n;
}

} // namespace

// Checks the built-in table both ways. An id gives the English name, the local name and the
// styleId, and looking up either name returns the very same entry pointer.
TEST(Styles, BuiltinTableNamesAndLocalNames) {
    struct Case { int id; const char* name; const char* local; const char* styleId; };
    // The styleId can differ from the name in spacing, case and wording: "heading 1" is Heading1
    // and "Normal Table" is TableNormal.
    const Case cases[] = {{-1, "Normal", "正文", "Normal"},      {-2, "heading 1", "标题 1", "Heading1"},
                          {-10, "heading 9", "标题 9", "Heading9"}, {-20, "toc 1", "目录 1", "TOC1"},
                          {-28, "toc 9", "目录 9", "TOC9"},          {-32, "header", "页眉", "Header"},
                          {-33, "footer", "页脚", "Footer"},         {-63, "Title", "标题", "Title"},
                          {-67, "Body Text", "正文文本", "BodyText"}, {-91, "Plain Text", "纯文本", "PlainText"},
                          {-66, "Default Paragraph Font", "默认段落字体", "DefaultParagraphFont"},
                          {-106, "Normal Table", "普通表格", "TableNormal"}, {-86, "Hyperlink", "超链接", "Hyperlink"},
                          {-39, "footnote reference", "脚注引用", "FootnoteReference"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BuiltinStyle* b = builtinById(c.id);
        ASSERT_TRUE(b);
        EXPECT_STREQ(b->name, c.name);
        EXPECT_STREQ(b->local, c.local);
        EXPECT_STREQ(b->styleId, c.styleId);
        EXPECT_EQ(builtinByName(c.local), b);
        // Lookup is fed the ASCII-lowercased English name, so the lowercase form must match the
        // entry.
        EXPECT_EQ(builtinByName(bb::asciiLower(c.name)), b);
    }
    // Built-in ids in this table are negative; zero and a positive id both return null.
    EXPECT_EQ(builtinById(0), nullptr);
    EXPECT_EQ(builtinById(5), nullptr);
    EXPECT_EQ(builtinByName("no such style"), nullptr);
}

// Ensures every built-in style, then checks Word's definitions, that a second ensure adds nothing,
// outline levels, one paragraph default, and that the saved package validates.
TEST(Styles, BuiltinStylesAreAddedWithWordsDefinitionsAndValidate) {
    TempDir tmp;
    auto p = blank();
    // A blank package has no styles root, so the first ensureBuiltinStyle call must create it.
    EXPECT_FALSE(stylesRoot(*p, false));
    // Every built-in style with an identifier, in an order that makes later
    // ones find what they are based on already there.
    for (auto& b : builtinStyles())
        if (b.id) {
            // On a fresh package the returned id is the table's own styleId.
            std::string id = ensureBuiltinStyle(*p, b.id);
            EXPECT_EQ(id, b.styleId);
        }
    std::size_t n = styleCount(*p);
    EXPECT_EQ(ensureBuiltinStyle(*p, -2), "Heading1");  // a second time adds nothing
    EXPECT_EQ(styleCount(*p), n);
    // An id missing from the table throws instead of returning an empty id.
    EXPECT_THROW(ensureBuiltinStyle(*p, -5000), AutomationError);

    pugi::xml_node h1 = findStyleById(*p, "Heading1");
    EXPECT_TRUE(h1.child("w:pPr").child("w:keepNext"));
    EXPECT_TRUE(h1.child("w:pPr").child("w:keepLines"));
    EXPECT_STREQ(h1.child("w:basedOn").attribute("w:val").value(), "Normal");
    EXPECT_STREQ(h1.child("w:next").attribute("w:val").value(), "Normal");
    // builtinById(-1 - level) maps level 1 to -2 (heading 1) and level 9 to -10 (heading 9). The
    // outline level returned is 1-based.
    for (int level = 1; level <= 9; ++level)
        EXPECT_EQ(outlineLevelOfStyle(*p, builtinById(-1 - level)->styleId), level);
    EXPECT_EQ(outlineLevelOfStyle(*p, "Normal"), 10);
    EXPECT_EQ(outlineLevelOfStyle(*p, "TOCHeading"), 10);  // based on heading 1, but level 9 = body text
    // An empty id names no style and falls back to 10, the same value as body text.
    EXPECT_EQ(outlineLevelOfStyle(*p, ""), 10);
    EXPECT_STREQ(findStyleById(*p, "TOC3").child("w:pPr").child("w:ind").attribute("w:left").value(), "840");
    EXPECT_EQ(findStyleById(*p, "Header").child("w:pPr").child("w:tabs").select_nodes("w:tab").size(), 2u);
    // One default per type.
    int defaults = 0;
    // pugixml's as_bool returns false for a missing attribute, so only styles that explicitly
    // carry w:default are counted.
    for (auto s : stylesRoot(*p, false).children("w:style"))
        if (std::string(s.attribute("w:type").value()) == "paragraph" && s.attribute("w:default").as_bool()) ++defaults;
    EXPECT_EQ(defaults, 1);

    std::string path = tmp / "builtins.docx";
    p->saveFile(path);
    // validate takes a list of paths and returns a result per path, looked up here by the saved
    // file's name.
    auto valid = validate({path});
    EXPECT_TRUE(valid[path]);
}

// A document's own id for a built-in style is kept: ensureBuiltinStyle returns "1" instead of
// adding Heading1. findStyle matches by local name, by English name in any ASCII case, or by id.
TEST(Styles, FindsAStyleByNameLocalNameOrIdAndKeepsTheDocumentsOwnIds) {
    // A Chinese Word names heading 1 "heading 1" under the id "1".
    auto p = blank();
    // create=true adds the styles root, since the blank package has none.
    pugi::xml_node root = stylesRoot(*p, true);
    auto s = root.append_child("w:style");
    s.append_attribute("w:type") = "paragraph";
    s.append_attribute("w:styleId") = "1";
    s.append_child("w:name").append_attribute("w:val") = "heading 1";
    // The style's name "heading 1" matches built-in -2, so the existing style is reused and its id
    // "1" is returned.
    EXPECT_EQ(ensureBuiltinStyle(*p, -2), "1");
    EXPECT_EQ(findStyle(*p, "标题 1"), s);
    EXPECT_EQ(findStyle(*p, "Heading 1"), s);
    EXPECT_EQ(findStyle(*p, "1"), s);
    // Only the English name is stored in the XML; the Chinese local name comes from the built-in
    // table entry found through that name.
    EXPECT_EQ(localNameOf(s), "标题 1");
    EXPECT_EQ(builtinIdOf(s), -2);
    // A style based on it answers its outline level; a cycle of basedOn ends.
    auto c = root.append_child("w:style");
    c.append_attribute("w:type") = "paragraph";
    c.append_attribute("w:styleId") = "Mine";
    c.append_child("w:name").append_attribute("w:val") = "Mine";
    c.append_child("w:basedOn").append_attribute("w:val") = "1";
    // A style with no type or name whose basedOn points at itself. Outline-level lookup must stop
    // on the cycle, and it yields 10.
    auto loop = root.append_child("w:style");
    loop.append_attribute("w:styleId") = "A";
    loop.append_child("w:basedOn").append_attribute("w:val") = "A";
    // Mine has no outline level of its own; level 1 comes through basedOn from style "1".
    EXPECT_EQ(outlineLevelOfStyle(*p, "Mine"), 1);
    EXPECT_EQ(outlineLevelOfStyle(*p, "A"), 10);
}

// The fixed list of 28 names that the CopyFont test below iterates over.
TEST(Formatting, CopyFontPropertiesInWordsOrder) {
    const std::vector<std::string> expected = {
        "Italic", "Bold", "NameFarEast", "NameAscii", "NameOther", "Name", "Size", "Underline", "UnderlineColor",
        "StrikeThrough", "DoubleStrikeThrough", "Outline", "Emboss", "Shadow", "Hidden", "SmallCaps", "AllCaps",
        "Color", "Engrave", "Superscript", "Subscript", "Spacing", "Scaling", "Position", "Kerning", "Animation",
        "DisableCharacterSpaceGrid", "EmphasisMark"};
    EXPECT_EQ(copyFontProperties(), expected);
}

TEST(Formatting, FontPropertiesWriteAndReadBackInSchemaOrder) {
    TempDir tmp;
    struct Case { const char* prop; Variant value; Variant expected; const char* xmlHas; };
    // Cases are written cumulatively into one rPr. Size, Position and Kerning are stored doubled
    // (15.5 to 31, 3 to 6, 10.5 to 21) and Spacing is multiplied by 20 (1.5 to 30). For colours
    // the integer's low byte becomes the first hex pair, so 255 gives FF0000 and 0xFF0000 gives
    // 0000FF.
    const std::vector<Case> cases = {
        {"Bold", true, true, "<w:b/><w:bCs/>"},
        {"Italic", -1, true, "<w:i/><w:iCs/>"},
        {"NameFarEast", "黑体", "黑体", "w:eastAsia=\"黑体\""},
        {"NameAscii", "Arial", "Arial", "w:ascii=\"Arial\""},
        {"Name", "Times New Roman", "Times New Roman", "w:hAnsi=\"Times New Roman\""},
        {"Size", 15.5, 15.5, "<w:sz w:val=\"31\"/><w:szCs w:val=\"31\"/>"},
        {"Underline", 3, 3, "w:val=\"double\""},
        {"UnderlineColor", 255.0, 255, "w:color=\"FF0000\""},
        {"StrikeThrough", 1.0, -1, "<w:strike/>"},
        {"Hidden", 0.0, 0, "<w:vanish w:val=\"0\"/>"},
        {"SmallCaps", -1, -1, "<w:smallCaps/>"},
        {"Color", 0xFF0000, 0xFF0000, "<w:color w:val=\"0000FF\"/>"},
        {"Superscript", true, -1, "<w:vertAlign w:val=\"superscript\"/>"},
        {"Spacing", 1.5, 1.5, "<w:spacing w:val=\"30\"/>"},
        {"Scaling", 80, 80, "<w:w w:val=\"80\"/>"},
        {"Position", 3, 3, "<w:position w:val=\"6\"/>"},
        {"Kerning", 10.5, 10.5, "<w:kern w:val=\"21\"/>"},
        {"Animation", 6, 6, "<w:effect w:val=\"shimmer\"/>"},
        {"DisableCharacterSpaceGrid", true, true, "<w:snapToGrid w:val=\"0\"/>"},
        {"EmphasisMark", 1, 1, "<w:em w:val=\"dot\"/>"},
    };
    // A standalone pugi document needs no namespace declarations, because element names are
    // compared as plain strings.
    pugi::xml_document doc;
    auto rPr = doc.append_child("w:rPr");
    for (auto& c : cases) {
        SCOPED_TRACE(c.prop);
        writeFontProperty(rPr, c.prop, c.value);
        Variant got = readFontProperty({rPr}, c.prop);
        // Text values are compared as text and all others as doubles, so fractional sizes such as
        // 15.5 must round-trip exactly.
        if (c.expected.isText()) EXPECT_EQ(got.toText(), c.expected.toText());
        else EXPECT_DOUBLE_EQ(got.toReal(), c.expected.toReal());
        // On failure the whole raw rPr is streamed, which shows everything written so far.
        EXPECT_NE(raw(rPr).find(c.xmlHas), std::string::npos) << raw(rPr);
    }
    // wdUndefined and empty names change nothing.
    std::string before = canonicalXml(doc);
    writeFontProperty(rPr, "Bold", kUndefined);
    writeFontProperty(rPr, "Name", "");
    EXPECT_EQ(canonicalXml(doc), before);
    // An unknown property, an out-of-range enum value and a non-numeric size all throw rather than
    // being ignored.
    EXPECT_THROW(writeFontProperty(rPr, "NoSuch", 1), AutomationError);
    EXPECT_THROW(writeFontProperty(rPr, "Underline", 12345), AutomationError);
    EXPECT_THROW(writeFontProperty(rPr, "Size", "big"), AutomationError);

    // The same run properties in a document: the element order validates.
    std::string body = "<w:p><w:r>" + bb::test::docx::canonicalXml(rPr) + "<w:t>x</w:t></w:r></w:p>";
    auto p = Package::openBytes(minimalDocx(body), "fmt.docx");
    std::string path = tmp / "fmt.docx";
    p.saveFile(path);
    auto valid = validate({path});
    EXPECT_TRUE(valid[path]);
}

TEST(Formatting, ParagraphPropertiesWriteAndReadBack) {
    pugi::xml_document doc;
    auto pPr = doc.append_child("w:pPr");
    // A negative first-line indent is stored as a hanging indent in twentieths of a point: 21 × 20
    // = 420.
    writeParagraphProperty(pPr, "FirstLineIndent", -21.0);
    EXPECT_STREQ(pPr.child("w:ind").attribute("w:hanging").value(), "420");
    EXPECT_DOUBLE_EQ(readParagraphProperty({pPr}, "FirstLineIndent").toReal(), -21.0);
    // Character-unit indents are stored in hundredths, so 2 becomes firstLineChars 200.
    writeParagraphProperty(pPr, "CharacterUnitFirstLineIndent", 2);
    EXPECT_STREQ(pPr.child("w:ind").attribute("w:firstLineChars").value(), "200");
    writeParagraphProperty(pPr, "LineSpacingRule", 1);
    EXPECT_EQ(readParagraphProperty({pPr}, "LineSpacingRule").toInt(), 1);
    // Only the rule was written, yet LineSpacing reads back as 18 points.
    EXPECT_DOUBLE_EQ(readParagraphProperty({pPr}, "LineSpacing").toReal(), 18.0);
    writeParagraphProperty(pPr, "LineSpacingRule", 4);
    writeParagraphProperty(pPr, "LineSpacing", 20);
    EXPECT_STREQ(pPr.child("w:spacing").attribute("w:line").value(), "400");
    EXPECT_STREQ(pPr.child("w:spacing").attribute("w:lineRule").value(), "exact");
    writeParagraphProperty(pPr, "Alignment", 3);
    writeParagraphProperty(pPr, "OutlineLevel", 2);
    writeParagraphProperty(pPr, "KeepWithNext", true);
    writeParagraphProperty(pPr, "SpaceBefore", 6);
    EXPECT_EQ(readParagraphProperty({pPr}, "Alignment").toInt(), 3);
    EXPECT_EQ(readParagraphProperty({pPr}, "OutlineLevel").toInt(), 2);
    EXPECT_EQ(readParagraphProperty({pPr}, "KeepWithNext").toInt(), -1);
    EXPECT_DOUBLE_EQ(readParagraphProperty({pPr}, "SpaceBefore").toReal(), 6.0);
    // Schema order of the children, whatever order they were written in.
    std::vector<std::string> names;
    for (auto c : pPr.children()) names.push_back(c.name());
    EXPECT_EQ(names, (std::vector<std::string>{"w:keepNext", "w:spacing", "w:ind", "w:jc", "w:outlineLvl"}));
    // Nothing set: Word's defaults, through an empty chain.
    EXPECT_EQ(readParagraphProperty({}, "OutlineLevel").toInt(), 10);
    EXPECT_EQ(readParagraphProperty({}, "LineSpacingRule").toInt(), 0);
}

TEST(StyleObjects, StylesItemFontAndParagraphFormat) {
    auto p = blank();
    int changes = 0;
    // The callback counts changes, which shows that looking up a built-in item that is not yet
    // present adds it and reports a change.
    ObjectPtr styles = makeStylesObject(p, [&] { ++changes; });
    ObjectPtr h1 = styles->call("Item", {-2}).toObject();
    EXPECT_EQ(h1->get("NameLocal").toText(), "标题 1");
    EXPECT_EQ(h1->get("BaseStyle").toText(), "正文");
    EXPECT_EQ(h1->get("Type").toInt(), 1);
    EXPECT_TRUE(h1->get("BuiltIn").toBool());
    EXPECT_GT(changes, 0);
    // blank() starts with no styles, so Item(-2) added both heading 1 and its base.
    EXPECT_EQ(styles->get("Count").toInt(), 2);  // Normal and heading 1
    EXPECT_EQ(styleIdOfObject(*styles->call("Item", {"标题 1"}).toObject()), "Heading1");
    // Method names and style names are both matched regardless of ASCII case.
    EXPECT_EQ(styleIdOfObject(*styles->call("item", {"HEADING 1"}).toObject()), "Heading1");
    EXPECT_THROW(styles->call("Item", {"no such style"}), AutomationError);
    // 99 is not a built-in id and names no existing style, so Item throws.
    EXPECT_THROW(styles->call("Item", {99}), AutomationError);

    // Font through basedOn: heading 1 is bold, a style based on it too.
    ObjectPtr font = h1->get("Font").toObject();
    EXPECT_TRUE(font->get("Bold").toBool());
    EXPECT_DOUBLE_EQ(font->get("Size").toReal(), 22.0);
    // Type 1 matches the value heading 1 reported for Type above. BaseStyle is then set from a
    // style object rather than a name.
    ObjectPtr mine = styles->call("Add", {"我的标题", 1}).toObject();
    mine->put("BaseStyle", h1);
    EXPECT_TRUE(mine->get("Font").toObject()->get("bold").toBool());
    EXPECT_EQ(mine->get("ParagraphFormat").toObject()->get("OutlineLevel").toInt(), 1);
    // The write goes into the derived style's own rPr, so the base font below still reads 22.
    mine->get("Font").toObject()->put("Size", 16.0);
    EXPECT_DOUBLE_EQ(mine->get("Font").toObject()->get("Size").toReal(), 16.0);
    EXPECT_DOUBLE_EQ(font->get("Size").toReal(), 22.0);  // the base is untouched

    // CopyFont: all 28 read from one font and written to another.
    ObjectPtr title = styles->call("Item", {-63}).toObject();
    ObjectPtr tf = title->get("Font").toObject();
    tf->put("NameFarEast", "黑体");
    tf->put("Color", 255);
    tf->put("Underline", 1);
    ObjectPtr body = styles->call("Item", {-67}).toObject();
    ObjectPtr bf = body->get("Font").toObject();
    // After copyFormat, every one of the 28 listed properties must read the same as text on both
    // fonts.
    copyFormat(*tf, *bf);
    for (auto& prop : copyFontProperties())
        EXPECT_EQ(bf->get(prop).toText(), tf->get(prop).toText()) << prop;
    // Style.ParagraphFormat = another ParagraphFormat copies it.
    title->get("ParagraphFormat").toObject()->put("LeftIndent", 24.0);
    // Assigning one style's ParagraphFormat to another copies its values: LeftIndent 24 arrives on
    // the body style, and Alignment reads 1.
    body->put("ParagraphFormat", title->get("ParagraphFormat"));
    EXPECT_DOUBLE_EQ(body->get("ParagraphFormat").toObject()->get("LeftIndent").toReal(), 24.0);
    EXPECT_EQ(body->get("ParagraphFormat").toObject()->get("Alignment").toInt(), 1);
    // Reading an unknown property throws, just as writing one does.
    EXPECT_THROW(font->get("NoSuchProperty"), AutomationError);
}

TEST(StyleObjects, MixedTargetsReadAsUndefined) {
    // A target with two rPr nodes. Each gets its own read chain and both receive writes, the way a
    // selection spanning differently formatted runs would.
    struct Two : FormatTarget {
        pugi::xml_document doc;
        pugi::xml_node a = doc.append_child("w:rPr"), b = doc.append_child("w:rPr");
        std::vector<std::vector<pugi::xml_node>> readChains() override { return {{a}, {b}}; }
        std::vector<pugi::xml_node> writeNodes() override { return {a, b}; }
    };
    auto t = std::make_shared<Two>();
    ObjectPtr f = makeFontObject(t);
    // Writing straight to node a makes the two chains disagree: Bold reads kUndefined and Name
    // reads empty.
    writeFontProperty(t->a, "Bold", true);
    writeFontProperty(t->a, "Name", "Arial");
    EXPECT_EQ(f->get("Bold").toInt(), kUndefined);
    EXPECT_EQ(f->get("Name").toText(), "");
    // put goes to both write nodes, so they agree again and Bold reads back false.
    f->put("Bold", false);
    EXPECT_FALSE(f->get("Bold").toBool());
}

// Copies heading 1 from a source carrying its own numbering and a larger size into a template that
// stores heading 1 under id "1". The target's id is kept, the numbering is carried across and
// linked up, and no second heading 1 is created.
TEST(StyleObjects, OrganizerCopyReplacesTheTargetsStyleOnDisk) {
    TempDir tmp;
    // Source: heading 1 with a list of its own and a bigger font.
    Package src = Package::openFile(corpusFile("docxcompose/numberings_styles.docx"));
    auto sp = std::make_shared<Package>(std::move(src));
    std::string h1 = ensureBuiltinStyle(*sp, -2);
    // Size 30 is written into heading 1's own rPr, so the copy can be told apart from the target's
    // definition.
    writeFontProperty(ensureRunProperties(findStyleById(*sp, h1)), "Size", 30);
    // Give it the first list of the source, as the numbering dialog would.
    auto np = sp->relatedPart(sp->mainDocumentPart(), rel::kNumbering);
    ASSERT_FALSE(np.empty());
    // Takes the numId of the first w:num in the source's numbering part.
    std::string numId = sp->xml(np).document_element().child("w:num").attribute("w:numId").value();
    auto ppr = ensureParagraphProperties(findStyleById(*sp, h1));
    // propertyChild gets or creates numPr and then numId under it.
    propertyChild(propertyChild(ppr, "w:numPr"), "w:numId").append_attribute("w:val") = numId.c_str();
    std::string source = tmp / "source.docx";
    sp->saveFile(source);

    // Target: a template whose heading 1 has another id and definition.
    auto tp = blank();
    pugi::xml_node root = stylesRoot(*tp, true);
    ensureBuiltinStyle(*tp, -1);
    auto s = root.append_child("w:style");
    s.append_attribute("w:type") = "paragraph";
    s.append_attribute("w:styleId") = "1";
    s.append_child("w:name").append_attribute("w:val") = "heading 1";
    std::string target = tmp / "style1.dotx";
    tp->saveFile(target);

    // The style is named by its local name, which must resolve in both the source and the target.
    organizerCopy(source, target, "标题 1");
    Package result = Package::openFile(target);
    pugi::xml_node copied = findStyleById(result, "1");
    ASSERT_TRUE(copied);
    // The size is read through the copied style's run chain in the reopened target.
    EXPECT_DOUBLE_EQ(readFontProperty(styleRunChain(result, "1"), "Size").toReal(), 30.0);
    EXPECT_EQ(outlineLevelOfStyle(result, "1"), 1);
    std::string newNum = copied.child("w:pPr").child("w:numPr").child("w:numId").attribute("w:val").value();
    auto tnp = result.relatedPart(result.mainDocumentPart(), rel::kNumbering);
    ASSERT_FALSE(tnp.empty());
    // The copied numId must name a w:num in the target's numbering part, and that num's
    // abstractNumId must name an existing w:abstractNum.
    auto num = result.xml(tnp).document_element().find_child_by_attribute("w:num", "w:numId", newNum.c_str());
    ASSERT_TRUE(num);
    EXPECT_TRUE(result.xml(tnp).document_element().find_child_by_attribute(
        "w:abstractNum", "w:abstractNumId", num.child("w:abstractNumId").attribute("w:val").value()));
    // Names are lowercased before comparing, so exactly one style named heading 1 in any case may
    // remain.
    int named = 0;
    for (auto x : stylesRoot(result, false).children("w:style"))
        if (bb::asciiLower(x.child("w:name").attribute("w:val").value()) == "heading 1") ++named;
    EXPECT_EQ(named, 1);
    auto valid = validate({target});
    EXPECT_TRUE(valid[target]);

    // An unknown style raises AutomationError, while a missing source file fails earlier with
    // PackageError.
    EXPECT_THROW(organizerCopy(source, target, "no such style"), AutomationError);
    EXPECT_THROW(organizerCopy(tmp / "missing.docx", target, "标题 1"), PackageError);
}
