// Comparison results judged by a word processor we did not write: LibreOffice
// (through the view server) accepts every change and must arrive at the newer
// document's text, rejects every change and must arrive at the older one's.
#include "compare_pairs.h"

#include "platform/docview/client.h"

#include <gtest/gtest.h>

namespace bb::test::compare {
namespace {

docview::ClientOptions options() {
    docview::ClientOptions o;
    o.serverPath = binFolder() + "bidbook-docview";
    o.scratchFolder = BB_DOCVIEW_SCRATCH;
    return o;
}

// The body's bold text, run by run, and its paragraphs' alignments (formatting
// changes are judged by them).
std::string boldText(wp::Package& pkg) {
    std::string out;
    for (pugi::xpath_node x : pkg.xml("word/document.xml").select_nodes("//w:body//w:r[w:rPr/w:b]")) {
        pugi::xml_node b = x.node().child("w:rPr").child("w:b");
        const std::string val = b.attribute("w:val").value();
        if (val == "0" || val == "false") continue;
        for (pugi::xml_node t : x.node().children("w:t")) out += t.text().get();
    }
    for (pugi::xpath_node x : pkg.xml("word/document.xml").select_nodes("//w:body//w:p[w:pPr/w:jc]")) {
        const std::string jc = x.node().child("w:pPr").child("w:jc").attribute("w:val").value();
        if (jc == "left" || jc == "start") continue;
        out += "\n" + jc + ":";
        for (pugi::xpath_node t : x.node().select_nodes(".//w:t")) out += t.node().text().get();
    }
    return out.empty() ? "" : "formatting: " + out + "\n";
}

// The text after LibreOffice has run `command` on the document and saved it.
std::string textAfter(docview::Client& client, const std::string& docx, const std::string& command) {
    docview::DocId doc = client.load(docx, "docx");
    client.command(doc, command);
    std::string saved = client.save(doc, docview::Format::Docx);
    client.close(doc);
    wp::Package pkg = wp::Package::openBytes(saved, "saved.docx");
    // Every revision was taken in or thrown out (the text alone could not
    // tell an accepted document from one left as it was).
    for (const std::string& part : pkg.partNames()) {
        if (part.rfind("word/", 0) != 0 || part.find(".xml") == std::string::npos) continue;
        const std::string& xml = pkg.partBytes(part);
        for (const char* mark : {"<w:ins ", "<w:del ", "<w:rPrChange", "<w:pPrChange"})
            EXPECT_EQ(xml.find(mark), std::string::npos) << command << " left " << mark << " in " << part;
    }
    return tools::visibleText(pkg) + boldText(pkg);
}

TEST(CompareOracle, AcceptAllGivesNewerAndRejectAllGivesOlder) {
    docview::Client client(options());
    for (const Pair& pair : pairs()) {
        SCOPED_TRACE(pair.name);
        wp::Package older = pair.older();
        wp::Package newer = pair.newer();
        const std::string result = tools::compareDocuments(older, newer).document.saveBytes();
        // The inputs as LibreOffice reads them, so what it adds or drops on
        // its own (empty paragraphs, field results) is left out of the judgement.
        const std::string olderText = textAfter(client, older.saveBytes(), ".uno:AcceptAllTrackedChanges");
        const std::string newerText = textAfter(client, newer.saveBytes(), ".uno:AcceptAllTrackedChanges");
        ASSERT_NE(olderText, newerText);
        EXPECT_EQ(textAfter(client, result, ".uno:AcceptAllTrackedChanges"), newerText);
        EXPECT_EQ(textAfter(client, result, ".uno:RejectAllTrackedChanges"), olderText);
    }
}

} // namespace
} // namespace bb::test::compare
