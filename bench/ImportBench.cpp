// Importing a blocklist of 200 000 names (the first of the generated lists) with the 200
// exclusion rules, duplicates deleted and the safe write: as text, from a ZIP and from a 7z
// archive (beside a bare extraction of the 7z member, which LZMA dominates); merging it into the
// million-line hosts file; and the time from a cancel to the task's end while a million lines are
// read. The import runs on its task's thread: "processor_s" counts the whole process's time.

#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "BenchTargets.h"
#include "HostsGenerator.h"
#include "exclusion/ExclusionListFile.h"
#include "exclusion/ExclusionRulesFile.h"
#include "import/HostsFileImporter.h"
#include "lib/archive/HostsMember.h"
#include "lib/archive/ZipWriter.h"
#include "lib/crypto/FileCipher.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/DataFoldersTesting.h"

namespace lodestar {
namespace {

// Counts user plus system time of the whole process, across all its threads, so the import task's
// own thread is included; for example 1 s and 250 000 µs of user time and no system time give
// 1.25.
double ProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& AValue) { return double(AValue.tv_sec) + double(AValue.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Binary mode, so bytes are written exactly as given with no line-ending translation; the
// temporary stream truncates the file first and closes it at the end of this statement.
void WriteBytes(const std::filesystem::path& AFile, std::string_view ABytes) {
    std::ofstream(AFile, std::ios::binary).write(ABytes.data(), static_cast<std::streamsize>(ABytes.size()));
}

// A 7z archive of one member "hosts" at LZMA level 1, the level a user picks for speed.
std::string Make7z(std::string_view AContent) {
    // The archive is built wholly in memory: the write callback appends every block libarchive
    // emits to `output`.
    archive* writer = archive_write_new();
    std::string output;
    archive_write_set_format_7zip(writer);
    archive_write_set_options(writer, "7zip:compression-level=1");
    // Zero turns off libarchive's blocking, so the output ends with the archive itself and no
    // padding.
    archive_write_set_bytes_per_block(writer, 0);
    archive_write_open2(
        writer, &output, nullptr,
        [](archive*, void* AData, const void* ABuffer, size_t ALength) -> la_ssize_t {
            static_cast<std::string*>(AData)->append(static_cast<const char*>(ABuffer), ALength);
            return static_cast<la_ssize_t>(ALength);
        },
        nullptr, nullptr);
    // The member's size is set before its header is written, taken from the content that follows.
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, "hosts");
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(AContent.size()));
    archive_write_header(writer, entry);
    archive_entry_free(entry);
    archive_write_data(writer, AContent.data(), AContent.size());
    // `output` is read only after close, which writes the rest of the archive.
    archive_write_close(writer);
    archive_write_free(writer);
    return output;
}

// The folders of the imports, the inputs and a factory over them; made once.
struct TImportBench {
    // Made once per process through Bench(): a fresh folder from mkdtemp, then the first generated
    // blocklist written as text, as a one-member ZIP and as a 7z, plus the million-line file used
    // as the base for the merge.
    TImportBench() {
        char pattern[] = "/tmp/lodestar-import-bench-XXXXXX";
        Root = ::mkdtemp(pattern);
        for (const char* folder : {"hosts", "shared", "user", "in"}) std::filesystem::create_directories(Root / folder);
        const std::string list = bench::GenerateBlocklists()[0];
        Text = (Root / "in/list.txt").string();
        WriteBytes(Text, list);
        const TZipMember member{"hosts", list, 0};
        Zip = (Root / "in/list.zip").string();
        WriteBytes(Zip, *WriteZip({&member, 1}));
        SevenZip = (Root / "in/list.7z").string();
        WriteBytes(SevenZip, Make7z(list));
        Million = (Root / "in/million").string();
        WriteBytes(Million, bench::JoinLines(bench::MillionHostsLines()));

        // Splits the list at LF. A final LF ends the loop without an empty last line: for "a\nb\n"
        // it yields "a" and "b". A CR before the LF stays in its line.
        std::vector<std::string> lines;
        for (std::size_t start = 0, end; start < list.size(); start = end + 1) {
            end = list.find('\n', start);
            if (end == std::string::npos) end = list.size();
            lines.push_back(list.substr(start, end - start));
        }
        std::string rules;
        // The rules are written with LF endings, then read back from that file into one shared
        // exclusion list that every import is given.
        for (const std::string& rule : bench::GenerateExclusionRules(lines)) rules += rule + "\n";
        WriteBytes(Root / "in/rules.txt", rules);
        auto exclusions = std::make_shared<TExclusionList>();
        std::string error;
        LoadExclusionRulesFile(Root / "in/rules.txt", *exclusions, error);
        Exclusions = exclusions;

        // The platform's hosts folder lies under Root. With the DNS cache flusher cleared, no
        // import here can call it.
        TPlatform platform = MakeLinuxPlatform((Root / "hosts").string());
        platform.DnsCacheFlusher = nullptr;
        TDataFolders folders = DataFoldersBelow(Root);
        Factory = std::make_unique<TLodestarFactory>(std::move(platform), std::move(folders), "00000000");
    }
    // Bench() holds the instance in a function-local static, so the whole temporary tree is
    // removed at process exit; removal errors are ignored.
    ~TImportBench() {
        std::error_code ignored;
        std::filesystem::remove_all(Root, ignored);
    }

    // Clears the .bak a previous import's write may have left. An empty ASource writes a two-line
    // localhost file; otherwise ASource is copied over the hosts file.
    void ResetHosts(const std::string& ASource = {}) {
        const auto hosts = Root / "hosts/hosts";
        std::error_code ignored;
        std::filesystem::remove(hosts.string() + ".bak", ignored);
        if (ASource.empty()) {
            WriteBytes(hosts, "127.0.0.1 localhost\n::1 localhost\n");
        } else {
            std::filesystem::copy_file(ASource, hosts, std::filesystem::copy_options::overwrite_existing);
        }
    }

    // One import to its end; false when it did not succeed.
    bool Import(const std::string& AFile, bool AMerge) {
        // Every call makes a fresh importer on the shared dispatcher; the success flag is set only
        // by the OnSucess callback.
        THostsFileImporter importer(*Factory, Dispatcher);
        importer.Merge(AMerge).DeleteDuplicates(true);
        bool succeeded = false;
        importer.OnSucess = [&](THostsFileImporter&, const THostsFileImportSuccess&) { succeeded = true; };
        const IExclusionListPtr exclusions = Exclusions;
        // The provider captures the shared pointer by value, so each call returns the same
        // exclusion list.
        importer.Import(AFile, [exclusions] { return exclusions; });
        // Pumps the dispatcher, where the importer's callbacks run, until the import ends or five
        // minutes pass; if the limit is reached first, the result is false unless success was
        // already reported.
        Dispatcher->RunUntil([&] { return !importer.IsImporting(); }, std::chrono::minutes(5));
        return succeeded;
    }

    std::filesystem::path Root;
    std::string Text, Zip, SevenZip, Million;
    IExclusionListPtr Exclusions;
    std::unique_ptr<TLodestarFactory> Factory;
    // Shared by every import and by BM_CancelToEnd; nothing runs on it except inside RunUntil.
    std::shared_ptr<TQueueDispatcher> Dispatcher = std::make_shared<TQueueDispatcher>();
};

// Built on first use, so the first benchmark's setup happens outside its timed loop.
TImportBench& Bench() {
    static TImportBench bench;
    return bench;
}

// Resetting the hosts file is left out of the timed region. Processor time is summed from the
// resume to the import's end, and kAvgIterations divides it by the iteration count: three imports
// using 0.9 s in total report 0.3.
void RunImports(benchmark::State& state, const std::string& AFile, const std::string& AHosts, bool AMerge) {
    TImportBench& bench = Bench();
    double processor = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.ResetHosts(AHosts);
        const double before = ProcessorSeconds();
        state.ResumeTiming();
        if (!bench.Import(AFile, AMerge)) state.SkipWithError("the import failed");
        processor += ProcessorSeconds() - before;
    }
    state.counters["processor_s"] = benchmark::Counter(processor, benchmark::Counter::kAvgIterations);
}

// The three plain imports replace the two-line hosts file. The merge starts from a copy of the
// million-line file.
void BM_ImportText(benchmark::State& state) { RunImports(state, Bench().Text, {}, false); }
void BM_ImportZip(benchmark::State& state) { RunImports(state, Bench().Zip, {}, false); }
void BM_Import7z(benchmark::State& state) { RunImports(state, Bench().SevenZip, {}, false); }
void BM_MergeIntoMillionLines(benchmark::State& state) { RunImports(state, Bench().Text, Bench().Million, true); }

// What the 7z import adds at least: libarchive inflating the member, nothing else.
void BM_Extract7zMember(benchmark::State& state) {
    // The callback only counts bytes and returns true to keep going; nothing is parsed or stored.
    const std::string& file = Bench().SevenZip;
    for (auto _ : state) {
        std::uint64_t bytes = 0;
        const auto extraction = ExtractHostsMember(file, TArchiveFormat::af7Zip, TArchiveLimits{},
                                                   [&](std::string_view APiece) { return bytes += APiece.size(), true; });
        if (!extraction.Succeeded()) state.SkipWithError("the member did not extract");
        benchmark::DoNotOptimize(bytes);
    }
}

// From Cancel to the task's end, while the million-line file is being read.
void BM_CancelToEnd(benchmark::State& state) {
    // Each round waits until progress reports the file being read, then 100 ms more so reading is
    // well under way. Only Cancel to the end is timed, through manual time.
    TImportBench& bench = Bench();
    for (auto _ : state) {
        bench.ResetHosts();
        THostsFileImporter importer(*bench.Factory, bench.Dispatcher);
        bool reading = false;
        importer.OnProgress = [&](THostsFileImporter&, const THostsFileImporterProgressReport& AReport) {
            reading = reading || AReport.Progress == hfipLoadingFile;
        };
        importer.Import(bench.Million);
        bench.Dispatcher->RunUntil([&] { return reading; }, std::chrono::minutes(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto start = std::chrono::steady_clock::now();
        importer.Cancel();
        bench.Dispatcher->RunUntil([&] { return !importer.IsImporting(); }, std::chrono::minutes(1));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!importer.Cancelled()) state.SkipWithError("the import was not cancelled while reading");
    }
}

// The figures compared with one another all run warm: the first import of the process also
// faults in the memory of its model, which would weigh on the text import alone.
BENCHMARK(BM_ImportText)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.2);
// These options become part of the run names, which main looks up through TimeOf; changing an
// option means changing those names to match.
BENCHMARK(BM_ImportZip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.2);
BENCHMARK(BM_Import7z)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.2);
BENCHMARK(BM_Extract7zMember)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.2);
BENCHMARK(BM_MergeIntoMillionLines)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CancelToEnd)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
}  // namespace lodestar

// Each row gives a label, the target as text, the unit, the measured time and the target figure.
// The ZIP target is the measured text import plus 50 ms. The 7z target is the text import plus the
// bare extraction.
int main(int argc, char** argv) {
    using namespace lodestar::bench;
    const TFigure text = TimeOf("BM_ImportText/min_warmup_time:0.200/real_time");
    return RunBenchmarksWithTargets(
        argc, argv,
        {{"replace import of 200 000 names (text)", "0.25 s", "ms", text, Fixed(250)},
         {"the same list in a ZIP", "text import + 0.05 s", "ms", TimeOf("BM_ImportZip/min_warmup_time:0.200/real_time"),
          Sum(text, Fixed(50))},
         {"the same list in a 7z", "text import + bare 7z extraction", "ms", TimeOf("BM_Import7z/min_warmup_time:0.200/real_time"),
          Sum(text, TimeOf("BM_Extract7zMember/min_warmup_time:0.200/real_time"))},
         {"merge into the 1 000 000-line hosts file", "1.1 s", "ms", TimeOf("BM_MergeIntoMillionLines/real_time"),
          Fixed(1100)},
         {"cancel to end, reading 1 000 000 lines", "20 ms", "ms",
          TimeOf("BM_CancelToEnd/iterations:5/manual_time"), Fixed(20)}});
}
