#pragma once
// Every data folder of the program below one temporary root, for tests, fuzz targets and
// benchmarks that build a factory of their own.

#include <filesystem>
#include <optional>

#include "platform/DataFolders.h"

namespace lodestar {

inline TDataFolders DataFoldersBelow(const std::filesystem::path& ARoot) {
    return TDataFolders{.SharedData = (ARoot / "shared/").string(),
                        .UserData = (ARoot / "user/").string(),
                        .DefaultBackup = (ARoot / "shared/backups/").string(),
                        .UserAutostart = (ARoot / "autostart/").string(),
                        .MachineAutostart = (ARoot / "machine-autostart/").string(),
                        .MachineConfigFile = (ARoot / "keys.conf").string(),
                        .UserFilesOwner = std::nullopt};
}

}  // namespace lodestar
