#include "updater/HostsUpdateInstaller.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/HostsAddresses.h"
#include "core/HostsFileReader.h"
#include "core/HostsFileWriter.h"
#include "core/HostsMerge.h"
#include "core/HostsScanner.h"
#include "exclusion/ExclusionListFile.h"
#include "exclusion/ExclusionMatcher.h"
#include "exclusion/HostsExclusion.h"
#include "lib/base/TextUtils.h"
#include "lib/crypto/FileCipher.h"
#include "lib/tasks/ParallelFor.h"
#include "settings/HostsChangeFlush.h"
#include "updater/SourceFileLoader.h"

namespace lodestar {
namespace {

// No hosts line is anywhere near this long; a source that holds one is no hosts list, and the
// reading stops there instead of building a line of a hundred megabytes.
constexpr std::size_t kMaxSourceLineLength = 1 << 20;

// The older localhost repair, for systems that keep it (the platform double): when the IPv4
// localhost entry is missing or not the first IPv4 item, the localhost names go and a fresh entry
// comes first; likewise for IPv6.
void RepairLocalhost(THostsItemList& list, bool withIPv6) {
    THostsLocalhostInfo info = list.ContainsLocalhost();
    int deleted = 0;
    if (!info.ContainsIPv4 || !info.IsFirstIPv4Item) {
        if (info.ContainsIPv4) deleted = list.DeleteLocalhost({ipv4, ipv6});
        list.AddLocalhost(ipv4);
    }
    if (!withIPv6) return;
    info = list.ContainsLocalhost();
    if (!info.ContainsIPv6 || !info.IsFirstIPV6Item) {
        if (info.ContainsIPv6 && deleted == 0) list.DeleteLocalhost({ipv6});
        list.AddLocalhost(ipv6);
    }
}

// Deletes every line after `last` (every line when it is null).
void DeleteLinesAfter(THostsItemList& list, THostsLine* last) {
    for (THostsLine* line = last ? last->NextLine() : list.GetFirstLine(); line;) {
        THostsLine* next = line->NextLine();
        list.DeleteItem(line);
        line = next;
    }
}

// The names of the entries from `first` on, lower case (they point into the lines).
std::vector<std::string_view> NamesFrom(const THostsLine* first) {
    std::vector<std::string_view> names;
    for (const THostsLine* line = first; line; line = line->NextLine()) {
        if (!line->IsEntry()) continue;
        for (const THostName* name : line->HostNames()) names.push_back(name->GetHost());
    }
    return names;
}

}  // namespace

bool MayWriteHostsFile(const IFileAccess& AAccess, const std::string& AFile) {
    std::error_code error;
    const std::filesystem::path path(AFile);
    // The safe save creates its temporary file beside the file and renames it over.
    if (!AAccess.IsAllowed(path.parent_path().string(), TAccessCheck::acCreateInFolder)) return false;
    return !std::filesystem::exists(path, error) || AAccess.IsAllowed(AFile, TAccessCheck::acWriteFile);
}

const char* InstallErrorText(std::uint32_t AErrorCode) {
    switch (AErrorCode) {
        case kInstallCacheMissing:
            return "an installed source's downloaded list is missing, so the hosts file cannot be replaced";
        case kInstallSourceNotLoaded:
            return "the list could not be read";
        case kInstallHostsUnreadable:
            return "the hosts file could not be read";
        case kInstallShrunk:
            return "the list holds under half the names of its last install (an error page?); held back";
        case kInstallHostsNotWritable:
            return "the hosts file may not be written";
        default:
            return "unknown error";
    }
}

const char* InstallActionText(THostsUpdateInstallerAction AAction) {
    switch (AAction) {
        case uiaReplaceIPs:
            return "replacing addresses";
        case uiaDeleteDuplicates:
            return "deleting duplicates";
        case uiaExclusionList:
            return "applying the exclusion list";
        case uiaRearrangeHosts:
            return "rearranging entries";
        case uiaSaveToDisk:
            return "saving the hosts file";
        case uiaFlushDNS:
            return "flushing the DNS cache";
        case uiaFixErrors:
            return "fixing errors";
    }
    return "";
}

// One install: the list built, cleaned and written, for one manager. On a system whose rule the
// merge engine follows, the engine reads the current file and the sources and writes the text in
// one pass; elsewhere the model's list goes through the steps one by one.
class THostsUpdateInstaller::TRun {
    // A source loaded in this install, with the names it delivered and those of its last install.
    struct TLoaded {
        const TUpdateSource* Source;
        TSortedNames Names;
        std::optional<TSortedNames> Previous;
    };

  public:
    TRun(THostsUpdateInstaller& AOwner, TUpdateManager& AManager)
        : FOwner(AOwner),
          FManager(AManager),
          FPlatform(AOwner.FServices.Platform),
          FReplace(AOwner.FNextMode.value_or(AManager.DefaultAction()) == 0),
          FHostsPath(AOwner.FHostsFile->HostsFile()),
          FEngine(UsesEngine(FPlatform)) {
        if (!AOwner.FRecordFolder.empty()) FRecord.emplace(AOwner.FRecordFolder);
    }

    // True when at least one source was loaded.
    bool Execute() {
        if (!MayWriteHostsFile(*FPlatform.FileAccess, FHostsPath)) return Fail(kInstallHostsNotWritable);
        if (FReplace && InstalledCacheMissing()) return Fail(kInstallCacheMissing);
        if (!Prepare()) return Fail(kInstallHostsUnreadable);
        // A replacement without a source that shrank would drop that source's names.
        if (!LoadSources()) return Fail(kInstallShrunk);
        if (FLoaded.empty()) return false;
        RunActions();
        FOwner.FHostsManager->NotifyHostsFileChange(&FOwner);
        return true;
    }

  private:
    // The merge engine writes what the model would for a system whose file is UTF-8 with LF and
    // that takes no localhost lines from the sources but makes sure of its own (Linux); the
    // model stays for the other rule (it adopts the sources' encodings).
    static bool UsesEngine(const TPlatform& platform) {
        const IHostsPolicy& policy = *platform.HostsPolicy;
        return policy.FixedSystemEncoding() && policy.EnsureLocalhost() && !policy.ImportLocalhostFromSources() &&
               platform.HostsLocation->LineBreak() == "\n";
    }

    bool Fail(std::uint32_t code) {
        FManager.SetLastCheckSuccess(lcsFailed);
        FOwner.Notify(&TUpdateInstallerObserver::TriggerErrorEvent, code);
        return false;
    }

    bool InstalledCacheMissing() const {
        return std::any_of(FManager.begin(), FManager.end(), [](const auto& source) {
            return source->Selected() && source->Installed() && !source->CacheFileExists();
        });
    }

    // A source with a download newer than its install takes part, also when that download has
    // gone since (it opens its turn and ends there); in a replacement every selected one does.
    bool TakesPart(const TUpdateSource& source) const {
        if (!source.Selected()) return false;
        return FReplace || StampsDiffer(*source.CacheLastModified().Time, *source.LastUpdate().Time);
    }

    static bool FileExists(const std::string& file) {
        std::error_code error;
        return std::filesystem::exists(file, error);
    }

    // An empty download is no list (a transfer that delivered nothing): it fails, as a file of
    // no type does on the model's road.
    bool HasUsableSize(const TUpdateSource& source) const {
        std::error_code error;
        const auto size = std::filesystem::file_size(source.FileName(), error);
        return !error && size > 0 && size <= static_cast<std::uintmax_t>(FOwner.FGlobalSettings.MaxListSize());
    }

    THostsImportFilters FiltersOf(const TUpdateSource& source) const {
        const TGlobalSettings& global = FOwner.FGlobalSettings;
        const TLZTriState comments = source.ImportComments(), hijacks = source.ImportPossibleHijacks();
        return {comments == htsEnabled || (comments == htsDefault && global.ImportComments()),
                hijacks == htsEnabled || (hijacks == htsDefault && global.ImportPossibleHijacks()),
                hijacks == htsDefault && global.DisableImportedHijacks()};
    }

    // The current file's lines (merge), or the system's own lines (replace on a system that keeps
    // them), read as they stand; the engine reads the sources with them.
    bool Prepare() {
        const IHostsPolicy& policy = *FPlatform.HostsPolicy;
        if (FEngine) return PrepareEngine(policy);
        FReader.SetImportLocalhost(policy.ImportLocalhostFromSources());
        if (!FReplace) {
            if (!FReader.LoadFromFile(FHostsPath)) return false;
            if (const auto encoding = FReader.GetEncoding()) FList.SetEncoding(*encoding);
            FList.SetLineBreak(FReader.GetLineBreak());
        } else if (policy.EnsureLocalhost()) {
            const std::vector<std::string> kept = SystemLines(policy.MachineName());
            if (!kept.empty()) FReader.LoadFromStrings(kept);
        }
        FFirstSourceTag = FList.GetLastLine() ? 1 : 0;
        FReader.SetFileCount(FFirstSourceTag);
        FReader.SetImportMode(true);
        FReader.OnBeforeParseNewItem([](const std::string& line, bool&, bool& continueLoading) {
            if (line.size() > kMaxSourceLineLength) continueLoading = false;
        });
        return true;
    }

    // The current file's system lines; none when it cannot be read.
    std::vector<std::string> SystemLines(const std::string& machine) const {
        THostsItemList current;
        THostsFileDefaultReader reader(&current);
        std::vector<std::string> kept;
        if (!reader.LoadFromFile(FHostsPath)) return kept;
        for (const THostsLine* line : current)
            if (IsSystemLine(*line, machine)) kept.push_back(line->ToString());
        return kept;
    }

    // The current file (or the system's lines) and every source that takes part, read at once on
    // two threads; false when the current file could not be read whole.
    bool PrepareEngine(const IHostsPolicy& policy) {
        std::vector<THostsMergeInput> inputs;
        if (!FReplace) {
            inputs.push_back({.Path = FHostsPath, .AsItStands = true});
        } else {
            std::string kept;
            for (const std::string& line : SystemLines(policy.MachineName())) kept += line + '\n';
            if (!kept.empty()) inputs.push_back({.Bytes = std::move(kept), .AsItStands = true});
        }
        const std::size_t current = inputs.size();
        for (const auto& item : FManager) {
            const TUpdateSource& source = *item;
            if (!TakesPart(source) || !FileExists(source.FileName())) continue;
            THostsMergeInput input{.Filters = FiltersOf(source), .MaxLineLength = kMaxSourceLineLength};
            const TArchiveLimits limits{.MaxSize = static_cast<std::uint64_t>(FOwner.FGlobalSettings.MaxListSize())};
            std::string error;
            if (!HasUsableSize(source) ||
                !SourceMergeInput(source.FileName(), source.HostsFileCompressedName(), limits, input, error)) {
                FSourceLists[&source] = kNotRead;
                continue;
            }
            FSourceLists[&source] = inputs.size();
            inputs.push_back(std::move(input));
        }
        FLists = ReadHostsLists(inputs, FMergeOptions);
        FTaken.assign(FLists.size(), true);
        if (FRecord) SortNames(current);
        return current == 0 || FLists.front().Failure().empty();
    }

    // Each source's names sorted for the record, and those of its last install read, on two
    // threads: a million names take a while to sort.
    void SortNames(std::size_t firstSource) {
        FSortedNames.resize(FLists.size());
        FPreviousNames.resize(FLists.size());
        std::vector<const TUpdateSource*> sources(FLists.size());
        for (const auto& [source, list] : FSourceLists)
            if (list != kNotRead) sources[list] = source;
        // Sorting and reading are tasks of their own, so that an odd number of lists still
        // shares out evenly.
        const std::size_t tasks = 2 * (FLists.size() - firstSource);
        ParallelFor(tasks, 2, [&](std::size_t task) {
            const std::size_t i = firstSource + task / 2;
            if (!FLists[i].Failure().empty()) return;
            if (task % 2 == 0) FSortedNames[i] = TSortedNames(FLists[i].Names());
            else FPreviousNames[i] = FRecord->InstalledNames(sources[i]->ID());
        });
    }

    // False when a replacement must stop because a source shrank.
    bool LoadSources() {
        for (const auto& item : FManager) {
            TUpdateSource& source = *item;
            if (!TakesPart(source)) continue;
            FOwner.Notify(&TUpdateInstallerObserver::TriggerInstallUpdateBegin, source);
            if (!FileExists(source.FileName())) continue;
            THostsLine* last = FList.GetLastLine();
            if (!Load(source)) {
                FOwner.Notify(&TUpdateInstallerObserver::TriggerInstallUpdateFailed, source, kInstallSourceNotLoaded);
                continue;
            }
            if (!Record(source, last)) {
                Unload(source, last);
                FOwner.Notify(&TUpdateInstallerObserver::TriggerInstallUpdateFailed, source, kInstallShrunk);
                if (FReplace) return false;
                continue;
            }
            FOwner.Notify(&TUpdateInstallerObserver::TriggerInstallUpdateSuccess, source);
            if (FEngine) continue;
            // A text without a mark here is what plain ASCII is elsewhere: it brings no encoding.
            const auto encoding = FReader.GetEncoding();
            if (encoding && *encoding != TFileEncoding::feAscii && *encoding != TFileEncoding::feUtf8NoMark)
                FList.SetEncoding(*encoding);
        }
        return true;
    }

    // A source loads whole or not at all: what a failed reading added goes again.
    bool Load(const TUpdateSource& source) {
        if (FEngine) {
            // A download that arrived after the sources were read waits for the next install.
            const auto list = FSourceLists.find(&source);
            return list != FSourceLists.end() && list->second != kNotRead && FLists[list->second].Failure().empty();
        }
        THostsLine* last = FList.GetLastLine();
        FReader.SetImportComments(FiltersOf(source).ImportComments)
            .SetImportPossibleHijacks(FiltersOf(source).ImportPossibleHijacks)
            .SetDisablePossibleHijacks(FiltersOf(source).DisableImportedHijacks);
        const std::int64_t maxSize = FOwner.FGlobalSettings.MaxListSize();
        const bool loaded = HasUsableSize(source) && LoadSourceFile(&FList, &FReader, source.FileName(),
                                                                      source.HostsFileCompressedName(), "", false,
                                                                      {maxSize, {}});
        if (!loaded) DeleteLinesAfter(FList, last);
        return loaded;
    }

    // A source held back leaves nothing: its lines go (the model) or it is not merged (the engine).
    void Unload(const TUpdateSource& source, THostsLine* last) {
        if (FEngine) {
            FTaken[FSourceLists.at(&source)] = false;
        } else {
            DeleteLinesAfter(FList, last);
        }
    }

    // Marks the source loaded with the names it delivered (the lines after `last`), where
    // installs are recorded; false when it brought under half the names of its last install
    // (an error page in place of the list) and that was not accepted.
    bool Record(const TUpdateSource& source, const THostsLine* last) {
        TLoaded& loaded = FLoaded.emplace_back(TLoaded{&source, {}, {}});
        if (!FRecord) return true;
        if (FEngine) {
            const std::size_t list = FSourceLists.at(&source);
            loaded.Names = std::move(FSortedNames[list]);
            loaded.Previous = std::move(FPreviousNames[list]);
        } else {
            loaded.Names = TSortedNames(NamesFrom(last ? last->NextLine() : FList.GetFirstLine()));
            loaded.Previous = FRecord->InstalledNames(source.ID());
        }
        const auto& accepted = FOwner.FAcceptShrink;
        if (!loaded.Previous || loaded.Names.size() * 2 >= loaded.Previous->size() ||
            std::find(accepted.begin(), accepted.end(), source.ID()) != accepted.end())
            return true;
        FLoaded.pop_back();
        return false;
    }

    template <typename TWork>
    void Action(THostsUpdateInstallerAction action, const TWork& work) {
        FOwner.Notify(&TUpdateInstallerObserver::TriggerInstallUpdateActionBegin, action);
        FOwner.Notify(work() ? &TUpdateInstallerObserver::TriggerInstallUpdateActionSuccess
                             : &TUpdateInstallerObserver::TriggerInstallUpdateActionFailed,
                      action);
    }

    // The steps in their order; the engine takes each step's options and runs them all at the save.
    void RunActions() {
        const TGlobalSettings& global = FOwner.FGlobalSettings;
        const IHostsPolicy& policy = *FPlatform.HostsPolicy;
        Action(uiaFixErrors, [&] {
            if (FEngine) return true;  // the engine repairs each line as it reads it
            THostsScanner scanner(&FList, heaDelete, {hsoIgnorePossibleHijacks});
            if (scanner.Scan() > 0 && scanner.GetErrorsCount() > 0) scanner.Fix();
            return true;
        });
        if (global.ReplaceIPOnImport()) Action(uiaReplaceIPs, [&] {
                if (!FEngine) return ReplaceIPs(FList, global.ReplaceIPOld(), global.ReplaceIPNew(), FFirstSourceTag);
                if (!IsValidHostsIP(global.ReplaceIPOld()) || !IsValidHostsIP(global.ReplaceIPNew())) return false;
                FMergeOptions.ReplacedAddress = global.ReplaceIPOld();
                FMergeOptions.Address = global.ReplaceIPNew();
                return true;
            });
        Action(uiaDeleteDuplicates, [&] {
            if (!FEngine && FList.CountHostnames() > 0) FList.DeleteDuplicates();
            return true;
        });
        Action(uiaExclusionList, [&] { return ApplyExclusions(); });
        if (FEngine) {
            FMergeOptions.EnsureLocalhost = true;
            FMergeOptions.LocalhostIPv6 = policy.IPv6Available();
        } else if (policy.EnsureLocalhost()) {
            EnsureLocalhostEntries(FList, policy.IPv6Available());
        } else if (policy.ImportLocalhostFromSources()) {
            RepairLocalhost(FList, policy.IPv6Available());
        }
        if (global.Optimize()) Action(uiaRearrangeHosts, [&] {
                if (FEngine) FMergeOptions.HostNamesPerLine = global.OptimizeHostnamesPerLine();
                else FList.Optimize(false, global.OptimizeHostnamesPerLine());
                return true;
            });
        if (policy.FixedSystemEncoding() && !FEngine) {
            FList.SetEncoding(TFileEncoding::feUtf8NoMark);
            FList.SetLineBreak(std::string(FPlatform.HostsLocation->LineBreak()));
        }
        bool saved = false;
        Action(uiaSaveToDisk, [&] { return saved = Save(); });
        if (saved && DnsFlushWanted(THostsChange::hcUpdated, global, FManager.FlushDNSAfterUpdateSuccess()) &&
            FPlatform.DnsCacheFlusher)
            FlushDns();
    }

    bool ApplyExclusions() {
        const std::string& file = FOwner.FExclusionListFile;
        if (file.empty() || !FileExists(file)) return true;
        const IExclusionListPtr rules = std::make_shared<TExclusionList>();
        if (!LoadExclusionListFile(rules, file, TFileCipher(FOwner.FServices.ExclusionPassphrase))) return false;
        if (FEngine) {
            FMatcher = std::make_unique<TExclusionMatcher>(*rules);
        } else {
            ProcessExclusionList(FList, rules.get());
        }
        return true;
    }

    // The text the engine merges from the lists taken.
    THostsMergeResult Merged() {
        std::vector<THostsMergeList> taken;
        for (std::size_t i = 0; i < FLists.size(); ++i)
            if (FTaken[i] && FLists[i].Failure().empty()) taken.push_back(std::move(FLists[i]));
        const TExclusionMatcher* matcher = FMatcher.get();
        return MergeHostsLists(std::move(taken), FMergeOptions,
                               matcher ? [matcher](std::string_view host) { return matcher->Matches(host); }
                                       : THostsMergeExclusion());
    }

    bool Save() {
        THostsFileWriterResult result;
        if (FEngine) {
            std::error_code error;
            const THostsMergeResult merged = Merged();
            result = SaveHostsFilePieces(FPlatform, FHostsPath, merged.FilePieces(), true, error);
        } else {
            result = THostsFileWriter(FPlatform, &FList).SetCreateBackup(true).SaveToFile(FHostsPath, FList.GetEncoding());
        }
        // Without the backup the file was still replaced: the sources are installed.
        if (!HostsFileReplaced(result)) return false;
        FManager.LastInstalled().SetNow();
        for (const auto& source : FManager) {
            if (IsLoaded(*source)) {
                // What was merged is the cached version; the origin may have moved on since the check.
                source->SetLastUpdate(source->CacheLastModified());
            } else if (FReplace) {
                source->SetAsNotInstalled();
                if (FRecord) FRecord->Forget(source->ID());
            }
        }
        FManager.SaveConfig();
        SaveRecord();
        return true;
    }

    bool IsLoaded(const TUpdateSource& source) const {
        return std::any_of(FLoaded.begin(), FLoaded.end(), [&](const TLoaded& ALoaded) { return ALoaded.Source == &source; });
    }

    void SaveRecord() {
        static const TSortedNames kNoNames;
        std::vector<TSourceInstallDiff>& diffs = FOwner.FLastInstall;
        std::vector<const TLoaded*> changed;
        for (const TLoaded& loaded : FLoaded) {
            TSourceInstallDiff& diff =
                diffs.emplace_back(DiffNames(loaded.Previous ? *loaded.Previous : kNoNames, loaded.Names));
            diff.Id = loaded.Source->ID();
            diff.Name = loaded.Source->Name();
            // A list that brought exactly the names of its last install has them recorded already.
            if (!loaded.Previous || diff.Added > 0 || diff.Removed > 0) changed.push_back(&loaded);
        }
        if (FRecord) SaveInstalledNames(changed);
        if (FRecord)
            FRecord->AppendHistory(FReplace ? "replace" : "merge", FHostsPath,
                                   StampOfFile(FHostsPath).value_or(THostsFileStamp{}), diffs);
    }

    // Each file is synced to disk before it replaces the last: several are written at once so
    // that those waits overlap.
    void SaveInstalledNames(const std::vector<const TLoaded*>& changed) const {
        ParallelFor(changed.size(), kRecordWriters, [&](std::size_t i) {
            FRecord->SaveInstalledNames(changed[i]->Source->ID(), changed[i]->Names);
        });
    }

    // Only a cache that runs is flushed, and the flush succeeds only when one really was.
    void FlushDns() {
        const TDnsCacheFlushResult result = FPlatform.DnsCacheFlusher->FlushDnsCaches(false);
        if (result.NoneRunning()) return;
        Action(uiaFlushDNS, [&] { return result.Succeeded(); });
    }

    THostsUpdateInstaller& FOwner;
    TUpdateManager& FManager;
    const TPlatform& FPlatform;
    const bool FReplace;
    const std::string FHostsPath;
    const bool FEngine;
    // The model's road.
    THostsItemList FList{hlmImport};
    THostsFileImportReader FReader{&FList};
    std::int32_t FFirstSourceTag = 0;
    // The engine's: the lists read (the current file first in a merge), which of them are merged,
    // each source's list, and the options the steps set.
    static constexpr std::size_t kNotRead = SIZE_MAX;
    static constexpr std::size_t kRecordWriters = 4;
    std::vector<THostsMergeList> FLists;
    std::vector<bool> FTaken;
    std::map<const TUpdateSource*, std::size_t> FSourceLists;
    // By list, where installs are recorded: the names it brings and those of its last install.
    std::vector<TSortedNames> FSortedNames;
    std::vector<std::optional<TSortedNames>> FPreviousNames;
    THostsMergeOptions FMergeOptions{.DomainLines = false};
    std::unique_ptr<TExclusionMatcher> FMatcher;
    std::vector<TLoaded> FLoaded;  // the sources loaded in this install
    std::optional<TInstallRecord> FRecord;
};

THostsUpdateInstaller::THostsUpdateInstaller(std::shared_ptr<IHostsFile> AHostsFile,
                                             std::shared_ptr<IHostsFileManager> AHostsManager,
                                             const TGlobalSettings& AGlobalSettings,
                                             THostsUpdateInstallerServices AServices)
    : FHostsFile(std::move(AHostsFile)),
      FHostsManager(std::move(AHostsManager)),
      FGlobalSettings(AGlobalSettings),
      FServices(std::move(AServices)) {}

void THostsUpdateInstaller::AddObserver(TUpdateInstallerObserverPtr AObserver) {
    if (AObserver) FObservers.push_back(std::move(AObserver));
}

void THostsUpdateInstaller::RemoveObserver(const TUpdateInstallerObserverPtr& AObserver) {
    std::erase(FObservers, AObserver);
}

template <typename TTrigger, typename... TArgs>
void THostsUpdateInstaller::Notify(TTrigger ATrigger, TArgs&&... AArgs) {
    // A copy: a handler may remove its observer.
    const auto observers = FObservers;
    for (const auto& observer : observers) ((*observer).*ATrigger)(*this, AArgs...);
}

void THostsUpdateInstaller::UpdatesReadyEvent(TUpdateManager& AManager) {
    FInstalling = true;
    Notify(&TUpdateInstallerObserver::TriggerBeginEvent);
    FLastInstall.clear();
    bool loaded = false;
    try {
        loaded = TRun(*this, AManager).Execute();
    } catch (...) {
        FInstalling = false;
        FAcceptShrink.clear();
        FNextMode.reset();
        throw;
    }
    FInstalling = false;
    FAcceptShrink.clear();
    FNextMode.reset();
    Notify(&TUpdateInstallerObserver::TriggerEndEvent, loaded);
}

}  // namespace lodestar
