#pragma once
// Loading one backup for its preview: its hosts text and stored updater information into
// unnamed files, the text parsed as the hosts file would be and its host names counted. Only a
// backup that loads this way is offered for restoring.

#include <memory>
#include <stop_token>

#include "backup/BackupInfo.h"
#include "lib/base/UnnamedFile.h"

namespace lodestar {

enum TBackupLoaderResultErrorCode { blecSuccess, blecLoadFailed, blecInvalidBackup };

struct TBackupLoaderResult {
    int HostnamesCount = 0;
    int HostnamesEnabledCount = 0;
    std::shared_ptr<TBackupInfo> OriginalBackupInfo;  // the list's entry the result belongs to
    std::unique_ptr<TUnnamedFile> Hosts;              // the hosts text, or none
    std::unique_ptr<TUnnamedFile> UpdaterInfo;        // the stored updater information, or none
    TBackupLoaderResultErrorCode ErrorCode = blecLoadFailed;
    TBackupReadResult Reason = TBackupReadResult::brrSuccess;  // why reading failed, when it did
};

struct TBackupPreview {
    std::unique_ptr<TBackupLoaderResult> Result;  // none when cancelled
};

// Loads AInfo (a copy the caller owns) for the entry AOriginal. Nothing comes back when AStop
// was signalled; a text that is empty or does not parse to its end is blecLoadFailed.
TBackupPreview LoadBackupPreview(const TBackupInfo& AInfo, std::shared_ptr<TBackupInfo> AOriginal,
                                 const TBackupContext& AContext, std::stop_token AStop);

}  // namespace lodestar
