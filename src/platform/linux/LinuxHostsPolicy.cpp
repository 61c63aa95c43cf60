// glibc resolves "localhost" and the machine's own name from /etc/hosts before it asks DNS:
// without those lines much of the system stops working, so they are always ensured.

#include <filesystem>
#include <fstream>

#include "platform/linux/LinuxPlatform.h"

namespace lodestar {
namespace {

class TLinuxHostsPolicy final : public IHostsPolicy {
  public:
    TLinuxHostsPolicy(std::string ASystemRoot, std::string AMachineName)
        : FSystemRoot(std::move(ASystemRoot)), FMachineName(std::move(AMachineName)) {}

    bool EnsureLocalhost() const override { return true; }
    // The kernel lists one line per IPv6 address; none when IPv6 is off or not built in.
    bool IPv6Available() const override {
        std::ifstream addresses(std::filesystem::path(FSystemRoot) / "proc/net/if_inet6");
        std::string line;
        return addresses && std::getline(addresses, line) && !line.empty();
    }
    std::string MachineName() const override { return FMachineName; }

  private:
    std::string FSystemRoot;
    std::string FMachineName;
};

}  // namespace

std::shared_ptr<IHostsPolicy> MakeLinuxHostsPolicy(const std::string& ASystemRoot, const std::string& AMachineName) {
    return std::make_shared<TLinuxHostsPolicy>(ASystemRoot, AMachineName);
}

}  // namespace lodestar
