#pragma once
// What the Backup Manager window does, without its widgets: the rows and their order, the
// preview of the selected backup loaded on a task, the information line, which commands are
// enabled, and creating, deleting and restoring backups. The window binds its widgets to this
// model and hears of changes through its observer; questions and messages go to the prompts.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backup/BackupLoaderWorker.h"
#include "backup/BackupManager.h"
#include "backup/BackupUpdaterLink.h"
#include "core/HostsFileManager.h"
#include "lib/tasks/Task.h"
#include "lib/tasks/TaskDispatcher.h"

namespace lodestar {

class IBackupManagerObserver {
  public:
    virtual ~IBackupManagerObserver() = default;
    virtual void RowsChanged() = 0;     // rows added, removed or sorted
    virtual void StateChanged() = 0;    // the information line, the commands, loading
    virtual void PreviewChanged() = 0;  // a preview arrived or went
};

class IBackupPrompts {
  public:
    virtual ~IBackupPrompts() = default;
    // "Are you sure you want to delete selected backup?" (or "backups?" for several).
    virtual bool ConfirmDelete(std::size_t ACount) = 0;
    // "Are you sure you want to restore backup?"
    virtual bool ConfirmRestore() = 0;
    // The retry dialog: "Lodestar could not complete the following action:" and AAction; true
    // for Retry.
    virtual bool AskRetry(const std::string& AAction) = 0;
    virtual void ShowError(const std::string& AText) = 0;
    virtual void ShowInformation(const std::string& AText) = 0;
};

struct TBackupManagerModelOptions {
    bool FlushDNSAfterRestoreBackup = true;  // the global setting
    bool EnableCountOnStart = false;         // the user setting: listeners hear of a restore
};

inline constexpr std::string_view kOriginalHostsText = "* Original Hosts *";
inline constexpr std::string_view kNoPreviewText = "No preview";

class TBackupManagerModel {
  public:
    // AUpdaterLink may be null (no updater information is stored or restored then).
    TBackupManagerModel(std::unique_ptr<TBackupManager> AManager, std::shared_ptr<IHostsFile> AHostsFile,
                        std::shared_ptr<IHostsFileManager> AHostsFileManager,
                        std::shared_ptr<ITaskDispatcher> ADispatcher, IBackupPrompts& APrompts,
                        std::shared_ptr<IBackupUpdaterLink> AUpdaterLink, TBackupManagerModelOptions AOptions);
    // Gives up a running load without waiting for its reply beyond the task's end.
    ~TBackupManagerModel();
    TBackupManagerModel(const TBackupManagerModel&) = delete;
    TBackupManagerModel& operator=(const TBackupManagerModel&) = delete;

    void SetObserver(IBackupManagerObserver* AObserver) { FObserver = AObserver; }
    // Reads the folder and fills the rows, sorted by date, newest first.
    void Start();

    // Rows, in the order shown; the stock entry is always first.
    std::size_t RowCount() const { return FRows.size(); }
    const std::shared_ptr<TBackupInfo>& Row(std::size_t AIndex) const { return FRows[AIndex]; }
    // "* Original Hosts *" for the stock entry; empty for a backup, which the window shows by
    // its date in the user's format.
    std::string RowText(std::size_t AIndex) const;

    // Column 0 sorts by date, column 1 by size. Clicking the sort column flips the direction;
    // another column becomes the sort column, descending for the date, ascending for the size.
    int SortColumn() const { return FSortColumn; }
    bool SortDescending() const { return FDescending; }
    void ClickColumn(int AColumn);

    // The rows selected (indices into the current order).
    void SetSelection(const std::vector<std::size_t>& ARows);
    std::vector<std::size_t> Selection() const;

    const std::string& InfoText() const { return FInfoText; }
    bool InfoVisible() const { return !FInfoText.empty(); }
    bool CanCreate() const;
    bool CanDelete() const { return FCanDelete; }
    bool CanRestore() const;
    bool IsLoading() const { return FLoading; }
    bool AllowRestore() const { return FAllowRestore; }
    void SetAllowRestore(bool AValue);

    // The shown preview: its result, and the text (nothing when there is none: "No preview").
    const TBackupLoaderResult* Preview() const { return FPreview.get(); }
    std::optional<std::string> PreviewText() const;

    // The commands. Restore raises std::runtime_error without a loaded preview, and does
    // nothing (false) while CanRestore() is false.
    bool Create();
    void Delete();
    bool Restore();

  private:
    void Sort();
    void Notify(void (IBackupManagerObserver::*AEvent)());
    // Gives the running load up: its replies are dropped once they come.
    void CancelLoad();
    void StartLoad(const std::shared_ptr<TBackupInfo>& AInfo);
    void HandleMessage(const TTaskMessage& AMessage);
    void ShowResult(std::shared_ptr<TBackupLoaderResult> AResult);
    void ClearPreview();
    void RunPostRestoreSteps();
    std::string RetryAction() const;

    std::unique_ptr<TBackupManager> FManager;
    std::shared_ptr<IHostsFile> FHostsFile;
    std::shared_ptr<IHostsFileManager> FHostsFileManager;
    std::shared_ptr<ITaskDispatcher> FDispatcher;
    IBackupPrompts& FPrompts;
    std::shared_ptr<IBackupUpdaterLink> FUpdaterLink;
    TBackupManagerModelOptions FOptions;
    IBackupManagerObserver* FObserver = nullptr;

    std::vector<std::shared_ptr<TBackupInfo>> FRows;
    std::set<std::shared_ptr<TBackupInfo>> FSelected;
    int FSortColumn = 0;
    bool FDescending = true;
    std::string FInfoText;
    bool FCanDelete = false;
    bool FAllowRestore = true;
    std::shared_ptr<TBackupLoaderResult> FPreview;

    bool FLoading = false;
    std::uint64_t FGeneration = 0;
    std::shared_ptr<TBackupInfo> FLoadingBackupInfo;
    std::stop_source FLoadStop;
    // Last, so that they go first: their end cancels and waits for the workers.
    std::unique_ptr<TTask> FFlushTask;
    std::unique_ptr<TTask> FBackupLoaderTask;
};

}  // namespace lodestar
