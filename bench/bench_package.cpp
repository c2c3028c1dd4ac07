// Package export and import of a book with 500 documents of the test corpus,
// against a plain copy of the same bytes measured in the same run.
//
//   bench_package [CORPUS-FOLDER] [DOCUMENTS]
//
// Prints, for the best of three runs: the package size, export and import in
// MB/s of package bytes, and a plain file copy of the same document files and
// of the package file itself.
#include "common/file_util.h"
#include "common/program_folder.h"
#include "platform/ado/ado.h"
#include "store/content.h"
#include "store/data_source.h"
#include "store/node_tree.h"
#include "store/project_package.h"
#include "store/word_document_dbc.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace bb;
using namespace bb::store;

namespace {

// Returns the wall-clock seconds of one call to f, measured on steady_clock.
double seconds(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Gives 0 for a zero or negative duration instead of dividing by it.
double mbps(std::uint64_t bytes, double s) { return s > 0 ? bytes / 1e6 / s : 0; }

std::vector<std::string> corpusFiles(const std::string& folder) {
    std::vector<std::string> files;
    for (auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file() && e.path().extension() == ".docx") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// Flushes pending file writes before each timed step, so writeback left over from the previous
// step is not counted in the next one.
void syncDisk() { ::sync(); }

} // namespace

int main(int argc, char** argv) {
    // BB_CORPUS_DIR is the build-time default corpus folder; the document count defaults to 500.
    const std::string corpus = argc > 1 ? argv[1] : std::string(BB_CORPUS_DIR);
    const int count = argc > 2 ? std::atoi(argv[2]) : 500;
    const auto sources = corpusFiles(corpus);
    if (sources.empty()) {
        std::fprintf(stderr, "no .docx files under %s\n", corpus.c_str());
        return 1;
    }
    // The folder is named with the process id, so runs at the same time do not share it. Anything
    // left under that name is removed first.
    const std::string base = (fs::temp_directory_path() / ("bench_package." + std::to_string(::getpid()))).string() + "/";
    fs::remove_all(base);
    const std::string program = base + "program/";
    makeFolders(program + "booktmp/");
    makeFolders(program + "userfile/book/");
    // The program folder is set before the content databases and the data source are created under
    // it.
    setProgramFolder(program);
    ado::createContentDatabase(program + "booktmp/book.mdb");
    ado::createContentDatabase(program + "userfile/book.mdb");
    const TBookDataSource ds = makeDataSource(program + "userfile/bookmulu", program + "userfile/book.mdb", "book");

    NodeTree tree;
    // The store gets a pointer to tree, and saveTree below is called after the nodes are added to
    // it.
    TWordDocumentDbc store(ds, &tree, files::ShareMode::Edit);
    TreeNode* root = tree.add(nullptr, "资料库", icons::kLibraryRoot, icons::kLibraryRoot);
    TreeNode* book = tree.add(root, "基准标书", icons::kBook, icons::kBookSelected);
    book->setBookId(std::make_unique<TIdBiaoshu>());
    std::uint64_t documentBytes = 0;
    std::vector<std::string> documentFiles;
    TreeNode* title = nullptr;
    for (int i = 0; i < count; ++i) {
        // A new chapter title starts every 25 documents: 0 to 24 fall under chapter 1, 25 to 49
        // under chapter 2, and 500 documents make 20 chapters.
        if (i % 25 == 0) title = tree.add(book, "第" + std::to_string(i / 25 + 1) + "章", 13, 13);
        const std::string& src = sources[static_cast<std::size_t>(i) % sources.size()];
        // Each document gets a newly allocated content id and a copy of a corpus file as its
        // document file. documentBytes sums the source file sizes.
        const int id = allocateContent(ds, std::nullopt);
        fs::copy_file(src, documentFile(ds, id));
        documentFiles.push_back(documentFile(ds, id));
        documentBytes += fs::file_size(src);
        TreeNode* doc = tree.add(title, "文档" + std::to_string(i + 1), icons::kDocument, icons::kDocumentSelected);
        // The record ties the node to the store and to its content id.
        auto rec = std::make_unique<Tiddoc>();
        rec->store = &store;
        rec->contentId = id;
        doc->setDocument(std::move(rec));
    }
    store.saveTree();
    TreeNode* target = tree.add(root, "导入", icons::kFolder, icons::kFolderSelected);

    const std::string package = base + "bench.zrpx";
    // Each best starts at 1e9 seconds, so the first run always replaces it; the minimum over three
    // runs is kept.
    double bestExport = 1e9, bestImport = 1e9, bestCopyDocs = 1e9, bestCopyPackage = 1e9;
    std::uint64_t packageBytes = 0;
    for (int run = 0; run < 3; ++run) {
        syncDisk();
        // A failed export or import aborts the program rather than being reported as a fast run.
        bestExport = std::min(bestExport, seconds([&] {
            if (!exportPackageTo(store, book, package)) std::abort();
        }));
        // Read after each export; the value from the last run is the one printed.
        packageBytes = fs::file_size(package);
        syncDisk();
        bestImport = std::min(bestImport, seconds([&] {
            if (!importPackageFile(store, target, package)) std::abort();
        }));
        syncDisk();
        // Each run gets a fresh copy folder, which is removed at the end of that run.
        const std::string copies = base + "copies" + std::to_string(run) + "/";
        makeFolders(copies);
        bestCopyDocs = std::min(bestCopyDocs, seconds([&] {
            int i = 0;
            for (const auto& f : documentFiles) fs::copy_file(f, copies + std::to_string(i++) + ".doc");
        }));
        syncDisk();
        bestCopyPackage = std::min(bestCopyPackage, seconds([&] {
            fs::copy_file(package, copies + "copy.zrpx");
        }));
        fs::remove_all(copies);
    }
    std::printf("documents: %d (%zu corpus files cycled), %.2f MB of document files\n", count, sources.size(),
                documentBytes / 1e6);
    std::printf("package: %.2f MB (%llu bytes)\n", packageBytes / 1e6, static_cast<unsigned long long>(packageBytes));
    std::printf("export:             %8.3f s  %8.1f MB/s of package bytes\n", bestExport, mbps(packageBytes, bestExport));
    std::printf("import:             %8.3f s  %8.1f MB/s of package bytes\n", bestImport, mbps(packageBytes, bestImport));
    // The file-copy rate uses documentBytes and the package rates use packageBytes, so each rate
    // is measured against its own bytes.
    std::printf("plain copy, files:  %8.3f s  %8.1f MB/s (the %d document files one by one)\n", bestCopyDocs,
                mbps(documentBytes, bestCopyDocs), count);
    std::printf("plain copy, package:%8.3f s  %8.1f MB/s (the package file whole)\n", bestCopyPackage,
                mbps(packageBytes, bestCopyPackage));
    // Both ratios divide by the rate of copying the document files one by one, not by the rate of
    // the package copy.
    std::printf("export / plain file copy: %.2f   import / plain file copy: %.2f (MB/s ratios)\n",
                mbps(packageBytes, bestExport) / mbps(documentBytes, bestCopyDocs),
                mbps(packageBytes, bestImport) / mbps(documentBytes, bestCopyDocs));
    fs::remove_all(base);
    return 0;
}
