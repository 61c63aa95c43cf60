#pragma once
// The factory's companion of the update manager: records each finished check, decides whether
// found updates are installed, and runs the automatic check on the owner's 60-second timer.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/NetworkState.h"
#include "settings/LodestarFactory.h"
#include "updater/UpdateManager.h"

namespace lodestar {

// Asks the user a yes-or-no question; the windows implement it.
class IUserPrompt {
  public:
    virtual ~IUserPrompt() = default;
    virtual bool Confirm(const std::string& ATitle, const std::string& AMain, const std::string& ADetail) = 0;
};

// The prompt of a command the user typed to update: the command is the answer, always yes.
class TCommandConfirmation final : public IUserPrompt {
  public:
    bool Confirm(const std::string&, const std::string&, const std::string&) override { return true; }
};

class TUpdaterHelper {
  public:
    // AStartMs: when the process started (VellClock milliseconds); checks wait a minute after it.
    TUpdaterHelper(TUpdateManager& AManager, ILodestarSettings& ASettings, std::shared_ptr<IUserPrompt> APrompt,
                   std::shared_ptr<INetworkState> ANetwork, std::int64_t AStartMs);
    ~TUpdaterHelper();
    TUpdaterHelper(const TUpdaterHelper&) = delete;
    TUpdaterHelper& operator=(const TUpdaterHelper&) = delete;

    // A check counts as successful when at least one source got through and it was not cancelled.
    void UpdateCheckEnd(TUpdateManager& AManager);
    // User mode or a hosts file that may not be written: uaaStop. Otherwise continue, after
    // asking where the user wants that and the cycle is the user's; where the user wants to be
    // asked but no prompt was given, uaaStop (the check stands, nothing is installed).
    void UpdatesAvailableEventHandler(TUpdateManager& AManager, TUpdatesAvailableAction& AAction);
    // The automatic check, called every 60 seconds: true when it started a cycle. Nothing
    // starts while the user setting NotifyNewUpdates is off (update.cfg's "autoupdate" is kept
    // for older readers, not consulted).
    bool Tick();

  private:
    TUpdateManager& FManager;
    ILodestarSettings& FSettings;
    std::shared_ptr<IUserPrompt> FPrompt;
    std::shared_ptr<INetworkState> FNetwork;
    std::int64_t FStartMs;
    TUpdateManagerObserverPtr FHelperUpdaterObserver;
};

// What the update manager of a factory is made with; empty members take the defaults (the
// downloader on the network, the system's connection state; no prompt, so found updates are
// not installed where the user wants to be asked).
struct TUpdaterSetup {
    std::shared_ptr<ITaskDispatcher> Dispatcher{};
    TDownloaderWorkerFactory WorkerFactory{};
    std::shared_ptr<IUserPrompt> Prompt{};
    std::shared_ptr<INetworkState> Network{};
};

// The factory's one update manager, made on first call with its catalogue and configuration,
// and its helper; both live as long as the factory (ASetup counts on the first call only).
TUpdateManager& GetUpdateManager(ILodestarFactory& AFactory, const TUpdaterSetup& ASetup);
TUpdaterHelper& GetUpdaterHelper(ILodestarFactory& AFactory, const TUpdaterSetup& ASetup);

}  // namespace lodestar
