// The list-wide tools run on whole blocklists after every import and update: finding and
// deleting duplicate names, rearranging, and scanning for broken lines and hijacks.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "HostsGenerator.h"
#include "core/HostsDuplicates.h"
#include "core/HostsItemList.h"
#include "core/HostsScanner.h"

namespace lodestar {
namespace {

constexpr std::size_t kLines = 1'000'000;

// The generated lines, where every 20th line also names a host of an earlier line again: some
// on the same address, some on a localhost address that is preferred to it.
const std::vector<std::string>& LinesWithDuplicates() {
    static const auto lines = [] {
        auto lines = bench::MillionHostsLines();
        for (std::size_t i = 2; i < lines.size(); i += 20) {
            const std::string& source = lines[i - 1];
            if (source.rfind("0.0.0.0 ", 0) != 0) continue;
            const std::string name = source.substr(8, source.find(' ', 8) - 8);
            lines[i] = (i % 40 == 2 ? "127.0.0.1 " : "0.0.0.0 ") + name;
        }
        return lines;
    }();
    return lines;
}

// Every 100th line broken in one of the ways the scanner repairs.
const std::vector<std::string>& LinesWithFaults() {
    static const auto lines = [] {
        auto lines = bench::MillionHostsLines();
        const char* faults[] = {"not an entry", "0.0.0.0 good.example bad!name", "0.0.0.0 münchen.example",
                                "203.0.113.5 shop.example", "1.2.3.4"};
        for (std::size_t i = 2; i < lines.size(); i += 100) lines[i] = faults[(i / 100) % 5];
        return lines;
    }();
    return lines;
}

// Each name on an address of its own.
const std::vector<std::string>& LinesOnDistinctAddresses() {
    static const auto lines = [] {
        std::vector<std::string> lines;
        lines.reserve(kLines);
        for (std::size_t i = 0; i < kLines; ++i) {
            lines.push_back("10." + std::to_string(i >> 16 & 255) + '.' + std::to_string(i >> 8 & 255) + '.' +
                            std::to_string(i & 255) + " host" + std::to_string(i) + ".example");
        }
        return lines;
    }();
    return lines;
}

std::unique_ptr<THostsItemList> Load(const std::vector<std::string>& lines, THostsItemListMode mode) {
    auto list = std::make_unique<THostsItemList>(mode);
    for (const auto& line : lines) list->AddItem(line);
    return list;
}

// Runs `work` on a freshly loaded list; loading and freeing are not measured.
template <class Work>
void OnFreshList(benchmark::State& state, const std::vector<std::string>& lines, THostsItemListMode mode,
                 Work work) {
    for (auto _ : state) {
        state.PauseTiming();
        auto list = Load(lines, mode);
        state.counters["names"] = list->CountHostnames();
        state.ResumeTiming();
        work(*list);
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}

void BM_DuplicatesReportAndDelete(benchmark::State& state) {
    OnFreshList(state, LinesWithDuplicates(), hlmNormal, [&](THostsItemList& list) {
        int count = 0;
        auto report = list.GenerateDuplicateHostNamesReport(count);
        state.counters["duplicates"] = report->DeleteDuplicates();
    });
}
BENCHMARK(BM_DuplicatesReportAndDelete)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeleteDuplicatesWithoutReport(benchmark::State& state) {
    OnFreshList(state, LinesWithDuplicates(), hlmNormal,
                [&](THostsItemList& list) { state.counters["duplicates"] = list.DeleteDuplicates(); });
}
BENCHMARK(BM_DeleteDuplicatesWithoutReport)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Optimize9PerLine(benchmark::State& state) {
    OnFreshList(state, LinesWithDuplicates(), hlmNormal, [&](THostsItemList& list) {
        list.Optimize(false, 9);
        state.counters["lines_after"] = list.CountItems();
    });
}
BENCHMARK(BM_Optimize9PerLine)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Optimize9PerLineDistinctAddresses(benchmark::State& state) {
    OnFreshList(state, LinesOnDistinctAddresses(), hlmNormal,
                [](THostsItemList& list) { list.Optimize(false, 9); });
}
BENCHMARK(BM_Optimize9PerLineDistinctAddresses)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Scan(benchmark::State& state) {
    OnFreshList(state, LinesWithFaults(), hlmFix, [&](THostsItemList& list) {
        THostsScanner scanner(&list, heaComment, {});
        state.counters["reports"] = scanner.Scan();
    });
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lodestar

BENCHMARK_MAIN();
