#include "platform/NetworkState.h"

#include <gtest/gtest.h>

namespace lodestar {
namespace {

TEST(NetworkStateTest, ADefaultRouteOutsideLoopbackIsOnline) {
    const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n";
    const std::string zeros(32, '0');
    struct TCase {
        std::string V4;
        std::string V6;
        bool Online;
    };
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

}  // namespace
}  // namespace lodestar
