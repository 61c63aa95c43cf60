/*
 * Wraps the platform's service control with the state of one open service. OpenServiceManager must
 * succeed before OpenService. Any action taken with no service open fails without calling the
 * control. The other actions forward to the control with the open name and leave the control's
 * error in FLastError. Waiting polls the status through an injected sleep, which the stop token
 * set by SetStopToken can cut short.
 */
#include "system/VellServiceManager.h"

#include <condition_variable>
#include <mutex>

namespace lodestar {

TServiceSleep RealServiceSleep() {
    // The predicate is never true and nothing notifies the local condition, so the wait ends only
    // when the duration runs out or the token asks to stop.
    return [](std::chrono::milliseconds ADuration, std::stop_token AToken) {
        std::mutex lock;
        std::condition_variable_any wake;
        std::unique_lock hold(lock);
        wake.wait_for(hold, AToken, ADuration, [] { return false; });
    };
}

TVellServiceManager::TVellServiceManager(std::shared_ptr<IServiceControl> AControl, TServiceSleep ASleep)
    : FControl(std::move(AControl)), FSleep(std::move(ASleep)) {}

bool TVellServiceManager::OpenServiceManager(const std::string& AMachineName) {
    // Once open, any machine name is accepted, because the check below is skipped.
    if (FManagerOpen) return true;
    if (!AMachineName.empty()) {
        FLastError = "Only the services of this machine can be managed.";
        return false;
    }
    FManagerOpen = true;
    FMachineName = AMachineName;
    return true;
}

bool TVellServiceManager::OpenService(const std::string& AServiceName) {
    // Closing first means a failed open leaves no service open.
    CloseService();
    if (!FManagerOpen) {
        FLastError = "The service manager is not open.";
        return false;
    }
    std::string error;
    // kDnsCacheServiceName is resolved by the control to the caching unit installed, while any
    // other name is used as given.
    FServiceName = AServiceName == kDnsCacheServiceName ? FControl->FindDnsCacheService(error) : AServiceName;
    // This message is used when the control reports no error text of its own.
    if (FServiceName.empty()) FLastError = error.empty() ? "No DNS caching service is installed." : error;
    return !FServiceName.empty();
}

void TVellServiceManager::CloseService() {
    FServiceName.clear();
}

void TVellServiceManager::CloseServiceManager() {
    CloseService();
    FManagerOpen = false;
}

bool TVellServiceManager::HasFullAccess() {
    return !FServiceName.empty() && FControl->HasFullAccess(FServiceName);
}

bool TVellServiceManager::GetServiceStatus(TServiceStatus& AStatus) {
    if (FServiceName.empty()) return false;
    return FControl->GetStatus(FServiceName, AStatus, FLastError);
}

TVellServiceStartType TVellServiceManager::GetServiceStartType() {
    TVellServiceStartType startType = sstUnknown;
    if (FServiceName.empty() || !FControl->GetStartType(FServiceName, startType, FLastError)) return sstUnknown;
    return startType;
}

bool TVellServiceManager::ChangeServiceStartType(TVellServiceStartType AStartType) {
    if (FServiceName.empty() || AStartType == sstUnknown) return false;
    return FControl->SetStartType(FServiceName, AStartType, FLastError);
}

TVellServiceReturn TVellServiceManager::ServiceStart() {
    return FServiceName.empty() ? srFailed : FControl->Start(FServiceName, FLastError);
}

TVellServiceReturn TVellServiceManager::ServiceStop() {
    return FServiceName.empty() ? srFailed : FControl->Stop(FServiceName, FLastError);
}

TVellServiceReturn TVellServiceManager::ServicePause() {
    FLastError = "The service cannot be paused.";
    return srFailed;
}

TVellServiceReturn TVellServiceManager::ServiceContinue() {
    FLastError = "The service cannot be paused.";
    return srFailed;
}

TVellServiceReturn TVellServiceManager::WaitForStatus(TServiceStatus AStatus, int AWaitSeconds) {
    return Wait(AStatus, true, AWaitSeconds);
}

TVellServiceReturn TVellServiceManager::WaitWhileStatus(TServiceStatus AStatus, int AWaitSeconds) {
    return Wait(AStatus, false, AWaitSeconds);
}

TVellServiceReturn TVellServiceManager::Wait(TServiceStatus AStatus, bool AEqual, int AWaitSeconds) {
    // With AWaitSeconds 10 there are 11 status reads and 10 sleeps, with none after the last read;
    // a negative count or a stop request gives srTimeout without a match.
    for (int poll = 0; poll <= AWaitSeconds && !FStop.stop_requested(); ++poll) {
        TServiceStatus status = ssUnknown;
        // A status that cannot be read counts as not matching, and polling goes on.
        if (GetServiceStatus(status) && (status == AStatus) == AEqual) return srSucceeded;
        if (poll < AWaitSeconds) FSleep(std::chrono::seconds(1), FStop);
    }
    return srTimeout;
}

}  // namespace lodestar
