// Document comparison without the word processor: the sequence diff, the
// change list of every pair, the revision markup and its schema validity.
// (Accepting and rejecting the result through LibreOffice: compare_oracle_test.)
#include "compare_pairs.h"
#include "tools/compare_diff.h"

#include <gtest/gtest.h>

#include <random>

namespace bb::test::compare {
namespace {

std::size_t lcsLength(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
    std::vector<std::vector<std::size_t>> t(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = a.size(); i-- > 0;)
        for (std::size_t j = b.size(); j-- > 0;)
            t[i][j] = a[i] == b[j] ? t[i + 1][j + 1] + 1 : std::max(t[i + 1][j], t[i][j + 1]);
    return t[0][0];
}

// The linear-space search must find a longest common subsequence, not just a
// common one: checked against the quadratic table on random sequences over
// small alphabets (many repeats, where a wrong snake shows).
TEST(CompareDiff, FindsALongestCommonSubsequence) {
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        const int alphabet = 2 + round % 5;
        std::vector<std::int32_t> a(rng() % 30), b(rng() % 30);
        for (auto& x : a) x = static_cast<std::int32_t>(rng() % alphabet);
        for (auto& x : b) x = static_cast<std::int32_t>(rng() % alphabet);
        auto pairs = tools::longestCommonSubsequence(a, b);
        ASSERT_EQ(pairs.size(), lcsLength(a, b)) << "round " << round;
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            ASSERT_EQ(a[pairs[k].first], b[pairs[k].second]);
            if (k) {
                ASSERT_TRUE(pairs[k].first > pairs[k - 1].first && pairs[k].second > pairs[k - 1].second);
            }
        }
    }
}

std::string describe(const std::vector<tools::Change>& changes) {
    std::string out;
    for (const auto& c : changes) out += std::string(tools::changeKindName(c.kind)) + " " + c.story + " [" + c.text + "]\n";
    return out;
}

TEST(Compare, ListsTheEditsOfEveryPair) {
    for (const Pair& pair : pairs()) {
        SCOPED_TRACE(pair.name);
        tools::CompareOptions options;
        options.date = "2026-01-31T09:00:00Z";
        tools::Comparison result = tools::compareDocuments(pair.older(), pair.newer(), options);
        std::string expected;
        for (const Expected& e : pair.changes)
            expected += std::string(tools::changeKindName(e.kind)) + " " + e.story + " [" + e.text + "]\n";
        EXPECT_EQ(describe(result.changes), expected);
    }
}

TEST(Compare, SameDocumentGivesNoChangesAndNoRevisions) {
    wp::Package doc = corpus("docxcompose/footnote.docx")();
    tools::Comparison result = tools::compareDocuments(doc, doc);
    EXPECT_TRUE(result.changes.empty()) << describe(result.changes);
    const std::string xml = result.document.partBytes("word/document.xml");
    EXPECT_EQ(xml.find("<w:ins"), std::string::npos);
    EXPECT_EQ(xml.find("<w:del"), std::string::npos);
}

// The markup word processors read: who and when on every revision, removed
// text as w:delText, the older properties inside w:rPrChange, a removed
// paragraph's mark and an added row's properties marked.
TEST(Compare, WritesRevisionsWithAuthorDateAndTheirParts) {
    tools::CompareOptions options;
    options.author = "张工";
    options.date = "2026-01-31T09:00:00Z";
    const std::string bold = "<w:b/>";
    wp::Package older = documentWith(p("Keep this.") + p("Drop this paragraph.") + para(run("plain ") + run("text")) +
                                     table({{"a", "b"}}) + p(""));
    wp::Package newer = documentWith(p("Keep this.") + para(run("plain ") + run("text", bold)) +
                                     table({{"a", "b"}, {"c", "d"}}) + p(""));
    tools::Comparison result = tools::compareDocuments(older, newer, options);
    pugi::xml_node body = result.document.xml("word/document.xml").document_element().child("w:body");
    std::size_t revisions = 0;
    for (const char* name : {"w:ins", "w:del", "w:rPrChange"}) {
        for (pugi::xpath_node x : body.select_nodes((std::string(".//") + name).c_str())) {
            ++revisions;
            EXPECT_STREQ(x.node().attribute("w:author").value(), "张工");
            EXPECT_STREQ(x.node().attribute("w:date").value(), "2026-01-31T09:00:00Z");
            EXPECT_TRUE(x.node().attribute("w:id"));
        }
    }
    EXPECT_GE(revisions, 4u);
    EXPECT_TRUE(body.select_node(".//w:del/w:r/w:delText[.='Drop this paragraph.']"));
    EXPECT_FALSE(body.select_node(".//w:del//w:t"));
    EXPECT_TRUE(body.select_node(".//w:p/w:pPr/w:rPr/w:del"));
    EXPECT_TRUE(body.select_node(".//w:r[w:t='text']/w:rPr[w:b]/w:rPrChange/w:rPr[not(w:b)]"));
    EXPECT_TRUE(body.select_node(".//w:tr[w:tc/w:p/w:ins/w:r/w:t='c']/w:trPr/w:ins"));
    // Revision ids are unique.
    std::set<std::string> ids;
    for (pugi::xpath_node x : body.select_nodes(".//w:ins|.//w:del|.//w:rPrChange"))
        EXPECT_TRUE(ids.insert(x.node().attribute("w:id").value()).second);
}

// Each change can be found in the document by its bookmark (the result
// window goes to changes by them).
TEST(Compare, MarksEachChangeWithABookmarkWhenAsked) {
    tools::CompareOptions options;
    options.markChanges = true;
    Pair pair;
    for (const Pair& candidate : pairs())
        if (candidate.name == "table row added and cell edited") pair = candidate;
    tools::Comparison result = tools::compareDocuments(pair.older(), pair.newer(), options);
    ASSERT_EQ(result.changes.size(), 3u);
    pugi::xml_node root = result.document.xml("word/document.xml").document_element();
    for (const tools::Change& c : result.changes) {
        pugi::xml_node start = root.select_node(("//w:bookmarkStart[@w:name='" + c.mark + "']").c_str()).node();
        ASSERT_TRUE(start) << c.mark;
        EXPECT_TRUE(root.select_node(("//w:bookmarkEnd[@w:id='" + std::string(start.attribute("w:id").value()) + "']").c_str()));
    }
    // A file for the user carries none.
    tools::Comparison plain = tools::compareDocuments(pair.older(), pair.newer());
    EXPECT_EQ(plain.document.partBytes("word/document.xml").find("_BbChange_"), std::string::npos);
}

// Accepting every change in the engine's reading gives the newer text.
TEST(Compare, VisibleTextOfTheResultIsTheNewerText) {
    for (const Pair& pair : pairs()) {
        SCOPED_TRACE(pair.name);
        wp::Package newer = pair.newer();
        tools::Comparison result = tools::compareDocuments(pair.older(), newer);
        EXPECT_EQ(tools::visibleText(result.document), tools::visibleText(newer));
    }
}

// Results are valid WordprocessingML (the schemas, with the validator kept in
// tests/data).
TEST(Compare, ResultsValidate) {
    TempDir dir;
    std::string files;
    int n = 0;
    for (const Pair& pair : pairs()) {
        const std::string path = dir / ("result" + std::to_string(n++) + ".docx");
        tools::compareDocuments(pair.older(), pair.newer()).document.saveFile(path);
        files += " '" + path + "'";
    }
    const std::string cmd = testDataFolder() + "tools/ooxml-validate" + files + " 2>&1";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (std::size_t k = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, k);
    EXPECT_EQ(::pclose(pipe), 0) << out;
}

} // namespace
} // namespace bb::test::compare
