/*
 * Gives updater tests managers whose configuration is enciphered with a fixed test passphrase and
 * whose worker can be scripted. TUpdaterFolders creates the shared and user subfolders and hands
 * its dispatcher, fake file access, passphrase and machine id to each manager it makes; Deciphered
 * and WriteConfig read and write update.cfg with the same cipher. TScriptedWorker answers check
 * and download commands with the begin, per-source and end messages a real worker sends, and
 * records each command in a TScript that the test owns.
 */
#pragma once
// A manager on temporary shared and user folders, with the catalogue or without, for the
// updater's tests.

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "lib/crypto/FileCipher.h"
#include "lib/tasks/TaskDispatcher.h"
#include "platform/fake/FakeFileAccess.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/TempFolder.h"
#include "updater/DownloaderWorker.h"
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

    // ACatalogue loads the official sources, AWorkers makes the task workers, and ACanWriteHosts
    // is passed to the manager unchanged.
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
    // A different passphrase writes a config enciphered under another key.
    void WriteConfig(std::string_view APlain, std::string_view APassphrase = kTestPassphrase) const {
        Folder.Write("shared/update.cfg", TFileCipher(APassphrase).Encipher(APlain));
    }

    TTempFolder Folder;
    std::shared_ptr<TQueueDispatcher> Dispatcher = std::make_shared<TQueueDispatcher>();
    std::shared_ptr<TFakeFileAccess> Access = std::make_shared<TFakeFileAccess>(MakeLinuxFileAccess());
};

// A worker that answers from the test's script instead of the network.
struct TScript {
    // The HTTP date given to each remote source on check.
    std::string Stamp = "Sun, 06 Nov 1994 08:49:37 GMT";
    // Sources whose Url is listed here get a 404 error report instead of a done message.
    std::set<std::string> FailingUrls;
    std::vector<int> Commands;
};

class TScriptedWorker final : public ITaskWorker {
  public:
    explicit TScriptedWorker(TScript& AScript) : FScript(AScript) {}

    void Execute(TTaskContext& AContext) override {
        // Runs until Receive yields nothing or the finish command arrives.
        while (const auto message = AContext.Receive()) {
            FScript.Commands.push_back(message->Code);
            if (message->Code == dmFinish) return;
            const bool check = message->Code == dmCheck;
            AContext.Send(check ? dmCheckBegin : dmDownloadBegin);
            // The message value must hold a TUpdateSourceInfoList; std::any_cast throws otherwise.
            for (const auto& info : std::any_cast<const TUpdateSourceInfoList&>(message->Value)) {
                // Cancellation skips the remaining sources, but the end message is still sent.
                if (AContext.IsCancelled()) break;
                AContext.Send(check ? dmCheckSource : dmDownloadSource, info->Id);
                if (FScript.FailingUrls.contains(info->Url)) {
                    AContext.Send(check ? dmCheckSourceError : dmDownloadSourceError,
                                  TReportUpdateFailure{info->Id, uecHttpStatus, 404});
                    continue;
                }
                // Only remote sources get the script's stamp, in both the parsed time and the
                // text; local ones keep theirs.
                if (check && !info->IsLocal) info->LastModified.Time->SetInternetTime(FScript.Stamp);
                if (check && !info->IsLocal) info->LastModified.Text = FScript.Stamp;
                if (!check) {
                    // A download copies the checked date into the cache date and writes a fixed
                    // line to the .new file; the cycle test later finds that line in FileName.
                    info->CacheLastModified = info->LastModified;
                    std::ofstream(info->FileNameNew()) << "0.0.0.0 x.example\n";
                }
                AContext.Send(check ? dmCheckSourceDone : dmDownloadSourceDone, info);
            }
            AContext.Send(check ? dmCheckEnd : dmDownloadEnd);
        }
    }

  private:
    // The script is held by reference, so it must outlive the worker.
    TScript& FScript;
};

}  // namespace lodestar
