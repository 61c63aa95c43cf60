// Desktop notices against a fake notification server on a private bus.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <sstream>

#include "platform/linux/LinuxPlatform.h"
#include "support/PrivateBus.h"

namespace lodestar {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Notifies and hands back the answer as a future.
std::future<bool> Notify(IDesktopNotifier& notifier, const std::string& title, const std::string& text) {
    auto promise = std::make_shared<std::promise<bool>>();
    std::future<bool> shown = promise->get_future();
    notifier.Notify(title, text, [promise](bool value) { promise->set_value(value); });
    return shown;
}

TEST(DesktopNotifierTest, NoticesReplaceTheLastOneAndAreCut) {
    TPrivateBus bus;
    TFakeBusServices services(bus.Address());
    std::ostringstream errors;
    auto notifier = MakeLinuxDesktopNotifier(bus.AsSessionBus(), errors);
    EXPECT_TRUE(Notify(*notifier, "Found new updates for the hosts file.", "").get());
    const std::string longTitle = std::string(62, 't') + "\xF0\x9F\x98\x80";  // the emoji takes two units
    EXPECT_TRUE(Notify(*notifier, longTitle, std::string(300, 'x')).get());
    EXPECT_THAT(services.Calls(), ElementsAre("Notify Lodestar 0 Found new updates for the hosts file. ",
                                              "Notify Lodestar 1 " + std::string(62, 't') + " " + std::string(255, 'x')));
    EXPECT_EQ(errors.str(), "");
}

TEST(DesktopNotifierTest, NoServerOrAHungOneIsNotShownAndToldOnce) {
    TPrivateBus bus;
    std::ostringstream errors;
    {
        TFakeBusServices services(bus.Address(), {.Resolved = false, .Systemd = false, .PolicyKit = false,
                                                  .Notifications = false});
        auto notifier = MakeLinuxDesktopNotifier(bus.AsSessionBus(), errors);
        EXPECT_FALSE(Notify(*notifier, "a", "b").get());
        EXPECT_FALSE(Notify(*notifier, "c", "d").get());
        const std::string told = errors.str();
        EXPECT_THAT(told, HasSubstr("desktop notices are not shown"));
        EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1);
    }
    TFakeBusServices services(bus.Address());
    services.SetNotificationsSilent(true);
    auto notifier = MakeLinuxDesktopNotifier(bus.AsSessionBus(), errors);
    // The caller is not held: Notify returns while the server still keeps silent.
    std::future<bool> shown = Notify(*notifier, "a", "b");
    EXPECT_EQ(shown.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    EXPECT_FALSE(shown.get());

    // No bus at all.
    TBusAddress nowhere = bus.AsSessionBus();
    nowhere.Address = "unix:path=/nonexistent/bus";
    EXPECT_FALSE(Notify(*MakeLinuxDesktopNotifier(nowhere, errors), "a", "b").get());
}

}  // namespace
}  // namespace lodestar
