/*
 * Builds the factory's single update manager and its helper on first request, and stores both as
 * the factory's companion under one name, so later calls return the same pair. The helper observes
 * the manager: it records each finished check in the manager's configuration and in the user
 * settings. It also answers the manager's question whether found updates go ahead, and starts the
 * timed check from Tick. Construction hooks the observer and the callback, and destruction unhooks
 * them. Because Helper is declared after Manager, the helper is destroyed first.
 */
#include "updater/UpdaterHelper.h"

#include "lib/time/VellClock.h"
#include "updater/DownloaderWorker.h"
#include "updater/UpdateCatalogue.h"

namespace lodestar {
namespace {

// Tick starts nothing during the first minute after AStartMs: a helper started at 1'000'000 ms can
// begin its first check at 1'060'000 ms.
constexpr std::int64_t kGraceMs = 60'000;
constexpr std::string_view kCompanionName = "updater";

// Stamps the check time and its outcome, then saves only the updater section of the user settings.
void RecordUserCheck(ILodestarSettings& ASettings, bool ASuccess) {
    ASettings.User().LastUpdateCheck()->SetNow();
    ASettings.User().SetLastUpdateCheckSuccess(ASuccess);
    ASettings.SaveUserSettings({TUserSettingsStorageSection::usssHostsUpdater});
}

// The manager and its helper, kept by the factory; the helper goes first.
struct TUpdaterCompanion {
    std::unique_ptr<TUpdateManager> Manager;
    std::unique_ptr<TUpdaterHelper> Helper;
};

TUpdaterCompanion& Companion(ILodestarFactory& AFactory, const TUpdaterSetup& ASetup) {
    // Later calls return the stored pair, and their ASetup is not used.
    if (auto existing = AFactory.Companion(kCompanionName)) return *static_cast<TUpdaterCompanion*>(existing.get());
    ILodestarSettings& settings = AFactory.GetSettings();
    const TGlobalSettings& global = settings.Global();
    // Whether the hosts file may be written is read once, when the manager is made. The handler
    // later stops installs when this was false.
    const bool canWriteHosts = AFactory.GetHostsFile()->GetFilePermissions().Contains(fpAllowWrite);
    // Each empty member of ASetup falls back to a default: a queue dispatcher, or the downloader
    // worker factory limited by the global MaxListSize.
    TUpdateManagerServices services{
        ASetup.Dispatcher ? ASetup.Dispatcher : std::make_shared<TQueueDispatcher>(),
        ASetup.WorkerFactory ? ASetup.WorkerFactory : MakeDownloaderWorkerFactory({{}, global.MaxListSize()}),
        AFactory.Platform().FileAccess, AFactory.Passphrases().Get(TCipherFileKind::cfkUpdateConfig),
        AFactory.MachineId()};
    auto companion = std::make_shared<TUpdaterCompanion>();
    companion->Manager = std::make_unique<TUpdateManager>(kUpdateConfigFile, AFactory.Folders().SharedData,
                                                          AFactory.Folders().UserData, canWriteHosts, std::move(services));
    companion->Manager->SetBufferSize(global.HttpClientBufferSize());
    LoadOfficialUpdateSources(*companion->Manager);
    companion->Manager->Reload();
    // The helper is made only once the manager is configured and reloaded. It takes the current
    // time as the start of its grace minute.
    companion->Helper = std::make_unique<TUpdaterHelper>(
        *companion->Manager, settings, ASetup.Prompt, ASetup.Network ? ASetup.Network : MakeLinuxNetworkState(),
        VellClock()->NowUnixMilliseconds());
    AFactory.SetCompanion(kCompanionName, companion);
    return *companion;
}

}  // namespace

TUpdaterHelper::TUpdaterHelper(TUpdateManager& AManager, ILodestarSettings& ASettings,
                               std::shared_ptr<IUserPrompt> APrompt, std::shared_ptr<INetworkState> ANetwork,
                               std::int64_t AStartMs)
    : FManager(AManager),
      FSettings(ASettings),
      FPrompt(std::move(APrompt)),
      FNetwork(std::move(ANetwork)),
      FStartMs(AStartMs),
      FHelperUpdaterObserver(std::make_shared<TUpdateManagerObserver>(this)) {
    // Both the observer's OnCheckEnd and the manager's OnUpdatesAvailable capture this, so the
    // destructor must unhook both before the helper is gone.
    FHelperUpdaterObserver->OnCheckEnd = [this](TUpdateManager& AManager) { UpdateCheckEnd(AManager); };
    FManager.AddObserver(FHelperUpdaterObserver);
    FManager.OnUpdatesAvailable = [this](TUpdateManager& AManager, TUpdatesAvailableAction& AAction) {
        UpdatesAvailableEventHandler(AManager, AAction);
    };
}

TUpdaterHelper::~TUpdaterHelper() {
    FManager.RemoveObserver(FHelperUpdaterObserver);
    FManager.OnUpdatesAvailable = nullptr;
}

void TUpdaterHelper::UpdateCheckEnd(TUpdateManager& AManager) {
    // The outcome is stored in two places: in the manager's configuration (LastCheck and its
    // status) and in the user settings.
    const bool success = AManager.CheckSucceeded();
    AManager.LastCheck().SetNow();
    AManager.SetLastCheckSuccess(success ? lcsSuccess : lcsFailed);
    AManager.SaveConfig();
    RecordUserCheck(FSettings, success);
}

void TUpdaterHelper::UpdatesAvailableEventHandler(TUpdateManager& AManager, TUpdatesAvailableAction& AAction) {
    if (AManager.UserMode() || !AManager.CanWriteHostsFile()) {
        AAction = uaaStop;
        return;
    }
    // A cycle started by the timer (UserData kUpdateByTimer) never asks. Neither does any cycle
    // while ConfirmUpdate is off.
    if (AManager.UserData() == kUpdateByTimer || !FSettings.User().ConfirmUpdate()) {
        AAction = uaaContinue;
        return;
    }
    // The user wants to be asked: with nobody to ask, nothing is installed.
    if (!FPrompt) {
        AAction = uaaStop;
        return;
    }
    AAction = FPrompt->Confirm("Lodestar", "New updates available.", "Do you want to continue to update hosts file?")
                  ? uaaContinue
                  : uaaUserCancel;
}

bool TUpdaterHelper::Tick() {
    const std::int64_t now = VellClock()->NowUnixMilliseconds();
    // No cycle starts during the grace minute, while notifications are off, or while a cycle is
    // still running.
    if (now - FStartMs < kGraceMs || !FSettings.User().NotifyNewUpdates() || FManager.UpdaterIsRunning()) return false;
    const TDateTime due = FSettings.User().NextUpdateCheck();
    // Not due yet: NextUpdateCheck is compared with the local time now.
    if (due > CreateVellDateTimeNow()->AsLocalDateTime()) return false;
    // Being offline counts as a finished check. Both records get the time; the manager's status
    // becomes lcsOffline and the user's record a failure.
    if (!FNetwork->IsOnline()) {
        FManager.LastCheck().SetNow();
        FManager.SetLastCheckSuccess(lcsOffline);
        FManager.SaveConfig();
        RecordUserCheck(FSettings, false);
        return false;
    }
    // With no selected source, nothing starts and nothing is recorded.
    if (FManager.CountSelected() == 0) return false;
    // Until the cycle completes the check counts as failed, so an unfinished one is retried in an hour.
    RecordUserCheck(FSettings, false);
    // The kUpdateByTimer tag makes UpdatesAvailableEventHandler continue without asking.
    return FManager.CheckForUpdates(kUpdateByTimer, true);
}

TUpdateManager& GetUpdateManager(ILodestarFactory& AFactory, const TUpdaterSetup& ASetup) {
    return *Companion(AFactory, ASetup).Manager;
}

TUpdaterHelper& GetUpdaterHelper(ILodestarFactory& AFactory, const TUpdaterSetup& ASetup) {
    return *Companion(AFactory, ASetup).Helper;
}

}  // namespace lodestar
