#pragma once
// The Linux answers to the platform's questions.

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/Platform.h"
#include "platform/linux/LinuxBus.h"

namespace lodestar {

// "/etc", or the folder named by LODESTAR_HOSTS_DIR (tests, sandboxes). A root process never
// takes it from the environment: whoever sets the variable for it would choose which file root
// writes.
std::string ChooseHostsFolder(const std::optional<std::string>& environmentFolder, bool isRoot);

// ChooseHostsFolder for this process: its environment and its effective user id.
std::string HostsFolderOfProcess();

// The machine's host name, or empty when it cannot stand in a hosts line.
std::string LocalHostName();

std::shared_ptr<IHostsLocation> MakeLinuxHostsLocation(const std::string& folder);
std::shared_ptr<IHostsTexts> MakeLinuxHostsTexts(const std::string& hostName);
std::shared_ptr<IFileAccess> MakeLinuxFileAccess();
std::shared_ptr<IFileAttributes> MakeLinuxFileAttributes();
std::shared_ptr<IFileOps> MakeLinuxFileOps();
std::shared_ptr<IFileInUseProcesses> MakeLinuxFileInUseProcesses();
// IPv6 as the kernel below ASystemRoot reports it ("proc/net/if_inet6").
std::shared_ptr<IHostsPolicy> MakeLinuxHostsPolicy(const std::string& ASystemRoot, const std::string& AMachineName);

struct TLinuxDnsCacheOptions {
    TBusAddress SystemBus = TBusAddress::SystemBus();
    std::string NscdSocket = "/run/nscd/socket";
    bool IsRoot = false;  // nscd takes orders from root only
};
// Options for this process: the system bus, nscd's socket, its effective user id.
TLinuxDnsCacheOptions DnsCacheOptionsOfProcess();
std::shared_ptr<IDnsCacheFlusher> MakeLinuxDnsCacheFlusher(TLinuxDnsCacheOptions AOptions);
// Notices through the notification server on ABus (the session bus); the first failure of a run
// is told on AErrors, once.
std::shared_ptr<IDesktopNotifier> MakeLinuxDesktopNotifier(TBusAddress ABus, std::ostream& AErrors);
// The caching service through systemd on ABus; root has full access without asking polkit.
std::shared_ptr<IServiceControl> MakeLinuxServiceControl(TBusAddress ABus, bool AIsRoot);

// Every service for the given hosts folder (a test's temporary one) or for this process's.
TPlatform MakeLinuxPlatform(const std::string& hostsFolder);
TPlatform MakeLinuxPlatform();

}  // namespace lodestar
