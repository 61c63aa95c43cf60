#pragma once
// Whether the computer is connected: asked before an automatic update check, so that a check
// that cannot succeed is recorded as offline instead of failed.

#include <memory>
#include <string_view>

namespace lodestar {

class INetworkState {
  public:
    virtual ~INetworkState() = default;
    virtual bool IsOnline() const = 0;
};

// A default route on an interface other than loopback, in the texts of /proc/net/route and
// /proc/net/ipv6_route.
bool HasDefaultRoute(std::string_view AIpv4Routes, std::string_view AIpv6Routes);

// Online when the kernel's routing tables hold a default route.
std::shared_ptr<INetworkState> MakeLinuxNetworkState();

}  // namespace lodestar
