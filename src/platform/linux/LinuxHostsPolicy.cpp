// The resolver reads /etc/hosts as UTF-8 with LF, and the system's own tools rely on the localhost
// lines being there: a list never brings its own, and a rewrite never loses them.

#include <filesystem>
#include <fstream>

#include "platform/linux/LinuxPlatform.h"

namespace lodestar {
namespace {

class TLinuxHostsPolicy final : public IHostsPolicy {
  public:
    TLinuxHostsPolicy(std::string ASystemRoot, std::string AMachineName)
        : FSystemRoot(std::move(ASystemRoot)), FMachineName(std::move(AMachineName)) {}

    bool ImportLocalhostFromSources() const override { return false; }
    bool EnsureLocalhost() const override { return true; }
    bool FixedSystemEncoding() const override { return true; }
    // The kernel lists one line per IPv6 address of the machine; none (or no file) means no IPv6.
    bool IPv6Available() const override {
        std::ifstream file(std::filesystem::path(FSystemRoot) / "proc/net/if_inet6");
        std::string line;
        return file && std::getline(file, line) && !line.empty();
    }
    std::string MachineName() const override { return FMachineName; }

  private:
    std::string FSystemRoot;
    std::string FMachineName;
};

}  // namespace

std::shared_ptr<IHostsPolicy> MakeLinuxHostsPolicy(const std::string& systemRoot, const std::string& machineName) {
    return std::make_shared<TLinuxHostsPolicy>(systemRoot, machineName);
}

}  // namespace lodestar
