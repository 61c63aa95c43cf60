#pragma once
// The texts the hosts file manager writes on its own: the placeholder that stands in for a
// disabled hosts file, the default file written where none exists, and the system's stock hosts
// file that "restore original" brings back. They depend on the system (and on Windows on its
// version), so the platform supplies them. Each is a list of lines without line ends.

#include <string>
#include <vector>

namespace lodestar {

class IHostsTexts {
  public:
    virtual ~IHostsTexts() = default;

    // Starts with "# Lodestar" and "# Disabled Hosts File".
    virtual std::vector<std::string> PlaceholderLines() const = 0;
    virtual std::vector<std::string> DefaultLines() const = 0;
    virtual std::vector<std::string> StockLines() const = 0;
};

}  // namespace lodestar
