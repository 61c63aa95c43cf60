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

bool RestoreUpdaterInfo(IBackupUpdaterLink& ALink, const TBackupLoaderResult& ARestored) {
    std::optional<std::string> info;
    if (ARestored.UpdaterInfo) info = ARestored.UpdaterInfo->ReadAll();
    if (!info || info->empty() || !ALink.ImportSources(*info)) ALink.ResetInstalledFlags();
    return ALink.SaveConfiguration();
}

}  // namespace lodestar
