#pragma once
// The troubleshooting checks, in the order they run, and the fixes that need no window.

#include <string>

#include "core/HostsFileManager.h"
#include "system/SystemReporter.h"
#include "system/Troubleshoot.h"

namespace lodestar {

inline constexpr const char* kDefaultHostsFolder = "/etc/";

// Every check: name resolution order, hosts folder, service start, connectivity, then the hosts
// file itself. Changes nothing.
TTroubleshootList RunTroubleshootChecks(const TSystemReportSources& ASources);

// Fix of the folder issue: the hosts file manager goes back to /etc without copying files.
// True when the folder is the default afterwards.
bool FixHostsPath(IHostsFileManager& AManager, const IHostsFile& AHostsFile);

// Fix of the start issue: disables the caching service, waiting up to 10 seconds for it to stop.
bool FixDnsClientAutoStart(const std::shared_ptr<IServiceControl>& AControl, const std::string& ASystemRoot,
                           std::string& AError);

}  // namespace lodestar
