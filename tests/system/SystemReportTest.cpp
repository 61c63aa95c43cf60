// The report's readers, the YAML export (read back by libyaml), the report on a fixture tree.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <yaml.h>

#include <map>

#include "platform/fake/FakeServiceControl.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/TempFolder.h"
#include "system/SystemFacts.h"
#include "system/SystemReporter.h"

namespace lodestar {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A report that holds exactly the items a test adds.
class TListReport final : public ISystemReport {
  public:
    void Clear() override { FItems.clear(); }
    std::size_t Count() const override { return FItems.size(); }
    const std::vector<ISystemReportItemPtr>& Items() const override { return FItems; }
    void Add(ISystemReportItemPtr AItem) override { FItems.push_back(std::move(AItem)); }
    void TakeSnapshot() override {}

  private:
    std::vector<ISystemReportItemPtr> FItems;
};

ISystemReportItemPtr Item(TSystemReportCategory category, std::string name, std::string value, bool yaml = true) {
    return std::make_shared<TSystemReportItem>(category, 0, name, value, yaml, "", "");
}

// The document read back by libyaml: category → (key → value), in the order met; false when it
// is not one well-formed document of that shape.
using TParsed = std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;
bool ParseReport(const std::string& text, TParsed& parsed) {
    yaml_parser_t parser;
    yaml_parser_initialize(&parser);
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    yaml_document_t document;
    bool ok = yaml_parser_load(&parser, &document) != 0;
    yaml_node_t* root = ok ? yaml_document_get_root_node(&document) : nullptr;
    auto scalar = [&](int index, std::string& out) {
        yaml_node_t* node = yaml_document_get_node(&document, index);
        if (!node || node->type != YAML_SCALAR_NODE) return false;
        out.assign(reinterpret_cast<const char*>(node->data.scalar.value), node->data.scalar.length);
        return true;
    };
    ok = root && root->type == YAML_MAPPING_NODE;
    for (auto* pair = ok ? root->data.mapping.pairs.start : nullptr; ok && pair < root->data.mapping.pairs.top; ++pair) {
        std::string category;
        yaml_node_t* list = yaml_document_get_node(&document, pair->value);
        ok = scalar(pair->key, category) && list && list->type == YAML_SEQUENCE_NODE &&
             list->data.sequence.items.top - list->data.sequence.items.start == 1;
        if (!ok) break;
        yaml_node_t* map = yaml_document_get_node(&document, *list->data.sequence.items.start);
        ok = map && map->type == YAML_MAPPING_NODE;
        parsed.emplace_back(category, std::vector<std::pair<std::string, std::string>>{});
        for (auto* entry = ok ? map->data.mapping.pairs.start : nullptr; ok && entry < map->data.mapping.pairs.top; ++entry) {
            std::string key, value;
            ok = scalar(entry->key, key) && scalar(entry->value, value);
            parsed.back().second.emplace_back(key, value);
        }
    }
    // Exactly one document.
    if (ok) {
        yaml_document_t next;
        ok = yaml_parser_load(&parser, &next) != 0 && !yaml_document_get_root_node(&next);
        yaml_document_delete(&next);
    }
    if (root || yaml_document_get_root_node(&document)) yaml_document_delete(&document);
    yaml_parser_delete(&parser);
    return ok;
}

TEST(SystemReportYamlTest, TheExportFollowsTheReportsShape) {
    auto report = std::make_shared<TListReport>();
    TSystemReportYamlExporter exporter(report);
    std::string text = "untouched";
    EXPECT_FALSE(exporter.ExportReport(text));
    EXPECT_EQ(text, "untouched");

    report->Add(Item(srcSystem, "Hidden", "x", false));
    EXPECT_TRUE(exporter.ExportReport(text));
    EXPECT_EQ(text, "%YAML 1.1 # Lodestar Report v1.0\r\n---\r\n...");

    report->Add(Item(srcSystem, "os", "Debian GNU/Linux 12 (bookworm) (Version: 6.1.0-13-amd64, 64-bit Edition)"));
    report->Add(Item(srcSystem, "readable", "Yes"));
    report->Add(Item(srcHosts, "size   ", "12 bytes"));
    report->Add(Item(srcHosts, "  ", "dropped: no name"));
    EXPECT_TRUE(exporter.ExportReport(text));
    EXPECT_EQ(text,
              "%YAML 1.1 # Lodestar Report v1.0\r\n---\r\nsystem:\r\n"
              "    - os: \"Debian GNU/Linux 12 (bookworm) (Version: 6.1.0-13-amd64, 64-bit Edition)\"\r\n"
              "      readable: Yes\r\nhosts:\r\n    - size: 12 bytes\r\n...");
}

TEST(SystemReportYamlTest, HostileValuesReadBackUnchangedUnderTheirKeys) {
    const std::string hostile[] = {
        "Ubuntu 22.04 (Version: 6.5, 64-bit Edition)",
        "a: b",
        "x\nevil: injected",
        "- item",
        "# not a comment",
        "value # trailing",
        "\"quoted\"",
        "'single'",
        "back\\slash",
        "{flow: map}",
        "[1, 2]",
        "&anchor",
        "*alias",
        "!tag",
        "| block",
        "> folded",
        "% directive",
        "@at",
        "`tick",
        " leading blank",
        "trailing blank ",
        "tab\there",
        "bell\a",
        "...",
        "---",
        "Grüße, ünïcödé",
        "ends with colon:",
        "Yes",
        "",
    };
    auto report = std::make_shared<TListReport>();
    for (std::size_t i = 0; i < std::size(hostile); ++i)
        report->Add(Item(srcNetwork, "key" + std::to_string(i), hostile[i]));
    report->Add(Item(srcHosts, "evil: key", "v"));
    std::string text;
    ASSERT_TRUE(TSystemReportYamlExporter(report).ExportReport(text));
    TParsed parsed;
    ASSERT_TRUE(ParseReport(text, parsed)) << text;
    ASSERT_EQ(parsed.size(), 2u);
    ASSERT_EQ(parsed[0].second.size(), std::size(hostile));
    for (std::size_t i = 0; i < std::size(hostile); ++i) {
        EXPECT_EQ(parsed[0].second[i].first, "key" + std::to_string(i));
        EXPECT_EQ(parsed[0].second[i].second, hostile[i]) << i;
    }
    EXPECT_EQ(parsed[1].second, (std::vector<std::pair<std::string, std::string>>{{"evil: key", "v"}}));
    EXPECT_THAT(text, HasSubstr("      key27: Yes\r\n"));
}

TEST(SystemFactsTest, Readers) {
    EXPECT_EQ(OsReleasePrettyName("NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
              "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(OsReleasePrettyName("PRETTY_NAME='Arch \\\"Linux'\n"), "Arch \\\"Linux");
    EXPECT_EQ(OsReleasePrettyName("PRETTY_NAME=Plain\n"), "Plain");
    EXPECT_EQ(OsReleasePrettyName("NAME=x\n"), "");
    EXPECT_EQ(OsReleasePrettyName("PRETTY_NAME=\xff\xfe\n"), "");

    EXPECT_EQ(BootModeOf("BOOT_IMAGE=/vmlinuz root=UUID=1 ro quiet"), "Normal");
    EXPECT_EQ(BootModeOf("BOOT_IMAGE=/vmlinuz ro single"), "Safe Mode");
    EXPECT_EQ(BootModeOf("ro systemd.unit=rescue.target"), "Safe Mode");
    EXPECT_EQ(BootModeOf(""), "Unknown");

    const char* mountinfo =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "30 22 0:5 / /etc/my\\040dir rw shared:2 - tmpfs tmpfs rw\n"
        "31 22 0:6 / /etc/other rw - btrfs /dev/sdb rw\n"
        "broken line\n";
    EXPECT_EQ(FileSystemOf(mountinfo, "/etc"), "ext4");
    EXPECT_EQ(FileSystemOf(mountinfo, "/etc/my dir/x"), "tmpfs");
    EXPECT_EQ(FileSystemOf(mountinfo, "/etc/otherwise"), "ext4");
    EXPECT_EQ(FileSystemOf("", "/etc"), "");

    EXPECT_EQ(NsswitchHostsLine("passwd: files\nhosts:  files mdns4_minimal [NOTFOUND=return] dns # local\n"),
              "files mdns4_minimal [NOTFOUND=return] dns");
    EXPECT_EQ(NsswitchServices("files mdns4_minimal [NOTFOUND=return] dns myhostname"),
              (std::vector<std::string>{"files", "mdns4_minimal", "dns", "myhostname"}));
    EXPECT_EQ(NsswitchHostsLine("# hosts: dns\n"), "");

    EXPECT_EQ(ResolvedReadEtcHosts("[Resolve]\n#ReadEtcHosts=yes\nReadEtcHosts = no\n"), "no");
    EXPECT_EQ(ResolvedReadEtcHosts("[Resolve]\nDNS=1.1.1.1\n"), "");

    EXPECT_EQ(ProxyHostPort("http://user:s3cret@proxy.example:3128/"), "proxy.example:3128");
    EXPECT_EQ(ProxyHostPort("proxy:8080"), "proxy:8080");
    EXPECT_EQ(ProxyHostPort("socks5h://a@b@host:1080"), "host:1080");
    EXPECT_EQ(ProxyHostPort(""), "");

    const char* routes = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n"
                         "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\n";
    EXPECT_TRUE(HasDefaultRoute(routes, ""));
    EXPECT_FALSE(HasDefaultRoute("Iface\tDestination\n", ""));
}

class SystemReportTest : public ::testing::Test {
  protected:
    SystemReportTest() {
        Root.Write("etc/os-release", "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
        Root.Write("proc/sys/kernel/osrelease", "6.1.0-13-amd64\n");
        Root.Write("proc/sys/kernel/hostname", "box\n");
        Root.Write("proc/cmdline", "BOOT_IMAGE=/vmlinuz ro quiet\n");
        Root.Write("proc/self/mountinfo", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
        Root.Write("etc/resolv.conf", "nameserver 127.0.0.53\n");
        Root.Write("run/systemd/resolve/resolv.conf", "nameserver 192.0.2.1\nnameserver 2001:db8::1\n");
        Root.Write("etc/nsswitch.conf", "hosts: files dns\n");
        Root.Write("proc/net/if_inet6", "00000000000000000000000000000001 01 80 10 80       lo\n");
        Root.Write("proc/sys/net/ipv6/conf/all/disable_ipv6", "0\n");
        Root.Write("etc/hosts", "127.0.0.1 localhost\n");
    }

    TSystemReportSources Sources() {
        TSystemReportSources sources;
        sources.Platform = MakeLinuxPlatform((Root.Path() / "etc").string());
        sources.Platform.ServiceControl = Control;
        sources.Platform.SystemRoot = Root.Path().string();
        sources.HostsFile = std::make_shared<THostsFileManager>(sources.Platform);
        sources.ImagePath = "/usr/bin/lodestarctl";
        sources.Arguments = {"doctor"};
        sources.ProcessId = 42;
        sources.Environment = [this](const char* name) {
            auto found = Environment.find(name);
            return found == Environment.end() ? std::string() : found->second;
        };
        sources.EffectiveUid = 1000;
        sources.GroupNames = {"users", "sudo"};
        return sources;
    }

    std::map<std::string, std::string> Values(const ISystemReport& report) {
        std::map<std::string, std::string> values;
        for (const auto& item : report.Items()) values[item->GetName()] = item->GetValue();
        return values;
    }

    TTempFolder Root;
    std::shared_ptr<TFakeServiceControl> Control = std::make_shared<TFakeServiceControl>();
    std::map<std::string, std::string> Environment{{"LANG", "de_DE.UTF-8"},
                                                   {"http_proxy", "http://alice:hunter2@proxy.lan:3128/"}};
};

TEST_F(SystemReportTest, SnapshotOfAFixtureTree) {
    const ISystemReportPtr report = TSystemReporter::CreateReport(Sources(), true);
    auto values = Values(*report);
    EXPECT_EQ(values["Operating system"], "Debian GNU/Linux 12 (bookworm) (Version: 6.1.0-13-amd64, 64-bit Edition)");
    EXPECT_EQ(values["Boot mode"], "Normal");
    EXPECT_EQ(values["Account type"], "Administrator (limited)");
    EXPECT_EQ(values["DNS Client status"], "systemd-resolved: Auto, running");
    EXPECT_EQ(values["Locale"], "de_DE.UTF-8");
    EXPECT_EQ(values["ANSI code page"], "65001");
    EXPECT_EQ(values["Process ID"], "42");
    EXPECT_EQ(values["Host name"], "box");
    EXPECT_EQ(values["DNS Servers"], "192.0.2.1; 2001:db8::1");
    EXPECT_EQ(values["Proxy"], "proxy.lan:3128");
    EXPECT_EQ(values["IPv6"], "Supported");
    EXPECT_EQ(values["Hosts order"], "files dns");
    EXPECT_EQ(values["File size"], "20 bytes");
    EXPECT_EQ(values["Readable"], "Yes");

    std::string yaml;
    ASSERT_TRUE(TSystemReporter::CreateYamlExporter(report)->ExportReport(yaml));
    EXPECT_THAT(yaml, HasSubstr("image-path: lodestarctl\r\n"));
    EXPECT_THAT(yaml, HasSubstr("proxy: Set\r\n"));
    EXPECT_THAT(yaml, HasSubstr("size: 20 bytes\r\n"));
    EXPECT_THAT(yaml, Not(HasSubstr("42")));
    TParsed parsed;
    EXPECT_TRUE(ParseReport(yaml, parsed)) << yaml;
    for (const auto& [name, value] : values) EXPECT_THAT(value, Not(HasSubstr("hunter2"))) << name;
    EXPECT_THAT(yaml, Not(HasSubstr("hunter2")));
    EXPECT_THAT(yaml, Not(HasSubstr("alice")));

    // Odd or missing files leave values empty.
    Root.Write("etc/os-release", std::string(2 * 1024 * 1024, 'x'));
    std::filesystem::remove(Root.Path() / "proc/cmdline");
    Environment.clear();
    Control->Set({.ReadError = "no bus"});
    values = Values(*TSystemReporter::CreateReport(Sources(), true));
    EXPECT_EQ(values["Operating system"], "");
    EXPECT_EQ(values["Boot mode"], "Unknown");
    EXPECT_EQ(values["DNS Client status"], "");
    EXPECT_EQ(values["Proxy"], "");
}

}  // namespace
}  // namespace lodestar
