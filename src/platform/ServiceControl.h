#pragma once
// The one system service that caches names in front of the hosts file: its state, its start
// type, starting and stopping it. On Linux it is a systemd unit; the caller finds it once and
// then names it in every call, so that a stopped unit is not swapped for another mid-way.

#include <string>

namespace lodestar {

enum TVellServiceStartType { sstUnknown, sstDisabled, sstManual, sstAuto, sstAutoDelayed };
enum TVellServiceReturn { srSucceeded, srFailed, srTimeout };

// The service states, numbered as the service control manager numbers them.
enum TServiceStatus : unsigned {
    ssUnknown = 0,
    ssStopped = 1,
    ssStartPending = 2,
    ssStopPending = 3,
    ssRunning = 4,
    ssContinuePending = 5,
    ssPausePending = 6,
    ssPaused = 7,
};

class IServiceControl {
  public:
    virtual ~IServiceControl() = default;

    // The first active of the caching services, else the first that is installed; empty when
    // none is, or (with AError) when the system cannot be asked.
    virtual std::string FindDnsCacheService(std::string& AError) = 0;

    // Whether this process may start, stop and reconfigure the service without asking anyone.
    virtual bool HasFullAccess(const std::string& AService) = 0;

    // False with AError when the service cannot be read.
    virtual bool GetStatus(const std::string& AService, TServiceStatus& AStatus, std::string& AError) = 0;
    virtual bool GetStartType(const std::string& AService, TVellServiceStartType& AStartType, std::string& AError) = 0;

    // The request is queued; the state follows later. A refusal says that administrator rights are
    // needed.
    virtual TVellServiceReturn Start(const std::string& AService, std::string& AError) = 0;
    virtual TVellServiceReturn Stop(const std::string& AService, std::string& AError) = 0;
    // sstUnknown fails; the automatic kinds are one.
    virtual bool SetStartType(const std::string& AService, TVellServiceStartType AStartType, std::string& AError) = 0;
};

}  // namespace lodestar
