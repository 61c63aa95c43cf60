/*
 * Every call works on one TFakeService under FLock; reads fail with ReadError, changes with
 * ChangeError, and status, start-type and change calls are logged in order. Set replaces the whole
 * service at once.
 */
#include "platform/fake/FakeServiceControl.h"

namespace lodestar {

void TFakeServiceControl::Set(TFakeService AService) {
    std::lock_guard lock(FLock);
    FService = std::move(AService);
}

TFakeService TFakeServiceControl::Get() const {
    std::lock_guard lock(FLock);
    return FService;
}

std::vector<std::string> TFakeServiceControl::Calls() const {
    std::lock_guard lock(FLock);
    return FCalls;
}

std::string TFakeServiceControl::FindDnsCacheService(std::string& AError) {
    std::lock_guard lock(FLock);
    // With a read error the name comes back empty, as when the system cannot be asked; otherwise
    // an empty Name means no service is installed.
    if (!FService.ReadError.empty()) AError = FService.ReadError;
    return FService.ReadError.empty() ? FService.Name : std::string();
}

bool TFakeServiceControl::HasFullAccess(const std::string&) {
    std::lock_guard lock(FLock);
    return FService.FullAccess;
}

bool TFakeServiceControl::GetStatus(const std::string&, TServiceStatus& AStatus, std::string& AError) {
    std::lock_guard lock(FLock);
    FCalls.push_back("status");
    if (!FService.ReadError.empty()) {
        AError = FService.ReadError;
        return false;
    }
    AStatus = FService.Status;
    return true;
}

bool TFakeServiceControl::GetStartType(const std::string&, TVellServiceStartType& AStartType, std::string& AError) {
    std::lock_guard lock(FLock);
    FCalls.push_back("start-type");
    if (!FService.ReadError.empty()) {
        AError = FService.ReadError;
        return false;
    }
    AStartType = FService.StartType;
    return true;
}

// The caller must hold FLock. The call is logged even when it fails, so Calls also shows refused
// changes.
bool TFakeServiceControl::Change(const std::string& call, std::string& AError) {
    FCalls.push_back(call);
    if (FService.ChangeError.empty()) return true;
    AError = FService.ChangeError;
    return false;
}

TVellServiceReturn TFakeServiceControl::Start(const std::string&, std::string& AError) {
    std::lock_guard lock(FLock);
    if (!Change("start", AError)) return srFailed;
    FService.Status = ssRunning;
    return srSucceeded;
}

TVellServiceReturn TFakeServiceControl::Stop(const std::string&, std::string& AError) {
    std::lock_guard lock(FLock);
    if (!Change("stop", AError)) return srFailed;
    // With IgnoresStop the stop reports success while Status stays as it was.
    if (!FService.IgnoresStop) FService.Status = ssStopped;
    return srSucceeded;
}

bool TFakeServiceControl::SetStartType(const std::string&, TVellServiceStartType AStartType, std::string& AError) {
    std::lock_guard lock(FLock);
    // The logged number is the enum's value: sstManual logs "set-start-type 2".
    if (!Change("set-start-type " + std::to_string(AStartType), AError)) return false;
    // sstUnknown is logged and fails without setting AError, leaving StartType unchanged.
    if (AStartType == sstUnknown) return false;
    // A delayed start is stored as plain automatic, so reading back after sstAutoDelayed gives
    // sstAuto.
    FService.StartType = AStartType == sstAutoDelayed ? sstAuto : AStartType;
    return true;
}

}  // namespace lodestar
