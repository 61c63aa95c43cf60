#pragma once
// A manager on temporary shared and user folders, with the catalogue or without, for the
// updater's tests.

#include <filesystem>
#include <memory>
#include <string>

#include "lib/crypto/FileCipher.h"
#include "lib/tasks/TaskDispatcher.h"
#include "platform/fake/FakeFileAccess.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/TempFolder.h"
#include "updater/UpdateCatalogue.h"
#include "updater/UpdateManager.h"

namespace lodestar {

inline constexpr std::string_view kTestPassphrase = "test words";
inline constexpr std::string_view kTestMachineId = "0000BEEF";

class TUpdaterFolders {
  public:
    TUpdaterFolders() {
        std::filesystem::create_directory(Shared());
        std::filesystem::create_directory(User());
    }

    std::string Shared() const { return Folder.File("shared") + "/"; }
    std::string User() const { return Folder.File("user") + "/"; }
    std::string ConfigFile() const { return Shared() + "update.cfg"; }

    std::unique_ptr<TUpdateManager> MakeManager(bool ACatalogue, TDownloaderWorkerFactory AWorkers = {},
                                                bool ACanWriteHosts = true) const {
        auto manager = std::make_unique<TUpdateManager>(
            "update.cfg", Shared(), User(), ACanWriteHosts,
            TUpdateManagerServices{Dispatcher, std::move(AWorkers), Access, std::string(kTestPassphrase),
                                   std::string(kTestMachineId)});
        if (ACatalogue) LoadOfficialUpdateSources(*manager);
        return manager;
    }

    // The deciphered text of a configuration file.
    static std::string Deciphered(const std::string& AFile) {
        return TFileCipher(kTestPassphrase).Decipher(ReadFileBytes(AFile));
    }
    void WriteConfig(std::string_view APlain, std::string_view APassphrase = kTestPassphrase) const {
        Folder.Write("shared/update.cfg", TFileCipher(APassphrase).Encipher(APlain));
    }

    TTempFolder Folder;
    std::shared_ptr<TQueueDispatcher> Dispatcher = std::make_shared<TQueueDispatcher>();
    std::shared_ptr<TFakeFileAccess> Access = std::make_shared<TFakeFileAccess>(MakeLinuxFileAccess());
};

}  // namespace lodestar
