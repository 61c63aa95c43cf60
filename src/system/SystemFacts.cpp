#include "system/SystemFacts.h"

#include <algorithm>
#include <sstream>

#include "lib/base/TextUtils.h"

namespace lodestar {
namespace {

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// A shell-like value of os-release: "quoted", 'quoted' or bare, with backslash escapes in quotes.
std::string Unquote(std::string_view value) {
    if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') || value.back() != value.front())
        return std::string(value);
    std::string text;
    const std::string_view inner = value.substr(1, value.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == '\\' && i + 1 < inner.size() && value.front() == '"') ++i;
        text += inner[i];
    }
    return text;
}

// mountinfo writes blanks, tabs, newlines and backslashes of paths as octal escapes.
std::string DecodeOctal(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto octal = [&](std::size_t at) { return text[at] >= '0' && text[at] <= '7'; };
        if (text[i] == '\\' && i + 3 < text.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            decoded += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

bool IsBelow(const std::string& path, const std::string& mountPoint) {
    if (mountPoint == "/") return !path.empty() && path.front() == '/';
    return path == mountPoint || (path.size() > mountPoint.size() && path.compare(0, mountPoint.size(), mountPoint) == 0 &&
                                  path[mountPoint.size()] == '/');
}

}  // namespace

std::string OsReleasePrettyName(std::string_view AText) {
    std::string name;
    for (const std::string& line : SplitTextLines(AText)) {
        const std::string_view trimmed = TrimControl(line);
        if (trimmed.rfind("PRETTY_NAME=", 0) == 0) name = Unquote(trimmed.substr(12));
    }
    return IsValidUtf8(name) ? name : std::string();
}

std::string BootModeOf(std::string_view ACommandLine) {
    const std::vector<std::string> words = Words(ACommandLine);
    if (words.empty()) return "Unknown";
    for (const std::string& word : words) {
        if (word == "single" || word == "S" || word == "1" || word == "rescue" || word == "emergency" || word == "-b" ||
            word == "systemd.unit=rescue.target" || word == "systemd.unit=emergency.target")
            return "Safe Mode";
    }
    return "Normal";
}

std::string FileSystemOf(std::string_view AMountInfo, const std::string& APath) {
    std::string best;
    std::string type;
    for (const std::string& line : SplitTextLines(AMountInfo)) {
        const std::vector<std::string> words = Words(line);
        const auto separator = std::find(words.begin(), words.end(), "-");
        if (words.size() < 5 || separator == words.end() || separator + 1 == words.end()) continue;
        const std::string mountPoint = DecodeOctal(words[4]);
        // A later mount on the same point hides the earlier one.
        if (IsBelow(APath, mountPoint) && mountPoint.size() >= best.size()) {
            best = mountPoint;
            type = *(separator + 1);
        }
    }
    return IsValidUtf8(type) ? type : std::string();
}

std::string NsswitchHostsLine(std::string_view AText) {
    std::string sources;
    bool found = false;
    for (std::string line : SplitTextLines(AText)) {
        line = line.substr(0, line.find('#'));
        const std::vector<std::string> words = Words(line);
        if (words.empty() || words.front().rfind("hosts:", 0) != 0) continue;
        found = true;
        sources.clear();
        std::vector<std::string> rest(words.begin() + 1, words.end());
        if (words.front().size() > 6) rest.insert(rest.begin(), words.front().substr(6));
        for (const std::string& word : rest) sources += (sources.empty() ? "" : " ") + word;
    }
    return found && IsValidUtf8(sources) ? sources : std::string();
}

std::vector<std::string> NsswitchServices(std::string_view AHostsLine) {
    std::vector<std::string> services;
    bool inAction = false;
    for (const std::string& word : Words(AHostsLine)) {
        if (!inAction && word.front() == '[') inAction = true;
        if (!inAction) services.push_back(word);
        if (inAction && word.back() == ']') inAction = false;
    }
    return services;
}

std::string ResolvedReadEtcHosts(std::string_view AText) {
    std::string value;
    for (const std::string& line : SplitTextLines(AText)) {
        const std::string_view trimmed = TrimControl(line);
        if (trimmed.rfind("ReadEtcHosts", 0) != 0) continue;
        const auto equals = trimmed.find('=');
        if (equals == std::string_view::npos || !IsBlank(trimmed.substr(12, equals - 12))) continue;
        value = AsciiLower(TrimControl(trimmed.substr(equals + 1)));
    }
    return value;
}

std::string ProxyHostPort(std::string_view AUrl) {
    std::string_view rest = TrimControl(AUrl);
    if (const auto scheme = rest.find("://"); scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
    if (rest.empty() || !IsValidUtf8(rest) ||
        std::any_of(rest.begin(), rest.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; }))
        return {};
    return std::string(rest);
}

namespace {

// "1:115.5.0esr-1~deb12u1" → "115.5.0esr".
std::string UpstreamVersion(std::string_view version) {
    if (const auto colon = version.find(':'); colon != std::string_view::npos) version.remove_prefix(colon + 1);
    if (const auto dash = version.rfind('-'); dash != std::string_view::npos) version = version.substr(0, dash);
    return std::string(version);
}

}  // namespace

std::map<std::string, std::string> DpkgInstalledVersions(std::istream& AStatus, const std::set<std::string>& APackages) {
    std::map<std::string, std::string> versions;
    std::string package, status, version;
    auto finish = [&] {
        const bool plain = std::none_of(version.begin(), version.end(),
                                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
        if (APackages.count(package) && status == "install ok installed" && !version.empty() && plain &&
            IsValidUtf8(version))
            versions[package] = UpstreamVersion(version);
        package.clear();
        status.clear();
        version.clear();
    };
    for (std::string line; std::getline(AStatus, line);) {
        const std::string_view text = TrimControlRight(line);
        if (text.empty()) {
            finish();
        } else if (text.rfind("Package:", 0) == 0) {
            package = TrimControl(text.substr(8));
        } else if (text.rfind("Status:", 0) == 0) {
            status = TrimControl(text.substr(7));
        } else if (text.rfind("Version:", 0) == 0) {
            version = TrimControl(text.substr(8));
        }
    }
    finish();
    return versions;
}

}  // namespace lodestar
