#pragma once
// A temporary hosts folder with the real Linux services, their file steps and attributes routed
// through the fault-injecting file system and the access checks through the fake that refuses
// what a test names, so that failures and denials show even when the tests run as root.

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/HostsItemList.h"
#include "platform/fake/FakeFileAccess.h"
#include "platform/fake/FaultyFileSystem.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/TempFolder.h"

namespace lodestar::hoststest {

struct THostsFolder {
    THostsFolder() : Platform(MakeLinuxPlatform(Folder.Path().string())) {
        FileSystem = std::make_shared<TFaultyFileSystem>(Platform.FileOps, Platform.FileAttributes);
        Access = std::make_shared<TFakeFileAccess>(Platform.FileAccess);
        Platform.FileOps = FileSystem;
        Platform.FileAttributes = FileSystem;
        Platform.FileAccess = Access;
    }

    std::string Hosts() const { return Folder.File("hosts"); }
    std::string Disabled() const { return Folder.File("hosts.elz"); }
    std::string Backup() const { return Folder.File("hosts.bak"); }

    // The names of the files in the folder, to show that no temporary file was left.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Folder.Path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    TTempFolder Folder;
    TPlatform Platform;
    std::shared_ptr<TFaultyFileSystem> FileSystem;
    std::shared_ptr<TFakeFileAccess> Access;
};

}  // namespace lodestar::hoststest
