// The hosts file model is the hot path of everything: a blocklist of a million names is parsed
// into a list on every load, import and update.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include "HostsGenerator.h"
#include "core/HostsItemList.h"
#include "lib/base/SmallObjectPool.h"

namespace lodestar {
namespace {

const std::vector<std::string>& Lines() {
    return bench::MillionHostsLines();
}

// The heap and the pool of lines and names, whose slabs do not come from the heap.
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd + PoolBytesInUse();
}

// Runs first and once, in a fresh process, so that no memory freed by earlier runs is reused.
void BM_HeapBytesPerHostName(benchmark::State& state) {
    const auto& lines = Lines();  // generated before anything is measured
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        auto list = std::make_unique<THostsItemList>();
        for (const auto& line : lines) list->AddItem(line);
        const std::size_t after = HeapInUse();
        std::size_t names = 0;
        std::size_t nameText = 0;
        for (const THostsLine* line : *list) {
            for (const THostName* name : line->HostNames()) {
                ++names;
                nameText += name->GetHost().size();
            }
        }
        state.counters["names"] = static_cast<double>(names);
        state.counters["heap_bytes_per_name"] = static_cast<double>(after - before - nameText) / names;
    }
}
BENCHMARK(BM_HeapBytesPerHostName)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BuildList(benchmark::State& state) {
    const auto& lines = Lines();
    for (auto _ : state) {
        THostsItemList list;
        for (const auto& line : lines) list.AddItem(line);
        benchmark::DoNotOptimize(list.CountItems());
        state.PauseTiming();
        list.ClearAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
// Long enough to measure the steady state, not the first touch of fresh memory.
BENCHMARK(BM_BuildList)->MinTime(3)->Unit(benchmark::kMillisecond);

void BM_WriteList(benchmark::State& state) {
    THostsItemList list;
    for (const auto& line : Lines()) list.AddItem(line);
    for (auto _ : state) {
        std::string text;
        text.reserve(40 * Lines().size());
        for (const THostsLine* line : list) {
            line->AppendTo(text);
            text += '\n';
        }
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_WriteList)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lodestar

BENCHMARK_MAIN();
