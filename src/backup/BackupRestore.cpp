#include "backup/BackupRestore.h"

#include <unistd.h>

#include <filesystem>

#include "backup/BackupFile.h"
#include "backup/BackupNames.h"
#include "backup/BackupText.h"
#include "lib/archive/FileType.h"
#include "lib/base/TextUtils.h"

namespace lodestar {

namespace {

// Why a file is no backup one can restore: it cannot be read at all, it looks like a backup
// (a ZIP's signature, or a backup's name) but does not open as one, or it is something else.
TBackupReadResult UnclassifiedReason(const std::string& AFile) {
    const int fd = OpenBackupFile(AFile);
    if (fd < 0) return TBackupReadResult::brrCannotRead;
    const bool zip = DetectFileType(fd) == TFileType::ftZip;
    close(fd);
    const std::string name = std::filesystem::path(AFile).filename().string();
    const std::string_view extension = kCompressedBackupExtension;
    const bool backupName = ParseBackupName(name).has_value() ||
                            (name.size() > extension.size() &&
                             EqualsIgnoringAsciiCase(std::string_view(name).substr(name.size() - extension.size()), extension));
    if (zip || backupName) {
        return TBackupReadResult::brrDamaged;
    }
    return TBackupReadResult::brrUnsupported;
}

}  // namespace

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
        restore.Read = UnclassifiedReason(AFile);
        return restore;
    }
    restore.Preview = LoadBackupPreview(*info, info, AContext, {}).Result;
    restore.Read = restore.Preview->Reason;
    restore.Parsed = restore.Preview->ErrorCode == blecSuccess;
    if (restore.Parsed) restore.Write = RestorePreview(AContext.Platform, *restore.Preview, AHostsFile, restore.Error);
    return restore;
}

}  // namespace lodestar
