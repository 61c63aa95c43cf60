#pragma once
// A message bus of one test's own: a dbus-daemon on a socket in a temporary folder, open to every
// user, and fake system and desktop services on it, served by sd-bus on a thread. The real client
// code talks to them exactly as it would to the machine's.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/LinuxBus.h"
#include "support/TempFolder.h"

namespace lodestar {

class TPrivateBus {
  public:
    TPrivateBus();  // a test that cannot start it fails
    ~TPrivateBus();
    TPrivateBus(const TPrivateBus&) = delete;
    TPrivateBus& operator=(const TPrivateBus&) = delete;

    const std::string& Address() const { return FAddress; }
    // This bus in the part of the system bus (or the session bus), with a short time-out so that
    // a silent service does not hold a test for long.
    TBusAddress AsSystemBus() const;
    TBusAddress AsSessionBus() const;

  private:
    TTempFolder FFolder;
    pid_t FDaemon = -1;
    std::string FAddress;
};

// How the fake services answer the calls that need rights (flushing, jobs, unit files).
enum TFakeAnswer {
    fanAllow,                     // carried out
    fanAllowOnlyInteractive,      // refused unless the caller allows interactive authorisation
    fanRefuse,                    // refused
    fanFail,                      // a plain failure
    fanSilent,                    // never answered
};

struct TFakeUnit {
    std::string LoadState = "loaded";
    std::string ActiveState = "inactive";
    std::string UnitFileState = "disabled";
    bool IgnoresJobs = false;  // start and stop are accepted but change nothing
};

struct TFakeServicesOptions {
    bool Resolved = true;       // org.freedesktop.resolve1
    bool Systemd = true;        // org.freedesktop.systemd1
    bool PolicyKit = true;      // org.freedesktop.PolicyKit1
    bool Notifications = true;  // org.freedesktop.Notifications
    bool NetworkManager = false;  // org.freedesktop.NetworkManager (its Connectivity property)
};

class TFakeBusServices {
  public:
    TFakeBusServices(const std::string& AAddress, TFakeServicesOptions AOptions = {});
    ~TFakeBusServices();
    TFakeBusServices(const TFakeBusServices&) = delete;
    TFakeBusServices& operator=(const TFakeBusServices&) = delete;

    void SetAnswer(TFakeAnswer AAnswer);
    void SetUnit(const std::string& AUnit, TFakeUnit AState);
    TFakeUnit Unit(const std::string& AUnit) const;  // not-found when never set
    // The polkit actions granted without interaction.
    void Grant(const std::string& AAction);
    void SetNotificationsSilent(bool ASilent);
    // The network manager's Connectivity value (4, full, at first).
    void SetConnectivity(std::uint32_t AValue);

    // The calls served so far, such as "FlushCaches", "StopUnit nscd.service",
    // "Notify Lodestar 0 <title> <text>".
    std::vector<std::string> Calls() const;
    void ClearCalls();

    struct TState;

  private:
    std::unique_ptr<TState> FState;
    std::jthread FThread;
};

}  // namespace lodestar
