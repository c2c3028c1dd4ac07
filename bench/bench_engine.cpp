// The engine under the generation pattern: documents inserted one after
// another at the end of one base, with Content.End asked and a range built
// after every insertion. Prints the time of each stretch of insertions (equal
// stretches should take about equal time) and the speed of saving and opening
// the large result.
//
//   bench_engine [TEST_DATA_FOLDER] [COUNT]
#include "platform/wordproc/objects.h"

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

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    // The test-data folder comes from the first argument, else from BB_TEST_DATA, else from
    // tests/data. count defaults to 200.
    std::string data = argc > 1 ? argv[1] : (std::getenv("BB_TEST_DATA") ? std::getenv("BB_TEST_DATA") : "tests/data");
    int count = argc > 2 ? std::atoi(argv[2]) : 200;
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(data) / "corpus"))
        if (e.path().extension() == ".docx") files.push_back(e.path().string());
    // Sorted so the cycling order below does not depend on directory order.
    std::sort(files.begin(), files.end());
    // Only documents the engine opens take part.
    std::vector<std::string> usable;
    // Each file is opened once in its own Application before timing starts. Any file whose open
    // throws std::exception is dropped.
    for (const auto& f : files) {
        try {
            auto app = bb::wp::Application::create();
            app->openDocument(f);
            usable.push_back(f);
        } catch (const std::exception&) {
        }
    }
    if (usable.empty()) {
        std::fprintf(stderr, "no corpus documents under %s\n", data.c_str());
        return 1;
    }
    auto app = bb::wp::Application::create();
    auto doc = app->openDocument((fs::path(data) / "corpus/python-docx/doc-default.docx").string());
    std::printf("inserting %d documents (cycling through %zu corpus files)\n", count, usable.size());
    auto t0 = Clock::now(), last = t0;
    int lastMark = 0;
    long long end = 0;
    for (int i = 1; i <= count; ++i) {
        // Cycles through the usable files as (i-1) modulo their number.
        const std::string& f = usable[static_cast<std::size_t>(i - 1) % usable.size()];
        auto content = doc->get("Content").toObject();
        // start is read after Collapse with argument 0. The range built below runs from start to
        // the new end of Content.
        content->call("Collapse", {0});
        int start = content->get("Start").toInt();
        // A failed insertion is reported and the loop goes on, with its time still counted in the
        // stretch.
        try {
            content->call("InsertFile", {f});
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", f.c_str(), e.what());
        }
        end = doc->get("Content").toObject()->get("End").toInt();
        // A range is built and asked for Bookmarks.Count after every insertion, as in the
        // generation pattern; the answer is dropped.
        auto r = doc->call("Range", {start, static_cast<std::int32_t>(end)}).toObject();
        r->get("Bookmarks").toObject()->get("Count");
        // With count 120 the reports fall at 50, 100 and 120. The ms-each figure divides the
        // stretch time by its document count, which is 20 for the last stretch.
        if (i == 50 || i == 100 || i == 150 || i == count) {
            auto now = Clock::now();
            std::printf("  %4d documents: %7.3f s in all, last %3d took %7.3f s (%6.2f ms each), story %lld positions\n", i,
                        seconds(t0, now), i - lastMark, seconds(last, now), 1000 * seconds(last, now) / (i - lastMark),
                        end);
            last = now;
            lastMark = i;
        }
    }
    // Times saveBytes alone. The main part's size is read afterwards and is the divisor for both
    // rates.
    auto s0 = Clock::now();
    std::string bytes = doc->model().package().saveBytes();
    auto s1 = Clock::now();
    std::size_t xmlBytes = doc->model().package().partBytes("word/document.xml").size();
    // Loading the saved bytes and counting the story's paragraphs are timed together.
    auto again = bb::wp::loadFromBytes(bytes, "bench");
    std::int64_t paras = again->story().paragraphCount();
    auto s2 = Clock::now();
    std::printf("save: %.2f MB package (%.2f MB main part) in %.3f s = %.1f MB/s of XML\n", bytes.size() / 1e6,
                xmlBytes / 1e6, seconds(s0, s1), xmlBytes / 1e6 / seconds(s0, s1));
    std::printf("open and index: %lld paragraphs in %.3f s = %.1f MB/s of XML\n", static_cast<long long>(paras),
                seconds(s1, s2), xmlBytes / 1e6 / seconds(s1, s2));
    return 0;
}
