/*
 * Builds a complete importer setup over one temporary folder and runs imports to completion on a
 * queue dispatcher. The constructor lays out the folders, swaps in a fake file access and DNS
 * flusher, builds the factory, and points TMPDIR at Temp/tmp until the harness is destroyed.
 * MakeImporter wires the importer's three callbacks into a TImportOutcome, and Import sets the
 * options and starts the import. RunToEnd then drives the dispatcher until the importer stops, so
 * every report has landed in the outcome before Import returns.
 */
#pragma once
// An import in temporary folders: the hosts folder, the data folders, the temporary folder
// where the private folders are made, and a factory over them; runs one import to its end and
// keeps what it reported.

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "import/HostsFileImporter.h"
#include "platform/fake/FakeDnsCacheFlusher.h"
#include "platform/fake/FakeFileAccess.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/DataFoldersTesting.h"
#include "settings/LodestarFactory.h"
#include "support/TempFolder.h"

namespace lodestar::importtest {

// Machine name handed to the Linux hosts policy built in the harness constructor.
inline constexpr const char* kMachineName = "testbox";

struct TImportOutcome {
    std::vector<THostsFileImporterProgressReport> Progress;
    std::optional<THostsFileImportSuccess> Success;
    std::vector<THostsFileImportError> Errors;
    bool Cancelled = false;

    // The stage of each progress report, in the order reported, without the rest of the report.
    std::vector<THostsFileImporterProgress> Stages() const {
        std::vector<THostsFileImporterProgress> stages;
        for (const auto& report : Progress) stages.push_back(report.Progress);
        return stages;
    }
    // The code of the sole error, otherwise minus the error count: no errors give 0, three errors
    // give -3.
    int ErrorCode() const { return Errors.size() == 1 ? Errors[0].Code : -static_cast<int>(Errors.size()); }
};

class TImportHarness {
  public:
    // Members are initialised before this body in declaration order, so Flusher and Dispatcher
    // already exist here while Access and Factory are filled in below. An empty AHostsText leaves
    // hosts/hosts absent.
    explicit TImportHarness(const std::string& AHostsText = "127.0.0.1 localhost\n") {
        for (const char* folder : {"hosts", "shared", "user", "tmp", "system/proc/net"})
            std::filesystem::create_directories(Temp.Path() / folder);
        if (!AHostsText.empty()) Temp.Write("hosts/hosts", AHostsText);
        // A one-interface file under system/, the folder that the hosts policy below is rooted at.
        Temp.Write("system/proc/net/if_inet6", "00000000000000000000000000000001 01 80 10 80       lo\n");
        TPlatform platform = MakeLinuxPlatform(Temp.File("hosts"));
        // The fake wraps the platform's own file access, and the platform then uses the fake.
        Access = std::make_shared<TFakeFileAccess>(platform.FileAccess);
        platform.FileAccess = Access;
        platform.DnsCacheFlusher = Flusher;
        platform.HostsPolicy = MakeLinuxHostsPolicy(Temp.File("system"), kMachineName);
        TDataFolders folders = DataFoldersBelow(Temp.Path());
        Factory = std::make_unique<TLodestarFactory>(std::move(platform), std::move(folders), "00000000");
        // The private folders go where the test sees them.
        const char* previous = ::getenv("TMPDIR");
        if (previous) FPreviousTmpDir = previous;
        ::setenv("TMPDIR", Temp.File("tmp").c_str(), 1);
    }
    // TMPDIR is process-wide: this puts back the value seen when the harness was built, or removes
    // TMPDIR if there was none.
    ~TImportHarness() {
        if (FPreviousTmpDir) {
            ::setenv("TMPDIR", FPreviousTmpDir->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

    std::string Hosts() const { return Temp.File("hosts/hosts"); }
    std::string HostsText() const { return ReadFileBytes(Hosts()); }
    std::string Write(const std::string& AName, std::string_view ABytes) const { return Temp.Write("in/" + AName, ABytes); }
    void SaveSettings(const TGlobalSettings& ASettings) { Factory->CreateGlobalSettingsFileStorage()->Save(ASettings); }
    // What is left in the temporary folder: nothing once an import ended.
    std::size_t TemporaryEntries() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(Temp.Path() / "tmp"),
                                                      std::filesystem::directory_iterator()));
    }

    // The callbacks hold AOutcome by reference, so it must outlive the importer; in Import the
    // outcome is declared first, so the importer is destroyed before it.
    std::unique_ptr<THostsFileImporter> MakeImporter(TImportOutcome& AOutcome) {
        auto importer = std::make_unique<THostsFileImporter>(*Factory, Dispatcher);
        importer->OnProgress = [&AOutcome](THostsFileImporter&, const THostsFileImporterProgressReport& AReport) {
            AOutcome.Progress.push_back(AReport);
        };
        importer->OnSucess = [&AOutcome](THostsFileImporter&, const THostsFileImportSuccess& ASuccess) {
            AOutcome.Success = ASuccess;
        };
        importer->OnError = [&AOutcome](THostsFileImporter&, const THostsFileImportError& AError) {
            AOutcome.Errors.push_back(AError);
        };
        return importer;
    }

    // Runs queued work until the importer is no longer importing, bounded at two minutes, then
    // records whether the import was cancelled.
    void RunToEnd(THostsFileImporter& AImporter, TImportOutcome& AOutcome) {
        Dispatcher->RunUntil([&] { return !AImporter.IsImporting(); }, std::chrono::minutes(2));
        AOutcome.Cancelled = AImporter.Cancelled();
    }

    struct TOptions {
        bool Merge = false;
        bool Optimize = false;
        bool DeleteDuplicates = false;
        std::string Password = {};
        IExclusionListPtr Exclusions = {};
    };
    TImportOutcome Import(const std::vector<std::string>& AFiles, const TOptions& AOptions) {
        TImportOutcome outcome;
        auto importer = MakeImporter(outcome);
        importer->Merge(AOptions.Merge).Optimize(AOptions.Optimize).DeleteDuplicates(AOptions.DeleteDuplicates);
        importer->SetPassword(AOptions.Password);
        const IExclusionListPtr exclusions = AOptions.Exclusions;
        // The exclusion pointer is copied into the provider, so it stays valid after AOptions is
        // gone.
        importer->Import(AFiles, [exclusions] { return exclusions; });
        RunToEnd(*importer, outcome);
        return outcome;
    }
    TImportOutcome Import(const std::string& AFile, const TOptions& AOptions) {
        return Import(std::vector{AFile}, AOptions);
    }
    TImportOutcome Import(const std::string& AFile) { return Import(std::vector{AFile}, TOptions{}); }

    TTempFolder Temp;
    std::shared_ptr<TFakeFileAccess> Access;
    std::shared_ptr<TFakeDnsCacheFlusher> Flusher = std::make_shared<TFakeDnsCacheFlusher>();
    std::shared_ptr<TQueueDispatcher> Dispatcher = std::make_shared<TQueueDispatcher>();
    // Declared last among the public members, so it is destroyed first, before the shared fakes
    // and the temporary folder.
    std::unique_ptr<TLodestarFactory> Factory;

  private:
    std::optional<std::string> FPreviousTmpDir;
};

}  // namespace lodestar::importtest
