// The main window's start on the generated million-line hosts file, in process on the offscreen
// platform: from the factory's creation to the window shown (saying "Counting..."), to the count
// filled in, and the longest time the GUI thread kept a 10 ms timer waiting meanwhile. Targets:
// shown within 500 ms, counted within 1 s, never busy for more than 50 ms at a time.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "HostsGenerator.h"
#include "app/MainWindowRun.h"
#include "platform/linux/LinuxPlatform.h"
#include "settings/DataFolderOptions.h"

namespace lodestar {
namespace {

QApplication& Application() {
    static int argc = 1;
    static char name[] = "bench_MainWindowBench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(argc, argv);
    return application;
}

void BM_MainWindowStartup(benchmark::State& state) {
    Application();
    const auto& hosts = bench::MillionHostsFolder();  // written before anything is measured
    const std::filesystem::path data = std::filesystem::path(hosts.Folder()).parent_path() / "window-data";
    TStartupFigures worst;
    bool alwaysCounting = true;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const TDataFolderOptions folders{.SharedDir = (data / "shared").string(),
                                      .UserDir = (data / "user").string(),
                                      .HostsDir = hosts.Folder()};
        auto factory = MakeFactoryForFolders(folders, MakeLinuxPlatform());
        auto run = CreateMainWindowRun(*factory, nullptr, {}, true);
        run.Controller->FinalizeInit();
        const TStartupFigures figures = ShowUntilCounted(run, start, std::chrono::minutes(1));
        state.SetIterationTime(figures.CountedMs / 1000);
        worst.ShownMs = std::max(worst.ShownMs, figures.ShownMs);
        worst.CountedMs = std::max(worst.CountedMs, figures.CountedMs);
        worst.LongestStallMs = std::max(worst.LongestStallMs, figures.LongestStallMs);
        alwaysCounting = alwaysCounting && figures.CountingWhenShown;
    }
    state.counters["shown_ms_max"] = worst.ShownMs;
    state.counters["counted_ms_max"] = worst.CountedMs;
    state.counters["stall_ms_max"] = worst.LongestStallMs;
    state.counters["counting_when_shown"] = alwaysCounting ? 1 : 0;
}
BENCHMARK(BM_MainWindowStartup)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
}  // namespace lodestar
BENCHMARK_MAIN();
