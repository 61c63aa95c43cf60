// The troubleshooting checks on fixture trees, with the fake service.

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/fake/FakeServiceControl.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/TempFolder.h"
#include "system/TroubleshootChecks.h"

namespace lodestar {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Attributes as a test sets them, for flags the temporary file system may not keep.
class TSetAttributes final : public IFileAttributes {
  public:
    // Takes shared ownership of the real attributes and forwards every call to it; only Read
    // changes what the real implementation reports.
    explicit TSetAttributes(std::shared_ptr<IFileAttributes> real) : FReal(std::move(real)) {}
    // Reads through the real implementation first, then overwrites Immutable with the test's value
    // whatever the file system said. The real error code is still returned, so a failed read keeps
    // its error but carries the forced flag.
    std::error_code Read(const std::string& path, TFileAttributes& attributes) const override {
        const std::error_code error = FReal->Read(path, attributes);
        attributes.Immutable = Immutable;
        return error;
    }
    std::error_code ClearProtection(const std::string& path) override { return FReal->ClearProtection(path); }
    std::error_code Apply(const std::string& path, const TFileAttributes& attributes) override {
        return FReal->Apply(path, attributes);
    }
    // Set by a test before running the checks. TheHostsFileItself sets it to true to raise issue
    // 11, then back to false so later checks see an unprotected file.
    bool Immutable = false;

  private:
    std::shared_ptr<IFileAttributes> FReal;
};

// The network manager's answer as a test sets it.
class TSetConnectivity final : public INetworkState {
  public:
    // Online for every value except ncNone, so ncPortal and ncUnknown both count as online here.
    // ServiceStartAndConnection shows that ncUnknown with an empty route table still raises issue
    // 6.
    bool IsOnline() const override { return Value != ncNone; }
    TNetworkConnectivity Connectivity() const override { return Value; }
    // Starts at ncUnknown, so the fixture's route table decides the connection unless a test sets
    // another value.
    TNetworkConnectivity Value = ncUnknown;
};

// Builds a small system tree in a temporary folder. The first test shows it raises only the folder
// issue: hosts comes before DNS, there is a route row, the hosts file can be read, and the DNS
// client starts manually.
class TroubleshootChecksTest : public ::testing::Test {
  protected:
    TroubleshootChecksTest() {
        // Files come before dns, so the resolution order check stays quiet.
        Root.Write("etc/nsswitch.conf", "hosts: files dns\n");
        Root.Write("etc/resolv.conf", "nameserver 192.0.2.1\n");
        // A header and one route row. ServiceStartAndConnection later writes the header alone, to
        // show issue 6 then depending on the routes.
        Root.Write("proc/net/route", "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n"
                                     "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\n");
        // The path is kept so tests can chmod or remove the file. The mode is then set explicitly,
        // because a new file's mode depends on the process umask, and a file others cannot read
        // raises issue 7.
        Hosts = Root.Write("etc/hosts", "127.0.0.1 localhost\n");
        chmod(Hosts.c_str(), 0644);
        // Manual start keeps the DNS client issue (2) from being raised; tests that want it set
        // sstAuto.
        Control->Set({.StartType = sstManual});
    }

    // Builds fresh sources on each call, so files changed in between are read again. The
    // platform's hosts folder is the fixture's etc, which differs from the default; that is why
    // the folder issue is always raised.
    TSystemReportSources Sources() {
        TSystemReportSources sources;
        // The Linux platform is made first; its service control, attributes and system root are
        // then replaced with the fixture's, so the checks read the temporary tree and the scripted
        // service.
        sources.Platform = MakeLinuxPlatform((Root.Path() / "etc").string());
        sources.Platform.ServiceControl = Control;
        sources.Platform.FileAttributes = Attributes;
        sources.Platform.SystemRoot = Root.Path().string();
        // Created after the replacements, so the manager is given the finished platform.
        sources.HostsFile = std::make_shared<THostsFileManager>(sources.Platform);
        sources.Network = Network;
        return sources;
    }

    // "<id> <title>" of each issue, the folder issue (always raised here) left out.
    std::vector<std::string> Issues(const TSystemReportSources& sources) {
        std::vector<std::string> found;
        const TTroubleshootList list = RunTroubleshootChecks(sources);
        for (const auto& issue : list.Items())
            if (issue->GetID() != kIssueHostsPath) found.push_back(std::to_string(issue->GetID()) + " " + issue->GetTitle());
        return found;
    }
    // Reads the tree afresh. TheHostsFileItself passes one sources object instead, so its
    // SetEnabled calls carry over between runs.
    std::vector<std::string> Issues() { return Issues(Sources()); }

    TTempFolder Root;
    std::string Hosts;
    // Shared with every sources object, so Set calls made after Sources() still reach the checks.
    std::shared_ptr<TFakeServiceControl> Control = std::make_shared<TFakeServiceControl>();
    std::shared_ptr<TSetAttributes> Attributes = std::make_shared<TSetAttributes>(MakeLinuxFileAttributes());
    // Shared the same way, so changing Value between Issues() calls changes what the checks see.
    std::shared_ptr<TSetConnectivity> Network = std::make_shared<TSetConnectivity>();
};

// With the fixture alone, only the folder issue is raised, as a warning that names the fixture's
// folder against the default.
TEST_F(TroubleshootChecksTest, AHealthySystemHasOnlyTheFolderIssue) {
    const TTroubleshootList list = RunTroubleshootChecks(Sources());
    ASSERT_EQ(list.Count(), 1u);
    const auto issue = list.FindIssueByID(kIssueHostsPath);
    ASSERT_NE(issue, nullptr);
    EXPECT_EQ(issue->GetType(), tstWarning);
    EXPECT_EQ(issue->GetTitle(), "Path to the Hosts file is different from the default.");
    EXPECT_EQ(issue->GetDescription(), "Path: " + (Root.Path() / "etc").string() + "\nDefault: /etc");
}

TEST_F(TroubleshootChecksTest, NameResolutionOrder) {
    // When resolve comes first with [!UNAVAIL=return], the outcome turns on resolved's
    // ReadEtcHosts: no raises the issue, yes does not. A drop-in overrides resolved.conf in both
    // directions, as the last two rows show.
    struct {
        const char* Nsswitch;  // null: no file
        const char* ResolvedConf;
        const char* DropIn;
        bool Raised;
    } const cases[] = {
        {"hosts: files dns\n", "", "", false},
        {"hosts: dns files\n", "", "", true},
        {"hosts: dns\n", "", "", true},
        {"passwd: files\n", "", "", false},  // no line: glibc's files dns
        {nullptr, "", "", false},
        {"hosts: mymachines resolve [!UNAVAIL=return] files myhostname dns\n", "", "", false},
        {"hosts: resolve [!UNAVAIL=return] files dns\n", "[Resolve]\nReadEtcHosts=no\n", "", true},
        {"hosts: resolve [!UNAVAIL=return] files dns\n", "[Resolve]\nReadEtcHosts=yes\n", "", false},
        {"hosts: resolve files\n", "[Resolve]\n", "[Resolve]\nReadEtcHosts=no\n", true},
        {"hosts: resolve files\n", "[Resolve]\nReadEtcHosts=no\n", "[Resolve]\nReadEtcHosts=yes\n", false},
    };
    // Each case rewrites all three files so nothing leaks from the case before. nsswitch.conf is
    // removed first so a null entry really leaves no file; the two resolved files are written even
    // when empty.
    for (const auto& c : cases) {
        std::filesystem::remove(Root.Path() / "etc/nsswitch.conf");
        if (c.Nsswitch) Root.Write("etc/nsswitch.conf", c.Nsswitch);
        Root.Write("etc/systemd/resolved.conf", c.ResolvedConf);
        Root.Write("etc/systemd/resolved.conf.d/50-test.conf", c.DropIn);
        const TTroubleshootList list = RunTroubleshootChecks(Sources());
        const auto issue = list.FindIssueByID(kIssueResolutionOrder);
        // The streamed text names the failing case, since the loop's assertion alone would not.
        EXPECT_EQ(issue != nullptr, c.Raised) << (c.Nsswitch ? c.Nsswitch : "(none)") << c.DropIn;
        if (issue) {
            EXPECT_EQ(issue->GetType(), tstError);
            EXPECT_EQ(issue->GetTitle(), "DNS has a higher priority than the Hosts file.");
            // The description quotes the hosts line, so only its "hosts: " prefix is pinned.
            EXPECT_THAT(issue->GetDescription(), HasSubstr("hosts: "));
        }
    }
}

TEST_F(TroubleshootChecksTest, ServiceStartAndConnection) {
    // Automatic start with resolv.conf pointing to an ordinary nameserver raises issue 2 alone.
    Control->Set({.StartType = sstAuto});
    EXPECT_THAT(Issues(), ElementsAreArray({"2 DNS Client may slow down your internet connection."}));
    // Behind resolved's stub, disabling would stop all name resolution: no hint.
    Root.Write("etc/resolv.conf", "nameserver 127.0.0.53\n");
    EXPECT_TRUE(Issues().empty());
    // Once the service is named nscd, the stub no longer suppresses the hint and one issue is
    // raised again.
    Control->Set({.Name = "nscd", .StartType = sstAuto});
    EXPECT_EQ(Issues().size(), 1u);

    // Back to manual, so only the connection issue can appear in what follows.
    Control->Set({.StartType = sstManual});
    // The network manager's word counts before the routes; without it, no default route means
    // no connection.
    const std::vector<std::string> noConnection{"6 No internet connection was found."};
    // ncNone raises issue 6 even though the fixture's route row is still there.
    Network->Value = ncNone;
    EXPECT_THAT(Issues(), ElementsAreArray(noConnection));
    // Only the header remains, so there are no routes; ncPortal still counts as online, so nothing
    // is raised.
    Root.Write("proc/net/route", "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n");
    Network->Value = ncPortal;
    EXPECT_TRUE(Issues().empty());
    // With no answer from the network manager, the empty route table decides, and issue 6 is
    // raised again.
    Network->Value = ncUnknown;
    EXPECT_THAT(Issues(), ElementsAreArray(noConnection));
}

TEST_F(TroubleshootChecksTest, TheHostsFileItself) {
    // One sources object for every run, so the hosts file manager's enabled state set below
    // persists across checks.
    const TSystemReportSources sources = Sources();
    struct {
        std::string Content;
        unsigned Mode;
        std::vector<std::string> Expected;
        const char* Description;
    } const cases[] = {
        {"127.0.0.1 localhost\n", 0600, {"7 The hosts file cannot be read by every program."}, "cannot read it"},
        {"\xEF\xBB\xBF" "127.0.0.1 localhost\n", 0644, {"8 The hosts file starts with a byte order mark."}, "remove it"},
        {std::string("127.0.0.1 a\0b\n", 14), 0644, {"8 The hosts file cannot be read as a text file."}, "text lines"},
        {"127.0.0.1 localhost\n0.0.0.0\n1.2.3.4.5 x\n# fine\n0.0.0.0 a..b\n", 0644,
         {"9 The hosts file has broken lines."}, "3 lines are ignored by the system resolver; the first at line 2, 3, 5."},
        {"127.0.0.1 localhost\n", 0664, {"10 Others than root may change the hosts file."}, "group or every user"},
    };
    // Each case replaces both the content and the mode. Only one issue is expected per case, so
    // keeping the last description is enough to check it.
    for (const auto& c : cases) {
        Root.Write("etc/hosts", c.Content);
        // Set after each write so the mode is the case's own, whatever the write left. 0600 hides
        // the file from others (issue 7) and 0664 lets the group write it (issue 10).
        chmod(Hosts.c_str(), c.Mode);
        const TTroubleshootList list = RunTroubleshootChecks(sources);
        std::vector<std::string> found;
        std::string description;
        for (const auto& issue : list.Items()) {
            if (issue->GetID() == kIssueHostsPath) continue;
            found.push_back(std::to_string(issue->GetID()) + " " + issue->GetTitle());
            description = issue->GetDescription();
        }
        EXPECT_EQ(found, c.Expected);
        EXPECT_THAT(description, HasSubstr(c.Description));
    }
    // Restored to a clean, readable file, so the attribute and disabled checks below are the only
    // issues raised.
    Root.Write("etc/hosts", "127.0.0.1 localhost\n");
    chmod(Hosts.c_str(), 0644);
    // The wrapper forces the flag the temporary file system may not keep.
    Attributes->Immutable = true;
    EXPECT_THAT(Issues(sources), ElementsAreArray({"11 The hosts file is protected against changes."}));
    Attributes->Immutable = false;

    // Disabled through the shared manager, then enabled again, so the removal below tests a
    // missing file rather than a disabled one.
    sources.HostsFile->SetEnabled(false);
    EXPECT_THAT(Issues(sources), ElementsAreArray({"12 The hosts file is disabled."}));
    sources.HostsFile->SetEnabled(true);

    // A missing hosts file is reported as issue 7, the same as an unreadable one.
    std::filesystem::remove(Hosts);
    EXPECT_THAT(Issues(sources), ElementsAreArray({"7 The hosts file cannot be read by every program."}));
}

TEST_F(TroubleshootChecksTest, TheStartFixDisablesTheService) {
    std::string error;
    // Already manual: the fix reports success with nothing to do.
    EXPECT_TRUE(FixDnsClientAutoStart(Control, Root.Path().string(), error));  // manual already
    Control->Set({.StartType = sstAuto});
    // From automatic, the fix both disables and stops the service; error is streamed to explain a
    // failure.
    EXPECT_TRUE(FixDnsClientAutoStart(Control, Root.Path().string(), error)) << error;
    EXPECT_EQ(Control->Get().StartType, sstDisabled);
    EXPECT_EQ(Control->Get().Status, ssStopped);
}

}  // namespace
}  // namespace lodestar
