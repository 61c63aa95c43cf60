// flush-dns and doctor through the command line, against fake services on a private bus.

#include <gtest/gtest.h>

#include <sstream>

#include "ctl/LodestarCtl.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/PrivateBus.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

class SystemCommandsTest : public ::testing::Test {
  protected:
    int Run(const std::vector<std::string>& arguments) {
        Out.str("");
        Err.str("");
        return RunLodestarCtl(arguments, Out, Err, Platform);
    }

    TPlatform MakePlatform() {
        TPlatform platform = MakeLinuxPlatform(Folder.Path().string());
        TLinuxDnsCacheOptions options;
        options.SystemBus = Bus.AsSystemBus();
        options.NscdSocket = Folder.File("nscd.socket");
        options.IsRoot = true;
        platform.DnsCacheFlusher = MakeLinuxDnsCacheFlusher(options);
        platform.ServiceControl = MakeLinuxServiceControl(Bus.AsSystemBus(), true);
        platform.SystemRoot = Folder.Path().string();
        return platform;
    }

    TTempFolder Folder;
    TPrivateBus Bus;
    TFakeBusServices Services{Bus.Address()};
    TPlatform Platform = MakePlatform();
    std::ostringstream Out;
    std::ostringstream Err;
};

TEST_F(SystemCommandsTest, FlushDnsTellsEachCache) {
    Services.SetUnit("dnsmasq.service", {.ActiveState = "active"});
    EXPECT_EQ(Run({"flush-dns"}), cecSuccess);
    EXPECT_EQ(Out.str(), "systemd-resolved: flushed\nnscd: not running\ndnsmasq: flushed\n");

    // Never interactive: what needs an authorisation prompt is refused.
    Services.SetAnswer(fanAllowOnlyInteractive);
    EXPECT_EQ(Run({"flush-dns"}), cecInputOutput);
    EXPECT_NE(Out.str().find("systemd-resolved: failed: Interactive authentication required."), std::string::npos);

    EXPECT_EQ(Run({"flush-dns", "now"}), cecUsage);
    EXPECT_NE(Err.str().find("usage: lodestarctl flush-dns"), std::string::npos);
}

TEST(SystemCommandsNoCacheTest, FlushDnsWithNothingRunning) {
    TTempFolder folder;
    TPrivateBus bus;
    TPlatform platform = MakeLinuxPlatform(folder.Path().string());
    TLinuxDnsCacheOptions options;
    options.SystemBus = bus.AsSystemBus();
    options.NscdSocket = folder.File("nscd.socket");
    platform.DnsCacheFlusher = MakeLinuxDnsCacheFlusher(options);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunLodestarCtl({"flush-dns"}, out, err, platform), cecSuccess);
    EXPECT_EQ(out.str(), std::string(kNothingToFlushText) + "\n");
}

}  // namespace
}  // namespace lodestar
