// The Linux hosts policy: the system's rule, and IPv6 as the kernel lists it.

#include <gtest/gtest.h>

#include "platform/linux/LinuxPlatform.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

TEST(LinuxHostsPolicyTest, FollowsTheSystemsRuleAndTheKernelsIPv6) {
    TTempFolder root;
    const auto policy = MakeLinuxHostsPolicy(root.Path().string() + "/", "box");
    EXPECT_FALSE(policy->ImportLocalhostFromSources());
    EXPECT_TRUE(policy->EnsureLocalhost());
    EXPECT_TRUE(policy->FixedSystemEncoding());
    EXPECT_EQ(policy->MachineName(), "box");
    EXPECT_FALSE(policy->IPv6Available());  // no file
    root.Write("proc/net/if_inet6", "");
    EXPECT_FALSE(policy->IPv6Available());  // no address
    root.Write("proc/net/if_inet6", "00000000000000000000000000000001 01 80 10 80       lo\n");
    EXPECT_TRUE(policy->IPv6Available());
}

}  // namespace
}  // namespace lodestar
