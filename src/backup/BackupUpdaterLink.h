#pragma once
// The hosts updater's side of backups: a backup keeps which source versions were installed in
// its ".updater_info.json", and a restore puts them back, so that the next update merges what
// changed since that hosts file and not since the one it replaced.

#include <optional>
#include <string>
#include <vector>

#include "backup/CompressedBackup.h"

namespace lodestar {

class IBackupUpdaterLink {
  public:
    virtual ~IBackupUpdaterLink() = default;
    // The source list with the installed state of the installed sources; nothing on failure.
    virtual std::optional<std::string> ExportInstalledSources() = 0;
    // Imports a stored source list, restoring the sources' installed dates; false on failure.
    virtual bool ImportSources(const std::string& AUpdaterInfo) = 0;
    virtual void ResetInstalledFlags() = 0;
    virtual bool SaveConfiguration() = 0;
};

// The ".updater_info.json" member of a new backup, when ALink (which may be null) gives one.
std::vector<TBackupMember> UpdaterInfoMembers(IBackupUpdaterLink* ALink);

// After a restore: the backup's updater information brings back the installed dates; without
// it, or when it does not import, no source counts as installed. Saved either way; false when
// the save failed.
bool RestoreUpdaterInfo(IBackupUpdaterLink& ALink, const std::optional<std::string>& AUpdaterInfo);

}  // namespace lodestar
