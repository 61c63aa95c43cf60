/*
 * Runs one import on the task's thread. THostsFileImportWorker holds the job, and Execute makes
 * the result list and a TRun for it. TRun prepares every picked file through PrepareImportFile. It
 * then reads the current hosts file (whole when merging, only the lines IsSystemLine accepts
 * otherwise), followed by the prepared files. Next it applies exclusion, address replacement,
 * duplicate removal, localhost entries and optimizing, in that order, and writes the result. The
 * steps check for a cancel between them. Each change of stage is sent with a running count against
 * the total from ImportTotalTasks.
 */
#include "import/HostsFileImportWorker.h"

#include <optional>

#include "core/HostsAddresses.h"
#include "core/HostsFileManager.h"
#include "core/HostsFileReader.h"
#include "core/HostsFileWriter.h"
#include "exclusion/HostsExclusion.h"
#include "lib/base/TextUtils.h"

namespace lodestar {

// The 3 are initializing, loading files and saving. Example: a merge with optimizing and an
// exclusion list, without a duplicate request or address replacement, gives 3 + 1 + 1 + 1 + 1 + 0
// = 7.
int ImportTotalTasks(bool AMerge, bool AOptimize, bool ADeleteDuplicates, bool AExclusionList, bool AReplaceIPs) {
    return 3 + int{AMerge} + int{AOptimize} + int{ADeleteDuplicates || AMerge} + int{AExclusionList} + int{AReplaceIPs};
}

namespace {

// The system file is read by every resolver on the machine: never a byte order mark or UTF-16.
TFileEncoding SystemEncoding(std::optional<TFileEncoding> ACurrent) {
    // An empty optional compares unequal to both values, so without a merge the output is UTF-8
    // without a mark. Only ASCII and Latin-1 are carried over from the current file.
    if (ACurrent == TFileEncoding::feAscii || ACurrent == TFileEncoding::feLatin1) return *ACurrent;
    return TFileEncoding::feUtf8NoMark;
}

}  // namespace

// One run of the task, with what it learns on the way.
class THostsFileImportWorker::TRun {
  public:
    TRun(THostsFileImportJob& AJob, TTaskContext& AContext, THostsItemList& AList)
        : FJob(AJob), FContext(AContext), FManager(AJob.Platform), FList(AList) {
        // Uses the same flags Process tests, so a full run sends exactly this many stages.
        FTotalTasks = ImportTotalTasks(FJob.Merge, FJob.Optimize, FJob.DeleteDuplicates, FJob.ExclusionList != nullptr,
                                       FJob.Settings->ReplaceIPOnImport());
    }

    void Execute() {
        Stage(hfipInitializing);
        TImportFolder folder(FJob.TemporaryFolder);
        if (!folder.Valid()) return Error(himPrepareFailed, {}, "the private temporary folder cannot be made");
        std::vector<TPreparedImportFile> texts;
        const bool prepared = Prepare(folder, texts);
        // Wiped once preparation ends, whether it succeeded or not, before the long reading steps.
        WipeSecret(FJob.Password);
        const bool read = prepared && Read(texts);
        // Every prepared file is finished here whatever happened, the ones Read never reached
        // included.
        for (TPreparedImportFile& text : texts) FinishPreparedFile(text);
        // Process returns false only on a cancel, so a cancelled run writes nothing and sends no
        // result.
        if (!read || !Process() || FContext.IsCancelled()) return;
        Write();
    }

  private:
    void Stage(THostsFileImporterProgress AStage) {
        // Repeating the current stage sends nothing. Without a merge, Read calls
        // Stage(hfipLoadingFile) both before and after the hosts file, yet only one message goes
        // out. The first stage carries 0 and each new one adds 1, so a full run's last stage
        // carries FTotalTasks - 1.
        if (FStage && *FStage == AStage) return;
        if (FStage) ++FCurrentTask;
        FStage = AStage;
        FContext.Send(himProgress, THostsFileImporterProgressReport{AStage, FCurrentTask, FTotalTasks});
    }

    void Error(int ACode, std::string AFile, std::string AReason, std::vector<std::string> AHolders = {}) {
        FContext.Send(ACode, THostsFileImportError{ACode, std::move(AFile), std::move(AReason), std::move(AHolders)});
    }

    bool Prepare(const TImportFolder& AFolder, std::vector<TPreparedImportFile>& ATexts) {
        // Stops at the first file that is not ready; a cancel sends no error.
        for (std::size_t index = 0; index < FJob.Files.size(); ++index) {
            const std::string& file = FJob.Files[index];
            TPreparedImportFile prepared = PrepareImportFile(file, FJob.Password, static_cast<int>(index),
                                                                    AFolder, FJob.Preparation, FContext.StopToken());
            switch (prepared.Result) {
                case TImportPreparation::ipReady: ATexts.push_back(std::move(prepared)); break;
                case TImportPreparation::ipCancelled: return false;
                case TImportPreparation::ipUnreadable:
                    Error(himFileReadFailed, file, "it is missing or cannot be read");
                    return false;
                case TImportPreparation::ipWrongPassword:
                    Error(himPrepareFailed, file, std::string(kImportPasswordIncorrectText));
                    return false;
                case TImportPreparation::ipInvalid:
                    Error(himPrepareFailed, file, prepared.Reason);
                    return false;
            }
        }
        return true;
    }

    bool Read(std::vector<TPreparedImportFile>& ATexts) {
        THostsFileImportReader reader;
        reader.SetTarget(&FList);
        // Clearing AContinue stops the read, which then reports a failure. The cancel checks at
        // each failure keep that from being sent as an error.
        reader.OnBeforeParseNewItem([this](const std::string&, bool&, bool& AContinue) {
            if (FContext.IsCancelled()) AContinue = false;
        });
        const std::string hostsFile = FManager.HostsFile();
        std::error_code error;
        if (FJob.Merge) {
            Stage(hfipLoadingHosts);
            if (!reader.LoadFromFile(hostsFile)) {
                if (!FContext.IsCancelled()) Error(himHostsReadFailed, hostsFile, TextReadFailureText(reader.GetLoadResult()));
                return false;
            }
            // Only when merging are the current file's encoding and line break kept for the file
            // written.
            FEncoding = reader.GetEncoding();
            FList.SetLineBreak(reader.GetLineBreak());
        } else {
            Stage(hfipLoadingFile);
            if (const auto& policy = FJob.Platform.HostsPolicy) FMachineName = policy->MachineName();
            // A missing hosts file is no error here: the import simply starts from an empty list.
            if (std::filesystem::exists(hostsFile, error)) {
                reader.OnBeforeAddNewItem([this](THostsLine* ALine, THostsLinePlacement&, bool& AAccept, THostsLine*&) {
                    AAccept = IsSystemLine(*ALine, FMachineName);
                });
                const bool loaded = reader.LoadFromFile(hostsFile);
                // Cleared before the imported files are read, so their lines are not filtered.
                reader.OnBeforeAddNewItem({});
                if (!loaded) {
                    if (!FContext.IsCancelled())
                        Error(himHostsReadFailed, hostsFile, TextReadFailureText(reader.GetLoadResult()));
                    return false;
                }
            }
        }
        Stage(hfipLoadingFile);
        const TGlobalSettings& settings = *FJob.Settings;
        reader.SetImportMode(true)
            .SetImportComments(settings.ImportComments())
            .SetImportPossibleHijacks(settings.ImportPossibleHijacks())
            .SetDisablePossibleHijacks(settings.DisableImportedHijacks());
        reader.SetFileCount(1);
        for (std::size_t index = 0; index < ATexts.size(); ++index) {
            const bool loaded = Load(reader, ATexts[index], FJob.Files[index]);
            // Each file is finished as soon as it is read, before the next one.
            FinishPreparedFile(ATexts[index]);
            if (!loaded) return false;
        }
        return true;
    }

    // Reads one prepared file; false, its error sent unless the task was cancelled, when it could
    // not be read whole. An archive's member is read as it is extracted, and a failed extraction
    // is the file's failure.
    bool Load(THostsFileImportReader& AReader, TPreparedImportFile& AText, const std::string& AFile) {
        if (AText.Member) {
            AText.Member->Start(FContext.StopToken());
            const bool loaded = AReader.LoadFromArrivingBytes(AText.Member->Bytes());
            // A failed read stops the extraction, so that Result below describes an ended
            // extraction.
            if (!loaded) AText.Member->Stop();
            const THostsMemberExtraction extraction = AText.Member->Result();
            // A failed extraction is reported instead of the read's own error. A cancelled
            // extraction falls through to the read's result.
            if (!extraction.Succeeded() && extraction.Result != TArchiveResult::arCanceled) {
                Error(himPrepareFailed, AFile, extraction.FailureText());
                return false;
            }
            if (loaded) return true;
        } else if (AText.Text ? AReader.LoadFromBytes(*AText.Text) : AReader.LoadFromFile(AText.Path)) {
            return true;
        }
        if (!FContext.IsCancelled()) Error(himFileReadFailed, AFile, TextReadFailureText(AReader.GetLoadResult()));
        return false;
    }

    bool Process() {
        if (FJob.ExclusionList && !FContext.IsCancelled()) {
            Stage(hfipExcluding);
            ProcessExclusionList(FList, FJob.ExclusionList.get());
        }
        const TGlobalSettings& settings = *FJob.Settings;
        if (settings.ReplaceIPOnImport() && !FContext.IsCancelled()) {
            Stage(hfipReplacingIPs);
            // Only what the imported files brought: stamped 1 and later by the reader.
            ReplaceIPs(FList, settings.ReplaceIPOld(), settings.ReplaceIPNew(), 1);
        }
        // A merge always deletes duplicates, which matches the stage ImportTotalTasks counts for
        // it.
        if ((FJob.DeleteDuplicates || FJob.Merge) && !FContext.IsCancelled()) {
            Stage(hfipDeletingDuplicates);
            FList.DeleteDuplicates();
        }
        // Has no stage of its own and does not test for a cancel; the final check below still
        // stops the write.
        if (const auto& policy = FJob.Platform.HostsPolicy; policy && policy->EnsureLocalhost())
            EnsureLocalhostEntries(FList, policy->IPv6Available());
        if (FJob.Optimize && !FContext.IsCancelled()) {
            Stage(hfipOptimizing);
            // Always 9, whatever the rearranging setting says.
            FList.Optimize(false, 9);
        }
        return !FContext.IsCancelled();
    }

    void Write() {
        Stage(hfipSaving);
        // Only the active hosts file gets a backup; an output file is written without one.
        const bool toHostsFile = FJob.OutputFile.empty();
        const std::string target = toHostsFile ? FManager.HostsFile() : FJob.OutputFile;
        std::error_code error;
        // Permission is checked only for a file that exists; a new output file is left to the
        // writer.
        if (std::filesystem::exists(target, error) &&
            !FJob.Platform.FileAccess->IsAllowed(target, TAccessCheck::acWriteFile))
            return Error(himWriteFailed, target, "permission denied");
        THostsFileWriter writer(FJob.Platform, &FList);
        writer.SetCreateBackup(toHostsFile);
        const THostsFileWriterResult result = writer.SaveToFile(target, SystemEncoding(FEncoding));
        if (HostsFileReplaced(result)) {
            // The success message tells whether the result was hfwrBackupNotKept.
            FContext.Send(himSuccess, THostsFileImportSuccess{target, FList.CountHostnames(), result == hfwrBackupNotKept});
            return;
        }
        std::vector<std::string> holders;
        TFileInUseProcessListArray processes;
        // Holders are looked up only after a failure; a failed lookup leaves the list empty.
        if (GetFileInUseProcessList(FJob.Platform, target, processes))
            for (const auto& process : processes) holders.push_back(process.GetNameOrPath());
        const std::error_code cause = writer.GetLastError();
        // The reason is the writer's system error text, or "error N" with the numeric result when
        // there is none.
        Error(himWriteFailed, target, cause ? cause.message() : "error " + std::to_string(static_cast<int>(result)),
              std::move(holders));
    }

    THostsFileImportJob& FJob;
    TTaskContext& FContext;
    THostsFileManager FManager;
    THostsItemList& FList;
    std::optional<TFileEncoding> FEncoding;  // the current file's, when merging
    std::string FMachineName;
    std::optional<THostsFileImporterProgress> FStage;
    int FCurrentTask = 0;
    int FTotalTasks = 0;
};

THostsFileImportWorker::THostsFileImportWorker(THostsFileImportJob AJob) : FJob(std::move(AJob)) {
    // AJob's password has been moved into FJob; this wipes whatever the move left behind.
    WipeSecret(AJob.Password);
    // Without settings a default TGlobalSettings is made, since the run dereferences FJob.Settings
    // unchecked.
    if (!FJob.Settings) FJob.Settings = std::make_unique<TGlobalSettings>(std::string());
}

// Covers a worker whose Execute never ran, so the password was never wiped.
THostsFileImportWorker::~THostsFileImportWorker() { WipeSecret(FJob.Password); }

void THostsFileImportWorker::Execute(TTaskContext& AContext) {
    // The list may hold a million lines: the owner hears of the end (of a cancel, above all)
    // without waiting for them to be freed.
    const auto list = std::make_shared<THostsItemList>(hlmImport);
    // Handing the list over lets it outlive this call and be freed after the end is reported.
    AContext.ReleaseAfterEnd(list);
    TRun(FJob, AContext, *list).Execute();
}

}  // namespace lodestar
