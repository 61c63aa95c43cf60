/*
 * Classifies a picked import file for the file page by its detected type, checking only as far as
 * is cheap: a text is ready at once, a password-protected backup needs only a readable header, and
 * a ZIP or 7z archive must be listed within the limits and hold a hosts member. A separate step
 * runs what follows a successful import against whichever links are given.
 */
#include "import/ImportFileCheck.h"

#include <filesystem>

#include "backup/EncryptedBackupFileReader.h"
#include "lib/archive/FileType.h"
#include "lib/archive/HostsMember.h"

namespace lodestar {

TImportFileCheck CheckImportFile(const std::string& APath, const TArchiveLimits& ALimits) {
    if (APath.empty()) return TImportFileCheck::ifcEmpty;
    std::error_code error;
    // When the check itself fails, exists() with an error code returns false, so that case also
    // reads as not found.
    if (!std::filesystem::exists(APath, error)) return TImportFileCheck::ifcNotFound;
    const TFileType type = DetectFileType(std::filesystem::path(APath));
    switch (type) {
        case TFileType::ftText: return TImportFileCheck::ifcReady;
        case TFileType::ftLzef:
            // Only the header is opened here; no password is checked until the import.
            return TEncryptedBackupFileReader().OpenFile(APath) ? TImportFileCheck::ifcReady
                                                                : TImportFileCheck::ifcUnsupported;
        case TFileType::ftZip:
        case TFileType::ft7zip: {
            const bool zip = type == TFileType::ftZip;
            TArchiveReader archive;
            const bool listed =
                OpenHostsArchive(archive, APath, zip ? TArchiveFormat::afZip : TArchiveFormat::af7Zip, ALimits) ==
                TArchiveResult::arSuccess;
            return listed && FindHostsMember(archive.Members()) ? TImportFileCheck::ifcReady
                                                                : TImportFileCheck::ifcUnsupported;
        }
        default: return TImportFileCheck::ifcUnsupported;
    }
}

std::string_view ImportFileCheckText(TImportFileCheck ACheck) {
    switch (ACheck) {
        case TImportFileCheck::ifcNotFound: return "File not found.";
        case TImportFileCheck::ifcUnsupported: return "File format not supported or file not found.";
        case TImportFileCheck::ifcReady: return "Click Next to import Hosts from the selected file when ready.";
        default: return "";
    }
}

std::optional<TDnsCacheFlushResult> RunImportSuccessSteps(const TImportSuccessOptions& AOptions,
                                                          IBackupUpdaterLink* AUpdaterLink,
                                                          IHostsFileManager* AHostsFileManager,
                                                          IDnsCacheFlusher* AFlusher) {
    // Only a replace clears the installed flags, and they are saved straight away; a merge leaves
    // them alone.
    if (!AOptions.Merged && AUpdaterLink) {
        AUpdaterLink->ResetInstalledFlags();
        AUpdaterLink->SaveConfiguration();
    }
    if (AOptions.CountOnStart && AHostsFileManager) AHostsFileManager->NotifyHostsFileChange();
    // A flush result comes back only when a flush was asked for and a flusher given; otherwise the
    // result is nullopt.
    if (AOptions.FlushDns && AFlusher) return AFlusher->FlushDnsCaches(false);
    return std::nullopt;
}

}  // namespace lodestar
