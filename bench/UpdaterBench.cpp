// The updater's speed: a large download and a check of many sources over loopback, and the
// loading of a source file as text, ZIP and 7z beside a plain read of the same text, and ZIP
// bombs refused. Each benchmark's label states its target and whether this run met it. The
// server runs in a child process, so that its memory and processor time are not the
// downloader's; the memory figures are the peak resident growth of this process.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "HostsGenerator.h"
#include "core/HostsFileReader.h"
#include "core/HostsItemList.h"
#include "lib/archive/ZipWriter.h"
#include "lib/base/FileContent.h"
#include "lib/tasks/TaskDispatcher.h"
#include "support/TempFolder.h"
#include "support/TestHttpServer.h"
#include "updater/DownloaderWorker.h"
#include "updater/SourceFileLoader.h"

namespace lodestar {
namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
constexpr int kSources = 500;

// The loopback server in a child process; it ends when this process does (its pipe closes).
struct TServerProcess {
    std::string Big;    // 100 MiB with a Last-Modified
    std::string Small;  // followed by 0..kSources-1, https
    std::string CaFile;
};

const TServerProcess& Server() {
    static const TServerProcess server = [] {
        int toParent[2];
        int fromParent[2];
        if (pipe(toParent) != 0 || pipe(fromParent) != 0) std::abort();
        if (fork() == 0) {
            close(toParent[0]);
            close(fromParent[1]);
            TTestHttpServer http;
            // Made once: generating it for each request would time the server, not the download.
            std::string big;
            big.reserve(static_cast<std::size_t>(100 * kMiB));
            for (int i = 0; big.size() < static_cast<std::size_t>(100 * kMiB); ++i)
                big += "0.0.0.0 host" + std::to_string(i) + ".example\n";
            big.resize(static_cast<std::size_t>(100 * kMiB));
            http.Route("/big", {.Headers = {{"Last-Modified", TestHttpDate()}}, .Body = std::move(big)});
            for (int i = 0; i < kSources; ++i)
                http.Route("/list" + std::to_string(i), {.Headers = {{"Last-Modified", TestHttpDate(i)}}, .Body = "x"});
            const std::string text = http.Url("/big") + "\n" + http.Url("/list", true) + "\n" + http.CaFile() + "\n";
            if (write(toParent[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(1);
            close(toParent[1]);
            char ignored;
            while (read(fromParent[0], &ignored, 1) > 0) {
            }
            _exit(0);
        }
        close(toParent[1]);
        close(fromParent[0]);  // the write end stays open for as long as this process lives
        std::string text;
        char buffer[4096];
        for (ssize_t got; (got = read(toParent[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
        std::istringstream lines(text);
        TServerProcess result;
        std::getline(lines, result.Big);
        std::getline(lines, result.Small);
        std::getline(lines, result.CaFile);
        return result;
    }();
    return server;
}

std::int64_t StatusKiB(const char* AKey) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(AKey)) return std::atoll(line.c_str() + std::string_view(AKey).size());
    return 0;
}

// Runs AWork with the peak resident size reset first; the growth of the peak in MiB.
template <typename TWork>
double PeakGrowthMiB(TWork AWork) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::int64_t before = StatusKiB("VmRSS:");
    AWork();
    return static_cast<double>(StatusKiB("VmHWM:") - before) / 1024.0;
}

// "met" or "MISSED", for the labels.
const char* Verdict(bool AMet) { return AMet ? "met" : "MISSED"; }

__attribute__((format(printf, 1, 2))) std::string Format(const char* AFormat, ...) {
    char text[256];
    va_list values;
    va_start(values, AFormat);
    std::vsnprintf(text, sizeof text, AFormat, values);
    va_end(values);
    return text;
}

// One command of the downloader worker on its own task, run to its end; false when not every
// source succeeded.
bool RunWorker(int ACommand, TUpdateSourceInfoList AList, const std::string& ACache, int AExpectedDone) {
    auto dispatcher = std::make_shared<TQueueDispatcher>();
    int done = 0;
    bool ended = false;
    TTask task(dispatcher, std::make_unique<TDownloaderWorker>(ACache, TDownloaderOptions{{Server().CaFile}, 256 * kMiB}),
               TTaskHandlers{[&](const TTaskMessage& AMessage) {
                                 if (AMessage.Code == dmCheckSourceDone || AMessage.Code == dmDownloadSourceDone) ++done;
                                 if (AMessage.Code == dmCheckEnd || AMessage.Code == dmDownloadEnd) ended = true;
                             },
                             [](const TTaskEnd&) {}});
    task.SendToWorker(ACommand, std::move(AList));
    dispatcher->RunUntil([&] { return ended; }, std::chrono::minutes(5));
    task.SendToWorker(dmFinish);
    task.Wait();
    if (done == AExpectedDone) return true;
    std::fprintf(stderr, "only %d of %d sources succeeded\n", done, AExpectedDone);
    return false;
}

TUpdateSourceInfoPtr Info(const std::string& AUrl, const std::string& AFile) {
    auto info = std::make_shared<TUpdateSourceInfo>();
    info->Id = TGuid::Create();
    info->Url = AUrl;
    info->File = AFile;
    return info;
}

void Download100MiB(benchmark::State& AState) {
    Server();  // started before the clock runs
    const TTempFolder cache;
    double growth = 0;
    double slowest = 0;
    for (auto _ : AState) {
        const auto start = std::chrono::steady_clock::now();
        growth = std::max(growth, PeakGrowthMiB([&] {
            if (!RunWorker(dmDownload, {Info(Server().Big, cache.File("big.dat.new"))}, cache.Path().string() + "/", 1))
                AState.SkipWithError("the download failed");
        }));
        slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    AState.counters["peak_growth_MiB"] = growth;
    AState.SetBytesProcessed(AState.iterations() * 100 * kMiB);
    AState.SetLabel(Format("target < 1.5 s (slowest %.2f s): %s; growth < 16 MiB: %s", slowest, Verdict(slowest < 1.5),
                           Verdict(growth < 16)));
}
BENCHMARK(Download100MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);

void HttpsCheckOf500Sources(benchmark::State& AState) {
    Server();
    const TTempFolder cache;
    double slowest = 0;
    for (auto _ : AState) {
        TUpdateSourceInfoList list;
        for (int i = 0; i < kSources; ++i) {
            list.push_back(Info(Server().Small + std::to_string(i), cache.File(std::to_string(i) + ".dat.new")));
        }
        const auto start = std::chrono::steady_clock::now();
        if (!RunWorker(dmCheck, std::move(list), cache.Path().string() + "/", kSources))
            AState.SkipWithError("not every check succeeded");
        slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    AState.SetLabel(Format("target < 1 s (slowest %.2f s): %s", slowest, Verdict(slowest < 1)));
}
BENCHMARK(HttpsCheckOf500Sources)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);

// The generated million-line file as text, ZIP and 7z (made once).
struct TSourceFiles {
    TTempFolder Folder;
    std::string Text;
    std::string Zip;
    std::string SevenZip;
    std::string Bomb;       // a 1 GiB member that says so
    std::string LyingBomb;  // the same, its headers claiming 1 000 bytes
};

// Sets the uncompressed size the local header and the central directory of a one-member ZIP
// declare (both 32-bit little-endian fields).
std::string WithDeclaredSize(std::string AZip, std::uint32_t ASize) {
    const auto put = [&](std::size_t AAt) {
        for (int i = 0; i < 4; ++i) AZip[AAt + static_cast<std::size_t>(i)] = static_cast<char>((ASize >> (8 * i)) & 0xFF);
    };
    put(22);                                 // the local header's
    put(AZip.rfind("PK\x01\x02") + 24);    // the directory's
    return AZip;
}

const TSourceFiles& SourceFiles() {
    static const TSourceFiles* files = [] {
        auto* made = new TSourceFiles;
        const std::string text = bench::JoinLines(bench::MillionHostsLines());
        made->Text = made->Folder.Write("hosts", text);
        const TZipMember member{"hosts", text, 0};
        made->Zip = made->Folder.Write("hosts.zip", *WriteZip({&member, 1}));
        made->SevenZip = made->Folder.File("hosts.7z");
        made->Bomb = made->Folder.File("bomb.zip");
        // A 1 GiB member of zeros (a sparse file, so the disk holds none of it) in about 1 MB.
        const std::string folder = made->Folder.Path().string();
        const std::string commands = "cd '" + folder + "' && 7z a -bd -mx=1 hosts.7z hosts >/dev/null && mkdir bomb && "
                                     "truncate -s 1G bomb/hosts && cd bomb && zip -q ../bomb.zip hosts && rm hosts";
        if (std::system(commands.c_str()) != 0) std::fprintf(stderr, "could not make the 7z archive or the bomb\n");
        const auto bomb = ReadFileContent(made->Bomb);
        made->LyingBomb = made->Folder.Write("lying.zip", WithDeclaredSize(bomb ? *bomb : std::string(), 1000));
        return made;
    }();
    return *files;
}

std::size_t LoadedLines(const std::string& AFile, bool APlainRead) {
    THostsItemList list(hlmImport);
    THostsFileDefaultReader reader;
    if (APlainRead) {
        reader.SetTarget(&list);
        if (!reader.LoadFromFile(AFile)) return 0;
    } else if (!LoadSourceFile(&list, &reader, AFile, "", "", false)) {
        return 0;
    }
    return static_cast<std::size_t>(list.CountItems());
}

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The four loads in turn within each iteration, so that their comparisons come from the same
// moments of a busy machine. Counters: seconds per load, wall and processor time of this thread
// (steadier under load); the label compares the medians with the targets.
void LoadSourceFileOfAMillionLines(benchmark::State& AState) {
    const TSourceFiles& files = SourceFiles();
    struct TLoad {
        const char* Name;
        const std::string* File;
        bool PlainRead;
        std::vector<double> Wall{};
        std::vector<double> Cpu{};
    };
    TLoad loads[] = {{"plain", &files.Text, true}, {"text", &files.Text, false}, {"zip", &files.Zip, false},
                     {"7z", &files.SevenZip, false}};
    for (auto _ : AState) {
        for (TLoad& load : loads) {
            // Each measured load follows the same untimed one: how a load finds the heap (trimmed
            // or not, after the one before freed its list) otherwise weighs more than the
            // differences measured here.
            LoadedLines(files.Text, true);
            const auto start = std::chrono::steady_clock::now();
            const double cpu = ThreadSeconds();
            if (LoadedLines(*load.File, load.PlainRead) < 1'000'000) AState.SkipWithError("not every line loaded");
            load.Cpu.push_back(ThreadSeconds() - cpu);
            load.Wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
    const auto median = [](std::vector<double> AValues) {
        std::sort(AValues.begin(), AValues.end());
        return AValues.empty() ? 0.0 : AValues[AValues.size() / 2];
    };
    for (const TLoad& load : loads) {
        AState.counters[std::string(load.Name) + "_s"] = median(load.Wall);
        AState.counters[std::string(load.Name) + "_cpu_s"] = median(load.Cpu);
    }
    const double plain = median(loads[0].Wall);
    const double plainCpu = median(loads[0].Cpu);
    const double text = median(loads[1].Wall) / plain;
    const double textCpu = median(loads[1].Cpu) / plainCpu;
    const double zip = median(loads[2].Wall) - plain;
    const double zipCpu = median(loads[2].Cpu) - plainCpu;
    const double sevenZip = median(loads[3].Wall) - plain;
    const double sevenZipCpu = median(loads[3].Cpu) - plainCpu;
    AState.SetLabel(Format("text %.3fx (cpu %.3fx) <= 1.05x: %s; zip +%.2f s (cpu +%.2f) <= +0.25: %s; "
                           "7z +%.2f s (cpu +%.2f) <= +0.8: %s",
                           text, textCpu, Verdict(text <= 1.05), zip, zipCpu, Verdict(zip <= 0.25), sevenZip,
                           sevenZipCpu, Verdict(sevenZip <= 0.8)));
}
BENCHMARK(LoadSourceFileOfAMillionLines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A bomb that declares its size is refused before anything inflates; one whose headers lie is
// refused when what it yields passes max_list_size (256 MiB), its bytes streamed to a
// temporary file that is removed, never held in memory.
void ZipBombOf1GiBRefused(benchmark::State& AState) {
    const TSourceFiles& files = SourceFiles();
    const std::string& bomb = AState.range(0) == 0 ? files.Bomb : files.LyingBomb;
    double growth = 0;
    for (auto _ : AState) {
        growth = std::max(growth, PeakGrowthMiB([&] {
            if (LoadedLines(bomb, false) != 0) AState.SkipWithError("the bomb loaded");
        }));
    }
    AState.counters["peak_growth_MiB"] = growth;
    AState.SetLabel(Format("%s; growth < 16 MiB: %s", AState.range(0) == 0 ? "declared 1 GiB" : "declared 1000 bytes",
                           Verdict(growth < 16)));
}
BENCHMARK(ZipBombOf1GiBRefused)
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(3);

}  // namespace
}  // namespace lodestar

BENCHMARK_MAIN();
