/*
 * Turns the folder options of a command line into a factory. TakeDataFolderOptions moves
 * --shared-dir, --user-dir and --hosts-dir and their values out of the word list into a
 * TDataFolderOptions. MakeFactoryForFolders then builds a TLodestarFactory whose hosts location
 * and data folders follow the filled fields. An empty field means the option was not given, so
 * this process's default stays.
 */
#include "settings/DataFolderOptions.h"

#include <utility>

#include "platform/DataFolders.h"
#include "platform/linux/LinuxPlatform.h"

namespace lodestar {
namespace {

// Appends '/' unless the folder is empty or already ends in one. For example, "/srv/data" becomes
// "/srv/data/", so file names can be added directly.
std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

bool TakeDataFolderOptions(std::vector<std::string>& AWords, TDataFolderOptions& AFolders, std::string& error) {
    const std::pair<const char*, std::string*> options[] = {
        {"--shared-dir", &AFolders.SharedDir}, {"--user-dir", &AFolders.UserDir}, {"--hosts-dir", &AFolders.HostsDir}};
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < AWords.size(); ++i) {
        // Everything from "--" on, the marker included, is kept as plain words, so an option name
        // after it is not taken.
        if (AWords[i] == "--") {
            rest.insert(rest.end(), AWords.begin() + static_cast<std::ptrdiff_t>(i), AWords.end());
            break;
        }
        std::string* target = nullptr;
        for (const auto& [name, field] : options)
            if (AWords[i] == name) target = field;
        if (!target) {
            rest.push_back(AWords[i]);
            continue;
        }
        // An empty next word counts as a missing folder, because an empty field is how "not given"
        // is recorded.
        if (i + 1 >= AWords.size() || AWords[i + 1].empty()) {
            error = "option " + AWords[i] + " needs a folder";
            return false;
        }
        // A non-empty field means the option already appeared, so AFolders must come in with empty
        // fields.
        if (!target->empty()) {
            error = "option " + AWords[i] + " is given twice";
            return false;
        }
        *target = AWords[++i];
    }
    // On an error return AWords is left as it was, while AFolders may already hold the earlier
    // options.
    AWords = std::move(rest);
    return true;
}

std::unique_ptr<TLodestarFactory> MakeFactoryForFolders(const TDataFolderOptions& AFolders, const TPlatform& APlatform) {
    // Only the hosts folder changes: whatever else the caller's platform holds stays.
    TPlatform platform = APlatform;
    if (!AFolders.HostsDir.empty()) platform.HostsLocation = MakeLinuxHostsLocation(AFolders.HostsDir);
    TDataFolders folders = ChooseDataFolders(ProcessFacts());
    if (!AFolders.SharedDir.empty()) {
        folders.SharedData = WithSeparator(AFolders.SharedDir);
        // Backups move with the shared folder: "/srv/data" gives "/srv/data/backups/".
        folders.DefaultBackup = folders.SharedData + "backups/";
    }
    if (!AFolders.UserDir.empty()) {
        folders.UserData = WithSeparator(AFolders.UserDir);
        // The given folder is the caller's own choice: its files keep the caller's ownership.
        folders.UserFilesOwner.reset();
    }
    return std::make_unique<TLodestarFactory>(std::move(platform), std::move(folders), LegacySettingsMachineId());
}

}  // namespace lodestar
