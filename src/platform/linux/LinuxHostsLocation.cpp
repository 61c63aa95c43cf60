/*
 * Picks the folder that holds the Linux hosts files and describes them. The folder comes from
 * LODESTAR_HOSTS_DIR, except for a root process or an unset or empty variable, which get "/etc".
 * MakeLinuxHostsLocation wraps that folder with three fixed file names and LF line breaks.
 */
#include <unistd.h>

#include <stdlib.h>

#include "platform/linux/LinuxPlatform.h"

namespace lodestar {
namespace {

class TLinuxHostsLocation final : public IHostsLocation {
  public:
    explicit TLinuxHostsLocation(std::string folder) : FFolder(std::move(folder)) {
        // A trailing slash lets callers append a file name directly: "/etc" becomes "/etc/", and
        // an empty folder becomes "/".
        if (FFolder.empty() || FFolder.back() != '/') FFolder += '/';
    }

    std::string HostsFolder() const override { return FFolder; }
    const THostsFileNames& FileNames() const override { return FNames; }
    // CR LF would leave a CR at the end of every name for the tools that split lines at LF.
    std::string_view LineBreak() const override { return "\n"; }

  private:
    std::string FFolder;
    THostsFileNames FNames{.Enabled = "hosts", .Disabled = "hosts.elz", .Backup = "hosts.bak"};
};

}  // namespace

std::string ChooseHostsFolder(const std::optional<std::string>& environmentFolder, bool isRoot) {
    if (isRoot || !environmentFolder || environmentFolder->empty()) return "/etc";
    return *environmentFolder;
}

std::string HostsFolderOfProcess() {
    // secure_getenv gives null in a setuid or setgid process, so such a process falls back to
    // "/etc" as root does.
    const char* value = secure_getenv("LODESTAR_HOSTS_DIR");
    return ChooseHostsFolder(value ? std::optional<std::string>(value) : std::nullopt, geteuid() == 0);
}

std::shared_ptr<IHostsLocation> MakeLinuxHostsLocation(const std::string& folder) {
    return std::make_shared<TLinuxHostsLocation>(folder);
}

}  // namespace lodestar
