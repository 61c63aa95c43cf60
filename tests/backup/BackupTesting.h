#pragma once
// A hosts folder on the real platform (faults and denials injectable) with a backup folder
// beside it, and the context that classifies and restores backups there.

#include <filesystem>
#include <set>
#include <string>

#include "backup/BackupInfo.h"
#include "core/HostsFileTesting.h"
#include "platform/fake/FakeDnsCacheFlusher.h"
#include "support/TempFolder.h"

namespace lodestar::backuptest {

inline constexpr std::string_view kLegacyPassphrase = "legacy backups";

struct TBackupFolders : hoststest::THostsFolder {
    TBackupFolders() {
        // No test flushes the machine's name caches.
        Platform.DnsCacheFlusher = Flusher;
        Context.Platform = Platform;
        Context.LegacyPassphrase = std::string(kLegacyPassphrase);
    }

    std::string BackupFolder() const { return Backups.Path().string() + "/"; }
    std::string InBackups(std::string_view AName) const { return Backups.File(AName); }

    // The names in the backup folder.
    std::set<std::string> BackupFiles() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Backups.Path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    std::shared_ptr<TFakeDnsCacheFlusher> Flusher = std::make_shared<TFakeDnsCacheFlusher>();
    TTempFolder Backups;
    TBackupContext Context;
};

}  // namespace lodestar::backuptest
