// flush-dns and doctor through the command line, against fake services on a private bus.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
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
        TPlatform platform = MakeLinuxPlatform((Folder.Path() / "etc").string());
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

TEST_F(SystemCommandsTest, DoctorListsIssuesThenTheReport) {
    Folder.Write("etc/hosts", "127.0.0.1 localhost\n0.0.0.0\n");
    Folder.Write("etc/nsswitch.conf", "hosts: dns files\n");
    Folder.Write("etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    Folder.Write("proc/sys/kernel/osrelease", "6.1.0-13-amd64\n");
    Services.SetUnit("systemd-resolved.service", {.ActiveState = "active", .UnitFileState = "enabled"});
    setenv("http_proxy", "http://alice:hunter2@proxy.lan:3128/", 1);
    EXPECT_EQ(Run({"doctor"}), cecFindings);
    const std::string text = Out.str();
    EXPECT_THAT(text, ::testing::StartsWith("error 4: DNS has a higher priority than the Hosts file.\n"
                                            "  Hosts file is ignored unless DNS servers are unable to resolve a host name.\n"
                                            "  /etc/nsswitch.conf: hosts: dns files\n"
                                            "warning 3: Path to the Hosts file is different from the default.\n"));
    EXPECT_THAT(text, ::testing::HasSubstr("hint 2: DNS Client may slow down your internet connection.\n"));
    EXPECT_THAT(text, ::testing::HasSubstr("warning 9: The hosts file has broken lines.\n"));
    EXPECT_THAT(text, ::testing::HasSubstr("\n\nSystem\n  Operating system: Debian GNU/Linux 12 (bookworm) (Version: "));
    EXPECT_THAT(text, ::testing::HasSubstr("  DNS Client status: systemd-resolved: Auto, running\n"));
    EXPECT_THAT(text, ::testing::HasSubstr("\nNetwork\n"));
    EXPECT_THAT(text, ::testing::HasSubstr("  Proxy: proxy.lan:3128\n"));
    EXPECT_THAT(text, ::testing::HasSubstr("  Boot mode: Unknown\n"));
    EXPECT_THAT(text, ::testing::HasSubstr("  Filesystem: -\n"));

    EXPECT_EQ(Run({"doctor", "--yaml"}), cecSuccess);
    const std::string yaml = Out.str();
    EXPECT_THAT(yaml, ::testing::StartsWith("%YAML 1.1 # Lodestar Report v1.0\r\n---\r\nsystem:\r\n    - os: \"Debian"));
    EXPECT_THAT(yaml, ::testing::EndsWith("\r\n..."));
    EXPECT_THAT(yaml, ::testing::HasSubstr("network:\r\n    - proxy: Set\r\n"));
    for (const std::string& output : {text, yaml, Err.str()}) {
        EXPECT_THAT(output, ::testing::Not(::testing::HasSubstr("hunter2")));
        EXPECT_THAT(output, ::testing::Not(::testing::HasSubstr("alice")));
    }
    unsetenv("http_proxy");

    EXPECT_EQ(Run({"doctor", "--yaml", "--yaml"}), cecUsage);
    EXPECT_EQ(Run({"doctor", "--bogus"}), cecUsage);
    EXPECT_EQ(Run({"doctor", "--hosts-dir"}), cecUsage);
}

TEST_F(SystemCommandsTest, DoctorChangesNothing) {
    // Without any hosts file the hosts file manager would write the stock one; the doctor only looks.
    std::filesystem::create_directories(Folder.Path() / "etc");
    EXPECT_EQ(Run({"doctor"}), cecFindings);
    EXPECT_THAT(Out.str(), ::testing::HasSubstr("error 7: The hosts file cannot be read by every program.\n"));
    EXPECT_TRUE(std::filesystem::is_empty(Folder.Path() / "etc"));
    EXPECT_TRUE(Services.Calls().size() > 0);
    for (const std::string& call : Services.Calls()) EXPECT_THAT(call, ::testing::StartsWith("LoadUnit"));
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
