/*
 * Holds the Backup Manager window's state, built from the TBackupManager list and a loader task.
 * Start copies the manager's entries into FRows and sorts them. SetSelection gives up any running
 * load and clears the preview; it then previews the stock entry at once on this thread, or starts
 * a task load for a single backup. The task's replies come back through HandleMessage, which
 * accepts only the current FGeneration, and ShowResult turns a result into the preview and the
 * information line. Create, Delete and Restore change the files and keep FRows, FSelected and the
 * observer updated.
 */
#include "backup/BackupManagerModel.h"

#include <algorithm>
#include <stdexcept>

#include "backup/BackupRestore.h"
#include "lib/base/ByteSize.h"
#include "platform/DnsFlushWorker.h"

namespace lodestar {

namespace {

// "#,##0".
std::string Grouped(int AValue) {
    return GroupThousands(std::to_string(AValue));
}

// A failed load gives a fixed error line. Otherwise the line shows the entry count, and adds the
// enabled count only when some entries are disabled: 5 entries with 3 enabled give "Total entries:
// 5 (enabled: 3).", and 5 with 5 enabled give "Total entries: 5.".
std::string ResultText(const TBackupLoaderResult& AResult) {
    switch (AResult.ErrorCode) {
        case blecLoadFailed: return "Error loading backup file.";
        case blecInvalidBackup: return "Invalid backup file.";
        case blecSuccess: break;
    }
    if (AResult.HostnamesCount == 0) return "No entries found.";
    std::string text = "Total entries: " + Grouped(AResult.HostnamesCount);
    if (AResult.HostnamesEnabledCount == AResult.HostnamesCount) return text + ".";
    return text + " (enabled: " + Grouped(AResult.HostnamesEnabledCount) + ").";
}

}  // namespace

TBackupManagerModel::TBackupManagerModel(std::unique_ptr<TBackupManager> AManager,
                                         std::shared_ptr<IHostsFile> AHostsFile,
                                         std::shared_ptr<IHostsFileManager> AHostsFileManager,
                                         std::shared_ptr<ITaskDispatcher> ADispatcher, IBackupPrompts& APrompts,
                                         std::shared_ptr<IBackupUpdaterLink> AUpdaterLink,
                                         TBackupManagerModelOptions AOptions)
    : FManager(std::move(AManager)),
      FHostsFile(std::move(AHostsFile)),
      FHostsFileManager(std::move(AHostsFileManager)),
      FDispatcher(std::move(ADispatcher)),
      FPrompts(APrompts),
      FUpdaterLink(std::move(AUpdaterLink)),
      FOptions(AOptions) {}

TBackupManagerModel::~TBackupManagerModel() {
    // Signals the running load's stop token while the members still exist. FBackupLoaderTask,
    // declared last, is destroyed first and waits for its worker.
    FLoadStop.request_stop();
}

void TBackupManagerModel::Notify(void (IBackupManagerObserver::*AEvent)()) {
    if (FObserver) (FObserver->*AEvent)();
}

void TBackupManagerModel::Start() {
    FManager->Refresh();
    // FRows is the model's own copy, so sorting or removing rows never reorders the manager's
    // list.
    FRows = FManager->Backups();
    Sort();
    Notify(&IBackupManagerObserver::RowsChanged);
    Notify(&IBackupManagerObserver::StateChanged);
}

std::string TBackupManagerModel::RowText(std::size_t AIndex) const {
    return FRows[AIndex]->BackupType() == bakOriginal ? std::string(kOriginalHostsText) : std::string();
}

void TBackupManagerModel::Sort() {
    // Column 0 sorts by date, and a backup without a date sorts as 0; any other column sorts by
    // the hosts file size.
    const auto key = [this](const std::shared_ptr<TBackupInfo>& AInfo) {
        return FSortColumn == 0 ? AInfo->Date().value_or(0) : AInfo->HostsFileSize();
    };
    std::stable_sort(FRows.begin(), FRows.end(), [&](const auto& a, const auto& b) {
        const bool aStock = a->BackupType() == bakOriginal, bStock = b->BackupType() == bakOriginal;
        // The stock entry sorts before every backup in either direction. stable_sort keeps rows
        // with equal keys in their previous order.
        if (aStock != bStock) return aStock;
        return FDescending ? key(a) > key(b) : key(a) < key(b);
    });
}

void TBackupManagerModel::ClickColumn(int AColumn) {
    if (AColumn == FSortColumn) {
        FDescending = !FDescending;
    } else {
        FSortColumn = AColumn;
        // Only the date starts out descending. From a date sort, clicking column 1 gives size
        // ascending; clicking it again gives size descending.
        FDescending = AColumn == 0;
    }
    Sort();
    Notify(&IBackupManagerObserver::RowsChanged);
}

std::vector<std::size_t> TBackupManagerModel::Selection() const {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        // The selection is kept by entry, not by index, so it survives a re-sort: after
        // ClickColumn, the same entries report their new indices.
        if (FSelected.contains(FRows[i])) rows.push_back(i);
    }
    return rows;
}

void TBackupManagerModel::SetSelection(const std::vector<std::size_t>& ARows) {
    // The old load and its preview are dropped first, so a late reply for the previous selection
    // cannot appear over the new one.
    CancelLoad();
    ClearPreview();
    FSelected.clear();
    for (const std::size_t row : ARows) {
        // Indices past the end of FRows are ignored.
        if (row < FRows.size()) FSelected.insert(FRows[row]);
    }
    // Delete is enabled only when the folder is writable and at least one selected entry is not
    // the stock entry.
    const bool folderWritable = !FSelected.empty() && FManager->IsPathWritable();
    FCanDelete = folderWritable && std::any_of(FSelected.begin(), FSelected.end(), [](const auto& AInfo) {
                     return AInfo->BackupType() != bakOriginal;
                 });
    if (FSelected.size() >= 2) {
        FInfoText = std::to_string(FSelected.size()) + " backup files selected.";
    } else if (FSelected.size() == 1) {
        const auto& info = *FSelected.begin();
        if (info->BackupType() == bakOriginal) {
            // The stock text is at hand: no task for it.
            ShowResult(LoadBackupPreview(*info, info, FManager->Context(), {}).Result);
            // Returning here skips the notifications below; ShowResult has already sent both of
            // them.
            return;
        }
        StartLoad(info);
        FInfoText = "1 backup file selected. Gathering information...";
    } else {
        FInfoText.clear();
    }
    Notify(&IBackupManagerObserver::StateChanged);
    Notify(&IBackupManagerObserver::PreviewChanged);
}

void TBackupManagerModel::CancelLoad() {
    if (!FLoading) return;
    // Not waited for: the task's replies for this generation are dropped when they come.
    FLoadStop.request_stop();
    FBackupLoaderTask->SendToWorker(blmCancel);
    // Bumping FGeneration makes HandleMessage drop any reply still on its way. For example, a load
    // sent as generation 5 answers with 5, but FGeneration is now 6.
    ++FGeneration;
    FLoading = false;
    FLoadingBackupInfo.reset();
}

void TBackupManagerModel::StartLoad(const std::shared_ptr<TBackupInfo>& AInfo) {
    if (!FBackupLoaderTask) {
        // The task is created on first use and kept for later loads. Its end handler resets it, so
        // the next StartLoad creates a new one.
        FBackupLoaderTask = std::make_unique<TTask>(
            FDispatcher, std::make_unique<TBackupLoaderWorker>(FManager->Context()),
            TTaskHandlers{[this](const TTaskMessage& AMessage) { HandleMessage(AMessage); },
                          [this](const TTaskEnd&) {
                              // Only a failure ends the worker before the model does.
                              FLoading = false;
                              FLoadingBackupInfo.reset();
                              FBackupLoaderTask.reset();
                              Notify(&IBackupManagerObserver::StateChanged);
                          }});
    }
    // Each load gets a fresh stop source, because the previous one may already have been stopped
    // and a stopped source cannot be reset.
    FLoadStop = std::stop_source();
    auto request = std::make_shared<TBackupLoaderFileInfo>();
    // The worker gets its own copy of the entry, while OriginalBackupInfo keeps the shared entry
    // for matching the replies.
    request->Info = std::make_unique<TBackupInfo>(*AInfo);
    request->OriginalBackupInfo = AInfo;
    // Pre-increment, so the request carries the value that FGeneration holds from now on.
    request->Generation = ++FGeneration;
    request->Stop = FLoadStop.get_token();
    FLoading = true;
    FLoadingBackupInfo = AInfo;
    FBackupLoaderTask->SendToWorker(blmLoad, std::move(request));
}

void TBackupManagerModel::HandleMessage(const TTaskMessage& AMessage) {
    // Every message from this worker is expected to hold a TBackupLoaderReply; otherwise
    // std::any_cast throws std::bad_any_cast.
    const auto& reply = std::any_cast<const TBackupLoaderReply&>(AMessage.Value);
    // The blmCancelled that answers CancelLoad's blmCancel also stops here, because CancelLoad has
    // already cleared FLoading.
    if (reply.Generation != FGeneration || !FLoading) return;  // a load given up
    if (AMessage.Code == blmStarted) {
        Notify(&IBackupManagerObserver::StateChanged);
        return;
    }
    // Both blmFinished and blmCancelled end the load, but only blmFinished carries a result to
    // show.
    FLoading = false;
    FLoadingBackupInfo.reset();
    if (AMessage.Code == blmFinished) {
        ShowResult(reply.Result);
    } else {
        Notify(&IBackupManagerObserver::StateChanged);
        Notify(&IBackupManagerObserver::PreviewChanged);
    }
}

void TBackupManagerModel::ShowResult(std::shared_ptr<TBackupLoaderResult> AResult) {
    FPreview = std::move(AResult);
    // A null result leaves the information line empty.
    FInfoText = FPreview ? ResultText(*FPreview) : std::string();
    Notify(&IBackupManagerObserver::StateChanged);
    Notify(&IBackupManagerObserver::PreviewChanged);
}

void TBackupManagerModel::ClearPreview() {
    FPreview.reset();
}

std::optional<std::string> TBackupManagerModel::PreviewText() const {
    if (!FPreview || !FPreview->Hosts) return std::nullopt;
    return FPreview->Hosts->ReadAll();
}

bool TBackupManagerModel::CanCreate() const {
    // Creating a backup needs a writable folder and a hosts file that exists and may be read.
    return FManager->IsPathWritable() && FHostsFile->GetHostsFileExists() &&
           FHostsFile->GetFilePermissions().Contains(fpAllowRead);
}

bool TBackupManagerModel::CanRestore() const {
    // Restoring needs the window to allow it, a successfully loaded preview with hosts text, and a
    // hosts file that may be written and whose path is not read-only.
    return FAllowRestore && FPreview && FPreview->ErrorCode == blecSuccess && FPreview->Hosts &&
           FHostsFile->GetFilePermissions().Contains(fpAllowWrite) && !FHostsFile->GetPathReadOnly();
}

void TBackupManagerModel::SetAllowRestore(bool AValue) {
    FAllowRestore = AValue;
    Notify(&IBackupManagerObserver::StateChanged);
}

bool TBackupManagerModel::Create() {
    std::error_code error;
    auto info = FManager->CreateCompressedBackup(FHostsFile->HostsFile(), UpdaterInfoMembers(FUpdaterLink.get()), error);
    if (!info) {
        FPrompts.ShowError("Could not create backup.");
        return false;
    }
    // The new backup is appended to FRows and re-sorted rather than read back through Refresh.
    FRows.push_back(std::move(info));
    Sort();
    Notify(&IBackupManagerObserver::RowsChanged);
    return true;
}

void TBackupManagerModel::Delete() {
    std::vector<std::shared_ptr<TBackupInfo>> doomed;
    for (const auto& info : FRows) {
        // Only selected rows other than the stock entry are candidates for deletion.
        if (FSelected.contains(info) && info->BackupType() != bakOriginal) doomed.push_back(info);
    }
    // When the stock entry is the only row selected, nothing is asked and nothing changes.
    if (doomed.empty() || !FPrompts.ConfirmDelete(FSelected.size())) return;
    for (const auto& info : doomed) {
        // A backup that is being previewed is given up before its file is removed, so no later
        // reply refers to a removed row.
        if (FLoadingBackupInfo == info) CancelLoad();
        // A file that cannot be deleted keeps its row, silently.
        if (!FManager->DeleteBackup(info)) continue;
        FRows.erase(std::find(FRows.begin(), FRows.end(), info));
        FSelected.erase(info);
    }
    // Afterwards the whole selection is cleared, including rows whose files could not be removed.
    CancelLoad();
    ClearPreview();
    FSelected.clear();
    FInfoText.clear();
    FCanDelete = false;
    Notify(&IBackupManagerObserver::RowsChanged);
    Notify(&IBackupManagerObserver::StateChanged);
    Notify(&IBackupManagerObserver::PreviewChanged);
}

std::string TBackupManagerModel::RetryAction() const {
    std::string action = "Replace hosts file";
    TFileInUseProcessListArray processes;
    const std::string hostsFile = FHostsFile->HostsFile();
    // The in-use process list is gathered only when the hosts file exists; each process name goes
    // on its own CRLF-separated line of the dialog text.
    if (FHostsFile->GetHostsFileExists() &&
        GetFileInUseProcessList(FManager->Context().Platform, hostsFile, processes)) {
        action += "\r\n\r\nReason: the hosts file is in use by the following applications:";
        for (const auto& process : processes) action += "\r\n    " + process.GetNameOrPath();
    }
    return action;
}

bool TBackupManagerModel::Restore() {
    if (!FPreview || !FPreview->Hosts) throw std::runtime_error("Cannot restore backup. Backup info not available.");
    // A text that did not load would fail every retry; a window that does not offer restoring
    // does not restore.
    if (!CanRestore()) return false;
    if (!FPrompts.ConfirmRestore()) return false;
    // Repeats until the hosts file is replaced or the user declines to retry; each attempt starts
    // with a fresh error code.
    for (;;) {
        std::error_code error;
        if (HostsFileReplaced(RestorePreview(FManager->Context().Platform, *FPreview, FHostsFile->HostsFile(), error)))
            break;
        if (!FPrompts.AskRetry(RetryAction())) return false;
    }
    RunPostRestoreSteps();
    FPrompts.ShowInformation("Backup restored successfully.");
    return true;
}

void TBackupManagerModel::RunPostRestoreSteps() {
    const auto& flusher = FManager->Context().Platform.DnsCacheFlusher;
    if (FOptions.FlushDNSAfterRestoreBackup && flusher) {
        // On a task of its own: a restore does not wait for the resolvers. A flush still running
        // from an earlier restore is waited for here.
        FFlushTask = StartDnsFlush(flusher, FDispatcher);
    }
    if (FUpdaterLink) {
        // The link receives the preview's updater information, or nothing when the backup carries
        // none.
        RestoreUpdaterInfo(*FUpdaterLink, FPreview->UpdaterInfo ? FPreview->UpdaterInfo->ReadAll() : std::nullopt);
    }
    // Hosts file listeners hear of the restore only when EnableCountOnStart is set.
    if (FOptions.EnableCountOnStart) FHostsFileManager->NotifyHostsFileChange(this);
}

}  // namespace lodestar
