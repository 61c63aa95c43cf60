// The updater's speed: a large download and a check of many sources over loopback, and the
// loading of a source file as text, ZIP and 7z beside a plain read of the same text, and a
// ZIP bomb refused. The server runs in a child process, so that its memory and processor time
// are not the downloader's; the memory figures are the peak resident growth of this process.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "HostsGenerator.h"
#include "core/HostsFileReader.h"
#include "core/HostsItemList.h"
#include "lib/archive/ZipWriter.h"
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
            http.Route("/big", {.Headers = {{"Last-Modified", TestHttpDate()}}, .GeneratedBodyBytes = 100 * kMiB});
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

// One command of the downloader worker on its own task, run to its end.
void RunWorker(int ACommand, TUpdateSourceInfoList AList, const std::string& ACache, int AExpectedDone) {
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
    if (done != AExpectedDone) std::fprintf(stderr, "only %d of %d sources succeeded\n", done, AExpectedDone);
}

TUpdateSourceInfoPtr Info(const std::string& AUrl, const std::string& AFile) {
    auto info = std::make_shared<TUpdateSourceInfo>();
    info->Id = TGuid::Create();
    info->Url = AUrl;
    info->File = AFile;
    return info;
}

void Download100MiB(benchmark::State& AState) {
    const TTempFolder cache;
    double growth = 0;
    for (auto _ : AState) {
        growth = PeakGrowthMiB([&] {
            RunWorker(dmDownload, {Info(Server().Big, cache.File("big.dat.new"))}, cache.Path().string() + "/", 1);
        });
    }
    AState.counters["peak_growth_MiB"] = growth;
    AState.SetBytesProcessed(AState.iterations() * 100 * kMiB);
}
BENCHMARK(Download100MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);

void HttpsCheckOf500Sources(benchmark::State& AState) {
    const TTempFolder cache;
    for (auto _ : AState) {
        TUpdateSourceInfoList list;
        for (int i = 0; i < kSources; ++i) {
            list.push_back(Info(Server().Small + std::to_string(i), cache.File(std::to_string(i) + ".dat.new")));
        }
        RunWorker(dmCheck, std::move(list), cache.Path().string() + "/", kSources);
    }
}
BENCHMARK(HttpsCheckOf500Sources)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);

// The generated million-line file as text, ZIP and 7z (made once).
struct TSourceFiles {
    TTempFolder Folder;
    std::string Text;
    std::string Zip;
    std::string SevenZip;
    std::string Bomb;
};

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

// The loads side by side in one benchmark, so that their ratios come from the same moments.
void LoadSourceFileOfAMillionLines(benchmark::State& AState) {
    const TSourceFiles& files = SourceFiles();
    const std::string& file = AState.range(0) == 0   ? files.Text
                              : AState.range(0) == 1 ? files.Text
                              : AState.range(0) == 2 ? files.Zip
                                                     : files.SevenZip;
    const bool plainRead = AState.range(0) == 0;
    for (auto _ : AState) {
        if (LoadedLines(file, plainRead) < 1'000'000) AState.SkipWithError("not every line loaded");
    }
    AState.SetLabel(plainRead ? "plain read" : AState.range(0) == 1 ? "text" : AState.range(0) == 2 ? "zip" : "7z");
}
BENCHMARK(LoadSourceFileOfAMillionLines)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Iterations(5);

void ZipBombOf1GiBRefused(benchmark::State& AState) {
    const TSourceFiles& files = SourceFiles();
    double growth = 0;
    for (auto _ : AState) {
        growth = PeakGrowthMiB([&] {
            if (LoadedLines(files.Bomb, false) != 0) AState.SkipWithError("the bomb loaded");
        });
    }
    AState.counters["peak_growth_MiB"] = growth;
}
BENCHMARK(ZipBombOf1GiBRefused)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(3);

}  // namespace
}  // namespace lodestar

BENCHMARK_MAIN();
