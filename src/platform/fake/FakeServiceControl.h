#pragma once
// A caching service in memory, for the code above the platform: its state changes at once on
// start and stop (unless told to hang), and every call is counted.

#include <mutex>
#include <string>
#include <vector>

#include "platform/ServiceControl.h"

namespace lodestar {

struct TFakeService {
    std::string Name = "systemd-resolved";  // empty: no caching service is installed
    TServiceStatus Status = ssRunning;
    TVellServiceStartType StartType = sstAuto;
    bool FullAccess = true;
    std::string ReadError = {};  // when set, every read fails with it
    std::string ChangeError = {};  // when set, every start, stop and start-type change fails with it
    bool IgnoresStop = false;  // a stop is accepted but the service keeps running
};

class TFakeServiceControl final : public IServiceControl {
  public:
    void Set(TFakeService AService);
    TFakeService Get() const;
    // "status", "start-type", "start", "stop", "set-start-type <n>" in the order called.
    std::vector<std::string> Calls() const;

    std::string FindDnsCacheService(std::string& AError) override;
    bool HasFullAccess(const std::string& AService) override;
    bool GetStatus(const std::string& AService, TServiceStatus& AStatus, std::string& AError) override;
    bool GetStartType(const std::string& AService, TVellServiceStartType& AStartType, std::string& AError) override;
    TVellServiceReturn Start(const std::string& AService, std::string& AError) override;
    TVellServiceReturn Stop(const std::string& AService, std::string& AError) override;
    bool SetStartType(const std::string& AService, TVellServiceStartType AStartType, std::string& AError) override;

  private:
    bool Change(const std::string& call, std::string& AError);

    mutable std::mutex FLock;
    TFakeService FService;
    std::vector<std::string> FCalls;
};

}  // namespace lodestar
