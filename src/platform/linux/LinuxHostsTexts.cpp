// Linux resolves "localhost" and its own host name through the hosts file, so every text here,
// the placeholder of a disabled hosts file included, keeps the distribution's stock entries.

#include <limits.h>
#include <unistd.h>

#include <algorithm>

#include "platform/linux/LinuxPlatform.h"

namespace lodestar {
namespace {

// Debian's stock file, as the installer writes it.
std::vector<std::string> StockHostsLines(const std::string& hostName) {
    std::vector<std::string> lines{"127.0.0.1 localhost"};
    if (!hostName.empty()) lines.push_back("127.0.1.1 " + hostName);
    lines.insert(lines.end(), {"", "# The following lines are desirable for IPv6 capable hosts",
                               "::1 localhost ip6-localhost ip6-loopback", "ff02::1 ip6-allnodes",
                               "ff02::2 ip6-allrouters"});
    return lines;
}

class TLinuxHostsTexts final : public IHostsTexts {
  public:
    explicit TLinuxHostsTexts(std::string hostName) : FHostName(std::move(hostName)) {}

    std::vector<std::string> PlaceholderLines() const override {
        std::vector<std::string> lines{"# Lodestar", "# Disabled Hosts File", ""};
        auto stock = StockHostsLines(FHostName);
        lines.insert(lines.end(), stock.begin(), stock.end());
        return lines;
    }
    std::vector<std::string> DefaultLines() const override { return StockHostsLines(FHostName); }
    std::vector<std::string> StockLines() const override { return StockHostsLines(FHostName); }

  private:
    std::string FHostName;
};

// The kernel keeps any bytes as the host name; only a name that reads as one field of a hosts
// line may be written into one.
bool FitsHostsLine(const std::string& name) {
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte <= ' ' || byte == '#' || byte == 0x7F;
    });
}

}  // namespace

std::string LocalHostName() {
    char buffer[HOST_NAME_MAX + 1] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0) return {};
    std::string name(buffer);
    return FitsHostsLine(name) ? name : std::string();
}

std::shared_ptr<IHostsTexts> MakeLinuxHostsTexts(const std::string& hostName) {
    return std::make_shared<TLinuxHostsTexts>(FitsHostsLine(hostName) ? hostName : std::string());
}

}  // namespace lodestar
