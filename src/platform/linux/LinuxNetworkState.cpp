/*
 * Answers two network questions. IsOnline parses the kernel's IPv4 and IPv6 routing tables under
 * /proc, looking for a default route that is not on loopback. Connectivity asks NetworkManager
 * over D-Bus for its Connectivity property. Each call opens its own connection from the stored bus
 * address.
 */
#include "platform/NetworkState.h"

#include "lib/base/FileContent.h"
#include "lib/base/TextUtils.h"
#include "platform/linux/SdBus.h"

namespace lodestar {
namespace {

// The white-space separated fields of a line.
std::vector<std::string_view> Fields(std::string_view ALine) {
    std::vector<std::string_view> fields;
    TWhitespaceTokens tokens(ALine);
    std::string_view field;
    while (tokens.Next(field)) fields.push_back(field);
    return fields;
}

class TLinuxNetworkState final : public INetworkState {
  public:
    explicit TLinuxNetworkState(TBusAddress ABus) : FBus(std::move(ABus)) {}

    bool IsOnline() const override {
        // A table that cannot be read counts as empty, so it contributes no default route.
        return HasDefaultRoute(ReadFileContent("/proc/net/route").value_or(""),
                               ReadFileContent("/proc/net/ipv6_route").value_or(""));
    }

    TNetworkConnectivity Connectivity() const override {
        TBusConnection bus(FBus);
        if (!bus.Connected()) return ncUnknown;
        TBusError error;
        const TBusMessage reply = bus.Call(
            {"org.freedesktop.NetworkManager", "/org/freedesktop/NetworkManager", "org.freedesktop.DBus.Properties",
             "Get"},
            [](sd_bus_message* m) {
                return sd_bus_message_append(m, "ss", "org.freedesktop.NetworkManager", "Connectivity");
            },
            error);
        std::uint32_t value = ncUnknown;
        // The property comes as a variant holding a uint32; a failed call, an unreadable reply or
        // a number above ncFull all give ncUnknown.
        if (!reply || sd_bus_message_read(reply.get(), "v", "u", &value) < 0 || value > ncFull) return ncUnknown;
        return static_cast<TNetworkConnectivity>(value);
    }

  private:
    TBusAddress FBus;
};

}  // namespace

bool HasDefaultRoute(std::string_view AIpv4Routes, std::string_view AIpv6Routes) {
    // "Iface Destination Gateway Flags RefCnt Use Metric Mask ...": the header first, then one
    // route a line; a default route has destination and mask 0.
    const std::vector<std::string> v4 = SplitTextLines(AIpv4Routes);
    // Starts at 1 to skip the header line.
    for (std::size_t i = 1; i < v4.size(); ++i) {
        const auto fields = Fields(v4[i]);
        // For example, "eth0 00000000 0101A8C0 0003 0 0 100 00000000" has destination and mask
        // 00000000 on a real interface, so it is a default route.
        if (fields.size() >= 8 && fields[0] != "lo" && fields[1] == "00000000" && fields[7] == "00000000") return true;
    }
    // "destination prefix-length source ... interface": no header; a default route is ::/0.
    for (const std::string& line : SplitTextLines(AIpv6Routes)) {
        const auto fields = Fields(line);
        // The destination is 32 hex zeros (::), fields[1] is the prefix length "00", and fields[9]
        // is the interface name.
        if (fields.size() >= 10 && fields[0] == std::string(32, '0') && fields[1] == "00" && fields[9] != "lo")
            return true;
    }
    return false;
}

std::shared_ptr<INetworkState> MakeLinuxNetworkState(TBusAddress ABus) {
    return std::make_shared<TLinuxNetworkState>(std::move(ABus));
}

std::shared_ptr<INetworkState> MakeLinuxNetworkState() {
    return MakeLinuxNetworkState(TBusAddress::SystemBus());
}

}  // namespace lodestar
