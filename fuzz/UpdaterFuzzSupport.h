#pragma once
// An update manager with the catalogue on a scratch folder, for the updater's fuzz targets.

#include <memory>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "lib/tasks/TaskDispatcher.h"
#include "platform/linux/LinuxPlatform.h"
#include "updater/UpdateCatalogue.h"
#include "updater/UpdateManager.h"

namespace lodestar::fuzz {

inline constexpr std::string_view kUpdaterPassphrase = "fuzz passphrase";

// A manager of the shared folder AFolder (made when missing) with the catalogue loaded.
inline std::unique_ptr<TUpdateManager> MakeUpdateManager(std::string_view AFolder) {
    const std::filesystem::path folder = ScratchFolder() / AFolder;
    std::filesystem::create_directories(folder);
    auto manager = std::make_unique<TUpdateManager>(
        kUpdateConfigFile, folder.string(), folder.string(), true,
        TUpdateManagerServices{std::make_shared<TQueueDispatcher>(), {}, MakeLinuxFileAccess(),
                               std::string(kUpdaterPassphrase), "0000F022"});
    LoadOfficialUpdateSources(*manager);
    return manager;
}

// Every source, with its installed date, as the JSON export writes it.
inline std::string ExportAll(const TUpdateManager& AManager) {
    std::ostringstream text;
    AManager.ExportSources(text, true, false);
    return text.str();
}

}  // namespace lodestar::fuzz
