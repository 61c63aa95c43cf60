/*
 * Writes backup contents over the hosts file. ReplaceHostsFile is the common last step: it
 * converts the bytes with SystemHostsText and saves the result. RestorePreview feeds it from a
 * preview the model has already loaded. RestoreBackupFile reads a backup file itself, choosing a
 * path by the type TBackupInfo reports: text and enciphered backups go through ReadLegacyBackup,
 * the stock entry and compressed backups through RestoreBackup, and an unsupported file only gets
 * a reason.
 */
#include "backup/BackupRestore.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "backup/BackupFile.h"
#include "backup/BackupNames.h"
#include "backup/BackupText.h"
#include "backup/LegacyBackup.h"
#include "lib/archive/FileType.h"
#include "lib/base/TextUtils.h"
#include "lib/text/TextCodec.h"
#include "lib/text/TextFileReader.h"

namespace lodestar {

namespace {

// Why a file is no backup one can restore: it cannot be read at all, it looks like a backup
// (a ZIP's signature, or a backup's name) but does not open as one, or it is something else.
TBackupReadResult UnclassifiedReason(const std::string& AFile) {
    const int fd = OpenBackupFile(AFile);
    if (fd < 0) return TBackupReadResult::brrCannotRead;
    // The file is opened only to check for a ZIP signature, and is closed again before its name is
    // examined.
    const bool zip = DetectFileType(fd) == TFileType::ftZip;
    close(fd);
    const std::string name = std::filesystem::path(AFile).filename().string();
    // A name that is exactly ".hbz" does not count; there must be something before the extension.
    const bool backupName = ParseBackupName(name).has_value() ||
                            (name.size() > kCompressedBackupExtension.size() &&
                             EndsWithIgnoringAsciiCase(name, kCompressedBackupExtension));
    if (zip || backupName) {
        return TBackupReadResult::brrDamaged;
    }
    return TBackupReadResult::brrUnsupported;
}

}  // namespace

THostsFileWriterResult ReplaceHostsFile(const TPlatform& APlatform, const std::string& AHostsFile, std::string ABytes,
                                        std::error_code& AError) {
    const std::string text = SystemHostsText(std::move(ABytes));
    // Text that converts to nothing is refused before anything is written, with invalid_argument
    // as the error and hfwrTempFileCreationFailed as the result.
    if (text.empty()) {
        AError = std::make_error_code(std::errc::invalid_argument);
        return hfwrTempFileCreationFailed;
    }
    return SaveHostsFileBytes(APlatform, AHostsFile, text, true, AError);
}

THostsFileWriterResult RestorePreview(const TPlatform& APlatform, const TBackupLoaderResult& APreview,
                                      const std::string& AHostsFile, std::error_code& AError) {
    std::optional<std::string> bytes;
    // Only a successful preview that has hosts text is written; ReadAll returning nothing is
    // treated the same as having no text.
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
    const TBackupInfo info(AFile, AContext);
    const TPlatform& platform = AContext.Platform;
    switch (info.BackupType()) {
        case bakUnsupported:
            restore.Read = UnclassifiedReason(AFile);
            return restore;
        case bakTextFile:
        case bakEncrypted: {
            TLegacyText text;
            restore.Read = ReadLegacyBackup(info, AContext, {}, text);
            // A read that succeeds but yields no hosts lines counts as not parsed, and nothing is
            // written.
            restore.Parsed = restore.Read == TBackupReadResult::brrSuccess && !text.HostsLines().empty();
            if (!restore.Parsed) return restore;
            const TFilePieces pieces = LegacyHostsPieces(text, platform.HostsLocation->LineBreak());
            if (ByteOrderMark(text.Encoding).empty()) {
                // Single-byte or UTF-8 text without a mark: the system takes the lines as they are.
                restore.Write = SaveHostsFilePieces(platform, AHostsFile, pieces, true, restore.Error);
            } else {
                // With a byte order mark, the pieces are joined and passed through
                // ReplaceHostsFile in the same way as the other backup types.
                restore.Write = ReplaceHostsFile(platform, AHostsFile, JoinPieces(pieces), restore.Error);
            }
            return restore;
        }
        case bakOriginal:
        case bakCompressed:
            break;
    }
    std::string bytes;
    if (info.HostsFileSize() > 0) {
        // The reservation is capped at AContext.Limits.MaxSize, so a large recorded size never
        // reserves more than that limit.
        bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(info.HostsFileSize(), AContext.Limits.MaxSize)));
    }
    // Each sink appends every piece it receives to its string and returns true.
    const TArchiveSink hosts = [&bytes](std::string_view APiece) { return bytes.append(APiece), true; };
    std::string updaterInfo;
    const TArchiveSink updater = [&updaterInfo](std::string_view APiece) { return updaterInfo.append(APiece), true; };
    restore.Read = RestoreBackup(info, AContext, hosts, &updater);
    if (restore.Read != TBackupReadResult::brrSuccess) return restore;
    // Updater information is reported only when the backup contained some.
    if (!updaterInfo.empty()) restore.UpdaterInfo = std::move(updaterInfo);
    // The bytes must be non-empty and must read through to the end as hosts text before the hosts
    // file is replaced.
    restore.Parsed = !bytes.empty() && ReadTextBytes(bytes, {}, kHostsTextReaderOptions) == TVellTextReadResult::trrCompleted;
    if (!restore.Parsed) return restore;
    restore.Write = ReplaceHostsFile(platform, AHostsFile, std::move(bytes), restore.Error);
    return restore;
}

}  // namespace lodestar
