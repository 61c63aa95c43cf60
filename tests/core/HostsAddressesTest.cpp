/*
 * Tests two list edits on hosts item lists. `ReplaceIPs` swaps one address for another in the
 * entries of a given file tag, skipping lines that name localhost. `EnsureLocalhostEntries` adds a
 * loopback localhost entry only where an enabled one is missing. Addresses are matched as parsed
 * values, not as text.
 */
#include "core/HostsAddresses.h"

#include <gtest/gtest.h>

#include "support/HostsListTesting.h"

namespace lodestar {
namespace {

TEST(HostsAddresses, ReplaceIPsTouchesOnlyEntriesOfTheGivenFilesWithoutLocalhost) {
    THostsItemList list;
    Fill(list, {"0.0.0.0 mine.example", "0.0.0.0 theirs.example", "0.0.0.0 localhost theirs2.example",
                "#0.0.0.0 disabled.example", "0.0.0.1 other.example", "0:0:0:0:0:0:0:0 six.example"});
    int tag = 0;
    // The first line gets tag 0 and the rest tag 1, so a replace for tag 1 must leave the first
    // line alone.
    for (THostsLine* line : list) line->SetTag(tag++ == 0 ? 0 : 1);
    // An invalid new address makes the call fail and changes no line.
    EXPECT_FALSE(ReplaceIPs(list, "0.0.0.0", "not an address", 1));
    EXPECT_EQ(Lines(list)[1], "0.0.0.0 theirs.example");
    // Disabled entries are rewritten too. The line holding localhost and lines with other
    // addresses are not.
    EXPECT_TRUE(ReplaceIPs(list, "0.0.0.0", "127.0.0.1", 1));
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"0.0.0.0 mine.example", "127.0.0.1 theirs.example",
                                                     "0.0.0.0 localhost theirs2.example", "#127.0.0.1 disabled.example",
                                                     "0.0.0.1 other.example", "0:0:0:0:0:0:0:0 six.example"}));
    // Addresses are compared as parsed, not as written.
    EXPECT_TRUE(ReplaceIPs(list, "::", "::1", 1));
    // "::" matches the all-zero address written out in full.
    EXPECT_EQ(Lines(list).back(), "::1 six.example");
}

TEST(HostsAddresses, LocalhostEntriesAreAddedOnlyWhereMissing) {
    const struct {
        std::vector<std::string> Lines;
        bool IPv6;
        std::vector<std::string> Expected;
    } cases[] = {
        {{"0.0.0.0 a"}, true, {"127.0.0.1 localhost", "::1 localhost", "0.0.0.0 a"}},
        {{"0.0.0.0 a"}, false, {"127.0.0.1 localhost", "0.0.0.0 a"}},
        {{"0.0.0.0 a", "127.0.0.1 localhost"}, true, {"0.0.0.0 a", "127.0.0.1 localhost", "::1 localhost"}},
        {{"#127.0.0.1 localhost", "::1 localhost"}, true, {"127.0.0.1 localhost", "#127.0.0.1 localhost", "::1 localhost"}},
        {{"127.0.0.1 localhost", "::1 ip6-localhost localhost"}, true, {"127.0.0.1 localhost", "::1 ip6-localhost localhost"}},
        // Only "localhost" itself at the loopback address counts, however the address is written.
        {{"127.0.0.1 localhost.localdomain", "0.0.0.0 localhost", "0:0:0:0:0:0:0:1 LocalHost"}, true,
         {"127.0.0.1 localhost", "127.0.0.1 localhost.localdomain", "0.0.0.0 localhost", "0:0:0:0:0:0:0:1 localhost"}},
        {{"::1 localhost", "127.0.0.2 localhost"}, true, {"127.0.0.1 localhost", "::1 localhost", "127.0.0.2 localhost"}},
    };
    // The whole line list is compared, so both the position of any added entry and any rewriting
    // of an existing one are checked.
    for (const auto& c : cases) {
        THostsItemList list;
        Fill(list, c.Lines);
        EnsureLocalhostEntries(list, c.IPv6);
        EXPECT_EQ(Lines(list), c.Expected);
    }
}

}  // namespace
}  // namespace lodestar
