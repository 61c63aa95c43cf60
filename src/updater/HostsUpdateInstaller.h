#pragma once
// The update installer: at the end of a cycle with cached updates it merges the sources into the
// hosts file (or replaces the file by them), cleans the result in a fixed order, writes it safely,
// records which sources are now installed and flushes the DNS caches. Windows and lodestarctl
// follow it through observers; it holds no user interface of its own.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/HostsFileManager.h"
#include "platform/Platform.h"
#include "settings/GlobalSettings.h"
#include "updater/InstallRecord.h"
#include "updater/UpdateManager.h"

namespace lodestar {

// The values are those the windows know; the actions run in the order of the install, not of
// their values: FixErrors, ReplaceIPs, DeleteDuplicates, ExclusionList, RearrangeHosts,
// SaveToDisk, FlushDNS.
enum THostsUpdateInstallerAction : std::uint8_t {
    uiaReplaceIPs = 0,
    uiaDeleteDuplicates = 1,
    uiaExclusionList = 2,
    uiaRearrangeHosts = 3,
    uiaSaveToDisk = 4,
    uiaFlushDNS = 5,
    uiaFixErrors = 6,
};

// What the main window makes of an install's events.
enum THostsUpdateInstallerResult : std::uint8_t {
    huirNone, huirInstalled, huirNotInstalled, huirNotInstalledWithErrors
};

// The codes of the error events.
inline constexpr std::uint32_t kInstallCacheMissing = 0xF0000001;    // replace: an installed source has no cache
inline constexpr std::uint32_t kInstallSourceNotLoaded = 0xF0000002;  // a source file could not be loaded
inline constexpr std::uint32_t kInstallHostsUnreadable = 0xF0000003;  // merge: the hosts file could not be read
inline constexpr std::uint32_t kInstallShrunk = 0xF0000004;          // under half the names of its last install
inline constexpr std::uint32_t kInstallHostsNotWritable = 0xF0000005;  // the hosts file may not be written

// Whether this process may replace AFile by a safe save (and create it where it is missing).
bool MayWriteHostsFile(const IFileAccess& AAccess, const std::string& AFile);

// A short text for an error code, for messages and lodestarctl.
const char* InstallErrorText(std::uint32_t AErrorCode);
const char* InstallActionText(THostsUpdateInstallerAction AAction);

class THostsUpdateInstaller;

class TUpdateInstallerObserver {
  public:
    using TNotify = std::function<void(THostsUpdateInstaller&)>;
    using TEnd = std::function<void(THostsUpdateInstaller&, bool AHostsUpdate)>;
    using TError = std::function<void(THostsUpdateInstaller&, std::uint32_t AErrorCode)>;
    using TSource = std::function<void(THostsUpdateInstaller&, TUpdateSource&)>;
    using TSourceError = std::function<void(THostsUpdateInstaller&, TUpdateSource&, std::uint32_t AErrorCode)>;
    using TAction = std::function<void(THostsUpdateInstaller&, THostsUpdateInstallerAction)>;

    explicit TUpdateInstallerObserver(void* AOwner = nullptr) : FOwner(AOwner) {}

    void* Owner() const { return FOwner; }
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool AValue) { FEnabled = AValue; }

    TNotify OnBegin;
    TEnd OnEnd;
    TError OnError;
    TSource OnInstallUpdateBegin, OnInstallUpdateSuccess;
    TSourceError OnInstallUpdateFailed;
    TAction OnInstallUpdateActionBegin, OnInstallUpdateActionFailed, OnInstallUpdateActionSuccess;

    // Each calls its handler only when the observer is enabled and the handler is set.
    void TriggerBeginEvent(THostsUpdateInstaller& AInstaller) const { Call(OnBegin, AInstaller); }
    void TriggerEndEvent(THostsUpdateInstaller& AInstaller, bool AHostsUpdate) const { Call(OnEnd, AInstaller, AHostsUpdate); }
    void TriggerErrorEvent(THostsUpdateInstaller& AInstaller, std::uint32_t ACode) const { Call(OnError, AInstaller, ACode); }
    void TriggerInstallUpdateBegin(THostsUpdateInstaller& AInstaller, TUpdateSource& ASource) const {
        Call(OnInstallUpdateBegin, AInstaller, ASource);
    }
    void TriggerInstallUpdateFailed(THostsUpdateInstaller& AInstaller, TUpdateSource& ASource, std::uint32_t ACode) const {
        Call(OnInstallUpdateFailed, AInstaller, ASource, ACode);
    }
    void TriggerInstallUpdateSuccess(THostsUpdateInstaller& AInstaller, TUpdateSource& ASource) const {
        Call(OnInstallUpdateSuccess, AInstaller, ASource);
    }
    void TriggerInstallUpdateActionBegin(THostsUpdateInstaller& AInstaller, THostsUpdateInstallerAction AAction) const {
        Call(OnInstallUpdateActionBegin, AInstaller, AAction);
    }
    void TriggerInstallUpdateActionFailed(THostsUpdateInstaller& AInstaller, THostsUpdateInstallerAction AAction) const {
        Call(OnInstallUpdateActionFailed, AInstaller, AAction);
    }
    void TriggerInstallUpdateActionSuccess(THostsUpdateInstaller& AInstaller, THostsUpdateInstallerAction AAction) const {
        Call(OnInstallUpdateActionSuccess, AInstaller, AAction);
    }

  private:
    template <typename THandler, typename... TArgs>
    void Call(const THandler& AHandler, TArgs&&... AArgs) const {
        if (FEnabled && AHandler) AHandler(std::forward<TArgs>(AArgs)...);
    }

    void* FOwner;
    bool FEnabled = true;
};

using TUpdateInstallerObserverPtr = std::shared_ptr<TUpdateInstallerObserver>;

// What the installer needs besides the hosts file and the settings.
struct THostsUpdateInstallerServices {
    TPlatform Platform;                // the safe save, the hosts policy, the DNS flush, file access
    std::string ExclusionPassphrase;   // of the file cipher of the stored exclusion list
};

class THostsUpdateInstaller final : public IUpdatesReadyHandler {
  public:
    THostsUpdateInstaller(std::shared_ptr<IHostsFile> AHostsFile, std::shared_ptr<IHostsFileManager> AHostsManager,
                          const TGlobalSettings& AGlobalSettings, THostsUpdateInstallerServices AServices);

    // The stored exclusion list to apply; none by default.
    void SetExclusionList(std::string AFileName) { FExclusionListFile = std::move(AFileName); }
    const std::string& ExclusionList() const { return FExclusionListFile; }
    // The shared data folder where installs are recorded (the names each source delivered, the
    // history) and the shrink guard finds the last install; none by default: nothing recorded.
    void SetRecordFolder(std::string AFolder) { FRecordFolder = std::move(AFolder); }
    // For the next install only: these sources are merged even when they shrank.
    void AcceptShrink(std::vector<TGuid> ASources) { FAcceptShrink = std::move(ASources); }
    // For the next install only: replace (0) or merge (1) in place of the manager's DefaultAction,
    // which stays as configured (nothing of it is saved).
    void SetNextMode(std::optional<int> ADefaultAction) { FNextMode = ADefaultAction; }
    // What each source of the last install that wrote the file brought and took away.
    const std::vector<TSourceInstallDiff>& LastInstall() const { return FLastInstall; }
    bool Installing() const { return FInstalling; }
    const std::vector<TUpdateInstallerObserverPtr>& Observers() const { return FObservers; }
    // Observers are called in the order added.
    void AddObserver(TUpdateInstallerObserverPtr AObserver);
    void RemoveObserver(const TUpdateInstallerObserverPtr& AObserver);

    // The install, for the manager's cached updates; replace mode when its DefaultAction is 0.
    void UpdatesReadyEvent(TUpdateManager& AManager) override;

  private:
    class TRun;
    template <typename TTrigger, typename... TArgs>
    void Notify(TTrigger ATrigger, TArgs&&... AArgs);

    std::vector<TUpdateInstallerObserverPtr> FObservers;
    std::shared_ptr<IHostsFile> FHostsFile;
    std::shared_ptr<IHostsFileManager> FHostsManager;
    const TGlobalSettings& FGlobalSettings;
    std::string FExclusionListFile;
    std::string FRecordFolder;
    std::vector<TGuid> FAcceptShrink;
    std::optional<int> FNextMode;
    std::vector<TSourceInstallDiff> FLastInstall;
    bool FInstalling = false;
    THostsUpdateInstallerServices FServices;
};

}  // namespace lodestar
