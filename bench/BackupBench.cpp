// Backups of the million-line hosts file: creating one must cost little more than the ZIP
// writing itself; restoring one (inflating, checking it loads, the safe save) must stay well
// under a second; listing a folder of many backups must not inflate any of them.

#include <benchmark/benchmark.h>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "BenchTargets.h"
#include "HostsGenerator.h"
#include "backup/BackupLoader.h"
#include "backup/BackupLoaderWorker.h"
#include "backup/BackupManager.h"
#include "backup/BackupRestore.h"
#include "backup/CompressedBackup.h"
#include "backup/LegacyBackup.h"
#include "core/HostsFileReader.h"
#include "lib/base/FileContent.h"
#include "lib/crypto/FileCipher.h"
#include "lib/tasks/TaskDispatcher.h"
#include "lib/time/VellClock.h"
#include "platform/linux/LinuxPlatform.h"

namespace lodestar {
namespace {

class TSteppingClock final : public IVellClock {
  public:
    std::int64_t NowUnixMilliseconds() const override { return FNow += 1000; }

  private:
    mutable std::int64_t FNow = 1'700'000'000'000;
};

const bench::TBenchHostsFolder& HostsFolder() {
    return bench::MillionHostsFolder();
}

const std::string& HostsText() {
    static const std::string text = *ReadFileContent(HostsFolder().Hosts());
    return text;
}

TBackupContext Context() {
    TBackupContext context;
    context.Platform = MakeLinuxPlatform(HostsFolder().Folder());
    context.Platform.DnsCacheFlusher.reset();
    context.LegacyPassphrase = "bench";
    return context;
}

// The same bytes through libarchive alone: the floor that creating a backup stands on.
void BM_BareZipWrite(benchmark::State& state) {
    const std::string& text = HostsText();
    for (auto _ : state) {
        std::string output;
        archive* zip = archive_write_new();
        archive_write_set_format_zip(zip);
        archive_write_set_bytes_per_block(zip, 0);
        archive_write_open2(
            zip, &output, nullptr,
            [](archive*, void* AData, const void* ABuffer, size_t ALength) -> la_ssize_t {
                static_cast<std::string*>(AData)->append(static_cast<const char*>(ABuffer), ALength);
                return static_cast<la_ssize_t>(ALength);
            },
            nullptr, nullptr);
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, "HOSTS");
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_size(entry, static_cast<la_int64_t>(text.size()));
        archive_write_header(zip, entry);
        archive_write_data(zip, text.data(), text.size());
        archive_entry_free(entry);
        archive_write_close(zip);
        archive_write_free(zip);
        benchmark::DoNotOptimize(output.size());
    }
}
BENCHMARK(BM_BareZipWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CreateBackup(benchmark::State& state) {
    const TBackupContext context = Context();
    const std::string folder = HostsFolder().Folder() + "/create/";
    SetVellClock(std::make_shared<TSteppingClock>());
    for (auto _ : state) {
        std::error_code error;
        const auto path = CreateCompressedBackup(context.Platform, folder, HostsFolder().Hosts(), {}, {}, error);
        if (!path) state.SkipWithError("not created");
        state.PauseTiming();
        std::filesystem::remove(*path);
        state.ResumeTiming();
    }
    SetVellClock(nullptr);
}
BENCHMARK(BM_CreateBackup)->Unit(benchmark::kMillisecond)->UseRealTime();

// The resident memory the process grew by since the last call (kilobytes); the first call starts
// the count. Linux resets the high-water mark when asked.
class TPeakGrowth {
  public:
    TPeakGrowth() { Restart(); }
    void Restart() {
        std::ofstream("/proc/self/clear_refs") << "5";
        FStart = Status("VmRSS:");
    }
    double Megabytes() const { return double(Status("VmHWM:") - FStart) / 1024; }

  private:
    static std::int64_t Status(std::string_view AKey) {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with(AKey)) return std::stoll(line.substr(AKey.size()));
        return 0;
    }
    std::int64_t FStart = 0;
};

// Argument: 0 a compressed backup, 1 an enciphered one of the older kind. "peak_MB": what the
// process grew by at most in one restore, beside the hosts text's size.
void BM_RestoreBackup(benchmark::State& state) {
    const TBackupContext context = Context();
    const std::string folder = HostsFolder().Folder() + "/restore/";
    std::filesystem::create_directories(folder);
    const std::string backup = folder + (state.range(0) == 0 ? "hosts.hbz" : "hosts_01-02-2010_10-20-30.lz.enc");
    std::error_code error;
    WriteNewBackupFile(context.Platform, backup,
                       state.range(0) == 0 ? *BuildCompressedBackup(HostsText(), 0, 0, {})
                                           : *BuildLegacyEncipheredBackup(HostsText(), TFileCipher("bench")));
    const std::string target = folder + "hosts";
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TPeakGrowth growth;
        state.ResumeTiming();
        if (!RestoreBackupFile(backup, context, target).Restored()) state.SkipWithError("not restored");
        state.PauseTiming();
        peak = std::max(peak, growth.Megabytes());
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak;
    state.counters["text_MB"] = double(HostsText().size()) / (1024 * 1024);
}
BENCHMARK(BM_RestoreBackup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the preview load stands on: the read benchmark's reading of the same text from its file.
void BM_ReadHostsFile(benchmark::State& state) {
    for (auto _ : state) {
        THostsItemList list;
        if (!THostsFileDefaultReader(&list).LoadFromFile(HostsFolder().Hosts())) state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(list.CountItems());
    }
}
BENCHMARK(BM_ReadHostsFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The preview of a compressed backup: inflating, parsing, counting.
void BM_PreviewLoad(benchmark::State& state) {
    const TBackupContext context = Context();
    const std::string folder = HostsFolder().Folder() + "/preview/";
    std::filesystem::create_directories(folder);
    std::error_code error;
    WriteNewBackupFile(context.Platform, folder + "hosts.hbz", *BuildCompressedBackup(HostsText(), 0, 0, {}));
    const auto info = std::make_shared<TBackupInfo>(folder + "hosts.hbz", context);
    for (auto _ : state) {
        const auto preview = LoadBackupPreview(*info, info, context, {});
        if (!preview.Result || preview.Result->ErrorCode != blecSuccess) state.SkipWithError("not loaded");
    }
}
BENCHMARK(BM_PreviewLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// From giving a running preview load up to the worker's reply that it stopped.
void BM_CancelToReply(benchmark::State& state) {
    const TBackupContext context = Context();
    const std::string folder = HostsFolder().Folder() + "/cancel/";
    std::filesystem::create_directories(folder);
    WriteNewBackupFile(context.Platform, folder + "hosts.hbz", *BuildCompressedBackup(HostsText(), 0, 0, {}));
    const auto info = std::make_shared<TBackupInfo>(folder + "hosts.hbz", context);
    auto dispatcher = std::make_shared<TQueueDispatcher>();
    int last = 0;
    TTask task(dispatcher, std::make_unique<TBackupLoaderWorker>(context),
               {[&](const TTaskMessage& AMessage) { last = AMessage.Code; }, {}});
    for (auto _ : state) {
        state.PauseTiming();
        std::stop_source stop;
        auto request = std::make_shared<TBackupLoaderFileInfo>();
        request->Info = std::make_unique<TBackupInfo>(*info);
        request->OriginalBackupInfo = info;
        request->Stop = stop.get_token();
        last = 0;
        task.SendToWorker(blmLoad, std::move(request));
        dispatcher->RunUntil([&] { return last == blmStarted; }, std::chrono::seconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // well into the inflating
        state.ResumeTiming();
        stop.request_stop();
        dispatcher->RunUntil([&] { return last == blmCancelled || last == blmFinished; }, std::chrono::seconds(10));
        if (last != blmCancelled) state.SkipWithError("not cancelled");
    }
}
BENCHMARK(BM_CancelToReply)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// Arguments: the number of small backups, the number of large (million-line) ones. Listing costs
// each file on its own, so what five large backups add to a folder is what a folder of only those
// five costs: measured apart, it is not lost in the noise of a thousand small ones.
void BM_RefreshFolder(benchmark::State& state) {
    const TBackupContext context = Context();
    const std::string folder = HostsFolder().Folder() + "/refresh-" + std::to_string(state.range(0)) + "-" +
                               std::to_string(state.range(1)) + "/";
    std::filesystem::create_directories(folder);
    const std::string small = *BuildCompressedBackup("127.0.0.1 localhost\n0.0.0.0 ads.example\n", 0, 0, {});
    for (int i = 0; i < state.range(0); ++i) WriteNewBackupFile(context.Platform, folder + "small" + std::to_string(i) + ".hbz", small);
    const std::string large = state.range(1) > 0 ? *BuildCompressedBackup(HostsText(), 0, 0, {}) : std::string();
    for (int i = 0; i < state.range(1); ++i) WriteNewBackupFile(context.Platform, folder + "large" + std::to_string(i) + ".hbz", large);
    TBackupManager manager(folder, context);
    for (auto _ : state) {
        manager.Refresh();
        if (manager.Backups().size() != static_cast<std::size_t>(1 + state.range(0) + state.range(1))) state.SkipWithError("missed");
    }
}
BENCHMARK(BM_RefreshFolder)->Args({1000, 0})->Args({0, 5})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lodestar

int main(int argc, char** argv) {
    using namespace lodestar::bench;
    std::vector<TTarget> targets{
        {"create a backup of the 1 000 000-line file", "1.15 x bare libarchive ZIP write", "ms",
         TimeOf("BM_CreateBackup/real_time"), Times(1.15, TimeOf("BM_BareZipWrite/real_time"))}};
    for (const auto& [argument, kind] : {std::pair{"0", "compressed"}, std::pair{"1", ".lz.enc"}}) {
        const std::string name = std::string("BM_RestoreBackup/") + argument + "/real_time";
        targets.push_back({std::string("restore end to end, ") + kind, "0.5 s", "ms", TimeOf(name), Fixed(500)});
        targets.push_back({std::string("restore's peak memory growth, ") + kind, "3 x the text", "MB",
                           CounterOf(name, "peak_MB"), Times(3, CounterOf(name, "text_MB"))});
    }
    targets.push_back({"Refresh of 1 000 small backups", "0.15 s", "ms", TimeOf("BM_RefreshFolder/1000/0/real_time"),
                       Fixed(150)});
    targets.push_back({"five 1 000 000-line backups add (a folder of only those)", "5 ms", "ms",
                       TimeOf("BM_RefreshFolder/0/5/real_time"), Fixed(5)});
    targets.push_back({"preview load", "read benchmark + 0.2 s", "ms", TimeOf("BM_PreviewLoad/real_time"),
                       Sum(TimeOf("BM_ReadHostsFile/real_time"), Fixed(200))});
    targets.push_back({"cancel to reply", "20 ms", "ms", TimeOf("BM_CancelToReply/iterations:20/real_time"),
                       Fixed(20)});
    return RunBenchmarksWithTargets(argc, argv, targets);
}
