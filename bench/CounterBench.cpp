// Counting the names of a million-line hosts file on the counter's task must stay cheaper than
// loading the same file into a hosts item list, which is what it spares the main window.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "HostsGenerator.h"
#include "core/HostnameCounter.h"
#include "core/HostsItemList.h"
#include "lib/TaskDispatcher.h"
#include "lib/TextFileReader.h"

namespace lodestar {
namespace {

constexpr std::size_t kLines = 1'000'000;

class TAllowAll final : public IFileAccess {
  public:
    bool IsAllowed(const std::string&, TAccessCheck) const override { return true; }
};

// The generated file in a folder of its own, removed when the program ends.
class TBenchFile {
  public:
    TBenchFile()
        : FFolder(std::filesystem::temp_directory_path() /
                  ("lodestar-counter-bench-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(FFolder);
        const std::string text = bench::JoinLines(bench::GenerateHostsLines(kLines));
        std::ofstream(Path(), std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    ~TBenchFile() {
        std::error_code ignored;
        std::filesystem::remove_all(FFolder, ignored);
    }
    std::string Path() const { return (FFolder / "hosts").string(); }

  private:
    std::filesystem::path FFolder;
};

const TBenchFile& File() {
    static const TBenchFile file;
    return file;
}

void BM_CountHostnames(benchmark::State& state) {
    const std::string path = File().Path();  // generated before anything is measured
    auto dispatcher = std::make_shared<TQueueDispatcher>();
    THostnameCounter counter(dispatcher, std::make_shared<TAllowAll>());
    std::int64_t names = 0;
    counter.SetOnResult([&](IHostnameCounter&, std::int64_t ACount) { names = ACount; });
    for (auto _ : state) {
        counter.Count(path);
        dispatcher->RunUntil([&] { return !counter.Counting(); }, std::chrono::minutes(1));
    }
    state.counters["names"] = static_cast<double>(names);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kLines));
}
BENCHMARK(BM_CountHostnames)->Unit(benchmark::kMillisecond)->UseRealTime();

// What counting spares: reading the same file into the model, as a load does.
void BM_LoadListFromFile(benchmark::State& state) {
    const std::string path = File().Path();
    for (auto _ : state) {
        THostsItemList list;
        TVellTextFileReader().ReadFile(
            path, [&](const std::string& ALine, bool&) { list.AddItem(ALine); }, kHostsTextReaderOptions);
        int enabled = 0;
        list.CountHostnames(enabled);
        state.counters["names"] = enabled;
        state.PauseTiming();
        list.ClearAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kLines));
}
BENCHMARK(BM_LoadListFromFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lodestar

BENCHMARK_MAIN();
