#pragma once
// The factory's one update installer: made on first call for the factory's hosts file, global
// settings and stored exclusion list, installed as the update manager's hand-over, and followed by
// an observer of its own that records each successful install as the user's last good check.

#include "updater/HostsUpdateInstaller.h"
#include "updater/UpdaterHelper.h"

namespace lodestar {

// ASetup counts on the first call only, as for GetUpdateManager.
THostsUpdateInstaller& GetHostsUpdateInstaller(ILodestarFactory& AFactory, const TUpdaterSetup& ASetup = {});

}  // namespace lodestar
