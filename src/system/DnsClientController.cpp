/*
 * Runs one caching-service request at a time on a task. The controller creates a TDnsClientWorker
 * with an action code. The worker opens the service, applies the change when it may, then reads
 * the status and start type and, unless cancelled, sends one result message. The controller turns
 * that message into OnError or OnActionResult and drops the task when it ends. FDnsCacheTask is
 * the only state shared between requests: while it is set, Run ignores further requests and Busy()
 * is true.
 */
#include "system/DnsClientController.h"

#include "system/DnsClientService.h"

namespace lodestar {
namespace {

// The worker's action codes.
enum : int { kRefresh = 0, kEnable = 1, kDisable = 2, kStart = 4, kStop = 5, kResume = 6 };
// Upper bound given to each WaitForStatus after a change; its outcome is not checked, so a slow
// service is reported in whatever state the later read finds.
constexpr int kWaitSeconds = 10;

}  // namespace

// A pending state maps to the state it is leaving: start pending is still stopped, stop and pause
// pending are still running, continue pending is still paused.
TDNSClientServiceState DNSClientServiceStateOf(TServiceStatus AStatus) {
    switch (AStatus) {
        case ssStopped:
        case ssStartPending: return dcsStopped;
        case ssStopPending:
        case ssRunning:
        case ssPausePending: return dcsRunning;
        case ssContinuePending:
        case ssPaused: return dcsPaused;
        case ssUnknown: break;
    }
    // Reached for ssUnknown and for any value outside the enum.
    return dcsUnknown;
}

TDnsClientWorker::TDnsClientWorker(int AAction, std::shared_ptr<IServiceControl> AControl, std::string ASystemRoot,
                                   TServiceSleep ASleep)
    : FAction(AAction), FControl(std::move(AControl)), FSystemRoot(std::move(ASystemRoot)), FSleep(std::move(ASleep)) {}

// The start type is read once, before any change; failed() prefers the manager's own error text
// and falls back to a generic one when that is empty.
std::string TDnsClientWorker::Change(TVellServiceManager& AManager) {
    const TVellServiceStartType startType = AManager.GetServiceStartType();
    auto failed = [&] { return AManager.LastError().empty() ? std::string("The request failed.") : AManager.LastError(); };
    switch (FAction) {
        case kEnable:
            // Enabling does nothing unless the service is disabled or manual; with sstAuto or
            // sstAutoDelayed it returns no error and does not start the service.
            if (startType != sstDisabled && startType != sstManual) return {};
            // Short-circuit: when the start type cannot be set to automatic, no start is tried.
            if (!AManager.ChangeServiceStartType(sstAuto) || AManager.ServiceStart() != srSucceeded) return failed();
            AManager.WaitForStatus(ssRunning, kWaitSeconds);
            return {};
        case kDisable: {
            if (startType == sstDisabled) return {};
            // The refusal is checked before stopping, so a service that must stay is never
            // stopped.
            if (std::string refusal = DisableDnsClientServiceRefusal(FControl, FSystemRoot); !refusal.empty())
                return refusal;
            // The stop's result is ignored: the start type is set to disabled even if the stop
            // failed or the wait ran out.
            AManager.ServiceStop();
            AManager.WaitForStatus(ssStopped, kWaitSeconds);
            return AManager.ChangeServiceStartType(sstDisabled) ? std::string() : failed();
        }
        case kStart:
            if (AManager.ServiceStart() != srSucceeded) return failed();
            AManager.WaitForStatus(ssRunning, kWaitSeconds);
            return {};
        case kStop:
            if (AManager.ServiceStop() != srSucceeded) return failed();
            AManager.WaitForStatus(ssStopped, kWaitSeconds);
            return {};
        case kResume:
            if (AManager.ServiceContinue() != srSucceeded) return failed();
            AManager.WaitForStatus(ssRunning, kWaitSeconds);
            return {};
        // kRefresh and any unknown code change nothing.
        default: return {};
    }
}

void TDnsClientWorker::Execute(TTaskContext& AContext) {
    TDnsClientOperationResult result;
    TVellServiceManager manager(FControl, FSleep);
    manager.SetStopToken(AContext.StopToken());
    const bool opened = manager.OpenServiceManager("") && manager.OpenService(kDnsCacheServiceName);
    // Without full access, the change is skipped silently and the request ends as a plain reading
    // with no error.
    if (FAction != kRefresh && opened && manager.HasFullAccess()) result.Error = Change(manager);

    // A service that cannot be read is told as an error, so that the owner does not wait forever.
    TServiceStatus status = ssUnknown;
    if (!opened || !manager.GetServiceStatus(status)) {
        // An error from the change is kept in preference to the read error.
        if (result.Error.empty()) result.Error = manager.LastError();
    } else {
        result.ServiceStart = manager.GetServiceStartType();
        if (result.ServiceStart == sstUnknown && result.Error.empty()) result.Error = manager.LastError();
        // Any error leaves ServiceStatus at ssUnknown, so a result carries either an error or a
        // state; ServiceStart may still hold what was read.
        if (result.Error.empty()) result.ServiceStatus = status;
    }
    if (!AContext.IsCancelled()) AContext.Send(kResultMessage, result);
}

TDNSClientController::TDNSClientController(std::shared_ptr<ITaskDispatcher> ADispatcher,
                                           std::shared_ptr<IServiceControl> AControl, std::string ASystemRoot,
                                           TServiceSleep ASleep)
    : FDispatcher(std::move(ADispatcher)),
      FControl(std::move(AControl)),
      FSystemRoot(std::move(ASystemRoot)),
      FSleep(std::move(ASleep)) {}

TDNSClientController::~TDNSClientController() = default;

void TDNSClientController::Refresh() { Run(kRefresh, dcoRefresh); }
void TDNSClientController::StartService() { Run(kStart, dcoStart); }
void TDNSClientController::StopService() { Run(kStop, dcoStop); }
void TDNSClientController::ResumeService() { Run(kResume, dcoResume); }
void TDNSClientController::DisableService() { Run(kDisable, dcoDisable); }
void TDNSClientController::EnableService() { Run(kEnable, dcoEnable); }

bool TDNSClientController::HasFullAccess() {
    return DnsClientServiceHasFullAccess(FControl);
}

// The handlers capture this, and the task's end resets FDnsCacheTask, which is what lets the next
// request through.
void TDNSClientController::Run(int ACode, TDNSClientServiceAction AAction) {
    if (FDnsCacheTask) return;
    FDnsCacheTask = std::make_unique<TTask>(
        FDispatcher, std::make_unique<TDnsClientWorker>(ACode, FControl, FSystemRoot, FSleep),
        TTaskHandlers{[this](const TTaskMessage& AMessage) { HandleMessage(AMessage); },
                      [this](const TTaskEnd&) { FDnsCacheTask.reset(); }});
    // Called after the task exists, so Busy() is already true inside the handler.
    if (TDnsBeginActionEvent handler = OnBeginAction) handler(*this, AAction);
}

// Handlers are copied before they run: they may replace themselves or start the next request.
void TDNSClientController::HandleMessage(const TTaskMessage& AMessage) {
    // Messages with any other code are ignored.
    if (AMessage.Code != TDnsClientWorker::kResultMessage) return;
    const auto result = std::any_cast<TDnsClientOperationResult>(AMessage.Value);
    // On error only OnError runs; OnActionResult gets no call for that request.
    if (!result.Error.empty()) {
        if (TDnsErrorEvent handler = OnError) handler(*this, result.Error);
        return;
    }
    if (TDnsActionResultEvent handler = OnActionResult)
        handler(*this, DNSClientServiceStateOf(result.ServiceStatus), result.ServiceStart);
}

}  // namespace lodestar
