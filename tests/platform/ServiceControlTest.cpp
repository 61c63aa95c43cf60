// The caching service through systemd's D-Bus API, against a fake systemd and polkit on a private bus.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/linux/LinuxPlatform.h"
#include "support/PrivateBus.h"

namespace lodestar {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test runs its own private bus with fake services, and Control builds a fresh service
// control on that bus. isRoot is passed through; with true, HasFullAccess answers without asking
// for authorization.
class ServiceControlTest : public ::testing::Test {
  protected:
    std::shared_ptr<IServiceControl> Control(bool isRoot = true) {
        return MakeLinuxServiceControl(Bus.AsSystemBus(), isRoot);
    }

    // Bus is declared before Services because Services is built from its address, and members are
    // initialized in declaration order.
    TPrivateBus Bus;
    TFakeBusServices Services{Bus.Address()};
};

TEST_F(ServiceControlTest, FindsTheFirstActiveElseTheFirstInstalled) {
    // Services are checked in the order systemd-resolved, nscd, dnsmasq. The first whose state
    // counts as active wins (reloading counts, as the third case shows); otherwise the first
    // installed wins; otherwise the name is empty.
    struct {
        std::vector<std::pair<std::string, std::string>> Units;  // unit, active state
        std::string Expected;
    } const cases[] = {
        {{{"systemd-resolved.service", "inactive"}, {"nscd.service", "active"}, {"dnsmasq.service", "active"}}, "nscd"},
        {{{"systemd-resolved.service", "active"}, {"nscd.service", "active"}}, "systemd-resolved"},
        {{{"dnsmasq.service", "reloading"}, {"nscd.service", "inactive"}}, "dnsmasq"},
        {{{"dnsmasq.service", "failed"}, {"nscd.service", "inactive"}}, "nscd"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        // Every candidate is reset to not-found so units from the previous case do not leak into
        // this one.
        for (const char* unit : {"systemd-resolved.service", "nscd.service", "dnsmasq.service"})
            Services.SetUnit(unit, {.LoadState = "not-found"});
        for (const auto& [unit, state] : c.Units) Services.SetUnit(unit, {.ActiveState = state});
        std::string error;
        EXPECT_EQ(Control()->FindDnsCacheService(error), c.Expected);
        // Finding nothing is not an error: the last case returns an empty name with an empty
        // message.
        EXPECT_THAT(error, IsEmpty());
    }
}

TEST_F(ServiceControlTest, UnitStatesMapToServiceStates) {
    // Reloading still counts as running, failed as stopped, and maintenance as unknown.
    const std::pair<const char*, TServiceStatus> active[] = {
        {"active", ssRunning},         {"reloading", ssRunning}, {"activating", ssStartPending},
        {"deactivating", ssStopPending}, {"inactive", ssStopped}, {"failed", ssStopped},
        {"maintenance", ssUnknown},
    };
    for (const auto& [state, expected] : active) {
        Services.SetUnit("nscd.service", {.ActiveState = state});
        TServiceStatus status = ssUnknown;
        std::string error;
        EXPECT_TRUE(Control()->GetStatus("nscd", status, error));
        EXPECT_EQ(status, expected) << state;
    }
    // Runtime variants map like their plain states; disabled, static and linked all mean manual
    // start, and an empty or unrecognized state is unknown.
    const std::pair<const char*, TVellServiceStartType> files[] = {
        {"enabled", sstAuto},       {"enabled-runtime", sstAuto}, {"masked", sstDisabled},
        {"masked-runtime", sstDisabled}, {"", sstUnknown},        {"bad", sstUnknown},
        {"disabled", sstManual},    {"static", sstManual},        {"linked", sstManual},
    };
    for (const auto& [state, expected] : files) {
        Services.SetUnit("nscd.service", {.UnitFileState = state});
        TVellServiceStartType startType = sstUnknown;
        std::string error;
        EXPECT_TRUE(Control()->GetStartType("nscd", startType, error));
        EXPECT_EQ(startType, expected) << state;
    }
    TServiceStatus status = ssUnknown;
    std::string error;
    // No unit named unbound was set up, so the lookup fails and says why.
    EXPECT_FALSE(Control()->GetStatus("unbound", status, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(ServiceControlTest, StartTypesAreSequencesOfUnitFileChanges) {
    // Each start type is a fixed sequence of unit-file calls ending in Reload. Disabling runs
    // DisableUnitFiles before masking, while the other two unmask first.
    const std::pair<TVellServiceStartType, std::vector<std::string>> cases[] = {
        {sstAuto, {"UnmaskUnitFiles nscd.service", "EnableUnitFiles nscd.service", "Reload"}},
        {sstManual, {"UnmaskUnitFiles nscd.service", "DisableUnitFiles nscd.service", "Reload"}},
        {sstDisabled, {"DisableUnitFiles nscd.service", "MaskUnitFiles nscd.service", "Reload"}},
    };
    Services.SetUnit("nscd.service", {});
    for (const auto& [startType, calls] : cases) {
        // Cleared per case so only this call's sequence is compared.
        Services.ClearCalls();
        std::string error;
        EXPECT_TRUE(Control()->SetStartType("nscd", startType, error)) << error;
        EXPECT_EQ(Services.Calls(), calls);
    }
    // The fake keeps the state the calls left behind, which is masked after the last case.
    EXPECT_EQ(Services.Unit("nscd.service").UnitFileState, "masked");
    Services.ClearCalls();
    std::string error;
    // An unknown start type is refused before any call reaches the bus.
    EXPECT_FALSE(Control()->SetStartType("nscd", sstUnknown, error));
    EXPECT_THAT(Services.Calls(), IsEmpty());
}

TEST_F(ServiceControlTest, ChangesAreNeverInteractiveAndRefusalsSaySo) {
    Services.SetUnit("nscd.service", {});
    // Authorization would be granted only with user interaction. The control does not ask for it,
    // so both changes fail with the message below.
    Services.SetAnswer(fanAllowOnlyInteractive);
    std::string error;
    EXPECT_EQ(Control()->Start("nscd", error), srFailed);
    EXPECT_EQ(error, "Administrator rights are needed to change nscd.");
    EXPECT_FALSE(Control()->SetStartType("nscd", sstDisabled, error));
    EXPECT_EQ(error, "Administrator rights are needed to change nscd.");

    Services.SetAnswer(fanAllow);
    EXPECT_EQ(Control()->Start("nscd", error), srSucceeded);
    EXPECT_EQ(Services.Unit("nscd.service").ActiveState, "active");
    EXPECT_EQ(Control()->Stop("nscd", error), srSucceeded);
    EXPECT_EQ(Services.Unit("nscd.service").ActiveState, "inactive");

    // With no answer at all, the stop ends with srTimeout rather than srFailed.
    Services.SetAnswer(fanSilent);
    EXPECT_EQ(Control()->Stop("nscd", error), srTimeout);
}

TEST_F(ServiceControlTest, FullAccessIsRootOrBothPolkitGrantsWithoutInteraction) {
    // Root is granted full access without a single authorization call.
    EXPECT_TRUE(Control(true)->HasFullAccess("nscd"));
    EXPECT_THAT(Services.Calls(), IsEmpty());

    EXPECT_FALSE(Control(false)->HasFullAccess("nscd"));
    // One grant is not enough: both actions must be allowed.
    Services.Grant("org.freedesktop.systemd1.manage-units");
    EXPECT_FALSE(Control(false)->HasFullAccess("nscd"));
    Services.Grant("org.freedesktop.systemd1.manage-unit-files");
    Services.ClearCalls();
    EXPECT_TRUE(Control(false)->HasFullAccess("nscd"));
    // Both checks are made in this order, each with flags 0.
    EXPECT_THAT(Services.Calls(), ElementsAre("CheckAuthorization org.freedesktop.systemd1.manage-units 0",
                                              "CheckAuthorization org.freedesktop.systemd1.manage-unit-files 0"));
}

}  // namespace
}  // namespace lodestar
