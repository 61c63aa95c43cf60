/*
 * Tests the two views of the network. HasDefaultRoute reads IPv4 and IPv6 route tables in the
 * kernel's text form and reports online only for a default route on an interface other than
 * loopback. Connectivity reports the value a fake network manager publishes on a private bus.
 * Values the enumeration does not cover, a bus without a network manager and an unreachable bus
 * all give ncUnknown.
 */
#include "platform/NetworkState.h"

#include <gtest/gtest.h>

#include "support/PrivateBus.h"

namespace lodestar {
namespace {

TEST(NetworkStateTest, ADefaultRouteOutsideLoopbackIsOnline) {
    // The IPv4 table begins with this header row, which the parser must skip; the header alone
    // holds no route.
    const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n";
    const std::string zeros(32, '0');
    struct TCase {
        std::string V4;
        std::string V6;
        bool Online;
    };
    // A zero destination and mask on eth0 is a default route; a nonzero destination with a nonzero
    // mask is not; a zero destination on lo does not count. The IPv6 table likewise counts an
    // all-zero destination with prefix length 00 on wlan0 but not on lo.
    const TCase cases[] = {
        {header + "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\n", "", true},
        {header + "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\n", "", false},
        {header + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\n", "", false},
        {header, zeros + " 00 " + zeros + " 00 fe800000000000000000000000000001 00000400 00000001 00000000 00000003 wlan0\n", true},
        {header, zeros + " 00 " + zeros + " 00 " + zeros + " ffffffff 00000001 00000000 00200200 lo\n", false},
        {"", "", false},
    };
    for (const TCase& test : cases) EXPECT_EQ(HasDefaultRoute(test.V4, test.V6), test.Online) << test.V4 << test.V6;
}

TEST(NetworkStateTest, ConnectivityIsTheNetworkManagersOrUnknown) {
    TPrivateBus bus;
    TFakeServicesOptions withNetworkManager;
    withNetworkManager.NetworkManager = true;
    {
        // The block ends this fake network manager before the checks below, which need it gone.
        TFakeBusServices services(bus.Address(), withNetworkManager);
        const auto state = MakeLinuxNetworkState(bus.AsSystemBus());
        for (const std::uint32_t value : {0u, 1u, 2u, 3u, 4u}) {
            services.SetConnectivity(value);
            EXPECT_EQ(state->Connectivity(), static_cast<TNetworkConnectivity>(value));
        }
        services.SetConnectivity(17);  // a value of a later version
        EXPECT_EQ(state->Connectivity(), ncUnknown);
    }
    // No network manager on the bus, and no bus at all.
    TFakeBusServices others(bus.Address());
    EXPECT_EQ(MakeLinuxNetworkState(bus.AsSystemBus())->Connectivity(), ncUnknown);
    TBusAddress nowhere = bus.AsSystemBus();
    // A socket path that does not exist leaves no bus to reach, and the answer is still unknown.
    nowhere.Address = "unix:path=/nonexistent/bus";
    EXPECT_EQ(MakeLinuxNetworkState(nowhere)->Connectivity(), ncUnknown);
}

}  // namespace
}  // namespace lodestar
