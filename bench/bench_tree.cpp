// Loading and saving a library of about 100 000 nodes (folders, books,
// titles, documents) through the library store, and the tree-file reader and
// writer alone. Prints nodes per second for each.
#include "platform/ado/ado.h"
#include "store/tree_file.h"
#include "store/word_document_dbc.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace bb::store;

// 1 root, 50 folders, 1000 books, 9 titles per book with 10 documents each
// (and a second-level title under each first one): 100 051 nodes.
void fillLibrary(NodeTree& tree) {
    // Cleared first so the same tree can be refilled.
    tree.clear();
    auto* root = tree.add(nullptr, "资料库", icons::kLibraryRoot, icons::kLibraryRoot);
    // Documents get contentId 1, 2 and so on up to 81000, one per document.
    int id = 0;
    for (int f = 0; f < 50; ++f) {
        auto* folder = tree.add(root, "文件夹 " + std::to_string(f), icons::kFolder, icons::kFolderSelected);
        for (int b = 0; b < 20; ++b) {
            auto* book = tree.add(folder, "投标文件 " + std::to_string(b), icons::kBook, icons::kBookSelected);
            auto bookRecord = std::make_unique<TIdBiaoshu>();
            // macroNumber runs 0 to 19 again in every folder.
            bookRecord->macroNumber = b;
            book->setBookId(std::move(bookRecord));
            for (int t = 0; t < 9; ++t) {
                auto* title = tree.add(book, "第" + std::to_string(t + 1) + "章 技术方案", 13, 13);
                // Totals: 1 root + 50 folders + 1000 books + 9000 titles + 9000 of these
                // second-level titles + 81000 documents = 100 051 nodes.
                TreeNode* parent = tree.add(title, "概述", 14, 14);
                for (int d = 0; d < 9; ++d) {
                    // Documents 0 to 3 go under the second-level title, and documents 4 to 8 go
                    // directly under the chapter title.
                    auto* doc = tree.add(d < 4 ? parent : title, "文档 " + std::to_string(d), icons::kDocument,
                                         icons::kDocumentSelected);
                    auto rec = std::make_unique<Tiddoc>();
                    rec->contentId = ++id;
                    doc->setDocument(std::move(rec));
                }
            }
        }
    }
}

// Builds a temporary folder once per process, holding a content database and fillLibrary's tree
// saved through the store. nodes keeps that tree's count. The destructor removes the folder and
// ignores errors through the error_code overload.
struct Library {
    std::string folder;
    TBookDataSource source;
    std::size_t nodes = 0;
    Library() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bbbench.XXXXXX").string();
        // mkdtemp writes the created name back into the pattern's buffer, which is why the pattern
        // is passed as data().
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        folder = pattern + "/";
        source = makeDataSource(folder + "bookmulu", folder + "book.mdb", "book");
        bb::ado::createContentDatabase(source.contentDb);
        NodeTree tree;
        fillLibrary(tree);
        nodes = tree.count();
        // Only the saved files outlive the constructor; the local tree is destroyed with it.
        TWordDocumentDbc store(source, &tree, bb::files::ShareMode::Edit);
        if (!store.saveTree()) throw std::runtime_error("cannot write the library");
    }
    ~Library() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// A function-local static, built on the first call and destroyed at program exit. Each benchmark
// calls it before its timed loop, so building the library is never timed.
Library& library() {
    static Library lib;
    return lib;
}

void rate(benchmark::State& state, std::size_t nodes) {
    // kIsIterationInvariantRate multiplies nodes by the iteration count and divides by the elapsed
    // time, which gives nodes per second. The nodes counter is reported as it is.
    state.counters["nodes_per_second"] =
        benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["nodes"] = static_cast<double>(nodes);
}

// The store's load: lock, read, parse, replace the tree.
void BM_StoreLoadTree(benchmark::State& state) {
    Library& lib = library();
    NodeTree tree;
    TWordDocumentDbc store(lib.source, &tree, bb::files::ShareMode::Edit);
    for (auto _ : state) {
        // Each iteration loads the same file into the same tree. A failure marks the benchmark
        // with an error.
        if (!store.loadTree(bb::files::ShareMode::Edit)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(tree.first());
    }
    rate(state, lib.nodes);
}

// The store's save: encode, write beside, flush, rename into place.
void BM_StoreSaveTree(benchmark::State& state) {
    Library& lib = library();
    NodeTree tree;
    TWordDocumentDbc store(lib.source, &tree, bb::files::ShareMode::Edit);
    for (auto _ : state)
        if (!store.saveTree()) state.SkipWithError("save failed");
    rate(state, lib.nodes);
}

void BM_ReadTreeFileInMemory(benchmark::State& state) {
    NodeTree tree;
    fillLibrary(tree);
    // Serialised once outside the loop, so only reading is timed.
    const std::string bytes = writeTreeFile(tree, {});
    for (auto _ : state) {
        auto content = readTreeFile(bytes);
        benchmark::DoNotOptimize(content.nodes.data());
    }
    rate(state, tree.count());
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

void BM_WriteTreeFileInMemory(benchmark::State& state) {
    NodeTree tree;
    fillLibrary(tree);
    for (auto _ : state) benchmark::DoNotOptimize(writeTreeFile(tree, {}));
    rate(state, tree.count());
}

// UseRealTime computes rates from wall-clock time, which includes waiting on file I/O that CPU
// time would leave out.
BENCHMARK(BM_StoreLoadTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreSaveTree)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadTreeFileInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteTreeFileInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
