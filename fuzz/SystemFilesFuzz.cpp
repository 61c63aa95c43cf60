// The readers of the system's own files behind the troubleshooting report: os-release, the kernel
// command line, mountinfo, nsswitch.conf, resolv.conf, resolved.conf, proxy variables, the
// routing tables and dpkg's status, and the YAML form their values take in the report. The first byte chooses the
// reader. Answers are single lines of well-formed UTF-8 where the report shows them, a proxy
// never keeps a user name or password, and a YAML scalar stays on one line.

#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "lib/base/TextUtils.h"
#include "system/ResolvConf.h"
#include "system/SystemFacts.h"
#include "system/SystemReport.h"

namespace lodestar {
namespace {

void RequireOneLine(const std::string& text, const char* what) {
    fuzz::Require(text.find_first_of("\r\n") == std::string::npos, what);
}

void RequireShown(const std::string& text, const char* what) {
    RequireOneLine(text, what);
    fuzz::Require(IsValidUtf8(text), what);
}

}  // namespace
}  // namespace lodestar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lodestar;
    if (size == 0) return 0;
    const std::string_view text = fuzz::AsText(data + 1, size - 1);
    switch (data[0] % 9) {
        case 0: RequireShown(OsReleasePrettyName(text), "the system name is one line of text"); break;
        case 1: {
            const std::string mode = BootModeOf(text);
            fuzz::Require(mode == "Normal" || mode == "Safe Mode" || mode == "Unknown", "a known boot mode");
            break;
        }
        case 2: {
            const std::string type = FileSystemOf(text, "/etc");
            RequireShown(type, "the file system is one line of text");
            fuzz::Require(type.find_first_of(" \t") == std::string::npos, "the file system is one word");
            break;
        }
        case 3: {
            const std::string line = NsswitchHostsLine(text);
            RequireShown(line, "the hosts order is one line of text");
            for (const std::string& service : NsswitchServices(line))
                fuzz::Require(!service.empty() && service.front() != '[', "services leave out the actions");
            break;
        }
        case 4:
            for (const std::string& server : ResolvConfNameServers(text)) {
                RequireOneLine(server, "a name server is one line");
                fuzz::Require(!server.empty() && server.find_first_of(" \t") == std::string::npos, "a server is one word");
            }
            break;
        case 5: RequireOneLine(ResolvedReadEtcHosts(text), "a setting is one line"); break;
        case 6: {
            const std::string proxy = ProxyHostPort(text);
            RequireShown(proxy, "a proxy is one line of text");
            fuzz::Require(proxy.find('@') == std::string::npos, "a proxy keeps no user name or password");
            HasDefaultRoute(text, text);
            break;
        }
        case 7: {
            const std::string value(text);
            const std::string scalar = YamlScalar(value);
            RequireOneLine(scalar, "a YAML scalar stays on one line");
            fuzz::Require(scalar == value || (scalar.size() >= 2 && scalar.front() == '"' && scalar.back() == '"'),
                          "a value is written as it is or double-quoted");
            break;
        }
        case 8: {
            std::istringstream status{std::string(text)};
            for (const auto& [package, version] : DpkgInstalledVersions(status, {"firefox", "firefox-esr"})) {
                fuzz::Require(package == "firefox" || package == "firefox-esr", "only the packages asked for");
                RequireShown(version, "a version is one line of text");
            }
            break;
        }
    }
    return 0;
}
