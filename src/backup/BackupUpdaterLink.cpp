/*
 * Connects backups to the updater interface. It exports the installed sources as a backup member
 * when a backup is made, and after a restore it imports or resets them and then saves.
 */
#include "backup/BackupUpdaterLink.h"

namespace lodestar {

std::vector<TBackupMember> UpdaterInfoMembers(IBackupUpdaterLink* ALink) {
    std::vector<TBackupMember> members;
    if (!ALink) return members;
    if (auto sources = ALink->ExportInstalledSources()) {
        members.push_back({std::string(kBackupUpdaterInfoMember), std::move(*sources)});
    }
    return members;
}

bool RestoreUpdaterInfo(IBackupUpdaterLink& ALink, const std::optional<std::string>& AUpdaterInfo) {
    // Import is tried only for present, non-empty information; absent, empty or failed imports all
    // lead to resetting the installed flags.
    if (!AUpdaterInfo || AUpdaterInfo->empty() || !ALink.ImportSources(*AUpdaterInfo)) ALink.ResetInstalledFlags();
    return ALink.SaveConfiguration();
}

}  // namespace lodestar
