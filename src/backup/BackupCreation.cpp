/*
 * Builds one backup in four steps: read, build, name, write. A failing step returns at once
 * through fail with the step and an error code. A failure before the write therefore returns
 * before any backup file is written.
 */
#include "backup/BackupCreation.h"

#include <filesystem>

#include "backup/BackupNames.h"
#include "backup/LegacyBackup.h"
#include "lib/time/VellClock.h"
#include "platform/UserFiles.h"

namespace lodestar {

TBackupCreation CreateBackup(const TPlatform& APlatform, const TNewBackup& ABackup) {
    TBackupCreation creation;
    const auto fail = [&creation](TBackupCreationStep AStep, std::error_code AError) {
        creation.FailedStep = AStep;
        creation.Error = AError;
        return creation;
    };
    // One clock reading serves both the compressed backup's stored time and the generated name, so
    // the two cannot disagree.
    const std::int64_t now = VellClock()->NowUnixMilliseconds();
    const auto hosts = ReadHostsFileForBackup(ABackup.HostsFile, ABackup.MaxHostsSize);
    if (!hosts) return fail(TBackupCreationStep::bcsReadHosts, std::make_error_code(std::errc::io_error));
    const auto bytes = ABackup.LegacyCipher
                           ? BuildLegacyEncipheredBackup(hosts->Bytes, *ABackup.LegacyCipher)
                           : BuildCompressedBackup(hosts->Bytes, hosts->ModificationTime, now, ABackup.ExtraMembers);
    if (!bytes) return fail(TBackupCreationStep::bcsBuild, std::make_error_code(std::errc::invalid_argument));
    creation.Target = ABackup.Target;
    // An empty Target means the name is generated in Folder, which is created first; the kind's
    // extension follows the cipher choice.
    if (creation.Target.empty()) {
        if (!CreateFolders(ABackup.Folder, std::nullopt))
            return fail(TBackupCreationStep::bcsMakeFolder, std::make_error_code(std::errc::no_such_file_or_directory));
        const std::string_view extension = ABackup.LegacyCipher ? kEncipheredBackupExtension : kCompressedBackupExtension;
        creation.Target = (std::filesystem::path(ABackup.Folder) / (BackupBaseName(now) + std::string(extension))).string();
    }
    // WriteNewBackupFile's error code converts to false on success, so only a real error reaches
    // fail.
    if (const auto error = WriteNewBackupFile(APlatform, creation.Target, *bytes))
        return fail(TBackupCreationStep::bcsWrite, error);
    return creation;
}

}  // namespace lodestar
