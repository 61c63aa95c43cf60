#include "backup/BackupRestore.h"

#include "backup/BackupText.h"

namespace lodestar {

THostsFileWriterResult ReplaceHostsFile(const TPlatform& APlatform, const std::string& AHostsFile, std::string ABytes,
                                        std::error_code& AError) {
    const std::string text = SystemHostsText(std::move(ABytes));
    if (text.empty()) {
        AError = std::make_error_code(std::errc::invalid_argument);
        return hfwrTempFileCreationFailed;
    }
    return SaveHostsFileBytes(APlatform, AHostsFile, text, true, AError);
}

THostsFileWriterResult RestorePreview(const TPlatform& APlatform, const TBackupLoaderResult& APreview,
                                      const std::string& AHostsFile, std::error_code& AError) {
    std::optional<std::string> bytes;
    if (APreview.ErrorCode == blecSuccess && APreview.Hosts) bytes = APreview.Hosts->ReadAll();
    if (!bytes) {
        AError = std::make_error_code(std::errc::invalid_argument);
        return hfwrTempFileCreationFailed;
    }
    return ReplaceHostsFile(APlatform, AHostsFile, std::move(*bytes), AError);
}

TBackupFileRestore RestoreBackupFile(const std::string& AFile, const TBackupContext& AContext,
                                     const std::string& AHostsFile) {
    TBackupFileRestore restore;
    const auto info = std::make_shared<TBackupInfo>(AFile, AContext);
    if (info->BackupType() == bakUnsupported) {
        restore.Read = TBackupReadResult::brrUnsupported;
        return restore;
    }
    restore.Preview = LoadBackupPreview(*info, info, AContext, {}).Result;
    restore.Read = restore.Preview->Reason;
    restore.Parsed = restore.Preview->ErrorCode == blecSuccess;
    if (restore.Parsed) restore.Write = RestorePreview(AContext.Platform, *restore.Preview, AHostsFile, restore.Error);
    return restore;
}

}  // namespace lodestar
