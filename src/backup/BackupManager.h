#pragma once
// The backup folder: its backups listed, new compressed backups created, backups deleted.
// Nothing is created automatically and nothing pruned; the folder is read on Refresh.

#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "backup/BackupInfo.h"
#include "backup/CompressedBackup.h"

namespace lodestar {

class TBackupManager {
  public:
    // The folder is kept with a trailing separator; the list is empty until Refresh.
    TBackupManager(std::string APath, TBackupContext AContext);

    // The stock entry first, then every backup among the folder's regular files. Names that
    // begin with a dot, folders, symbolic links (never followed) and other special files are
    // skipped, and a root process skips files owned by neither root nor the folder's owner.
    void Refresh();

    // Creates a compressed backup of ATargetFile with the extra members; appends and returns
    // its entry, or nothing with AError.
    std::shared_ptr<TBackupInfo> CreateCompressedBackup(const std::string& ATargetFile,
                                                        const std::vector<TBackupMember>& AExtraMembers,
                                                        std::error_code& AError);

    // Whether this process may list, or create and remove files in, the folder (for a folder not
    // made yet, create it). Removing a file is a right of the folder, not of the file.
    bool IsPathReadable() const;
    bool IsPathWritable() const;

    // Removes the backup's file and its entry; false (and nothing changes) for the stock entry or
    // when the file cannot be removed.
    bool DeleteBackup(const std::shared_ptr<TBackupInfo>& AInfo);

    const std::vector<std::shared_ptr<TBackupInfo>>& Backups() const { return FBackups; }
    const std::string& Path() const { return FPath; }
    const TBackupContext& Context() const { return FContext; }

  private:
    std::string FPath;
    TBackupContext FContext;
    std::vector<std::shared_ptr<TBackupInfo>> FBackups;
};

}  // namespace lodestar
