// Code page 936 conversion and INI throughput, the text paths every file uses.
#include "common/ini.h"
#include "common/text.h"

#include <benchmark/benchmark.h>

// Repeats the phrase until the string is at least bytes long, so the result may exceed bytes by up
// to one phrase.
static std::string sampleText(std::size_t bytes) {
    std::string s;
    while (s.size() < bytes) s += "施工组织设计 Construction plan 第3章 质量保证措施；";
    return s;
}

static void BM_ToNarrow(benchmark::State& state) {
    std::string text = sampleText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(bb::toNarrow(text));
    // Bytes processed is the input size per iteration, so the reported rate is input bytes per
    // second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ToNarrow)->Arg(1 << 10)->Arg(1 << 20);

static void BM_IniSetAndSerialize(benchmark::State& state) {
    bb::IniFile ini;
    // Fills one section with range(0) distinct keys. Each iteration rewrites one existing key and
    // serialises the whole file, so the cost grows with the key count.
    for (int i = 0; i < state.range(0); ++i) ini.set("替换", "名称" + std::to_string(i), "某市政道路改造工程");
    for (auto _ : state) {
        ini.set("替换", "名称0", "值");
        benchmark::DoNotOptimize(ini.serialize());
    }
}
BENCHMARK(BM_IniSetAndSerialize)->Arg(100)->Arg(1000);

BENCHMARK_MAIN();
