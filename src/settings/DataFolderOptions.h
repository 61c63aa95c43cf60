#pragma once
// The folder options of a command line that works on the configured data (settings, sources,
// backups, exclusions): lodestarctl's data commands and the program's own start. They come only
// as explicit arguments, so a root process may use them too: root never takes folders from its
// environment, but whoever types the command line chose them.

#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "settings/LodestarFactory.h"

namespace lodestar {

struct TDataFolderOptions {
    std::string SharedDir;  // --shared-dir DIR: the shared data folder itself
    std::string UserDir;    // --user-dir DIR: the user data folder itself
    std::string HostsDir;   // --hosts-dir DIR: the folder holding the hosts file
};

// Takes the three options, wherever they stand, out of AWords; false with `error` when one
// lacks its value or is given twice.
bool TakeDataFolderOptions(std::vector<std::string>& AWords, TDataFolderOptions& AFolders, std::string& error);

// The factory for those folders: APlatform on the given hosts folder (if any), and this
// process's data folders with the given ones in their place (backups follow the shared folder).
std::unique_ptr<TLodestarFactory> MakeFactoryForFolders(const TDataFolderOptions& AFolders, const TPlatform& APlatform);

}  // namespace lodestar
