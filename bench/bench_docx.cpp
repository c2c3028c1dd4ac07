// The package layer and document insertion on their own (no story or
// automation objects): open and save of a large document in MB/s, and 200
// corpus documents appended one after another to one base, with the time at
// 50, 100 and 200 (equal stretches should take about equal time).
//
//   bench_docx [TEST_DATA_FOLDER] [COUNT]
#include "common/file_util.h"
#include "platform/wordproc/docx_import.h"
#include "platform/wordproc/package.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Sums the size of every part as partBytes returns it. This total is the megabytes that every rate
// below is divided by.
std::uint64_t partBytes(bb::wp::Package& p) {
    std::uint64_t n = 0;
    for (auto& name : p.partNames()) n += p.partBytes(name).size();
    return n;
}

// Parses only parts whose content type ends in "xml", which covers "+xml" types and plain XML
// types alike. The result of xml() is dropped.
void parseAll(bb::wp::Package& p) {
    for (auto& name : p.partNames()) {
        std::string t = p.contentType(name);
        if (t.size() >= 3 && t.compare(t.size() - 3, 3, "xml") == 0) p.xml(name);
    }
}

// A long body of Chinese and Latin text with runs, a table every 200
// paragraphs, and the corpus's pictures and objects once.
std::string bigBody(int paragraphs) {
    std::string b;
    // About 420 bytes per paragraph are reserved up front, so the string is not regrown while it
    // is built.
    b.reserve(static_cast<std::size_t>(paragraphs) * 420);
    for (int i = 0; i < paragraphs; ++i) {
        b += "<w:p><w:pPr><w:pStyle w:val=\"";
        // Paragraphs 0, 50, 100 and so on are headings; the rest are Normal.
        b += i % 50 == 0 ? "Heading1" : "Normal";
        // Bookmark ids and names are built from i, so each one is unique within the generated
        // body.
        b += "\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>第" + std::to_string(i) +
             "条 </w:t></w:r><w:r><w:t xml:space=\"preserve\">投标人应按招标文件的要求提交投标文件, "
             "the bidder shall submit the tender documents as required. </w:t></w:r>"
             "<w:bookmarkStart w:id=\"" + std::to_string(i) + "\" w:name=\"b" + std::to_string(i) +
             "\"/><w:r><w:t>项目概况及工程范围</w:t></w:r><w:bookmarkEnd w:id=\"" + std::to_string(i) + "\"/></w:p>";
        // A table follows paragraphs 199, 399 and so on, so 60000 paragraphs carry 300 tables.
        if (i % 200 == 199)
            b += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/>"
                 "<w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr><w:tc><w:p><w:r><w:t>单价</w:t></w:r></w:p></w:tc>"
                 "<w:tc><w:p><w:r><w:t>100</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
    }
    return b;
}

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    using bb::wp::Package;
    // The folder comes from the first argument, else from BB_TEST_DATA, else from tests/data
    // relative to the working folder. count defaults to 200.
    std::string data = argc > 1 ? argv[1] : (std::getenv("BB_TEST_DATA") ? std::getenv("BB_TEST_DATA") : "tests/data");
    int count = argc > 2 ? std::atoi(argv[2]) : 200;

    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(data) / "corpus"))
        if (e.path().extension() == ".docx") files.push_back(e.path().string());
    // Directory order is unspecified, so sorting keeps the cycling order below the same from run
    // to run.
    std::sort(files.begin(), files.end());
    std::vector<std::string> corpus;  // the files' bytes, read once
    // Files that cannot be read are skipped without a message.
    for (auto& f : files)
        if (auto b = bb::readFile(f)) corpus.push_back(*b);
    if (corpus.empty()) {
        std::fprintf(stderr, "no corpus under %s\n", data.c_str());
        return 1;
    }
    std::string master = *bb::readFile((fs::path(data) / "corpus/docxcompose/master.docx").string());

    // --- open and save a large document ------------------------------------
    std::string large;
    {
        Package base = Package::openBytes(master, "master.docx");
        auto& doc = base.xml(base.mainDocumentPart());
        // The wrapper element declares the w namespace so that the prefixed fragment parses.
        // parse_ws_pcdata keeps whitespace-only text, such as preserved spaces.
        pugi::xml_document body;
        std::string xml = "<b xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" +
                          bigBody(60000) + "</b>";
        body.load_buffer(xml.data(), xml.size(), pugi::parse_full | pugi::parse_ws_pcdata);
        auto wbody = doc.document_element().child("w:body");
        // Inserting before the body's last child keeps that child at the end of the body.
        auto sect = wbody.last_child();
        for (auto c : body.document_element().children()) wbody.insert_copy_before(c, sect);
        // One Importer appends every corpus document once, so the large document also holds the
        // corpus's content.
        bb::wp::Importer importer(base);
        for (auto& bytes : corpus) {
            Package src = Package::openBytes(bytes, "corpus");
            importer.append(src);
        }
        large = base.saveBytes();
    }
    {
        // t0 to t1 opens, t1 to t2 parses, and t2 to t3 saves. t3 to t5 then reopens the same
        // bytes and saves them with nothing parsed.
        auto t0 = Clock::now();
        Package p = Package::openBytes(large, "large.docx");
        auto t1 = Clock::now();
        parseAll(p);
        auto t2 = Clock::now();
        std::string out = p.saveBytes();
        auto t3 = Clock::now();
        Package untouched = Package::openBytes(large, "large.docx");
        auto t4 = Clock::now();
        std::string same = untouched.saveBytes();
        auto t5 = Clock::now();
        // Taken from the parsed package after saving, and used as the divisor for every rate, flat
        // XML included.
        double mb = static_cast<double>(partBytes(p)) / 1e6;
        std::printf("large document: %.1f MB of parts (%.1f MB zipped), %s\n", mb, large.size() / 1e6,
                    p.mainDocumentPart().c_str());
        std::printf("  open (unzip)            %7.3f s  %7.1f MB/s\n", seconds(t0, t1), mb / seconds(t0, t1));
        std::printf("  parse every XML part    %7.3f s  %7.1f MB/s\n", seconds(t1, t2), mb / seconds(t1, t2));
        std::printf("  save, parts serialised  %7.3f s  %7.1f MB/s\n", seconds(t2, t3), mb / seconds(t2, t3));
        std::printf("  open + save untouched   %7.3f s  %7.1f MB/s\n", seconds(t3, t5), mb / seconds(t3, t5));
        auto t6 = Clock::now();
        std::string flat = p.saveFlatXml();
        auto t7 = Clock::now();
        std::printf("  save as flat XML        %7.3f s  %7.1f MB/s (%.1f MB)\n", seconds(t6, t7),
                    mb / seconds(t6, t7), flat.size() / 1e6);
        (void)out;
        (void)same;
        (void)t4;
    }

    // --- append `count` corpus documents to one base -------------------------
    for (int mode = 0; mode < 2; ++mode) {
        // Each mode starts from a fresh copy of master, so both runs append to the same starting
        // document.
        Package base = Package::openBytes(master, "master.docx");
        // The Importer is built in both modes but only used when mode is 0.
        bb::wp::Importer importer(base);
        std::printf("%s\n", mode == 0 ? "append with one Importer (ids kept between insertions):"
                                      : "append with appendDocument (the target scanned every time):");
        auto start = Clock::now();
        auto last = start;
        for (int i = 1; i <= count; ++i) {
            // Cycles through the corpus. With 150 files and count 200, documents 1 to 150 use
            // files 0 to 149, and documents 151 to 200 reuse files 0 to 49.
            Package src = Package::openBytes(corpus[static_cast<std::size_t>(i - 1) % corpus.size()], "corpus");
            if (mode == 0) importer.append(src);
            else bb::wp::appendDocument(base, src);
            // Reports at every 50th document and at the last one. With count 120 the reports fall
            // at 50, 100 and 120, and the last stretch is then 20 documents.
            if (i % 50 == 0 || i == count) {
                auto now = Clock::now();
                std::printf("  %4d documents  %7.3f s  (last stretch %6.3f s)\n", i, seconds(start, now),
                            seconds(last, now));
                last = now;
            }
        }
        auto t0 = Clock::now();
        std::string saved = base.saveBytes();
        auto t1 = Clock::now();
        std::printf("  save the result: %.1f MB zipped in %.3f s\n", saved.size() / 1e6, seconds(t0, t1));
    }
    return 0;
}
