#include "updater/HostsUpdateInstaller.h"

#include <algorithm>
#include <filesystem>

#include "core/HostsAddresses.h"
#include "core/HostsFileReader.h"
#include "core/HostsFileWriter.h"
#include "core/HostsScanner.h"
#include "exclusion/ExclusionListFile.h"
#include "exclusion/HostsExclusion.h"
#include "lib/base/TextUtils.h"
#include "lib/crypto/FileCipher.h"
#include "settings/HostsChangeFlush.h"
#include "updater/SourceFileLoader.h"

namespace lodestar {
namespace {

// No hosts line is anywhere near this long; a source that holds one is no hosts list, and the
// reading stops there instead of building a line of a hundred megabytes.
constexpr std::size_t kMaxSourceLineLength = 1 << 20;

// The lines of the system that a replacement keeps: the localhost lines, the ip6-* names and
// this machine's own name.
bool IsSystemLine(const THostsLine& line, const std::string& machine) {
    if (!line.IsEntry() || line.IsComment()) return false;
    return std::any_of(line.HostNames().begin(), line.HostNames().end(), [&](const THostName* name) {
        const std::string_view host = name->GetHost();
        return name->GetIsLocalhost() || host.starts_with("ip6-") || (!machine.empty() && host == machine);
    });
}

// The Part's own localhost repair, for systems that keep it (the platform double): when the IPv4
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

// The names of the entries from `first` on, lower case, sorted, once each.
std::vector<std::string> NamesFrom(const THostsLine* first) {
    std::vector<std::string> names;
    for (const THostsLine* line = first; line; line = line->NextLine()) {
        if (!line->IsEntry()) continue;
        for (const THostName* name : line->HostNames()) names.push_back(AsciiLower(name->GetHost()));
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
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

// One install: the list built, cleaned and written, for one manager.
class THostsUpdateInstaller::TRun {
  public:
    TRun(THostsUpdateInstaller& AOwner, TUpdateManager& AManager)
        : FOwner(AOwner),
          FManager(AManager),
          FPlatform(AOwner.FServices.Platform),
          FReplace(AOwner.FNextMode.value_or(AManager.DefaultAction()) == 0),
          FHostsPath(AOwner.FHostsFile->HostsFile()) {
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

    // The current file's lines (merge), or the system's own lines (replace on a system that keeps
    // them), read as they stand; then the reader is set for the sources.
    bool Prepare() {
        const IHostsPolicy& policy = *FPlatform.HostsPolicy;
        FReader.SetImportLocalhost(policy.ImportLocalhostFromSources());
        if (!FReplace) {
            if (!FReader.LoadFromFile(FHostsPath)) return false;
            if (const auto encoding = FReader.GetEncoding()) FList.SetEncoding(*encoding);
            FList.SetLineBreak(FReader.GetLineBreak());
        } else if (policy.EnsureLocalhost()) {
            KeepSystemLines(policy.MachineName());
        }
        FFirstSourceTag = FList.GetLastLine() ? 1 : 0;
        FReader.SetFileCount(FFirstSourceTag);
        FReader.SetImportMode(true);
        return true;
    }

    void KeepSystemLines(const std::string& machine) {
        THostsItemList current;
        THostsFileDefaultReader reader(&current);
        if (!reader.LoadFromFile(FHostsPath)) return;
        std::vector<std::string> kept;
        for (const THostsLine* line : current)
            if (IsSystemLine(*line, machine)) kept.push_back(line->ToString());
        if (!kept.empty()) FReader.LoadFromStrings(kept);
    }

    // A source with a download newer than its install takes part, also when that download has
    // gone since (it opens its turn and ends there); in a replacement every selected one does.
    bool TakesPart(const TUpdateSource& source) const {
        if (!source.Selected()) return false;
        return FReplace || StampsDiffer(*source.CacheLastModified().Time, *source.LastUpdate().Time);
    }

    // False when a replacement must stop because a source shrank.
    bool LoadSources() {
        const TGlobalSettings& global = FOwner.FGlobalSettings;
        FReader.OnBeforeParseNewItem([](const std::string& line, bool&, bool& continueLoading) {
            if (line.size() > kMaxSourceLineLength) continueLoading = false;
        });
        for (const auto& item : FManager) {
            TUpdateSource& source = *item;
            if (!TakesPart(source)) continue;
            FOwner.Notify(&TUpdateInstallerObserver::TriggerInstallUpdateBegin, source);
            std::error_code error;
            if (!std::filesystem::exists(source.FileName(), error)) continue;
            const TLZTriState comments = source.ImportComments(), hijacks = source.ImportPossibleHijacks();
            FReader.SetImportComments(comments == htsEnabled || (comments == htsDefault && global.ImportComments()));
            FReader.SetImportPossibleHijacks(hijacks == htsEnabled ||
                                             (hijacks == htsDefault && global.ImportPossibleHijacks()));
            FReader.SetDisablePossibleHijacks(hijacks == htsDefault && global.DisableImportedHijacks());
            THostsLine* last = FList.GetLastLine();
            if (!Load(source)) {
                FOwner.Notify(&TUpdateInstallerObserver::TriggerInstallUpdateFailed, source, kInstallSourceNotLoaded);
                continue;
            }
            if (!Record(source, last)) {
                DeleteLinesAfter(FList, last);
                FOwner.Notify(&TUpdateInstallerObserver::TriggerInstallUpdateFailed, source, kInstallShrunk);
                if (FReplace) return false;
                continue;
            }
            FOwner.Notify(&TUpdateInstallerObserver::TriggerInstallUpdateSuccess, source);
            // A text without a mark here is what plain ASCII is elsewhere: it brings no encoding.
            const auto encoding = FReader.GetEncoding();
            if (encoding && *encoding != TFileEncoding::feAscii && *encoding != TFileEncoding::feUtf8NoMark)
                FList.SetEncoding(*encoding);
        }
        return true;
    }

    // Marks the source loaded with the names it delivered (the lines after `last`), where
    // installs are recorded; false when it brought under half the names of its last install
    // (an error page in place of the list) and that was not accepted.
    bool Record(const TUpdateSource& source, const THostsLine* last) {
        TLoaded& loaded = FLoaded.emplace_back(TLoaded{&source, {}, {}});
        if (!FRecord) return true;
        loaded.Names = NamesFrom(last ? last->NextLine() : FList.GetFirstLine());
        loaded.Previous = FRecord->InstalledNames(source.ID());
        const auto& accepted = FOwner.FAcceptShrink;
        if (!loaded.Previous || loaded.Names.size() * 2 >= loaded.Previous->size() ||
            std::find(accepted.begin(), accepted.end(), source.ID()) != accepted.end())
            return true;
        FLoaded.pop_back();
        return false;
    }

    // A source loads whole or not at all: what a failed reading added goes again.
    bool Load(const TUpdateSource& source) {
        const std::int64_t maxSize = FOwner.FGlobalSettings.MaxListSize();
        std::error_code error;
        const auto size = std::filesystem::file_size(source.FileName(), error);
        THostsLine* last = FList.GetLastLine();
        const bool loaded = !error && size <= static_cast<std::uintmax_t>(maxSize) &&
                            LoadSourceFile(&FList, &FReader, source.FileName(), source.HostsFileCompressedName(), "",
                                           false, {maxSize, {}});
        if (!loaded) DeleteLinesAfter(FList, last);
        return loaded;
    }

    template <typename TWork>
    void Action(THostsUpdateInstallerAction action, const TWork& work) {
        FOwner.Notify(&TUpdateInstallerObserver::TriggerInstallUpdateActionBegin, action);
        FOwner.Notify(work() ? &TUpdateInstallerObserver::TriggerInstallUpdateActionSuccess
                             : &TUpdateInstallerObserver::TriggerInstallUpdateActionFailed,
                      action);
    }

    void RunActions() {
        const TGlobalSettings& global = FOwner.FGlobalSettings;
        const IHostsPolicy& policy = *FPlatform.HostsPolicy;
        Action(uiaFixErrors, [&] {
            THostsScanner scanner(&FList, heaDelete, {hsoIgnorePossibleHijacks});
            if (scanner.Scan() > 0 && scanner.GetErrorsCount() > 0) scanner.Fix();
            return true;
        });
        if (global.ReplaceIPOnImport())
            Action(uiaReplaceIPs, [&] { return ReplaceIPs(FList, global.ReplaceIPOld(), global.ReplaceIPNew(), FFirstSourceTag); });
        Action(uiaDeleteDuplicates, [&] {
            if (FList.CountHostnames() > 0) FList.DeleteDuplicates();
            return true;
        });
        Action(uiaExclusionList, [&] { return ApplyExclusions(); });
        if (policy.EnsureLocalhost()) {
            EnsureLocalhostEntries(FList, policy.IPv6Available());
        } else if (policy.ImportLocalhostFromSources()) {
            RepairLocalhost(FList, policy.IPv6Available());
        }
        if (global.Optimize()) Action(uiaRearrangeHosts, [&] {
                FList.Optimize(false, global.OptimizeHostnamesPerLine());
                return true;
            });
        if (policy.FixedSystemEncoding()) {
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
        std::error_code error;
        if (file.empty() || !std::filesystem::exists(file, error)) return true;
        const IExclusionListPtr rules = std::make_shared<TExclusionList>();
        if (!LoadExclusionListFile(rules, file, TFileCipher(FOwner.FServices.ExclusionPassphrase))) return false;
        ProcessExclusionList(FList, rules.get());
        return true;
    }

    bool Save() {
        const THostsFileWriterResult result =
            THostsFileWriter(FPlatform, &FList).SetCreateBackup(true).SaveToFile(FHostsPath, FList.GetEncoding());
        // Without the backup the file was still replaced: the sources are installed.
        if (result != hfwrSuccess && result != hfwrBackupNotKept) return false;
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
        std::vector<TSourceInstallDiff>& diffs = FOwner.FLastInstall;
        for (const TLoaded& loaded : FLoaded) {
            TSourceInstallDiff& diff = diffs.emplace_back(DiffNames(loaded.Previous.value_or(std::vector<std::string>{}), loaded.Names));
            diff.Id = loaded.Source->ID();
            diff.Name = loaded.Source->Name();
            if (FRecord) FRecord->SaveInstalledNames(diff.Id, loaded.Names);
        }
        if (FRecord)
            FRecord->AppendHistory(FReplace ? "replace" : "merge", FHostsPath,
                                   StampOfFile(FHostsPath).value_or(THostsFileStamp{}), diffs);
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
    THostsItemList FList{hlmImport};
    THostsFileImportReader FReader{&FList};
    std::int32_t FFirstSourceTag = 0;
    // The sources loaded in this install, with the names each delivered and those of its last install.
    struct TLoaded {
        const TUpdateSource* Source;
        std::vector<std::string> Names;
        std::optional<std::vector<std::string>> Previous;
    };
    std::vector<TLoaded> FLoaded;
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
