#pragma once
// Whether the computer is connected: asked before an automatic update check, so that a check
// that cannot succeed is recorded as offline instead of failed, and by the troubleshooting checks.

#include <memory>
#include <string_view>

#include "platform/linux/LinuxBus.h"

namespace lodestar {

// NetworkManager's own values of its Connectivity property.
enum TNetworkConnectivity { ncUnknown = 0, ncNone = 1, ncPortal = 2, ncLimited = 3, ncFull = 4 };

class INetworkState {
  public:
    virtual ~INetworkState() = default;
    virtual bool IsOnline() const = 0;
    // What the network manager knows of the connection; ncUnknown where none runs or answers.
    virtual TNetworkConnectivity Connectivity() const { return ncUnknown; }
};

// A default route on an interface other than loopback, in the texts of /proc/net/route and
// /proc/net/ipv6_route.
bool HasDefaultRoute(std::string_view AIpv4Routes, std::string_view AIpv6Routes);

// Online when the kernel's routing tables hold a default route; the connectivity is
// NetworkManager's on the system bus, or on ABus (never started by asking).
std::shared_ptr<INetworkState> MakeLinuxNetworkState();
std::shared_ptr<INetworkState> MakeLinuxNetworkState(TBusAddress ABus);

}  // namespace lodestar
