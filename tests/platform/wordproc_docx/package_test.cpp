// Opening, keeping and saving packages: the corpus round trip, the
// single-file XML form, and files that must be refused.
#include "docx_test_util.h"
#include "platform/wordproc/read_ahead.h"

#include "common/file_util.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using namespace bb::wp;
using namespace bb::test;
using namespace bb::test::docx;

namespace {

// Every part of `b` is in `a` and equivalent: XML parts node by node, other
// parts byte for byte; the same relationships and content types.
void expectSamePackage(Package& a, Package& b, const std::string& what) {
    auto names = a.partNames();
    ASSERT_EQ(names.size(), b.partNames().size()) << what;
    for (auto& n : names) {
        ASSERT_TRUE(b.hasPart(n)) << what << ": " << n << " lost";
        EXPECT_EQ(a.contentType(n), b.contentType(n)) << what << ": " << n;
        const std::string& x = a.partBytes(n);
        const std::string& y = b.partBytes(n);
        std::string type = a.contentType(n);
        if (type.size() >= 3 && type.substr(type.size() - 3) == "xml")
            EXPECT_EQ(canonicalXml(x), canonicalXml(y)) << what << ": " << n;
        else
            EXPECT_TRUE(x == y) << what << ": " << n << " changed";
        auto ra = a.relationships(n), rb = b.relationships(n);
        ASSERT_EQ(ra.size(), rb.size()) << what << ": relationships of " << n;
        for (std::size_t i = 0; i < ra.size(); ++i) {
            EXPECT_EQ(ra[i].id, rb[i].id);
            EXPECT_EQ(ra[i].type, rb[i].type);
            EXPECT_EQ(ra[i].target, rb[i].target);
            EXPECT_EQ(ra[i].external, rb[i].external);
        }
    }
    EXPECT_EQ(a.relationships("").size(), b.relationships("").size()) << what;
}

} // namespace

TEST(Package, CorpusRoundTripKeepsEveryPartAndValidates) {
    TempDir tmp;
    std::vector<std::string> originals, saved;
    int i = 0;
    for (auto& path : corpusFiles()) {
        SCOPED_TRACE(path);
        Package original = Package::openFile(path);
        Package edited = Package::openFile(path);
        // Parse every XML part so the save serialises it instead of copying bytes.
        for (auto& n : edited.partNames()) {
            std::string t = edited.contentType(n);
            if (t.size() >= 3 && t.substr(t.size() - 3) == "xml") edited.xml(n);
        }
        std::string out = tmp / ("rt" + std::to_string(i++) + ".docx");
        edited.saveFile(out);
        Package reread = Package::openFile(out);
        expectSamePackage(original, reread, path);

        // Without edits nothing is parsed, and the parts come back byte for byte.
        Package untouched = Package::openBytes(original.saveBytes(), "copy");
        for (auto& n : original.partNames())
            EXPECT_TRUE(original.partBytes(n) == untouched.partBytes(n)) << n;

        originals.push_back(path);
        saved.push_back(out);
    }
    ASSERT_GE(originals.size(), 100u);
    const auto& corpus = corpusValidity();
    auto valid = validate(saved);
    ASSERT_FALSE(valid.empty() || corpus.empty()) << "ooxml-validate did not run";
    int checked = 0;
    for (std::size_t k = 0; k < originals.size(); ++k) {
        if (!corpus.at(originals[k])) continue;
        ++checked;
        EXPECT_TRUE(valid[saved[k]]) << originals[k] << " valid, its round trip is not";
    }
    EXPECT_GT(checked, 90);
}

TEST(Package, FlatXmlFormKeepsEveryPart) {
    TempDir tmp;
    for (auto name : {"docxcompose/images.docx", "docxcompose/embedded_excel_chart.docx",
                      "docxcompose/footnotes_with_hyperlinks.docx", "python-docx/comments-rich-para.docx",
                      "docxcompose/header_footer_sections.docx"}) {
        SCOPED_TRACE(name);
        Package original = Package::openFile(corpusFile(name));
        original.xml(original.mainDocumentPart());  // a parsed part and untouched ones
        std::string flat = original.saveFlatXml();
        EXPECT_EQ(flat.find("<?mso-application progid=\"Word.Document\"?>"), flat.find("<?mso-application"));
        EXPECT_NE(flat.find("<pkg:package xmlns:pkg=\"http://schemas.microsoft.com/office/2006/xmlPackage\">"),
                  std::string::npos);
        // Well-formed for an ordinary XML reader.
        std::string path = tmp / "flat.xml";
        writeBytes(path, flat);
        EXPECT_EQ(std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()), 0);
        Package back = Package::openBytes(flat, "flat.xml");
        expectSamePackage(original, back, name);
        // And the flat form converts back to a package that validates.
        std::string docx = tmp / "fromflat.docx";
        back.saveFile(docx);
        auto valid = validate({corpusFile(name), docx});
        if (valid[corpusFile(name)]) {
            EXPECT_TRUE(valid[docx]);
        }
    }
}

TEST(Package, EditsAndBookkeeping) {
    Package p = Package::openFile(corpusFile("docxcompose/images.docx"));
    std::string main = p.mainDocumentPart();
    EXPECT_EQ(main, "word/document.xml");
    EXPECT_EQ(p.relatedPart(main, rel::kStyles), "word/styles.xml");
    EXPECT_EQ(Package::resolveTarget("word/document.xml", "../customXml/item1.xml"), "customXml/item1.xml");
    EXPECT_EQ(Package::resolveTarget("word/document.xml", "/word/media/a.png"), "word/media/a.png");
    EXPECT_EQ(Package::resolveTarget("", "word/document.xml"), "word/document.xml");
    EXPECT_EQ(Package::relationshipsPartOf("word/document.xml"), "word/_rels/document.xml.rels");

    // A new image part with a relationship; a new XML part; a removed part.
    std::string img = p.freePartName("word/media/image%d.png");
    EXPECT_FALSE(p.hasPart(img));
    p.setDefaultContentType("png", "image/png");
    p.setPartBytes(img, std::string("\x89PNG\r\n\x1a\n", 8), "image/png");
    std::string rid = p.addRelationship(main, rel::kImage, img.substr(5));
    EXPECT_NE(p.freePartName("word/media/image%d.png"), img);
    auto& x = p.createXmlPart("word/extra.xml", "<?xml version=\"1.0\"?><a xmlns=\"urn:x\"><b/></a>",
                              "application/x-extra+xml");
    x.document_element().append_child("c").text().set("z");
    p.removePart("word/fontTable.xml");
    std::string hl = p.addRelationship("word/extra.xml", rel::kHyperlink, "http://example.com/?a=1&b=2", true);

    Package q = Package::openBytes(p.saveBytes(), "edited");
    EXPECT_TRUE(q.hasPart(img));
    EXPECT_EQ(q.contentType(img), "image/png");
    EXPECT_EQ(q.contentType("word/extra.xml"), "application/x-extra+xml");
    EXPECT_EQ(q.xml("word/extra.xml").document_element().child("c").text().get(), std::string("z"));
    EXPECT_FALSE(q.hasPart("word/fontTable.xml"));
    EXPECT_EQ(q.contentType("word/fontTable.xml"), "application/xml");  // the default, no override left
    auto r = q.relationship(main, rid);
    ASSERT_TRUE(r);
    EXPECT_EQ(Package::resolveTarget(main, r->target), img);
    auto h = q.relationship("word/extra.xml", hl);
    ASSERT_TRUE(h);
    EXPECT_TRUE(h->external);
    EXPECT_EQ(h->target, "http://example.com/?a=1&b=2");
    EXPECT_EQ(q.partBytes("word/document.xml"), p.partBytes("word/document.xml"));
}

TEST(Package, KeepsWhatItDoesNotUnderstand) {
    // Whitespace-only text, comments, processing instructions and unknown
    // namespaces survive a parse and save.
    std::string body =
        "<w:p><w:r><w:t xml:space=\"preserve\"> </w:t></w:r></w:p><!-- note --><?custom data?>"
        "<x:unknown xmlns:x=\"urn:other\" x:a=\"1 &amp; 2\">&lt;kept&gt;</x:unknown>";
    Package p = Package::openBytes(minimalDocx(body), "min.docx");
    std::string before = canonicalXml(p.partBytes("word/document.xml"));
    p.xml("word/document.xml");
    Package q = Package::openBytes(p.saveBytes(), "again");
    EXPECT_EQ(canonicalXml(q.partBytes("word/document.xml")), before);
    EXPECT_NE(before.find("<w:t xml:space=\"preserve\"> </w:t>"), std::string::npos);
}

TEST(Package, MacroEnabledAndTemplatePackagesOpenAndKeepTheirParts) {
    std::string docm = minimalDocx("<w:p/>");
    Package p = Package::openBytes(docm, "m.docm");
    p.setPartBytes("word/document.xml", p.partBytes("word/document.xml"),
                   "application/vnd.ms-word.document.macroEnabled.main+xml");
    p.setPartBytes("word/vbaProject.bin", std::string("\xD0\xCF\x11\xE0 macros", 11),
                   "application/vnd.ms-office.vbaProject");
    p.addRelationship("word/document.xml", "http://schemas.microsoft.com/office/2006/relationships/vbaProject",
                      "vbaProject.bin");
    Package q = Package::openBytes(p.saveBytes(), "m.docm");
    EXPECT_EQ(q.partBytes("word/vbaProject.bin"), std::string("\xD0\xCF\x11\xE0 macros", 11));
    EXPECT_EQ(q.contentType("word/document.xml"), "application/vnd.ms-word.document.macroEnabled.main+xml");
}

struct RefusedCase {
    const char* what;
    std::string bytes;
    const char* message;  // part of the error text
};

TEST(Package, RefusesWhatIsNotAPackageQuickly) {
    std::string ok = minimalDocx("<w:p/>");
    std::string zeros(40u << 20, '\0');
    std::vector<ZipEntry> many;
    for (int i = 0; i < 20000; ++i) many.push_back({"f" + std::to_string(i), "", false});
    std::vector<RefusedCase> cases = {
        {"binary Word 97-2003", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'),
         "Word 97-2003"},
        {"plain text", "just some text, not a document", "not a WordprocessingML package"},
        {"empty file", "", "not a WordprocessingML package"},
        {"truncated zip", ok.substr(0, ok.size() / 2), "damaged or truncated"},
        {"20000 entries", makeZip(many), "entries"},
        {"no content types", makeZip({{"word/document.xml", "<w:document/>", true}}), "[Content_Types].xml"},
        {"no main document",
         makeZip({{"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>",
                   false}}),
         "no main document"},
        {"zip bomb (ratio)", makeZip({{"[Content_Types].xml", "<Types/>", false},
                                       {"word/document.xml", zeros, true}}),
         "compressed more than"},
        {"zip bomb (lying size)",
         makeZip({{"[Content_Types].xml", "<Types/>", false}, {"word/document.xml", zeros, true, 100}}),
         "size"},
        {"XML that is not a package", "<?xml version=\"1.0\"?><root/>", "not a single-file"},
        {"part name climbing out", makeZip({{"[Content_Types].xml", "<Types/>", false}, {"../../evil.xml", "x", false}}),
         "invalid name"},
    };
    // A part declared far larger than a part may be.
    cases.push_back({"huge part", makeZip({{"[Content_Types].xml", "<Types/>", false},
                                           {"word/document.xml", "x", false, 0x7FFFFFFF}}),
                     "larger than"});
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto t0 = std::chrono::steady_clock::now();
        try {
            Package::openBytes(c.bytes, "hostile.docx");
            ADD_FAILURE() << "opened";
        } catch (const PackageError& e) {
            std::string msg = e.what();
            EXPECT_NE(msg.find("hostile.docx"), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
        }
        // Not a timing assertion on speed, only a guard against inflating the bomb.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    }
}

TEST(Package, BoundsXmlNesting) {
    std::string deep;
    for (int i = 0; i < 200000; ++i) deep += "<w:p>";
    Package p = Package::openBytes(minimalDocx(deep), "deep.docx");  // only parsed on use
    EXPECT_THROW(p.xml("word/document.xml"), PackageError);
    // Well-formed, so only the nesting refuses it; and a document type
    // declaration nested deeply (read by recursion) is refused before parsing.
    std::string closed;
    for (int i = 0; i < 200000; ++i) closed += "<w:p>";
    for (int i = 0; i < 200000; ++i) closed += "</w:p>";
    Package wellFormed = Package::openBytes(minimalDocx(closed), "closed.docx");
    EXPECT_THROW(wellFormed.xml("word/document.xml"), PackageError);
    std::string doctype = "<!DOCTYPE d [";
    for (int i = 0; i < 200000; ++i) doctype += "<!A ";
    Package declared = Package::openBytes(minimalDocx("<w:p/>"), "declared.docx");
    declared.setPartBytes("word/document.xml", "<?xml version=\"1.0\"?>" + doctype + "]><w:document/>",
                          declared.contentType("word/document.xml"));
    EXPECT_THROW(declared.xml("word/document.xml"), PackageError);
    // Within the limit, and with markup in comments and attributes that must not count.
    std::string fine = "<!-- <a><a><a> --><w:p w:x=\"<b>\"><![CDATA[<c><c>]]></w:p>";
    PackageLimits tight;
    tight.maxXmlDepth = 4;
    Package ok = Package::openBytes(minimalDocx(fine), "ok.docx", tight);
    EXPECT_NO_THROW(ok.xml("word/document.xml"));
    Package tooDeep = Package::openBytes(minimalDocx("<w:p><w:r><w:t>x</w:t></w:r></w:p>"), "d.docx", tight);
    EXPECT_THROW(tooDeep.xml("word/document.xml"), PackageError);
}

TEST(Package, MissingFileAndUnwritableTargetAreErrors) {
    TempDir tmp;
    EXPECT_THROW(Package::openFile(tmp / "absent.docx"), PackageError);
    Package p = Package::openBytes(minimalDocx("<w:p/>"), "min.docx");
    try {
        p.saveFile(tmp / "no/such/folder/x.docx");
        ADD_FAILURE() << "saved";
    } catch (const PackageError& e) {
        EXPECT_NE(std::string(e.what()).find("x.docx"), std::string::npos);
    }
}

namespace bb::wp {
namespace {

// The read-ahead hands over exactly the packages that are still what the
// caller would open itself, and nothing else.
TEST(PackageReadAhead, HandsOverOnlyWhatIsStillTheFile) {
    using test::docx::corpusFile;
    using test::docx::minimalDocx;
    test::TempDir dir;
    const std::string a = dir / "a.docx", b = dir / "b.docx", c = dir / "c.docx", damaged = dir / "d.docx";
    test::writeBytes(a, minimalDocx("<w:p><w:r><w:t>A</w:t></w:r></w:p>"));
    test::writeBytes(b, *readFile(corpusFile("docxcompose/images.docx")));
    test::writeBytes(c, minimalDocx("<w:p><w:r><w:t>C</w:t></w:r></w:p>"));
    test::writeBytes(damaged, "PK\x03\x04 not really a zip");

    PackageReadAhead ahead({a, b, c, damaged}, {}, 2);
    // Taken out of order: b is handed over whole, a is given up on the way.
    std::optional<Package> pb = ahead.take(b, {});
    ASSERT_TRUE(pb);
    EXPECT_TRUE(test::docx::canonicalXml(pb->partBytes("word/document.xml")) ==
                test::docx::canonicalXml(Package::openFile(b).partBytes("word/document.xml")));
    EXPECT_TRUE(pb->partBytes("word/media/image2.jpeg") == Package::openFile(b).partBytes("word/media/image2.jpeg"));
    EXPECT_FALSE(ahead.take(a, {}));
    PackageLimits other;
    other.maxXmlDepth = 3;
    EXPECT_FALSE(ahead.take(c, other)) << "read with other limits";
    // Rewritten (perhaps after it was read): whatever is handed over is the file as it is now.
    test::writeBytes(c, minimalDocx("<w:p><w:r><w:t>C, rewritten at more length</w:t></w:r></w:p>"));
    if (std::optional<Package> pc = ahead.take(c, {}))
        EXPECT_NE(pc->partBytes("word/document.xml").find("rewritten"), std::string::npos);
    // A file that cannot be read is left to the caller, which raises its error.
    EXPECT_FALSE(ahead.take(damaged, {}));
    EXPECT_FALSE(ahead.take(dir / "never-listed.docx", {}));
}

} // namespace
} // namespace bb::wp
