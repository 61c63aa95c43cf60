/*
 * Checks THostsIP, which parses an address text, keeps the text and classifies it into flags. Also
 * checks THostsIP equality and the numeric order of CompareHostsIP. The manager from
 * CreateHostsIPManager shares one object per valid address and counts the uses of each record.
 */
#include "core/HostsIP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace lodestar {
namespace {

// Returns a shared_ptr because IsEqual, CompareHostsIP and the manager take pointers.
// acceptInvalid defaults to true, so bad texts still make an object.
std::shared_ptr<THostsIP> Ip(std::string_view text, bool acceptInvalid = true) {
    auto ip = std::make_shared<THostsIP>();
    ip->SetIP(text, acceptInvalid);
    return ip;
}

TEST(HostsIP, ClassifiesAddressTexts) {
    using namespace std::string_view_literals;
    struct Case {
        std::string_view text;
        std::uint16_t flags;
    } cases[] = {
        {"0", 2},
        {"0.0.0.0", 2},
        {"127.0.0.1", 3},
        {"127.0.0.2", 4},
        {"10.1.2.3", 5},
        {"172.16.0.1", 5},
        {"172.31.255.255", 5},
        {"172.15.0.1", 63},
        {"172.32.0.1", 63},
        {"192.168.1.1", 5},
        {"255.255.255.255", 7},
        {"255.255.255.254", 63},
        {"224.0.0.1", 63},
        {"8.8.8.8", 63},
        {"::", 0x41},
        {"::1", 0x43},
        {"fe80::1", 0x45},
        {"febf::1", 0x45},
        {"fec0::1", 0x46},
        {"ff02::1", 0x47},
        {"ff10::1", 0x7F},
        {"fd00::1", 0x7F},
        {"::2", 0x7F},
        {"::ffff:1.2.3.4", 0x7F},
        {"localhost", 0x8000},
        {"1.2.3.4.5", 0x8000},
        {"#1", 0x8000},
        {"1.2.3", 0x8000},
        {" 1.2.3.4", 0x8000},
        {"", 0x8000},
        {"fe80::1%eth0", 0x8000},
        // Nothing after a zero byte may ride along on the address before it.
        {"1.2.3.4\0junk"sv, 0x8000},
        {"::1\0"sv, 0x8000},
        {"127.0.0.1\0"sv, 0x8000},
    };
    // With acceptInvalid true, every text is taken, even an invalid one. IsValidHostsIP must agree
    // with whether the expected flags lack kHostsIPInvalidFlag. The sv cases carry their zero byte
    // inside the view's length.
    for (const auto& c : cases) {
        THostsIP ip;
        EXPECT_TRUE(ip.SetIP(c.text, true)) << c.text;
        EXPECT_EQ(ip.GetFlags(), c.flags) << c.text;
        EXPECT_EQ(IsValidHostsIP(c.text), (c.flags & kHostsIPInvalidFlag) == 0) << c.text;
    }
}

TEST(HostsIP, CategoryQueries) {
    EXPECT_TRUE(Ip("127.0.0.2")->GetIsLoopback());
    EXPECT_TRUE(Ip("127.0.0.1")->GetIsLoopback());
    EXPECT_TRUE(Ip("::1")->GetIsLocalhost());
    EXPECT_TRUE(Ip("fec0::1")->GetIsPrivate());
    EXPECT_TRUE(Ip("fe80::1")->GetIsPrivate());
    EXPECT_TRUE(Ip("::")->GetIsUnspecified());
    EXPECT_TRUE(Ip("0")->GetIsUnspecified());
    EXPECT_TRUE(Ip("ff02::1")->GetIsBroadcastOrMulticast());
    EXPECT_TRUE(Ip("1.2.3.4")->GetIsPossibleHijack());
    EXPECT_TRUE(Ip("::1")->GetIsIPv6());
    EXPECT_TRUE(Ip("1.2.3.4")->GetIsIPv4());
    EXPECT_TRUE(THostsIP().GetUndefined());
    EXPECT_TRUE(IsIPv6TextSupported());
}

TEST(HostsIP, KeepsTextAndRefusesInvalidWithoutLeave) {
    THostsIP ip;
    // With acceptInvalid false, an invalid or empty text is refused, and the earlier text and
    // flags stay. SetAndValidateIP trims the spaces and keeps the text even though it is invalid.
    ASSERT_TRUE(ip.SetIP("0", false));
    EXPECT_EQ(ip.GetIP(), "0");
    EXPECT_FALSE(ip.SetIP("localhost", false));
    EXPECT_EQ(ip.GetIP(), "0");
    EXPECT_EQ(ip.GetFlags(), 2);
    EXPECT_FALSE(ip.SetIP("", false));
    ASSERT_TRUE(ip.SetAndValidateIP("  bogus "));
    EXPECT_EQ(ip.GetIP(), "bogus");
    EXPECT_TRUE(ip.GetInvalid());
    // An invalid address has no raw address pointer.
    EXPECT_EQ(ip.AsRaw()->GetIPPointer(), nullptr);
    ip.Reset();
    EXPECT_TRUE(ip.GetUndefined());
    EXPECT_EQ(ip.GetIP(), "");

    THostsIP copy;
    // Copying from another object follows the same acceptance rule as text, and a null source is
    // refused even when invalid input is allowed.
    EXPECT_FALSE(copy.SetIP(Ip("abc").get(), false));
    EXPECT_TRUE(copy.SetIP(Ip("abc").get(), true));
    EXPECT_TRUE(copy.GetInvalid());
    EXPECT_TRUE(copy.SetIP(Ip("::1").get(), false));
    // The copied ::1 compares equal to another spelling of the same address.
    EXPECT_TRUE(copy.IsEqual(Ip("0:0::1").get()));
    EXPECT_FALSE(copy.SetIP(static_cast<const IHostsIP*>(nullptr), true));
}

TEST(HostsIP, Equality) {
    EXPECT_TRUE(Ip("0")->IsEqual(Ip("0.0.0.0").get()));
    EXPECT_TRUE(Ip("abc")->IsEqual(Ip("ABC").get()));
    EXPECT_FALSE(Ip("abc")->IsEqual(Ip("1.2.3.4").get()));
    EXPECT_FALSE(Ip("1.2.3.4")->IsEqual(Ip("1.2.3.5").get()));
    EXPECT_FALSE(Ip("1.2.3.4")->IsEqual(nullptr));
    EXPECT_TRUE(Ip("::1")->IsEqual(Ip("0:0:0:0:0:0:0:1").get()));
}

// Addresses sort by their numbers, as people read them: 1.2.3.4 before 1.2.3.200 and 10.0.0.1.
TEST(HostsIP, OrderIsNumericWithIPv4First) {
    // Invalid text sorts first, then IPv4 by number, then IPv6. The objects are added in reverse
    // order, so the sort must produce this order itself.
    const std::vector<std::string> sorted = {"bad",      "0.0.0.0",         "1.2.3.4", "1.2.3.200",
                                             "10.0.0.1", "255.255.255.255", "::",      "::1",
                                             "fe80::1",  "ff02::1"};
    std::vector<std::shared_ptr<THostsIP>> ips;
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) ips.push_back(Ip(*it));
    std::sort(ips.begin(), ips.end(),
              [](const auto& a, const auto& b) { return CompareHostsIP(a.get(), b.get()) < 0; });
    std::vector<std::string> texts;
    for (const auto& ip : ips) texts.push_back(ip->GetIP());
    EXPECT_EQ(texts, sorted);
    EXPECT_EQ(CompareHostsIP(Ip("0").get(), Ip("0.0.0.0").get()), 0);
    EXPECT_EQ(CompareHostsIP(nullptr, Ip("1.1.1.1").get()), -1);
    EXPECT_EQ(CompareHostsIP(Ip("1.1.1.1").get(), nullptr), 1);
    EXPECT_EQ(CompareHostsIP(nullptr, nullptr), 0);
}

TEST(HostsIPManager, InternsEqualAddressesAndCountsUses) {
    auto manager = CreateHostsIPManager();
    auto first = manager->AddIP("0.0.0.0", false);
    auto second = manager->AddIP("0", false);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);  // the first object added is the shared one
    EXPECT_EQ(second->GetIP(), "0.0.0.0");
    EXPECT_EQ(manager->FindRecord(first.get())->GetRefCount(), 2);
    // Invalid text is refused unless allowed. When allowed, an object comes back but no record is
    // made, so the count stays at 1.
    EXPECT_EQ(manager->AddIP("nope", false), nullptr);
    auto invalid = manager->AddIP("nope", true);
    ASSERT_TRUE(invalid);
    EXPECT_TRUE(invalid->GetInvalid());
    EXPECT_EQ(manager->CountRecords(), 1u);  // only valid addresses are shared

    auto v6 = manager->AddIP(Ip("::1"));
    EXPECT_EQ(manager->AddIP("0::1", false), v6);
    EXPECT_EQ(manager->CountRecords(), 2u);

    // Each RemoveIP takes one use off the count. At zero the record is gone, and a further
    // RemoveIP does nothing.
    manager->RemoveIP(first.get());
    EXPECT_EQ(manager->FindRecord(first.get())->GetRefCount(), 1);
    manager->RemoveIP(first.get());
    EXPECT_EQ(manager->FindRecord(first.get()), nullptr);
    manager->RemoveIP(first.get());  // gone: nothing happens
    manager->Clear();
    EXPECT_EQ(manager->CountRecords(), 0u);
}

}  // namespace
}  // namespace lodestar
