#pragma once
// Reads and changes the caching service on a background task, one request at a time, and tells
// the owner the outcome on the owner's thread.

#include <functional>
#include <memory>
#include <string>

#include "lib/tasks/Task.h"
#include "lib/tasks/TaskDispatcher.h"
#include "platform/ServiceControl.h"
#include "system/VellServiceManager.h"

namespace lodestar {

enum TDNSClientServiceState { dcsUnknown, dcsStopped, dcsRunning, dcsPaused };
enum TDNSClientServiceAction { dcoRefresh, dcoStart, dcoStop, dcoResume, dcoDisable, dcoEnable };

// What the worker sends back: the start type and state it read, or why it could not.
struct TDnsClientOperationResult {
    TVellServiceStartType ServiceStart = sstUnknown;
    TServiceStatus ServiceStatus = ssUnknown;
    std::string Error;  // empty for none
};

// Stopped and start pending → stopped; stop pending, running, pause pending → running; continue
// pending and paused → paused; else unknown.
TDNSClientServiceState DNSClientServiceStateOf(TServiceStatus AStatus);

class TDNSClientController;
using TDnsActionResultEvent =
    std::function<void(TDNSClientController& Sender, TDNSClientServiceState AState, TVellServiceStartType AStartType)>;
using TDnsErrorEvent = std::function<void(TDNSClientController& Sender, const std::string& AError)>;
using TDnsBeginActionEvent = std::function<void(TDNSClientController& Sender, TDNSClientServiceAction AAction)>;

// The worker of one request (task "DnsCacheTask"). Changes need full access; without it the
// request ends in a plain reading of the state.
class TDnsClientWorker final : public ITaskWorker {
  public:
    static constexpr int kResultMessage = 1;

    TDnsClientWorker(int AAction, std::shared_ptr<IServiceControl> AControl, std::string ASystemRoot,
                     TServiceSleep ASleep);
    void Execute(TTaskContext& AContext) override;

  private:
    // Carries out a change; the error it met, or empty.
    std::string Change(TVellServiceManager& AManager);

    int FAction;
    std::shared_ptr<IServiceControl> FControl;
    std::string FSystemRoot;
    TServiceSleep FSleep;
};

class TDNSClientController {
  public:
    TDNSClientController(std::shared_ptr<ITaskDispatcher> ADispatcher, std::shared_ptr<IServiceControl> AControl,
                         std::string ASystemRoot, TServiceSleep ASleep = RealServiceSleep());
    // Cancels a running request and waits for it; no handler runs afterwards.
    ~TDNSClientController();
    TDNSClientController(const TDNSClientController&) = delete;
    TDNSClientController& operator=(const TDNSClientController&) = delete;

    // Each starts a request and tells OnBeginAction; while one runs, a further request is ignored.
    void Refresh();
    void StartService();
    void StopService();
    void ResumeService();
    void DisableService();
    void EnableService();

    bool HasFullAccess();
    bool Busy() const { return FDnsCacheTask != nullptr; }

    TDnsActionResultEvent OnActionResult;
    TDnsErrorEvent OnError;
    TDnsBeginActionEvent OnBeginAction;

  private:
    void Run(int ACode, TDNSClientServiceAction AAction);
    void HandleMessage(const TTaskMessage& AMessage);

    std::shared_ptr<ITaskDispatcher> FDispatcher;
    std::shared_ptr<IServiceControl> FControl;
    std::string FSystemRoot;
    TServiceSleep FSleep;
    std::unique_ptr<TTask> FDnsCacheTask;
};

}  // namespace lodestar
