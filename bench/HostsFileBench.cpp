// Loading the hosts file and saving it are what the user waits for after every command: a
// million-line blocklist must come in about as fast as the model can hold it, and go out safely
// (temporary file, synced, backup, rename) in a fraction of a second.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "HostsGenerator.h"
#include "core/HostsFileReader.h"
#include "core/HostsFileWriter.h"
#include "platform/linux/LinuxPlatform.h"

namespace lodestar {
namespace {

// The generated file in a temporary hosts folder, removed at the end of the process.
class TBenchHostsFolder {
  public:
    TBenchHostsFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lodestar-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
        FFolder = pattern;
        std::ofstream(Hosts(), std::ios::binary) << bench::JoinLines(bench::MillionHostsLines());
    }
    ~TBenchHostsFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(FFolder, ignored);
    }

    std::string Folder() const { return FFolder.string(); }
    std::string Hosts() const { return (FFolder / "hosts").string(); }

  private:
    std::filesystem::path FFolder;
};

const TBenchHostsFolder& HostsFolder() {
    static const TBenchHostsFolder folder;
    return folder;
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
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);

// Argument: with (1) or without (0) a backup of the previous file.
void BM_SaveFile(benchmark::State& state) {
    const TBenchHostsFolder& folder = HostsFolder();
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
