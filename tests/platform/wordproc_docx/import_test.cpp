// Inserting one document into another: styles, numbering, parts and
// relationships, notes, bookmarks and drawing ids, section breaks.
#include "docx_test_util.h"

#include "common/file_util.h"
#include "common/text.h"
#include "platform/wordproc/docx_import.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace bb::wp;
using namespace bb::test;
using namespace bb::test::docx;

namespace {

Package open(const std::string& name) { return Package::openFile(corpusFile(name)); }

pugi::xml_node body(Package& p) { return p.xml(p.mainDocumentPart()).document_element().child("w:body"); }

std::vector<std::string> stories(Package& p) {
    std::string main = p.mainDocumentPart();
    std::vector<std::string> out{main};
    for (auto& r : p.relationships(main))
        if (!r.external && (r.type == rel::kHeader || r.type == rel::kFooter || r.type == rel::kFootnotes ||
                            r.type == rel::kEndnotes || r.type == rel::kComments))
            out.push_back(Package::resolveTarget(main, r.target));
    return out;
}

template <class F>
void eachElement(pugi::xml_node root, F f) {
    for (auto n : root.children()) {
        if (n.type() != pugi::node_element) continue;
        f(n);
        eachElement(n, f);
    }
}

std::set<std::string> definedStyles(Package& p) {
    std::set<std::string> styles;
    if (auto sp = p.relatedPart(p.mainDocumentPart(), rel::kStyles); !sp.empty())
        for (auto s : p.xml(sp).document_element().children("w:style")) styles.insert(s.attribute("w:styleId").value());
    return styles;
}

// Style ids a document uses without defining them (Word falls back to the
// default style); an insertion keeps such a reference as it is.
std::set<std::string> danglingStyles(Package& p) {
    auto styles = definedStyles(p);
    std::set<std::string> out;
    for (auto& story : stories(p))
        eachElement(p.xml(story).document_element(), [&](pugi::xml_node n) {
            std::string name = n.name();
            if ((name == "w:pStyle" || name == "w:rStyle" || name == "w:tblStyle") &&
                !styles.count(n.attribute("w:val").value()))
                out.insert(n.attribute("w:val").value());
        });
    return out;
}

// Everything the inserted content refers to exists in the target, and the
// ids that must be unique are.
void expectConsistent(Package& p, const std::set<std::string>& danglingAllowed = {}) {
    for (auto& part : p.partNames())
        for (auto& r : p.relationships(part))
            if (!r.external) {
                EXPECT_TRUE(p.hasPart(Package::resolveTarget(part, r.target)))
                    << part << " " << r.id << " -> " << r.target;
            }
    std::set<std::string> styles = definedStyles(p);
    styles.insert(danglingAllowed.begin(), danglingAllowed.end());
    std::set<std::string> nums, abstracts;
    if (auto np = p.relatedPart(p.mainDocumentPart(), rel::kNumbering); !np.empty()) {
        for (auto a : p.xml(np).document_element().children("w:abstractNum"))
            EXPECT_TRUE(abstracts.insert(a.attribute("w:abstractNumId").value()).second) << "abstractNum twice";
        for (auto n : p.xml(np).document_element().children("w:num")) {
            EXPECT_TRUE(nums.insert(n.attribute("w:numId").value()).second) << "num twice";
            EXPECT_TRUE(abstracts.count(n.child("w:abstractNumId").attribute("w:val").value()));
        }
    }
    std::set<std::string> bookmarkIds, bookmarkNames, drawingIds, footnoteIds;
    if (auto fp = p.relatedPart(p.mainDocumentPart(), rel::kFootnotes); !fp.empty())
        for (auto f : p.xml(fp).document_element().children("w:footnote"))
            EXPECT_TRUE(footnoteIds.insert(f.attribute("w:id").value()).second);
    for (auto& story : stories(p)) {
        std::set<std::string> ends;
        eachElement(p.xml(story).document_element(), [&](pugi::xml_node n) {
            std::string name = n.name();
            if (name == "w:pStyle" || name == "w:rStyle" || name == "w:tblStyle")
                EXPECT_TRUE(styles.count(n.attribute("w:val").value())) << story << " style " << n.attribute("w:val").value();
            if (name == "w:numId" && std::string(n.attribute("w:val").value()) != "0")
                EXPECT_TRUE(nums.count(n.attribute("w:val").value())) << "numId " << n.attribute("w:val").value();
            if (name == "w:bookmarkStart") {
                EXPECT_TRUE(bookmarkIds.insert(n.attribute("w:id").value()).second) << "bookmark id twice";
                EXPECT_TRUE(bookmarkNames.insert(bb::asciiLower(n.attribute("w:name").value())).second)
                    << "bookmark " << n.attribute("w:name").value() << " twice";
            }
            if (name == "w:bookmarkEnd") ends.insert(n.attribute("w:id").value());
            if (name == "wp:docPr") EXPECT_TRUE(drawingIds.insert(n.attribute("id").value()).second) << "docPr twice";
            if (name == "w:footnoteReference") EXPECT_TRUE(footnoteIds.count(n.attribute("w:id").value()));
            for (auto a : n.attributes())
                if (std::string(a.name()).rfind("r:", 0) == 0) {
                    EXPECT_TRUE(p.relationship(story, a.value())) << story << " " << a.name() << "=" << a.value();
                }
        });
        for (auto& e : ends) EXPECT_TRUE(bookmarkIds.count(e)) << "bookmark end without start";
    }
}

// Saves and validates; when the inputs are valid the result must be.
void expectValid(Package& result, const std::vector<std::string>& inputs, const std::string& path) {
    result.saveFile(path);
    const auto& corpus = corpusValidity();
    ASSERT_FALSE(corpus.empty()) << "ooxml-validate did not run";
    bool inputsValid = true;
    for (auto& in : inputs) inputsValid = inputsValid && corpus.count(in) && corpus.at(in);
    if (inputsValid) {
        auto valid = validate({path});
        EXPECT_TRUE(valid[path]) << path << " does not validate";
    }
}

std::size_t paragraphs(Package& p) { return countElements(body(p), "w:p"); }

} // namespace

// The main road: text and paragraphs kept, everything referred to present,
// the result valid, for every kind of content a bid borrows.
TEST(Import, KeepsContentAndValidates) {
    TempDir tmp;
    const char* sources[] = {
        "docxcompose/numberings_restart.docx", "docxcompose/numberings.docx",
        "docxcompose/common_stylename_different_id2.docx", "docxcompose/footnotes_with_hyperlinks.docx",
        "docxcompose/images.docx", "docxcompose/embedded_and_external_image.docx",
        "docxcompose/embedded_excel_chart.docx", "docxcompose/embedded_visio.docx",
        "docxcompose/next_page_section_break.docx", "docxcompose/header_footer_sections.docx",
        "docxcompose/smart_art.docx", "python-docx/comments-rich-para.docx", "docxcompose/hyperlinks.docx",
        "docxcompose/header_with_image.docx", "python-docx/having-images.docx"};
    int i = 0;
    for (const char* name : sources) {
        SCOPED_TRACE(name);
        Package target = open("docxcompose/master.docx");
        Package source = open(name);
        auto allowed = danglingStyles(source);
        allowed.merge(danglingStyles(target));
        std::string before = storyText(body(target));
        std::size_t paras = paragraphs(target);
        appendDocument(target, source);
        EXPECT_EQ(storyText(body(target)), before + storyText(body(source)));
        EXPECT_EQ(paragraphs(target), paras + paragraphs(source));
        expectConsistent(target, allowed);
        // Saved and read back, the package holds the same.
        Package again = Package::openBytes(target.saveBytes(), "again");
        EXPECT_EQ(storyText(body(again)), before + storyText(body(source)));
        expectValid(target, {corpusFile("docxcompose/master.docx"), corpusFile(name)},
                    tmp / ("ins" + std::to_string(i++) + ".docx"));
    }
}

// The list a paragraph counts in: its own w:numId, or its style's (through
// the styles it is based on); "" when it is not numbered.
std::string effectiveNumId(Package& p, pugi::xml_node para) {
    if (auto n = para.child("w:pPr").child("w:numPr").child("w:numId")) return n.attribute("w:val").value();
    auto sp = p.relatedPart(p.mainDocumentPart(), rel::kStyles);
    if (sp.empty()) return {};
    auto styles = p.xml(sp).document_element();
    std::string id = para.child("w:pPr").child("w:pStyle").attribute("w:val").value();
    for (int depth = 0; !id.empty() && depth < 20; ++depth) {
        auto style = styles.find_child_by_attribute("w:style", "w:styleId", id.c_str());
        if (auto n = style.child("w:pPr").child("w:numPr").child("w:numId")) return n.attribute("w:val").value();
        id = style.child("w:basedOn").attribute("w:val").value();
    }
    return {};
}

TEST(Import, ListsRestartAsInTheSourceAndStayApart) {
    Package target = open("docxcompose/master.docx");
    Package source = open("docxcompose/numberings_restart.docx");
    auto numIdsOf = [](Package& p, std::size_t from) {
        std::vector<std::string> out;
        std::size_t k = 0;
        for (auto para : body(p).children("w:p")) {
            if (k++ < from) continue;
            if (auto id = effectiveNumId(p, para); !id.empty()) out.push_back(id);
        }
        return out;
    };
    auto srcIds = numIdsOf(source, 0);
    ASSERT_FALSE(srcIds.empty());
    std::size_t start = 0;
    for (auto p : body(target).children("w:p")) { (void)p; ++start; }
    appendDocument(target, source);
    std::size_t second = 0;
    for (auto p : body(target).children("w:p")) { (void)p; ++second; }
    appendDocument(target, source);
    auto first = numIdsOf(target, start);
    auto both = first;
    first.resize(srcIds.size());
    auto secondIds = numIdsOf(target, second);
    ASSERT_EQ(secondIds.size(), srcIds.size());
    // The same pattern of lists as in the source: equal ids where the source
    // has equal ids, different ones elsewhere; and the second copy shares no
    // list with the first, so it restarts.
    for (std::size_t a = 0; a < srcIds.size(); ++a)
        for (std::size_t b = 0; b < srcIds.size(); ++b) {
            EXPECT_EQ(srcIds[a] == srcIds[b], first[a] == first[b]);
            EXPECT_EQ(srcIds[a] == srcIds[b], secondIds[a] == secondIds[b]);
            EXPECT_NE(first[a], secondIds[b]);
        }
    // Restart overrides travel with their list instance.
    auto np = target.relatedPart(target.mainDocumentPart(), rel::kNumbering);
    int overrides = 0;
    for (auto n : target.xml(np).document_element().children("w:num"))
        if (n.child("w:lvlOverride").child("w:startOverride")) ++overrides;
    int srcOverrides = 0;
    auto sp = source.relatedPart(source.mainDocumentPart(), rel::kNumbering);
    for (auto n : source.xml(sp).document_element().children("w:num"))
        if (n.child("w:lvlOverride").child("w:startOverride")) ++srcOverrides;
    EXPECT_GE(overrides, 2 * srcOverrides);
    // Each copied abstract definition has its own list identity.
    std::set<std::string> nsids;
    for (auto a : target.xml(np).document_element().children("w:abstractNum"))
        if (auto ns = a.child("w:nsid")) EXPECT_TRUE(nsids.insert(ns.attribute("w:val").value()).second);
    expectConsistent(target);
}

// A document whose lists take their numbering from a style (w:numPr in the
// style only), inserted where that style exists already, numbers as it did
// alone: LibreOffice's text export of the document inserted twice into itself
// is the text of the document alone, three times, labels and all.
TEST(Import, ListsNumberedByStyleRestartInEachInsertedDocument) {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice is not installed";
    TempDir dir;
    const std::vector<std::string> names{"numberings_restart", "numberings_styles"};
    std::string cmd = "cd '" + dir.path() + "' && timeout 600 soffice -env:UserInstallation=file://" + dir.path() +
                      "profile --headless --norestore --convert-to 'txt:Text (encoded):UTF8' --outdir out";
    for (auto& name : names) {
        Package alone = open("docxcompose/" + name + ".docx");
        alone.saveFile(dir / (name + ".docx"));
        Package book = open("docxcompose/" + name + ".docx");
        for (int k = 0; k < 2; ++k) {
            Package source = open("docxcompose/" + name + ".docx");
            appendDocument(book, source);
        }
        expectConsistent(book);
        book.saveFile(dir / (name + "_x3.docx"));
        cmd += " '" + name + ".docx' '" + name + "_x3.docx'";
    }
    ASSERT_EQ(std::system((cmd + " >/dev/null 2>&1").c_str()), 0);
    for (auto& name : names) {
        auto text = [&](const std::string& file) {
            std::string t = bb::readFile(dir / ("out/" + file + ".txt")).value_or("");
            if (t.rfind("\xEF\xBB\xBF", 0) == 0) t.erase(0, 3);
            return t;
        };
        const std::string alone = text(name);
        ASSERT_NE(alone.find("1. "), std::string::npos) << alone;
        EXPECT_EQ(text(name + "_x3"), alone + alone + alone) << name;
    }
}

TEST(Import, StyleOfTheSameNameKeepsTheTargetsDefinition) {
    // In id1 "Aufzählung 1" is Aufzhlung1; in id2 it is Aufzhlung10 (and
    // Aufzhlung1 is another style, "Aufzählung1").
    Package target = open("docxcompose/common_stylename_different_id1.docx");
    Package source = open("docxcompose/common_stylename_different_id2.docx");
    auto sp = target.relatedPart(target.mainDocumentPart(), rel::kStyles);
    auto styleCount = [&] {
        std::size_t n = 0;
        for (auto s : target.xml(sp).document_element().children("w:style")) { (void)s; ++n; }
        return n;
    };
    std::size_t before = styleCount();
    std::string definitionBefore = canonicalXml(target.xml(sp).document_element().find_child_by_attribute(
        "w:style", "w:styleId", "Aufzhlung1"));
    std::size_t start = paragraphs(target);
    appendDocument(target, source);
    std::size_t k = 0;
    int styled = 0;
    for (auto p : body(target).children("w:p")) {
        if (k++ < start) continue;
        if (auto s = p.child("w:pPr").child("w:pStyle")) {
            EXPECT_STREQ(s.attribute("w:val").value(), "Aufzhlung1");
            ++styled;
        }
    }
    EXPECT_EQ(styled, 2);
    EXPECT_EQ(canonicalXml(target.xml(sp).document_element().find_child_by_attribute("w:style", "w:styleId",
                                                                                     "Aufzhlung1")),
              definitionBefore);
    EXPECT_EQ(styleCount(), before);  // every style the source uses has its name in the target
    expectConsistent(target);
}

TEST(Import, MissingStylesComeWithWhatTheyNeedUnderFreeIds) {
    // A target whose style "Heading1" is something else, and which lacks the
    // source's custom styles.
    std::string styles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"My Own\"/></w:style>"
        "</w:styles>";
    Package target = Package::openBytes(minimalDocx("<w:p><w:r><w:t>base</w:t></w:r></w:p>"), "base.docx");
    target.createXmlPart("word/styles.xml", styles,
                         "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
    target.addRelationship("word/document.xml", rel::kStyles, "styles.xml");
    Package source = open("python-docx/par-known-styles.docx");
    appendDocument(target, source);
    expectConsistent(target, danglingStyles(source));
    auto root = target.xml("word/styles.xml").document_element();
    std::map<std::string, pugi::xml_node> byId;
    std::set<std::string> names;
    for (auto s : root.children("w:style")) {
        byId[s.attribute("w:styleId").value()] = s;
        EXPECT_TRUE(names.insert(bb::asciiLower(s.child("w:name").attribute("w:val").value())).second)
            << "two styles named " << s.child("w:name").attribute("w:val").value();
        EXPECT_TRUE(!s.attribute("w:default") || std::string(s.attribute("w:styleId").value()) == "Normal");
    }
    EXPECT_EQ(std::string(byId["Heading1"].child("w:name").attribute("w:val").value()), "My Own");
    // Every basedOn / next / link of a copied style names a style of the target.
    for (auto& [id, s] : byId)
        for (const char* ref : {"w:basedOn", "w:next", "w:link"})
            if (auto r = s.child(ref)) EXPECT_TRUE(byId.count(r.attribute("w:val").value())) << id << " " << ref;
}

// Counts the pictures the body shows, checking that each names a part the
// package holds.
static int resolvedPictures(Package& target) {
    std::string main = target.mainDocumentPart();
    int blips = 0;
    eachElement(body(target), [&](pugi::xml_node n) {
        if (std::string(n.name()) == "a:blip" && n.attribute("r:embed")) {
            auto r = target.relationship(main, n.attribute("r:embed").value());
            EXPECT_TRUE(r);
            if (r) EXPECT_TRUE(target.hasPart(Package::resolveTarget(main, r->target)));
            ++blips;
        }
    });
    return blips;
}

TEST(Import, PartsComeAlongRenumbered) {
    Package target = open("docxcompose/images.docx");
    Package source = open("docxcompose/images.docx");
    std::size_t partsBefore = target.partNames().size();
    appendDocument(target, source);
    Package chart = open("docxcompose/embedded_excel_chart.docx");
    Package visio = open("docxcompose/embedded_visio.docx");
    appendDocument(target, chart);
    appendDocument(target, visio);
    expectConsistent(target);
    // Every picture the body shows is a part of the target.
    EXPECT_GE(resolvedPictures(target), 4);
    // The chart and its workbook, the Visio drawing and its picture.
    int charts = 0, embeddings = 0;
    for (auto& n : target.partNames()) {
        if (n.rfind("word/charts/chart", 0) == 0) ++charts;
        if (n.rfind("word/embeddings/", 0) == 0) ++embeddings;
        EXPECT_FALSE(target.contentType(n).empty()) << n;
    }
    EXPECT_EQ(charts, 1);
    EXPECT_GE(embeddings, 2);
    EXPECT_GT(target.partNames().size(), partsBefore);
    auto chartRels = target.relationships("word/charts/chart1.xml");
    ASSERT_FALSE(chartRels.empty());
    EXPECT_TRUE(target.hasPart(Package::resolveTarget("word/charts/chart1.xml", chartRels[0].target)));
}

TEST(Import, APictureThatComesAgainIsStoredOnce) {
    Package target = open("docxcompose/master.docx");
    auto mediaCount = [&] {
        int n = 0;
        for (auto& name : target.partNames()) n += name.rfind("word/media/", 0) == 0;
        return n;
    };
    Importer importer(target);
    Package source = open("docxcompose/images.docx");
    importer.append(source);
    const int once = mediaCount();
    ASSERT_GT(once, 0);
    for (int i = 0; i < 3; ++i) {
        Package again = open("docxcompose/images.docx");
        importer.append(again);
    }
    EXPECT_EQ(mediaCount(), once);
    expectConsistent(target);
    // Every picture reference of the four copies resolves to a part.
    EXPECT_GE(resolvedPictures(target), 4 * once);
}

TEST(Import, FootnotesWithHyperlinksAndComments) {
    Package target = open("docxcompose/master.docx");
    Package source = open("docxcompose/footnotes_with_hyperlinks.docx");
    appendDocument(target, source);
    appendDocument(target, source);
    Package comments = open("python-docx/comments-rich-para.docx");
    appendDocument(target, comments);
    auto allowed = danglingStyles(source);
    allowed.merge(danglingStyles(comments));
    expectConsistent(target, allowed);
    auto fp = target.relatedPart(target.mainDocumentPart(), rel::kFootnotes);
    ASSERT_FALSE(fp.empty());
    auto sfp = source.relatedPart(source.mainDocumentPart(), rel::kFootnotes);
    std::size_t srcNotes = 0, notes = 0;
    for (auto f : source.xml(sfp).document_element().children("w:footnote"))
        if (!f.attribute("w:type")) ++srcNotes;
    for (auto f : target.xml(fp).document_element().children("w:footnote"))
        if (!f.attribute("w:type")) ++notes;
    EXPECT_EQ(notes, 2 * srcNotes);
    // The footnotes' hyperlinks lead where they led in the source.
    std::set<std::string> srcLinks, links;
    for (auto& r : source.relationships(sfp))
        if (r.type == rel::kHyperlink) srcLinks.insert(r.target);
    int linked = 0;
    eachElement(target.xml(fp).document_element(), [&](pugi::xml_node n) {
        if (std::string(n.name()) == "w:hyperlink" && n.attribute("r:id")) {
            auto r = target.relationship(fp, n.attribute("r:id").value());
            ASSERT_TRUE(r);
            EXPECT_TRUE(r->external);
            links.insert(r->target);
            ++linked;
        }
    });
    EXPECT_GT(linked, 0);
    EXPECT_EQ(links, srcLinks);
    auto cp = target.relatedPart(target.mainDocumentPart(), rel::kComments);
    ASSERT_FALSE(cp.empty());
    EXPECT_GT(countElements(target.xml(cp).document_element(), "w:comment"), 0u);
}

TEST(Import, InnerSectionBreaksWithTheirHeadersComeTheFinalOneDoesNot) {
    Package target = open("docxcompose/master.docx");
    Package source = open("docxcompose/header_footer_sections.docx");
    auto finalSect = [](pugi::xml_node b) { return b.last_child().name() == std::string("w:sectPr"); };
    ASSERT_TRUE(finalSect(body(source)));
    std::size_t srcInner = 0;
    eachElement(body(source), [&](pugi::xml_node n) {
        if (std::string(n.name()) == "w:sectPr" && n.parent().name() == std::string("w:pPr")) ++srcInner;
    });
    ASSERT_GT(srcInner, 0u);
    std::string targetFinal = canonicalXml(body(target).last_child());
    std::size_t headersBefore = 0;
    for (auto& n : target.partNames())
        if (n.find("header") != std::string::npos) ++headersBefore;
    appendDocument(target, source);
    EXPECT_EQ(canonicalXml(body(target).last_child()), targetFinal);
    std::size_t inner = 0;
    std::set<std::string> headerTexts;
    eachElement(body(target), [&](pugi::xml_node n) {
        if (std::string(n.name()) == "w:sectPr" && n.parent().name() == std::string("w:pPr")) {
            ++inner;
            for (auto h : n.children("w:headerReference")) {
                auto r = target.relationship(target.mainDocumentPart(), h.attribute("r:id").value());
                ASSERT_TRUE(r);
                std::string part = Package::resolveTarget(target.mainDocumentPart(), r->target);
                headerTexts.insert(storyText(target.xml(part).document_element()));
            }
        }
    });
    EXPECT_EQ(inner, srcInner);
    EXPECT_FALSE(headerTexts.empty());
    // The headers of the inner sections say what the source's said.
    std::set<std::string> srcHeaderTexts;
    eachElement(body(source), [&](pugi::xml_node n) {
        if (std::string(n.name()) == "w:sectPr" && n.parent().name() == std::string("w:pPr"))
            for (auto h : n.children("w:headerReference")) {
                auto r = source.relationship(source.mainDocumentPart(), h.attribute("r:id").value());
                srcHeaderTexts.insert(storyText(
                    source.xml(Package::resolveTarget(source.mainDocumentPart(), r->target)).document_element()));
            }
    });
    EXPECT_EQ(headerTexts, srcHeaderTexts);
    expectConsistent(target);
}

TEST(Import, BookmarkNamesTheTargetHasAreDroppedIdsStayUnique) {
    std::string base = "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"Keep\"/><w:r><w:t>a</w:t></w:r>"
                       "<w:bookmarkEnd w:id=\"0\"/></w:p>";
    std::string ins = "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"KEEP\"/><w:bookmarkStart w:id=\"1\" w:name=\"New\"/>"
                      "<w:r><w:t>b</w:t></w:r><w:bookmarkEnd w:id=\"1\"/><w:bookmarkEnd w:id=\"0\"/></w:p>";
    Package target = Package::openBytes(minimalDocx(base), "base.docx");
    Package source = Package::openBytes(minimalDocx(ins), "ins.docx");
    appendDocument(target, source);
    appendDocument(target, source);  // "New" is now taken as well
    expectConsistent(target);
    std::vector<std::string> names;
    eachElement(body(target), [&](pugi::xml_node n) {
        if (std::string(n.name()) == "w:bookmarkStart") names.push_back(n.attribute("w:name").value());
    });
    EXPECT_EQ(names, (std::vector<std::string>{"Keep", "New"}));
    EXPECT_EQ(countElements(body(target), "w:bookmarkEnd"), 2u);
    EXPECT_EQ(storyText(body(target)), "a\nb\nb\n");
}

TEST(Import, ImporterGivesTheSameResultAsSingleInsertions) {
    Package a = open("docxcompose/master.docx");
    Package b = open("docxcompose/master.docx");
    std::vector<std::string> names = {"docxcompose/images.docx", "docxcompose/footnotes_with_hyperlinks.docx",
                                      "docxcompose/numberings.docx", "docxcompose/images.docx"};
    Importer importer(a);
    for (auto& n : names) {
        Package s1 = open(n), s2 = open(n);
        importer.append(s1);
        appendDocument(b, s2);
    }
    EXPECT_EQ(canonicalXml(a.xml(a.mainDocumentPart())), canonicalXml(b.xml(b.mainDocumentPart())));
    expectConsistent(a);
}

TEST(Import, WholeCorpusIntoOneDocument) {
    TempDir tmp;
    Package target = open("docxcompose/master.docx");
    Importer importer(target);
    std::string expected = storyText(body(target));
    std::set<std::string> allowed;
    for (auto& path : corpusFiles()) {
        SCOPED_TRACE(path);
        Package source = Package::openFile(path);
        expected += storyText(body(source));
        allowed.merge(danglingStyles(source));
        importer.append(source);
    }
    EXPECT_EQ(storyText(body(target)), expected);
    expectConsistent(target, allowed);
    // Valid whenever every input is: check the inputs that are, by inserting only those.
    const auto& valid = corpusValidity();
    ASSERT_FALSE(valid.empty());
    Package clean = open("docxcompose/master.docx");
    Importer cleanImporter(clean);
    std::vector<std::string> used{corpusFile("docxcompose/master.docx")};
    for (auto& path : corpusFiles())
        if (valid.at(path)) {
            Package source = Package::openFile(path);
            cleanImporter.append(source);
            used.push_back(path);
        }
    expectValid(clean, used, tmp / "all.docx");
}

// A producer may bind the WordprocessingML namespaces to prefixes of its own or
// make one the default namespace; such a document reads, round-trips and
// inserts like one Word wrote, and a foreign namespace that used one of the
// engine's prefixes keeps its own meaning under a free prefix.
TEST(Import, DocumentWithOtherPrefixesOpensRoundTripsAndInserts) {
    const std::string documentXml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<document xmlns=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
        " xmlns:ns1=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
        " xmlns:compat=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
        " xmlns:word10=\"http://schemas.microsoft.com/office/word/2010/wordml\""
        " xmlns:w=\"urn:example:not-wordprocessingml\""
        " compat:Ignorable=\"word10 w\">"
        "<body><p word10:paraId=\"1A2B3C4D\" w:note=\"kept\"><pPr><jc ns1:val=\"center\"/></pPr>"
        "<r><rPr><b/></rPr><t>他人的前缀</t></r>"
        "<r><t xml:space=\"preserve\"> and more</t></r></p>"
        "<ns1:p><ns1:r><ns1:t>Second</ns1:t></ns1:r></ns1:p>"
        "<sectPr><pgSz ns1:w=\"11906\" ns1:h=\"16838\"/></sectPr></body></document>";
    const std::string bytes = minimalDocx("<w:p/>");
    Package made = Package::openBytes(bytes, "made.docx");
    made.setPartBytes("word/document.xml", documentXml, made.contentType("word/document.xml"));
    Package source = Package::openBytes(made.saveBytes(), "other-prefixes.docx");

    pugi::xml_node root = source.xml("word/document.xml").document_element();
    EXPECT_STREQ(root.name(), "w:document");
    pugi::xml_node p = root.child("w:body").child("w:p");
    ASSERT_TRUE(p);
    EXPECT_STREQ(p.child("w:pPr").child("w:jc").attribute("w:val").value(), "center");
    EXPECT_TRUE(p.child("w:r").child("w:rPr").child("w:b"));
    EXPECT_STREQ(p.attribute("w14:paraId").value(), "1A2B3C4D");
    // The foreign "w" moved to a free prefix, declared, and named in the ignorable list.
    EXPECT_STREQ(p.attribute("nsw:note").value(), "kept");
    EXPECT_STREQ(root.attribute("xmlns:nsw").value(), "urn:example:not-wordprocessingml");
    EXPECT_STREQ(root.attribute("mc:Ignorable").value(), "w14 nsw");
    EXPECT_STREQ(root.attribute("xmlns:w").value(), "http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    EXPECT_EQ(storyText(root), "他人的前缀 and more\nSecond\n");

    // Round trip: what is written reads back the same and needs no renaming.
    Package again = Package::openBytes(source.saveBytes(), "again.docx");
    EXPECT_EQ(canonicalXml(again.partBytes("word/document.xml")), canonicalXml(source.partBytes("word/document.xml")));

    Package target = open("docxcompose/master.docx");
    const std::string before = storyText(body(target));
    appendDocument(target, source);
    EXPECT_EQ(storyText(body(target)), before + "他人的前缀 and more\nSecond\n");
    bool centred = false;
    for (pugi::xml_node para : body(target).children("w:p"))
        if (storyText(para).rfind("他人的前缀", 0) == 0)
            centred = std::string(para.child("w:pPr").child("w:jc").attribute("w:val").value()) == "center";
    EXPECT_TRUE(centred) << "the inserted paragraph keeps its alignment";
    EXPECT_STREQ(target.xml(target.mainDocumentPart()).document_element().attribute("xmlns:nsw").value(),
                 "urn:example:not-wordprocessingml") << "what it carries from another namespace stays declared";
}
