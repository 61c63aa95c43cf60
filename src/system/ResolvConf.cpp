#include "system/ResolvConf.h"

#include <algorithm>

#include "lib/base/TextUtils.h"

namespace lodestar {
namespace {

// The next blank-separated word of `line` from `pos`.
std::string_view NextWord(std::string_view line, std::size_t& pos) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
    return line.substr(start, pos - start);
}

}  // namespace

std::vector<std::string> ResolvConfNameServers(std::string_view AText) {
    std::vector<std::string> servers;
    for (const std::string& line : SplitTextLines(AText)) {
        std::size_t pos = 0;
        if (NextWord(line, pos) != "nameserver") continue;
        const std::string_view address = NextWord(line, pos);
        if (address.empty() || address.front() == '#' || address.front() == ';') continue;
        servers.emplace_back(address);
    }
    return servers;
}

bool NamesResolvedStub(const std::vector<std::string>& AServers) {
    return std::any_of(AServers.begin(), AServers.end(),
                       [](const std::string& server) { return server == "127.0.0.53" || server == "127.0.0.54"; });
}

}  // namespace lodestar
