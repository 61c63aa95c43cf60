/*
 * Tests the hosts-file texts the Linux platform supplies. Every set of lines must keep localhost,
 * the IPv6 loopback and multicast names and the machine's own name resolving. The placeholder must
 * open with its two marker comments, and a machine name that cannot stand as a single hosts-line
 * field is left out.
 */
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/linux/LinuxPlatform.h"

namespace lodestar {
namespace {

// Matches whole lines exactly, so a line with extra names or spacing does not count.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(HostsTexts, EveryTextKeepsLocalNamesResolving) {
    auto texts = MakeLinuxHostsTexts("workstation");
    for (const auto& lines : {texts->PlaceholderLines(), texts->DefaultLines(), texts->StockLines()}) {
        for (const char* line :
             {"127.0.0.1 localhost", "127.0.1.1 workstation", "::1 localhost ip6-localhost ip6-loopback",
              "ff02::1 ip6-allnodes", "ff02::2 ip6-allrouters"}) {
            EXPECT_TRUE(Contains(lines, line)) << line;
        }
    }
    auto placeholder = texts->PlaceholderLines();
    ASSERT_GE(placeholder.size(), 2u);
    EXPECT_EQ(placeholder[0], "# Lodestar");
    EXPECT_EQ(placeholder[1], "# Disabled Hosts File");
}

TEST(HostsTexts, HostNameThatCannotStandInALineIsLeftOut) {
    // Each name is empty or holds whitespace, a hash or a line break, any of which would break the
    // machine-name line or turn it into a comment.
    for (std::string name : {"", "two words", "tab\there", "hash#name", "line\nbreak"}) {
        for (const auto& line : MakeLinuxHostsTexts(name)->StockLines()) {
            // rfind at position 0 is a prefix test: no stock line may start with 127.0.1.1.
            EXPECT_NE(line.rfind("127.0.1.1", 0), 0u) << name;
        }
    }
}

TEST(HostsTexts, PlatformNamesThisMachine) {
    char buffer[256] = {};
    // Passing one byte less than the buffer keeps a terminating zero even if the name is
    // truncated.
    ASSERT_EQ(gethostname(buffer, sizeof buffer - 1), 0);
    std::string name = LocalHostName();
    // LocalHostName gives an empty string for a name that cannot stand in a hosts line, and the
    // test then skips.
    if (name.empty()) GTEST_SKIP() << "this machine's host name cannot stand in a hosts line";
    EXPECT_EQ(name, buffer);
    EXPECT_TRUE(Contains(MakeLinuxPlatform("/tmp").HostsTexts->StockLines(), "127.0.1.1 " + name));
}

}  // namespace
}  // namespace lodestar
