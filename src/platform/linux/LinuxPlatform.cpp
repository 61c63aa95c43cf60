/*
 * Builds the Linux TPlatform from one factory per service. The one-argument form lets a test point
 * only the hosts folder somewhere else, while the other services still act on the real system:
 * root "/", the system bus and the session bus. LocalHostName is read separately for the hosts
 * texts and for the hosts policy.
 */
#include "platform/linux/LinuxPlatform.h"

#include <unistd.h>

#include <iostream>

namespace lodestar {

TPlatform MakeLinuxPlatform(const std::string& hostsFolder) {
    return TPlatform{
        .HostsLocation = MakeLinuxHostsLocation(hostsFolder),
        .HostsTexts = MakeLinuxHostsTexts(LocalHostName()),
        .FileAccess = MakeLinuxFileAccess(),
        .FileAttributes = MakeLinuxFileAttributes(),
        .FileOps = MakeLinuxFileOps(),
        .FileInUseProcesses = MakeLinuxFileInUseProcesses(),
        .DnsCacheFlusher = MakeLinuxDnsCacheFlusher(DnsCacheOptionsOfProcess()),
        .ServiceControl = MakeLinuxServiceControl(TBusAddress::SystemBus(), geteuid() == 0),
        .DesktopNotifier = MakeLinuxDesktopNotifier(TBusAddress::SessionBus(), std::cerr),
        .HostsPolicy = MakeLinuxHostsPolicy("/", LocalHostName()),
        .SystemRoot = "/",
    };
}

TPlatform MakeLinuxPlatform() {
    return MakeLinuxPlatform(HostsFolderOfProcess());
}

}  // namespace lodestar
