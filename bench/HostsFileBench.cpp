// Loading the hosts file and saving it are what the user waits for after every command: a
// million-line blocklist must come in about as fast as the model can hold it, and go out safely
// (temporary file, synced, backup, rename) in a fraction of a second.

#include <benchmark/benchmark.h>

#include <string>

#include "HostsGenerator.h"
#include "core/HostsFileReader.h"
#include "core/HostsFileWriter.h"
#include "platform/linux/LinuxPlatform.h"

namespace lodestar {
namespace {

const bench::TBenchHostsFolder& HostsFolder() {
    return bench::MillionHostsFolder();
}

void BM_ReadFile(benchmark::State& state) {
    const std::string hosts = HostsFolder().Hosts();  // written before anything is measured
    for (auto _ : state) {
        THostsItemList list;
        if (!THostsFileDefaultReader(&list).LoadFromFile(hosts)) state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(list.CountItems());
        state.PauseTiming();
        list.ClearAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(bench::MillionHostsLines().size()));
}
// Long enough to measure the steady state, not the first touch of fresh memory.
BENCHMARK(BM_ReadFile)->MinTime(3)->Unit(benchmark::kMillisecond);

// Argument: with (1) or without (0) a backup of the previous file.
void BM_SaveFile(benchmark::State& state) {
    const bench::TBenchHostsFolder& folder = HostsFolder();
    THostsItemList list;
    THostsFileDefaultReader reader(&list);
    if (!reader.LoadFromFile(folder.Hosts())) state.SkipWithError("not loaded");
    THostsFileWriter writer(MakeLinuxPlatform(folder.Folder()), &list);
    writer.SetCreateBackup(state.range(0) != 0);
    for (auto _ : state) {
        if (writer.SaveToFile(folder.Hosts(), *reader.GetEncoding()) != hfwrSuccess)
            state.SkipWithError("not saved");
    }
}
BENCHMARK(BM_SaveFile)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lodestar

BENCHMARK_MAIN();
