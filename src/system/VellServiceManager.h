#pragma once
// A thin hold on one system service: open it, read its state and start type, start, stop and
// reconfigure it, and wait for a state. The platform's service control does the work; this keeps
// which service is open and polls once a second while waiting.

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "platform/ServiceControl.h"

namespace lodestar {

// The name that stands for the caching service, whichever the system runs.
inline constexpr const char* kDnsCacheServiceName = "Dnscache";

// Sleeps for the time given, or less when the token asks to stop.
using TServiceSleep = std::function<void(std::chrono::milliseconds, std::stop_token)>;
TServiceSleep RealServiceSleep();

class TVellServiceManager {
  public:
    explicit TVellServiceManager(std::shared_ptr<IServiceControl> AControl, TServiceSleep ASleep = RealServiceSleep());

    // Only this machine ("") can be managed.
    bool OpenServiceManager(const std::string& AMachineName);
    // kDnsCacheServiceName opens the caching service the system runs; another name that unit.
    // False, with LastError, when there is none.
    bool OpenService(const std::string& AServiceName);
    void CloseService();
    void CloseServiceManager();

    const std::string& MachineName() const { return FMachineName; }
    const std::string& ServiceName() const { return FServiceName; }
    const std::string& LastError() const { return FLastError; }
    bool HasFullAccess();

    bool GetServiceStatus(TServiceStatus& AStatus);
    // sstUnknown when it cannot be read.
    TVellServiceStartType GetServiceStartType();
    bool ChangeServiceStartType(TVellServiceStartType AStartType);

    TVellServiceReturn ServiceStart();
    TVellServiceReturn ServiceStop();
    // Services here cannot be paused.
    TVellServiceReturn ServicePause();
    TVellServiceReturn ServiceContinue();

    // Poll once a second, at most AWaitSeconds + 1 times, until the state is (or is no longer)
    // AStatus; srTimeout when it did not happen or the stop token asked to stop.
    TVellServiceReturn WaitForStatus(TServiceStatus AStatus, int AWaitSeconds);
    TVellServiceReturn WaitWhileStatus(TServiceStatus AStatus, int AWaitSeconds);

    void SetStopToken(std::stop_token AToken) { FStop = std::move(AToken); }

  private:
    TVellServiceReturn Wait(TServiceStatus AStatus, bool AEqual, int AWaitSeconds);

    std::shared_ptr<IServiceControl> FControl;
    TServiceSleep FSleep;
    std::stop_token FStop;
    bool FManagerOpen = false;
    std::string FMachineName;
    std::string FServiceName;  // the open service, or empty
    std::string FLastError;
};

}  // namespace lodestar
