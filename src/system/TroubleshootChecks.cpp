/*
 * Runs the troubleshooting checks against the system's configuration, service state, connectivity
 * and the hosts file. Each check adds its findings to one list through Raise. System files are
 * read under the platform's system root rather than straight from "/". RunTroubleshootChecks runs
 * the checks in a fixed order, so issues keep that order, and it changes nothing. The two fix
 * functions are separate and act on the hosts file manager and on the caching service.
 */
#include "system/TroubleshootChecks.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/HostsFileReader.h"
#include "core/HostsItemList.h"
#include "core/HostsLine.h"
#include "core/HostsScanner.h"
#include "system/DnsClientService.h"
#include "system/SystemFacts.h"
#include "system/SystemFiles.h"

namespace lodestar {
namespace {

// The broken-lines description names at most five line numbers, however many lines are broken.
constexpr std::size_t kLinesNamed = 5;

// Issues start in the unfixed state, and an issue raised without a description gets an empty one.
void Raise(TTroubleshootList& list, std::uint32_t id, TTroubleshootType type, const std::string& title,
           const std::string& description = {}) {
    auto issue = std::make_shared<TTroubleshootIssue>(id, type);
    issue->SetTitle(title);
    issue->SetDescription(description);
    list.Add(std::move(issue));
}

// Whether resolved, asked first, leaves the hosts file out.
bool ResolvedIgnoresHostsFile(const std::string& root) {
    // The main resolved.conf gives the first value, and drop-ins may override it below; an
    // unreadable file reads as empty text.
    std::string value = ResolvedReadEtcHosts(ReadSystemFile(root, "/etc/systemd/resolved.conf").value_or(""));
    std::error_code error;
    std::vector<std::string> dropIns;
    // The error_code overload makes a missing drop-in folder yield no entries instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(SystemPath(root, "/etc/systemd/resolved.conf.d"), error))
        if (entry.path().extension() == ".conf") dropIns.push_back(entry.path().filename().string());
    // Drop-ins apply in name order, so a later name wins: with "10-a.conf" saying yes and
    // "20-b.conf" saying no, the result is no.
    std::sort(dropIns.begin(), dropIns.end());
    for (const std::string& name : dropIns) {
        const std::string dropIn = ResolvedReadEtcHosts(ReadSystemFile(root, "/etc/systemd/resolved.conf.d/" + name).value_or(""));
        // A drop-in without the setting leaves the value found so far.
        if (!dropIn.empty()) value = dropIn;
    }
    // Only these four words count as off; any other value, including an empty one, means the hosts
    // file is read.
    return value == "no" || value == "false" || value == "0" || value == "off";
}

void CheckResolutionOrder(const TSystemReportSources& sources, TTroubleshootList& list) {
    const std::string& root = sources.Platform.SystemRoot;
    const auto nsswitch = ReadSystemFile(root, "/etc/nsswitch.conf");
    // Neither a missing nsswitch.conf nor one without a hosts line raises an issue by itself,
    // since both fall back to the default order.
    std::string line = nsswitch ? NsswitchHostsLine(*nsswitch) : std::string();
    if (line.empty()) line = "files dns";  // glibc's own order without a file or a line
    const std::vector<std::string> services = NsswitchServices(line);
    const auto files = std::find(services.begin(), services.end(), "files");
    const auto dns = std::find(services.begin(), services.end(), "dns");
    // std::find returns end() for a missing service, so when dns is absent it cannot come first,
    // and when files is absent any listed dns does.
    const bool dnsFirst = dns < files;
    // The resolved configuration is read only when "resolve" is the very first service, thanks to
    // the short-circuit.
    const bool resolvedAlone = !services.empty() && services.front() == "resolve" && ResolvedIgnoresHostsFile(root);
    // For example, "files dns" passes, "dns files" raises the issue, and "resolve files" raises it
    // only when resolved is set not to read the hosts file.
    if (files != services.end() && !dnsFirst && !resolvedAlone) return;
    std::string description = "Hosts file is ignored unless DNS servers are unable to resolve a host name.";
    // When several causes hold, the later assignment wins: resolved first, then a missing "files",
    // then DNS ordered first.
    if (files == services.end()) description = "The hosts file is not consulted at all.";
    if (resolvedAlone) description = "systemd-resolved answers first and is set not to read the hosts file (ReadEtcHosts=no).";
    Raise(list, kIssueResolutionOrder, tstError, "DNS has a higher priority than the Hosts file.",
          description + "\n/etc/nsswitch.conf: hosts: " + line);
}

void CheckHostsFolder(const TSystemReportSources& sources, TTroubleshootList& list) {
    // No hosts file object means no check, and the path is compared with "/etc/" including its
    // trailing slash.
    if (!sources.HostsFile || sources.HostsFile->GetHostsPath() == kDefaultHostsFolder) return;
    Raise(list, kIssueHostsPath, tstWarning, "Path to the Hosts file is different from the default.",
          "Path: " + sources.HostsFile->GetDatabasePath() + "\nDefault: /etc");
}

void CheckServiceStart(const TSystemReportSources& sources, TTroubleshootList& list) {
    const auto& control = sources.Platform.ServiceControl;
    // There is no hint without a service control, or when the service does not start by itself.
    if (!control || !IsDnsClientServiceAutoStart(control)) return;
    // Not a hint when disabling would stop all name resolution.
    if (!DisableDnsClientServiceRefusal(control, sources.Platform.SystemRoot).empty()) return;
    Raise(list, kIssueServiceAutoStart, tstHint, "DNS Client may slow down your internet connection.",
          "Tip: If you're experiencing problems with your internet connection, try disabling DNS Client service.");
}

// The network manager's word where it has one (it knows of captive portals and dead links),
// else whether the kernel has a default route.
void CheckConnection(const TSystemReportSources& sources, TTroubleshootList& list) {
    const auto& network = sources.Network;
    // Without a network manager the state is unknown, which leads to the route tables below.
    const TNetworkConnectivity connectivity = network ? network->Connectivity() : ncUnknown;
    // Any state the manager knows other than none counts as connected.
    if (connectivity != ncUnknown && connectivity != ncNone) return;
    const std::string& root = sources.Platform.SystemRoot;
    // Routes are consulted only when the state is unknown, so a manager that reports no
    // connectivity always raises the hint.
    if (connectivity == ncUnknown && HasDefaultRoute(ReadSystemFile(root, "/proc/net/route").value_or(""),
                                                     ReadSystemFile(root, "/proc/net/ipv6_route").value_or("")))
        return;
    Raise(list, kIssueNoConnection, tstHint, "No internet connection was found.");
}

// The hosts file the resolver reads.
void CheckHostsFile(const TSystemReportSources& sources, TTroubleshootList& list) {
    if (!sources.HostsFile) return;
    const std::string path = sources.HostsFile->EnabledHostsFilePath();
    struct stat info {};
    // One issue covers three cases: the file is missing, it is not a regular file, or it is not
    // readable by others.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & S_IROTH) == 0) {
        const char* why = stat(path.c_str(), &info) != 0 ? "it does not exist"
                          : !S_ISREG(info.st_mode)       ? "it is not a regular file"
                                                         : "programs that do not run as root cannot read it";
        Raise(list, kIssueHostsMissing, tstError, "The hosts file cannot be read by every program.",
              path + ": " + why + ", so no program resolves names through it.");
        // A regular file that only others cannot read still goes through the remaining checks; a
        // missing or non-regular one stops here.
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    }

    // A file shorter than three bytes leaves the rest of head zero, so it matches no mark.
    char head[3] = {};
    std::ifstream(path, std::ios::binary).read(head, sizeof(head));
    const bool utf8Mark = head[0] == '\xEF' && head[1] == '\xBB' && head[2] == '\xBF';
    const bool utf16Mark = (head[0] == '\xFF' && head[1] == '\xFE') || (head[0] == '\xFE' && head[1] == '\xFF');
    THostsItemList hosts(hlmFix);
    THostsFileDefaultReader reader(&hosts);
    const bool loaded = reader.LoadFromFile(path);
    // The unreadable and byte order mark issues share one identifier, and the else keeps them from
    // both being raised.
    if (!loaded) {
        Raise(list, kIssueHostsUnreadable, tstError, "The hosts file cannot be read as a text file.",
              path + " holds something else than text lines.");
    } else if (utf8Mark || utf16Mark) {
        Raise(list, kIssueHostsUnreadable, tstError, "The hosts file starts with a byte order mark.",
              utf16Mark ? "The system resolver reads UTF-16 text as garbage: save the file as UTF-8 without a byte order mark."
                        : "The system resolver takes the mark for part of the first line: remove it.");
    }
    if (loaded) {
        THostsScanner scanner(&hosts, heaIgnore, THostsScannerOptions{hsoIgnorePossibleHijacks});
        scanner.Scan();
        if (const int broken = scanner.GetErrorsCount(); broken > 0) {
            std::string numbers;
            std::size_t named = 0;
            // Reports without an item, or whose item has no errors, are skipped; once five numbers
            // are named, the loop runs on but adds nothing.
            for (const auto& report : scanner.GetReports()) {
                if (!report->GetItem() || !report->GetItem()->HasErrors() || named == kLinesNamed) continue;
                numbers += (named++ ? ", " : "") + std::to_string(report->GetItem()->GetLineNumber());
            }
            Raise(list, kIssueBrokenLines, tstWarning, "The hosts file has broken lines.",
                  std::to_string(broken) + (broken == 1 ? " line is" : " lines are") +
                      " ignored by the system resolver; the first at line " + numbers + ".");
        }
    }

    // This uses the stat result from the first check, so a mode of 0664, which the group may
    // write, raises the warning.
    if (info.st_uid != 0 || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        Raise(list, kIssueHostsUnsafe, tstWarning, "Others than root may change the hosts file.",
              info.st_uid != 0 ? "The file does not belong to root." : "Its group or every user may write it.");
    }
    TFileAttributes attributes;
    if (sources.Platform.FileAttributes && !sources.Platform.FileAttributes->Read(path, attributes) &&
        attributes.IsProtected()) {
        Raise(list, kIssueHostsProtected, tstInformation, "The hosts file is protected against changes.",
              attributes.Immutable ? "It is immutable: nothing may change it until the flag is cleared."
                                   : "It is append-only: lines may only be added.");
    }
    // A disabled hosts file is only information, raised after every other check.
    if (!sources.HostsFile->GetEnabled())
        Raise(list, kIssueHostsDisabled, tstInformation, "The hosts file is disabled.",
              "Its entries are kept aside and do not take effect until it is enabled again.");
}

}  // namespace

// The checks run in this order, and the issues land in the list in this same order.
TTroubleshootList RunTroubleshootChecks(const TSystemReportSources& ASources) {
    TTroubleshootList list;
    CheckResolutionOrder(ASources, list);
    CheckHostsFolder(ASources, list);
    CheckServiceStart(ASources, list);
    CheckConnection(ASources, list);
    CheckHostsFile(ASources, list);
    return list;
}

// The path is changed without copying files, and the result is read back from the hosts file
// rather than taken from the call.
bool FixHostsPath(IHostsFileManager& AManager, const IHostsFile& AHostsFile) {
    if (AHostsFile.GetHostsPath() != kDefaultHostsFolder) AManager.UpdatePath(kDefaultHostsFolder, false);
    return AHostsFile.GetHostsPath() == kDefaultHostsFolder;
}

bool FixDnsClientAutoStart(const std::shared_ptr<IServiceControl>& AControl, const std::string& ASystemRoot,
                           std::string& AError) {
    // A service that does not start by itself counts as fixed without touching it, and a stop is
    // awaited for up to 10 seconds.
    if (!IsDnsClientServiceAutoStart(AControl)) return true;
    return DisableDnsClientService(AControl, ASystemRoot, 10, AError);
}

}  // namespace lodestar
