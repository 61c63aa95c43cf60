#pragma once
// The operating-system services the model asks its questions of, handed around as one bundle.
// A test builds the real one on a temporary hosts folder and replaces single services with
// doubles where the machine cannot show a case (a denial to root, a failing disk).

#include <memory>
#include <string>

#include "platform/DesktopNotifier.h"
#include "platform/DnsCacheFlusher.h"
#include "platform/FileAccess.h"
#include "platform/FileAttributes.h"
#include "platform/FileInUse.h"
#include "platform/FileOps.h"
#include "platform/HostsLocation.h"
#include "platform/HostsPolicy.h"
#include "platform/HostsTexts.h"
#include "platform/ServiceControl.h"

namespace lodestar {

struct TPlatform {
    std::shared_ptr<IHostsLocation> HostsLocation;
    std::shared_ptr<IHostsTexts> HostsTexts;
    std::shared_ptr<IFileAccess> FileAccess;
    std::shared_ptr<IFileAttributes> FileAttributes;
    std::shared_ptr<IFileOps> FileOps;
    std::shared_ptr<IFileInUseProcesses> FileInUseProcesses;
    std::shared_ptr<IDnsCacheFlusher> DnsCacheFlusher;
    std::shared_ptr<IServiceControl> ServiceControl;
    std::shared_ptr<IDesktopNotifier> DesktopNotifier;
    std::shared_ptr<IHostsPolicy> HostsPolicy;
    // The folder the system's own files are read below ("/etc/os-release", "/proc/mounts"):
    // "/" in production, a fixture tree in tests.
    std::string SystemRoot = "/";
};

}  // namespace lodestar
