#include "system/SystemReporter.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "lib/base/ByteSize.h"
#include "lib/base/TextUtils.h"
#include "system/DnsClientService.h"
#include "system/ResolvConf.h"
#include "system/SystemFacts.h"
#include "system/SystemFiles.h"

namespace lodestar {
namespace {

std::string Read(const TSystemReportSources& sources, std::string_view path) {
    return ReadSystemFile(sources.Platform.SystemRoot, path).value_or(std::string());
}

std::string FirstLine(const std::string& text) {
    const std::vector<std::string> lines = SplitTextLines(text);
    const std::string line = lines.empty() ? std::string() : std::string(TrimControl(lines.front()));
    return IsValidUtf8(line) ? line : std::string();
}

std::string OsText(const TSystemReportSources& sources) {
    std::string name = OsReleasePrettyName(Read(sources, "/etc/os-release"));
    if (name.empty()) name = OsReleasePrettyName(Read(sources, "/usr/lib/os-release"));
    if (name.empty()) return {};
    std::string details;
    if (std::string release = FirstLine(Read(sources, "/proc/sys/kernel/osrelease")); !release.empty())
        details = "Version: " + release;
    if constexpr (sizeof(void*) == 8) details += (details.empty() ? "" : ", ") + std::string("64-bit Edition");
    return details.empty() ? name : name + " (" + details + ")";
}

std::string AccountType(const TSystemReportSources& sources) {
    if (sources.EffectiveUid == 0) return "Administrator (full)";
    for (const char* group : {"sudo", "wheel", "admin"})
        if (std::find(sources.GroupNames.begin(), sources.GroupNames.end(), group) != sources.GroupNames.end())
            return "Administrator (limited)";
    return "User";
}

std::string Env(const TSystemReportSources& sources, const char* name) {
    return sources.Environment ? sources.Environment(name) : std::string();
}

std::string LocaleText(const TSystemReportSources& sources) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (std::string value = Env(sources, name); !value.empty()) return IsValidUtf8(value) ? value : std::string();
    return "C";
}

const char* StartTypeText(TVellServiceStartType startType) {
    switch (startType) {
        case sstDisabled: return "Disabled";
        case sstManual: return "Manual";
        case sstAuto: return "Auto";
        case sstAutoDelayed: return "Auto (delayed)";
        case sstUnknown: break;
    }
    return "Unknown";
}

std::string ServiceStatusText(const TSystemReportSources& sources) {
    if (!sources.Platform.ServiceControl) return {};
    TVellServiceManager manager(sources.Platform.ServiceControl);
    TServiceStatus status = ssUnknown;
    if (!manager.OpenServiceManager("") || !manager.OpenService(kDnsCacheServiceName) ||
        !manager.GetServiceStatus(status))
        return {};
    std::string text = manager.ServiceName() + ": " + StartTypeText(manager.GetServiceStartType());
    switch (status) {
        case ssStopped:
        case ssStartPending: return text + ", stopped";
        case ssRunning:
        case ssStopPending:
        case ssPausePending: return text + ", running";
        case ssPaused:
        case ssContinuePending: return text + ", paused";
        case ssUnknown: break;
    }
    return text;
}

// resolv.conf's servers; behind resolved's stub, the servers resolved itself asks.
std::string DnsServers(const TSystemReportSources& sources) {
    std::vector<std::string> servers = ResolvConfNameServers(Read(sources, "/etc/resolv.conf"));
    if (NamesResolvedStub(servers)) {
        std::vector<std::string> upstream = ResolvConfNameServers(Read(sources, "/run/systemd/resolve/resolv.conf"));
        if (!upstream.empty()) servers = std::move(upstream);
    }
    std::string text;
    for (const std::string& server : servers) text += (text.empty() ? "" : "; ") + server;
    return IsValidUtf8(text) ? text : std::string();
}

// The proxy programs use, as host:port only: the URL's user name and password stay out.
std::string ProxyText(const TSystemReportSources& sources) {
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        if (std::string value = Env(sources, name); !value.empty()) return ProxyHostPort(value);
    return {};
}

std::string IPv6Text(const TSystemReportSources& sources) {
    const bool present = ReadSystemFile(sources.Platform.SystemRoot, "/proc/net/if_inet6").has_value();
    const bool disabled = FirstLine(Read(sources, "/proc/sys/net/ipv6/conf/all/disable_ipv6")) == "1";
    return present && !disabled ? "Supported" : "Not supported";
}

std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

class TSystemReport final : public ISystemReport {
  public:
    explicit TSystemReport(TSystemReportSources sources) : FSources(std::move(sources)) {}

    void Clear() override { FValues.clear(); }
    std::size_t Count() const override { return FValues.size(); }
    const std::vector<ISystemReportItemPtr>& Items() const override { return FValues; }
    void Add(ISystemReportItemPtr AItem) override { FValues.push_back(std::move(AItem)); }

    void TakeSnapshot() override {
        Clear();
        SystemItems();
        ProgramItems();
        HostsItems();
        NetworkItems();
        NameServiceItems();
        BrowserItems();
    }

  private:
    void Item(TSystemReportCategory category, std::string name, std::string value, bool yaml = true,
              std::string yamlName = {}, std::string yamlValue = {}) {
        Add(std::make_shared<TSystemReportItem>(category, 0, std::move(name), std::move(value), yaml,
                                                std::move(yamlName), std::move(yamlValue)));
    }

    void SystemItems() {
        const TSystemReportSources& s = FSources;
        Item(srcSystem, "Operating system", OsText(s), true, "os");
        Item(srcSystem, "Boot mode", BootModeOf(FirstLine(Read(s, "/proc/cmdline"))), true, "boot-mode");
        const std::string folder = s.HostsFile ? s.HostsFile->GetDatabasePath() : std::string();
        Item(srcSystem, "Filesystem", FileSystemOf(Read(s, "/proc/self/mountinfo"), folder), true, "filesystem");
        Item(srcSystem, "Account type", AccountType(s), true, "account-type");
        Item(srcSystem, "DNS Client status", ServiceStatusText(s), true, "dnscache-status");
        Item(srcSystem, "Locale", LocaleText(s), true, "locale");
        Item(srcSystem, "ANSI code page", "65001", true, "ansi-code-page");
    }

    void ProgramItems() {
        const TSystemReportSources& s = FSources;
        Item(srcProgram, "Image path", s.ImagePath, true, "image-path", FileName(s.ImagePath));
        Item(srcProgram, "Command line", Joined(s.Arguments), true, "command-line");
        Item(srcProgram, "Version", kLodestarVersionText, true, "version");
        Item(srcProgram, "Process ID", std::to_string(s.ProcessId), false);
        Item(srcProgram, "7-Zip archive support", "Enabled", true, "7zip-support");
    }

    void HostsItems() {
        const TSystemReportSources& s = FSources;
        if (!s.HostsFile) return;
        Item(srcHosts, "Path", s.HostsFile->GetDatabasePath(), true, "path");
        const std::string file = s.HostsFile->HostsFile();
        std::error_code error;
        const auto size = std::filesystem::file_size(file, error);
        if (error)
            Item(srcHosts, "File size", "-1 bytes", true, "size");
        else
            Item(srcHosts, "File size", FormatByteSize(size), true, "size", std::to_string(size) + " bytes");
        std::string display;
        std::string letters;
        TFileAttributes attributes;
        if (s.Platform.FileAttributes && !s.Platform.FileAttributes->Read(file, attributes)) {
            auto add = [&](bool set, const char* word, const char* letter) {
                if (!set) return;
                display += (display.empty() ? "" : ", ") + std::string(word);
                letters += letter;
            };
            add((attributes.Mode & 0222) == 0, "Read-only", "R");
            add(attributes.Immutable, "Immutable", "I");
            add(attributes.AppendOnly, "Append-only", "A");
        }
        Item(srcHosts, "File attributes", display, true, "attributes", letters);
        const TFilePermissions permissions = s.HostsFile->GetFilePermissions();
        Item(srcHosts, "Readable", permissions.Contains(fpAllowRead) ? "Yes" : "No", true, "readable");
        Item(srcHosts, "Writable", permissions.Contains(fpAllowWrite) ? "Yes" : "No", true, "writable");
        if (s.SelectedSources >= 0) {
            std::string text = s.SelectedSources == 1 ? std::string("1 source selected")
                                                      : std::to_string(s.SelectedSources) + " sources selected";
            Item(srcHosts, "Updater", text + (s.UpdateMerge ? " (mode: merge)" : " (mode: overwrite)"), true, "updater");
        }
    }

    void NetworkItems() {
        const TSystemReportSources& s = FSources;
        Item(srcNetwork, "Host name", FirstLine(Read(s, "/proc/sys/kernel/hostname")), false);
        std::string domain = FirstLine(Read(s, "/proc/sys/kernel/domainname"));
        Item(srcNetwork, "Domain", domain == "(none)" ? std::string() : domain, false);
        if (std::string servers = DnsServers(s); !servers.empty()) Item(srcNetwork, "DNS Servers", servers, false);
        const std::string proxy = ProxyText(s);
        Item(srcNetwork, "Proxy", proxy, true, "proxy", proxy.empty() ? "Not set" : "Set");
        Item(srcNetwork, "IPv6", IPv6Text(s), true, "ipv6");
    }

    // In place of the Windows service provider priorities: the name service switch, which decides
    // whether the hosts file is asked before DNS.
    void NameServiceItems() {
        const TSystemReportSources& s = FSources;
        const auto nsswitch = ReadSystemFile(s.Platform.SystemRoot, "/etc/nsswitch.conf");
        if (!nsswitch) return;
        Item(srcTcpIp, "Path", "/etc/nsswitch.conf", true, "path");
        Item(srcTcpIp, "Hosts order", NsswitchHostsLine(*nsswitch), true, "hosts");
    }

    // One item per installed browser: its desktop entry is there, its version is dpkg's.
    void BrowserItems() {
        const std::string& root = FSources.Platform.SystemRoot;
        std::set<std::string> packages;
        for (const TBrowser& browser : kBrowsers) packages.insert(browser.Packages.begin(), browser.Packages.end());
        std::ifstream status(SystemPath(root, "/var/lib/dpkg/status"));
        const std::map<std::string, std::string> versions = DpkgInstalledVersions(status, packages);
        for (const TBrowser& browser : kBrowsers) {
            if (!IsInstalled(root, browser)) continue;
            std::string version;
            for (const char* package : browser.Packages)
                if (auto found = versions.find(package); found != versions.end() && version.empty())
                    version = "v" + found->second;
            Item(srcWebBrowsers, browser.Name, version, true, browser.YamlName);
        }
    }

    struct TBrowser {
        const char* YamlName;
        const char* Name;
        std::vector<const char*> DesktopFiles;
        std::vector<const char*> Packages;
    };
    static inline const std::vector<TBrowser> kBrowsers = {
        {"chrome", "Google Chrome", {"google-chrome.desktop"}, {"google-chrome-stable"}},
        {"chromium", "Chromium", {"chromium.desktop", "chromium-browser.desktop"}, {"chromium", "chromium-browser"}},
        {"epiphany", "GNOME Web", {"org.gnome.Epiphany.desktop"}, {"epiphany-browser"}},
        {"falkon", "Falkon", {"org.kde.falkon.desktop"}, {"falkon"}},
        {"konqueror", "Konqueror", {"org.kde.konqueror.desktop"}, {"konqueror"}},
        {"edge", "Microsoft Edge", {"microsoft-edge.desktop"}, {"microsoft-edge-stable"}},
        {"midori", "Midori", {"midori.desktop", "org.midori_browser.Midori.desktop"}, {"midori"}},
        {"firefox", "Mozilla Firefox", {"firefox.desktop", "firefox-esr.desktop"}, {"firefox", "firefox-esr"}},
        {"opera", "Opera", {"opera.desktop"}, {"opera-stable"}},
        {"palemoon", "Pale Moon", {"palemoon.desktop"}, {"palemoon"}},
        {"seamonkey", "SeaMonkey", {"seamonkey.desktop"}, {"seamonkey"}},
        {"vivaldi", "Vivaldi", {"vivaldi-stable.desktop"}, {"vivaldi-stable"}},
        {"brave", "Brave", {"brave-browser.desktop"}, {"brave-browser"}},
        {"waterfox", "Waterfox", {"waterfox.desktop"}, {"waterfox"}},
    };

    static bool IsInstalled(const std::string& root, const TBrowser& browser) {
        std::error_code error;
        for (const char* folder : {"/usr/share/applications/", "/usr/local/share/applications/"})
            for (const char* file : browser.DesktopFiles)
                if (std::filesystem::is_regular_file(SystemPath(root, std::string(folder) + file), error)) return true;
        return false;
    }

    TSystemReportSources FSources;
    std::vector<ISystemReportItemPtr> FValues;
};

}  // namespace

TSystemReportSources SystemReportSourcesOfProcess(TPlatform APlatform, std::shared_ptr<IHostsFile> AHostsFile,
                                                  std::vector<std::string> AArguments) {
    TSystemReportSources sources;
    sources.Platform = std::move(APlatform);
    sources.Network = MakeLinuxNetworkState();
    sources.HostsFile = std::move(AHostsFile);
    sources.Arguments = std::move(AArguments);
    std::error_code error;
    sources.ImagePath = std::filesystem::read_symlink("/proc/self/exe", error).string();
    sources.ProcessId = static_cast<std::uint32_t>(getpid());
    sources.Environment = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    sources.EffectiveUid = geteuid();
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(getgroups(0, nullptr), 0)));
    const int count = getgroups(static_cast<int>(groups.size()), groups.data());
    groups.resize(static_cast<std::size_t>(std::max(count, 0)));
    for (gid_t gid : groups)
        if (const group* entry = getgrgid(gid)) sources.GroupNames.emplace_back(entry->gr_name);
    return sources;
}

ISystemReportPtr TSystemReporter::CreateReport(TSystemReportSources ASources, bool ATakeSnapshot) {
    auto report = std::make_shared<TSystemReport>(std::move(ASources));
    if (ATakeSnapshot) report->TakeSnapshot();
    return report;
}

std::shared_ptr<ISystemReportExporter> TSystemReporter::CreateYamlExporter(ISystemReportPtr AReport) {
    return std::make_shared<TSystemReportYamlExporter>(std::move(AReport));
}

}  // namespace lodestar
