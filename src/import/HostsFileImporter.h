#pragma once
// The owner's side of an import: options, then Import starts the task, whose messages come
// back as events on the owner's thread. One import at a time; destroying the importer cancels
// its task and waits for it, so that the hosts file is never left half written.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exclusion/ExclusionList.h"
#include "import/HostsFileImportTypes.h"
#include "lib/tasks/Task.h"
#include "lib/tasks/TaskDispatcher.h"
#include "settings/LodestarFactory.h"

namespace lodestar {

// Called on the owner's thread when the import starts; may return null.
using TExclusionListCreationDelegate = std::function<IExclusionListPtr()>;

class THostsFileImporter;
using THostsFileImporterErrorEvent = std::function<void(THostsFileImporter&, const THostsFileImportError&)>;
using THostsFileImporterProgressEvent =
    std::function<void(THostsFileImporter&, const THostsFileImporterProgressReport&)>;
using THostsFileImporterSuccessEvent = std::function<void(THostsFileImporter&, const THostsFileImportSuccess&)>;

class THostsFileImporter {
  public:
    // The factory gives the platform, the passphrases and fresh global settings; it is used on
    // this thread only, and must outlive the importer.
    THostsFileImporter(ILodestarFactory& AFactory, std::shared_ptr<ITaskDispatcher> ADispatcher);
    ~THostsFileImporter();
    THostsFileImporter(const THostsFileImporter&) = delete;
    THostsFileImporter& operator=(const THostsFileImporter&) = delete;

    THostsFileImporter& Merge(bool AValue);
    THostsFileImporter& Optimize(bool AValue);
    THostsFileImporter& DeleteDuplicates(bool AValue);
    // Kept in memory only, handed to the next import and wiped here.
    THostsFileImporter& SetPassword(std::string APassword);
    // Where the next imports write instead of the active hosts file (no backup); empty: the
    // active hosts file.
    THostsFileImporter& SetOutputFile(std::string AFile);
    // Where the next imports make their private folder; empty: the temporary folder (TMPDIR, or
    // /tmp for a root process).
    THostsFileImporter& SetTemporaryFolder(std::filesystem::path AFolder);

    // Nothing while an import runs.
    void Import(const std::string& AFileName);
    void Import(const std::string& AFileName, const TExclusionListCreationDelegate& AExclusionListCreation);
    // Several files read in order into one result.
    void Import(const std::vector<std::string>& AFileNames, const TExclusionListCreationDelegate& AExclusionListCreation);

    void Cancel();
    // Delivers what the task sends until its end is delivered.
    void Wait();

    bool Cancelled() const { return FCancelled; }
    bool IsImporting() const { return FImportTask != nullptr; }

    THostsFileImporterErrorEvent OnError;
    THostsFileImporterProgressEvent OnProgress;
    THostsFileImporterSuccessEvent OnSucess;

  private:
    void HandleMessage(const TTaskMessage& AMessage);
    void HandleEnd(const TTaskEnd& AEnd);

    ILodestarFactory& FFactory;
    std::shared_ptr<ITaskDispatcher> FDispatcher;
    bool FMerge = false;
    bool FOptimize = false;
    bool FDeleteDuplicates = false;
    std::string FPwd;
    std::string FOutputFile;
    std::filesystem::path FTemporaryFolder;
    bool FCancelled = false;
    bool FErrorSent = false;
    std::unique_ptr<TTask> FImportTask;
    // The last task once it told its end: it may still be letting its list go, which the owner
    // need not wait for until the next import or its own end.
    std::unique_ptr<TTask> FEndedTask;
};

}  // namespace lodestar
