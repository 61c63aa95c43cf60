/*
 * The owner's side of the import task, plus the texts for its messages. The setters collect
 * options and a password. Import copies them, together with settings, platform and passphrase from
 * the factory, into a job, and starts one TTask. The task's messages go to OnProgress, OnSucess
 * and OnError. HandleEnd moves the task into FEndedTask, so an empty FImportTask is how Import and
 * Wait see that nothing runs; one import runs at a time.
 */
#include "import/HostsFileImporter.h"

#include "import/HostsFileImportWorker.h"

namespace lodestar {

std::string ImportErrorText(int ACode) {
    switch (ACode) {
        case himFileReadFailed: return "Could not open selected file.";
        case himHostsReadFailed: return "Could not open hosts file.";
        case himWriteFailed: return "Save to file failed.";
        case himPrepareFailed: return "File is invalid:";
        default: return "Error code: " + std::to_string(ACode);
    }
}

std::string_view ImportProgressText(THostsFileImporterProgress AStage) {
    switch (AStage) {
        case hfipInitializing: return "Initializing...";
        case hfipLoadingHosts: return "Loading hosts file...";
        case hfipLoadingFile: return "Loading import file...";
        case hfipExcluding: return "Processing exclusion list...";
        case hfipDeletingDuplicates: return "Deleting duplicates...";
        case hfipReplacingIPs: return "Replacing IP addresses...";
        case hfipOptimizing: return "Optimizing...";
        case hfipSaving: return "Writing new hosts file to disk...";
    }
    // A value outside the enumerators gives an empty text.
    return {};
}

THostsFileImporter::THostsFileImporter(ILodestarFactory& AFactory, std::shared_ptr<ITaskDispatcher> ADispatcher)
    : FFactory(AFactory), FDispatcher(std::move(ADispatcher)) {}

// The task's handlers capture this, so a running task is cancelled and waited for before the
// object goes.
THostsFileImporter::~THostsFileImporter() {
    WipeSecret(FPwd);
    FEndedTask.reset();
    if (!FImportTask) return;
    // The handlers belong to an owner that is going away: nothing more is delivered.
    FImportTask->Cancel();
    FImportTask->Wait();
}

THostsFileImporter& THostsFileImporter::Merge(bool AValue) {
    FMerge = AValue;
    return *this;
}

THostsFileImporter& THostsFileImporter::Optimize(bool AValue) {
    FOptimize = AValue;
    return *this;
}

THostsFileImporter& THostsFileImporter::DeleteDuplicates(bool AValue) {
    FDeleteDuplicates = AValue;
    return *this;
}

THostsFileImporter& THostsFileImporter::SetPassword(std::string APassword) {
    // The old password is overwritten before it is replaced, and the moved-from argument is wiped
    // too.
    WipeSecret(FPwd);
    FPwd = std::move(APassword);
    WipeSecret(APassword);
    return *this;
}

THostsFileImporter& THostsFileImporter::SetOutputFile(std::string AFile) {
    FOutputFile = std::move(AFile);
    return *this;
}

THostsFileImporter& THostsFileImporter::SetTemporaryFolder(std::filesystem::path AFolder) {
    FTemporaryFolder = std::move(AFolder);
    return *this;
}

void THostsFileImporter::Import(const std::string& AFileName) { Import(std::vector{AFileName}, {}); }

void THostsFileImporter::Import(const std::string& AFileName,
                                const TExclusionListCreationDelegate& AExclusionListCreation) {
    Import(std::vector{AFileName}, AExclusionListCreation);
}

void THostsFileImporter::Import(const std::vector<std::string>& AFileNames,
                                const TExclusionListCreationDelegate& AExclusionListCreation) {
    // A call while an import runs is ignored, and the options and password are left untouched.
    if (FImportTask) return;
    // Resetting these flags makes FErrorSent and FCancelled describe only this run.
    FEndedTask.reset();
    FCancelled = false;
    FErrorSent = false;
    THostsFileImportJob job;
    job.Files = AFileNames;
    job.Merge = FMerge;
    job.Optimize = FOptimize;
    job.DeleteDuplicates = FDeleteDuplicates;
    job.Password = FPwd;
    // Each password serves one import; it has to be set again before the next one.
    WipeSecret(FPwd);
    // Without a delegate the list stays null, and the worker then skips exclusion.
    if (AExclusionListCreation) job.ExclusionList = AExclusionListCreation();
    job.Settings = FFactory.CreateGlobalSettings(true);
    job.Platform = FFactory.Platform();
    // The MaxListSize setting is the size limit for prepared files.
    job.Preparation.Limits.MaxSize = static_cast<std::uint64_t>(job.Settings->MaxListSize());
    job.Preparation.EncryptedHostsPassphrase = FFactory.Passphrases().Get(TCipherFileKind::cfkEncryptedHosts);
    job.OutputFile = FOutputFile;
    job.TemporaryFolder = FTemporaryFolder;
    FImportTask = std::make_unique<TTask>(
        FDispatcher, std::make_unique<THostsFileImportWorker>(std::move(job)),
        TTaskHandlers{[this](const TTaskMessage& AMessage) { HandleMessage(AMessage); },
                      [this](const TTaskEnd& AEnd) { HandleEnd(AEnd); }});
    // Wipes what moving the job left behind.
    WipeSecret(job.Password);
}

void THostsFileImporter::Cancel() {
    if (FImportTask) FImportTask->Cancel();
}

void THostsFileImporter::Wait() {
    // Up to the end, not the thread's: after the end it may still be letting its list go.
    while (FImportTask) {
        FImportTask->WaitForMessages();
        FImportTask->ProcessPending();
    }
}

void THostsFileImporter::HandleMessage(const TTaskMessage& AMessage) {
    switch (AMessage.Code) {
        case himSuccess:
            if (OnSucess) OnSucess(*this, std::any_cast<const THostsFileImportSuccess&>(AMessage.Value));
            break;
        case himProgress:
            if (OnProgress) OnProgress(*this, std::any_cast<const THostsFileImporterProgressReport&>(AMessage.Value));
            break;
        default:
            // Any code other than success and progress is an error; FErrorSent records that one
            // was delivered.
            FErrorSent = true;
            if (OnError) OnError(*this, std::any_cast<const THostsFileImportError&>(AMessage.Value));
            break;
    }
}

void THostsFileImporter::HandleEnd(const TTaskEnd& AEnd) {
    FCancelled = AEnd.Cancelled;
    FEndedTask = std::move(FImportTask);
    // Nothing more with no escaped exception, with an error already sent, or without a handler.
    if (!AEnd.Error || FErrorSent || !OnError) return;
    // Something escaped the worker (memory ran out): still one error, and the file untouched,
    // since the writer replaces it in one rename or not at all.
    std::string reason = "unexpected failure";
    try {
        std::rethrow_exception(AEnd.Error);
    } catch (const std::exception& error) {
        reason = error.what();
    } catch (...) {
    }
    // 100 is not one of the himXxx codes, so ImportErrorText turns it into "Error code: 100".
    OnError(*this, THostsFileImportError{100, {}, reason, {}});
}

}  // namespace lodestar
