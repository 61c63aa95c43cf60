#pragma once
// The update sources and the update cycle: the ordered source list with its configuration file
// "update.cfg" (and the user's twin), the JSON export and import of sources, and the cycle that
// checks the selected sources, downloads what changed into the cache and hands over to the
// installer. The network work runs in one task; everything else runs on the owner's thread.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "lib/tasks/Task.h"
#include "lib/time/VellDateTime.h"
#include "platform/FileAccess.h"
#include "updater/UpdateManagerObserver.h"
#include "updater/UpdateManagerTypes.h"
#include "updater/UpdateSource.h"
#include "updater/UpdateSourceInfo.h"

namespace lodestar {

inline constexpr std::string_view kUpdateConfigFile = "update.cfg";
inline constexpr std::int64_t kDefaultMaxListSize = std::int64_t{256} << 20;

// What the installer implements to take over when cached updates are ready (it runs on the
// owner's thread, inside the cycle; Cancel is ignored meanwhile).
class IUpdatesReadyHandler {
  public:
    virtual ~IUpdatesReadyHandler() = default;
    virtual void UpdatesReadyEvent(TUpdateManager& AManager) = 0;
};

// Makes the worker of one cycle; ATempPath is the cache folder with its trailing separator.
using TDownloaderWorkerFactory = std::function<std::unique_ptr<ITaskWorker>(const std::string& ATempPath)>;

struct TUpdateManagerServices {
    std::shared_ptr<ITaskDispatcher> Dispatcher;
    TDownloaderWorkerFactory WorkerFactory;
    std::shared_ptr<IFileAccess> FileAccess;
    std::string Passphrase;  // of the file cipher for "update.cfg"
    std::string MachineId;   // the "id=" line
};

class TUpdateManager {
  public:
    TUpdateManager(std::string_view AFile, const std::string& APath, const std::string& AUserPath,
                   bool ACanWriteHosts, TUpdateManagerServices AServices);
    ~TUpdateManager();
    TUpdateManager(const TUpdateManager&) = delete;
    TUpdateManager& operator=(const TUpdateManager&) = delete;

    // The list.
    TUpdateSource* Add(const TGuid& AId, std::string_view AName, std::string_view AURL, std::string_view ALocalFile,
                       bool AProtect, std::string_view ACompressedFileName);
    void Delete(int AIndex);
    void Clear();
    int Count() const { return static_cast<int>(FSources.size()); }
    TUpdateSource* GetSources(int AIndex) const;
    int CountSelected() const;
    TUpdateSource* FindUpdate(const TGuid& AId) const;
    int FindUpdateByIndex(const TGuid& AId) const;
    int FindURL(std::string_view AURL) const;
    int FindName(std::string_view AName) const;
    int FindItem(const TUpdateSource* AItem) const;
    bool SwapSources(int AIndex1, int AIndex2);
    auto begin() const { return FSources.begin(); }
    auto end() const { return FSources.end(); }

    bool ClearCache();
    // Deletes the "<GUID>.dat" cache files no selected remote source owns (nothing when every
    // source is selected), and stale ".tmp" and ".dat.new" files while no cycle runs.
    int ClearUnnecessaryCache();
    // Deletes every "<GUID>.dat" cache file.
    int ClearAllCache();
    void ResetInstalledFlags();
    void ResetUpdateFlags();
    bool NewUpdatesExist() const;
    bool UpdatesInstalled() const;
    bool UpdatesReadyToInstall() const;

    // The configuration files. SaveConfig writes atomically and says whether it did.
    bool Reload();
    bool SaveConfig();
    // The sources as a JSON document; false when none qualifies (nothing is written then).
    bool ExportSources(std::ostream& AStream, bool AExportInstalledInfo, bool AInstalledOnly) const;

    bool UserMode() const;
    const std::string& Path() const { return FPath; }
    const std::string& UpdateFile() const { return FUpdateFile; }
    const std::string& UserUpdateFile() const { return FUserUpdateFile; }
    bool CanWriteHostsFile() const { return FCanWriteHostsFile; }
    bool AutoUpdateEnabled() const { return FAutoUpdateEnabled; }
    void SetAutoUpdateEnabled(bool AValue) { FAutoUpdateEnabled = AValue; }
    int DefaultAction() const { return FDefaultAction; }
    void SetDefaultAction(int AValue);
    bool FlushDNSAfterUpdateSuccess() const { return FFlushDNSAfterUpdateSuccess; }
    void SetFlushDNSAfterUpdateSuccess(bool AValue) { FFlushDNSAfterUpdateSuccess = AValue; }
    int BufferSize() const { return FBufferSize; }
    void SetBufferSize(int AValue);
    IVellDateTime& LastCheck() const { return *FLastCheck; }
    TUpdateManagerLastCheckStatus LastCheckSuccess() const { return FLastCheckSuccess; }
    void SetLastCheckSuccess(TUpdateManagerLastCheckStatus AValue) { FLastCheckSuccess = AValue; }
    IVellDateTime& LastInstalled() const { return *FLastInstalled; }
    IVellDateTime& NextAutoUpdate() const { return *FNextAutoUpdate; }

    // The cycle.
    bool CheckForUpdates(std::uint32_t AUserData, bool AExecOnUpdatesAvailable);
    // Ignored while idle and while the installer runs.
    void Cancel();
    bool Canceling() const;
    bool Canceled() const { return FUpdateCanceled; }
    bool Lock();
    void Unlock();
    bool UpdaterIsLocked() const { return FStatus == umsLocked; }
    bool UpdaterIsRunning() const { return FDownloaderTask && FStatus != umsIdle; }
    // Runs the cycle's messages until its task has ended.
    void WaitForTermination();
    TUpdateManagerStatus Status() const { return FStatus; }
    std::uint32_t UserData() const { return FUserData; }
    // Whether the cycle's check got at least one source through, and was not cancelled.
    bool CheckSucceeded() const { return FSourcesChecked > 0 && !Canceling() && !FUpdateCanceled; }

    void AddObserver(TUpdateManagerObserverPtr AObserver);
    void RemoveObserver(const TUpdateManagerObserverPtr& AObserver);
    std::function<void(TUpdateManager&, TUpdatesAvailableAction&)> OnUpdatesAvailable;
    std::shared_ptr<IUpdatesReadyHandler> OnUpdatesReadyToInstall;

  private:
    friend class TUpdateConfigFile;

    void OnMessage(const TTaskMessage& AMessage);
    void OnTaskEnd(const TTaskEnd& AEnd);
    void CheckEnd();
    void StartDownload();
    void DownloadEnd();
    void InstallIfReady();
    void EndCycle();
    void Finish();
    TUpdateSource* SourceOf(const TUpdateSourceInfoPtr& AInfo) const;
    template <typename THandler, typename... TArgs>
    void Notify(THandler TUpdateManagerObserver::*AHandler, TArgs&&... AArgs);

    bool FCanWriteHostsFile;
    std::vector<std::unique_ptr<TUpdateSource>> FSources;
    bool FAutoUpdateEnabled = false;
    TUpdateManagerStatus FStatus = umsIdle;
    std::shared_ptr<IVellDateTime> FLastCheck = CreateVellDateTime();
    TUpdateManagerLastCheckStatus FLastCheckSuccess = lcsFailed;
    std::shared_ptr<IVellDateTime> FLastInstalled = CreateVellDateTime();
    bool FUpdateCanceled = false;
    std::shared_ptr<IVellDateTime> FNextAutoUpdate = CreateVellDateTime();
    std::string FUpdateFile;
    std::string FUserUpdateFile;
    std::string FPath;
    std::uint32_t FUserData = 0;
    bool FFlushDNSAfterUpdateSuccess = true;
    int FBufferSize = 1024;
    int FDefaultAction = 1;
    std::vector<TUpdateManagerObserverPtr> FUpdateObservers;
    bool FExecOnUpdatesAvailable = false;
    TUpdateManagerServices FServices;
    std::unique_ptr<TTask> FDownloaderTask;
    bool FFinishSent = false;
    bool FInstalling = false;
    int FSourcesChecked = 0;
    TGuid FDownloadingSource;
};

}  // namespace lodestar
