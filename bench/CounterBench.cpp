// Counting the names of a million-line hosts file on the counter's task must stay cheaper than
// loading the same file into a hosts item list (HostsFileBench's BM_ReadFile), which is what it
// spares the main window.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "HostsGenerator.h"
#include "core/HostnameCounter.h"
#include "lib/tasks/TaskDispatcher.h"

namespace lodestar {
namespace {

class TAllowAll final : public IFileAccess {
  public:
    bool IsAllowed(const std::string&, TAccessCheck) const override { return true; }
};

void BM_CountHostnames(benchmark::State& state) {
    const std::string path = bench::MillionHostsFolder().Hosts();  // written before anything is measured
    auto dispatcher = std::make_shared<TQueueDispatcher>();
    THostnameCounter counter(dispatcher, std::make_shared<TAllowAll>());
    std::int64_t names = 0;
    counter.SetOnResult([&](IHostnameCounter&, std::int64_t ACount) { names = ACount; });
    for (auto _ : state) {
        counter.Count(path);
        dispatcher->RunUntil([&] { return !counter.Counting(); }, std::chrono::minutes(1));
    }
    state.counters["names"] = static_cast<double>(names);
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(bench::MillionHostsLines().size()));
}
BENCHMARK(BM_CountHostnames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lodestar

BENCHMARK_MAIN();
