// The document view as a user feels it, against the real view server:
//
//   bench_docview [DOCUMENT.docx] [KEYS]
//
// Without a document it lays out the demonstration bid (bidbook-cli beside
// this program). Prints: first page visible (start, load, paint of page 1 at
// 96 dpi) with a cold server and a fresh profile, with a cold server and a
// warm profile, and with the server running; key-to-repaint latency (a key
// posted until the tile of the first invalidation after it is painted),
// median and 95th percentile over KEYS keys (300 unless given); a whole page's
// paint against the same bytes sent over a socket (the case for tiles on the
// socket); the memory of both processes.
#include "platform/docview/client.h"

#include "common/file_util.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace bb;
using namespace bb::docview;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string binFolder() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return folderOf(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0));
}

long rssKiB(int pid) {
    std::string path = pid ? "/proc/" + std::to_string(pid) + "/status" : "/proc/self/status";
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

std::string demoBid(const std::string& scratch) {
    const std::string bin = binFolder();
    const std::string program = scratch + "program";
    const std::string out = scratch + "bid.docx";
    std::string init = "'" + bin + "bidbook-cli' init --quiet --demo '" + program + "' >/dev/null 2>&1";
    std::string gen = "'" + bin + "bidbook-cli' -P '" + program +
                      "' generate '2026年投标项目/滨江新区滨河路道路及排水改造工程投标文件' '" + out +
                      "' --toc --keep-body-styles >/dev/null 2>&1";
    if (std::system(init.c_str()) != 0 || std::system(gen.c_str()) != 0) {
        std::fprintf(stderr, "cannot make the demonstration bid\n");
        std::exit(1);
    }
    return out;
}

ClientOptions options(const std::string& scratch) {
    ClientOptions o;
    o.serverPath = binFolder() + "bidbook-docview";
    o.scratchFolder = scratch;
    return o;
}

// Load and first page at 96 dpi; returns milliseconds.
double firstPage(Client& c, const std::string& bytes, DocId* docOut = nullptr) {
    auto t0 = Clock::now();
    DocId doc = c.load(bytes);
    Rect page = c.pageRectangles(doc).front();
    c.paint(doc, page.width * 96 / 1440, page.height * 96 / 1440, page);
    double t = ms(Clock::now() - t0);
    if (docOut) *docOut = doc;
    return t;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char** argv) {
    const std::string scratch = withSeparator(std::filesystem::temp_directory_path().string()) + "bench_docview." +
                                std::to_string(getpid()) + "/";
    makeFolders(scratch);
    const std::string document = argc > 1 ? argv[1] : demoBid(scratch);
    const int keyCount = argc > 2 ? std::max(10, std::atoi(argv[2])) : 300;
    auto bytes = readFile(document);
    if (!bytes) return 1;

    // Cold: a fresh profile, then a new server on the profile it made.
    double fresh, coldWarmProfile, warm;
    {
        Client c(options(scratch));
        auto t0 = Clock::now();
        c.start();
        fresh = ms(Clock::now() - t0);
        fresh += firstPage(c, *bytes);
    }
    {
        Client c(options(scratch));
        auto t0 = Clock::now();
        c.start();
        coldWarmProfile = ms(Clock::now() - t0);
        std::printf("  (server start with a warm profile: %.0f ms)\n", coldWarmProfile);
        coldWarmProfile += firstPage(c, *bytes);
    }
    Client c(options(scratch));
    std::mutex m;
    std::condition_variable cv;
    std::vector<Rect> invalid;
    std::uint64_t invalidations = 0;
    c.setEventHandler([&](const Event& e) {
        if (e.kind != EventKind::Invalidate) return;
        std::lock_guard g(m);
        invalid = e.rects;
        ++invalidations;
        cv.notify_all();
    });
    c.start();
    firstPage(c, *bytes); // the server's first document
    std::vector<double> warmRuns;
    DocId doc = 0;
    for (int i = 0; i < 5; ++i) {
        if (doc) c.close(doc);
        warmRuns.push_back(firstPage(c, *bytes, &doc));
    }
    warm = percentile(warmRuns, 0.5);

    // Keys: type into the body, each key until its repaint is in hand.
    c.command(doc, ".uno:GoToStartOfDoc");
    c.sync(doc);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<double> latencies;
    int missed = 0;
    for (int i = 0; i < keyCount; ++i) {
        std::uint64_t before;
        {
            std::lock_guard g(m);
            before = invalidations;
        }
        int ch = 'a' + i % 26;
        auto t0 = Clock::now();
        c.postKey(doc, KeyType::Input, ch, 512 + i % 26);
        c.postKey(doc, KeyType::Up, ch, 512 + i % 26);
        Rect area;
        {
            std::unique_lock g(m);
            if (!cv.wait_for(g, std::chrono::seconds(2), [&] { return invalidations > before; })) {
                ++missed;
                continue;
            }
            area = invalid.empty() ? Rect{0, 0, 12240, 15840} : invalid.front();
        }
        // A 256-pixel tile row at 96 dpi covering the invalidated area's top.
        Rect tile{0, std::max(0, area.y), 12240 * 2, 3840};
        c.paint(doc, 512, 80, tile);
        latencies.push_back(ms(Clock::now() - t0));
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a fast typist, not a flood
    }

    // A whole A4 page at 96 dpi painted and sent, against the socket alone.
    Rect page = c.pageRectangles(doc).front();
    int w = page.width * 96 / 1440, h = page.height * 96 / 1440;
    std::vector<double> paints;
    for (int i = 0; i < 10; ++i) {
        auto t0 = Clock::now();
        c.paint(doc, w, h, page);
        paints.push_back(ms(Clock::now() - t0));
    }
    std::vector<double> sends;
    {
        int sv[2];
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
        std::string frame(std::size_t(w) * std::size_t(h) * 4, 'x');
        for (int i = 0; i < 10; ++i) {
            auto t0 = Clock::now();
            std::thread reader([&] {
                std::string buf(frame.size(), '\0');
                std::size_t got = 0;
                while (got < buf.size()) {
                    ssize_t n = ::recv(sv[1], buf.data() + got, buf.size() - got, 0);
                    if (n <= 0) break;
                    got += static_cast<std::size_t>(n);
                }
            });
            sendAll(sv[0], frame);
            reader.join();
            sends.push_back(ms(Clock::now() - t0));
        }
        ::close(sv[0]);
        ::close(sv[1]);
    }

    std::printf("document: %s (%zu bytes, %zu pages)\n", document.c_str(), bytes->size(), c.pageRectangles(doc).size());
    std::printf("first page visible, cold server, fresh profile: %8.0f ms\n", fresh);
    std::printf("first page visible, cold server, warm profile:  %8.0f ms\n", coldWarmProfile);
    std::printf("first page visible, server running (median of 5): %6.0f ms\n", warm);
    if (!latencies.empty())
        std::printf("key to repaint over %zu keys: median %.1f ms, p95 %.1f ms, max %.1f ms (%d keys without a repaint)\n",
                    latencies.size(), percentile(latencies, 0.5), percentile(latencies, 0.95),
                    *std::max_element(latencies.begin(), latencies.end()), missed);
    std::printf("whole page %dx%d px (%.1f MB): paint and send %.1f ms median; the same bytes over a socket alone %.1f ms\n",
                w, h, w * h * 4 / 1e6, percentile(paints, 0.5), percentile(sends, 0.5));
    std::printf("memory (RSS): client %ld KiB, server %ld KiB\n", rssKiB(0), rssKiB(c.serverPid()));
    c.shutdown();
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return 0;
}
