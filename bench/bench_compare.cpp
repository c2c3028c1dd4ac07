// Document comparison on two documents of about 100 pages each, made by code:
// mixed Chinese and Latin paragraphs with a table every few pages; the newer
// one has a word changed in every tenth paragraph, paragraphs removed and
// inserted, a table row added and some runs made bold. Prints the time of the
// comparison (and of saving its result) over a few runs.
//
//   bench_compare [TEST_DATA_FOLDER] [PAGES]
#include "tools/compare.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

std::string esc(const std::string& s) { return s; }  // the texts below hold no markup characters

std::string paragraph(int n, bool newer) {
    std::string text = "第" + std::to_string(n) + "条 投标人应按招标文件的要求提交投标保证金，保证金金额为人民币" +
                       std::to_string(10000 + n) + "元。The bidder shall submit the bid security in the amount stated, "
                       "valid for 120 days after the deadline for submission of bids, and section " +
                       std::to_string(n) + " applies.";
    std::string bold;
    if (newer && n % 10 == 3) text.replace(text.find("120"), 3, "150");
    if (newer && n % 10 == 7) text.replace(text.find("保证金金额"), std::string("保证金金额").size(), "担保金额");
    if (newer && n % 25 == 5) bold = "<w:rPr><w:b/></w:rPr>";
    return "<w:p><w:r>" + bold + "<w:t xml:space=\"preserve\">" + esc(text) + "</w:t></w:r></w:p>";
}

std::string table(int n, bool newer) {
    std::string out = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"3000\"/>"
                      "<w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>";
    const int rows = newer && n % 3 == 0 ? 6 : 5;
    for (int r = 0; r < rows; ++r) {
        out += "<w:tr>";
        for (int c = 0; c < 3; ++c)
            out += "<w:tc><w:p><w:r><w:t>项目" + std::to_string(n) + "-" + std::to_string(r) + "-" + std::to_string(c) +
                   "</w:t></w:r></w:p></w:tc>";
        out += "</w:tr>";
    }
    return out + "</w:tbl>";
}

// About 14 such paragraphs fill an A4 page; a table every 4 pages.
bb::wp::Package document(const std::string& data, int pages, bool newer) {
    bb::wp::Package pkg = bb::wp::Package::openFile(data + "/corpus/python-docx/doc-default.docx");
    std::string body;
    const int paragraphs = pages * 14;
    for (int n = 0; n < paragraphs; ++n) {
        if (newer && n % 50 == 20) continue;  // removed
        body += paragraph(n, newer);
        if (newer && n % 50 == 40) body += "<w:p><w:r><w:t>新增段落 " + std::to_string(n) + " added paragraph.</w:t></w:r></w:p>";
        if (n % 56 == 55) body += table(n, newer);
    }
    pugi::xml_node b = pkg.xml("word/document.xml").document_element().child("w:body");
    pugi::xml_document frag;
    frag.load_string(("<w:body xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + body +
                      "</w:body>").c_str());
    pugi::xml_node sect = b.child("w:sectPr");
    while (b.first_child() != sect) b.remove_child(b.first_child());
    for (pugi::xml_node c : frag.document_element().children()) b.insert_copy_before(c, sect);
    return bb::wp::Package::openBytes(pkg.saveBytes(), newer ? "newer.docx" : "older.docx");
}

} // namespace

int main(int argc, char** argv) {
    std::string data = argc > 1 ? argv[1] : (std::getenv("BB_TEST_DATA") ? std::getenv("BB_TEST_DATA") : "tests/data");
    const int pages = argc > 2 ? std::atoi(argv[2]) : 100;
    bb::wp::Package older = document(data, pages, false);
    bb::wp::Package newer = document(data, pages, true);
    std::printf("documents: %d pages each, %zu and %zu bytes of document.xml\n", pages,
                older.partBytes("word/document.xml").size(), newer.partBytes("word/document.xml").size());
    for (int run = 0; run < 3; ++run) {
        auto t0 = Clock::now();
        bb::tools::Comparison result = bb::tools::compareDocuments(older, newer);
        auto t1 = Clock::now();
        const std::string bytes = result.document.saveBytes();
        auto t2 = Clock::now();
        std::printf("run %d: compare %.3f s, save %.3f s, %zu changes, result %zu bytes\n", run + 1, seconds(t0, t1),
                    seconds(t1, t2), result.changes.size(), bytes.size());
    }
    return 0;
}
