#pragma once
// The backups' link to the update manager: a backup stores the installed sources as the JSON
// export, a restore imports their installed dates back (the source list itself stays as it is).

#include <memory>

#include "backup/BackupUpdaterLink.h"
#include "updater/UpdateManager.h"

namespace lodestar {

// AManager must outlive the link.
std::shared_ptr<IBackupUpdaterLink> MakeUpdaterBackupLink(TUpdateManager& AManager);

}  // namespace lodestar
