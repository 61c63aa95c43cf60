/*
 * Implements the backup, backups and restore commands of lodestarctl. Each command is wrapped by
 * WithDataFolders and builds a factory for the folders it is given. Errors in the arguments go to
 * CtlUsageError, and later failures go through Fail, which returns cecInputOutput. Backup reads
 * its own words, writes a new backup into the backup folder or to the -o file, and prints the new
 * file's path. Backups lists the backup manager's entries newest first, loading each one's preview
 * for its text size and its count of names. Restore writes a backup's hosts text over the hosts
 * file, records its installed sources again and flushes the caches.
 */
#include <algorithm>
#include <filesystem>

#include "backup/BackupCreation.h"
#include "backup/BackupManager.h"
#include "backup/BackupNames.h"
#include "backup/BackupRestore.h"
#include "ctl/CtlCommand.h"
#include "ctl/CtlHostsFile.h"
#include "ctl/LodestarCtl.h"
#include "settings/DataFolderOptions.h"
#include "settings/HostsChangeFlush.h"
#include "updater/UpdaterBackupLink.h"
#include "updater/UpdaterHelper.h"

namespace lodestar {
namespace {

// The help lines for the folder options are shared by all three commands and are joined onto the
// end of each command's options text.
#define LODESTAR_FOLDERS_HELP                                                                \
    "  --shared-dir DIR   the shared data folder (prefs.cfg and the default backup folder)\n" \
    "  --user-dir DIR     the user data folder\n"                                            \
    "  --hosts-dir DIR    the folder of the hosts file\n"

// Every failure after the arguments are read prints "lodestarctl: WHAT: REASON" and gives the same
// exit code.
int Fail(const TCtlContext& AContext, const std::string& AWhat, const std::string& AReason) {
    AContext.Err << "lodestarctl: " << AWhat << ": " << AReason << '\n';
    return cecInputOutput;
}

int Backup(const TCtlCommand& ACommand, const TCtlContext& AContext, const TDataFolderOptions& folders,
           std::vector<std::string>& words) {
    bool encrypt = false;
    std::string output;
    // A second -o, or an -o with no word after it, falls through to the usage error. A repeated
    // --encrypt is accepted.
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "--encrypt") {
            encrypt = true;
        } else if (words[i] == "-o" && i + 1 < words.size() && output.empty()) {
            output = words[++i];
        } else {
            return CtlUsageError(ACommand, "unexpected argument " + words[i], AContext.Err);
        }
    }
    // The name is checked only when -o is given. For example, "-o x.lz.enc" is rejected because
    // ParseBackupName does not read it as an enciphered backup's name.
    if (encrypt && !output.empty()) {
        // Only the name tells an enciphered backup of the older kind from any other file.
        const auto name = ParseBackupName(std::filesystem::path(output).filename().string());
        if (!name || name->Type != bakEncrypted) {
            return CtlUsageError(ACommand, "an enciphered backup's name is hosts_dd-mm-yyyy_hh-mm-ss.lz.enc",
                                 AContext.Err);
        }
    }

    const auto factory = MakeFactoryForFolders(folders, AContext.Platform);
    const TBackupContext context = factory->BackupContext();
    // The cipher lives on this frame until CreateBackup returns, because the backup only holds a
    // pointer to it.
    const TFileCipher legacyCipher(context.LegacyPassphrase);
    TNewBackup backup;
    backup.HostsFile = factory->GetHostsFile()->HostsFile();
    backup.MaxHostsSize = context.Limits.MaxSize;
    backup.Target = output;
    // The backup folder is set only when no -o file is given.
    if (output.empty()) backup.Folder = factory->CreateBackupManager()->Path();
    backup.LegacyCipher = encrypt ? &legacyCipher : nullptr;
    // A compressed backup keeps which source versions were installed, for its restore.
    if (!encrypt) backup.ExtraMembers = UpdaterInfoMembers(MakeUpdaterBackupLink(GetUpdateManager(*factory, {})).get());
    const TBackupCreation creation = CreateBackup(context.Platform, backup);
    // Each failed step has its own message. For a write, an existing file of that name gets its
    // own text, and any other error gives the system's message.
    switch (creation.FailedStep) {
        case TBackupCreationStep::bcsDone: break;
        case TBackupCreationStep::bcsReadHosts: return Fail(AContext, backup.HostsFile, "cannot be read");
        case TBackupCreationStep::bcsBuild: return Fail(AContext, backup.HostsFile, "cannot be read as text");
        case TBackupCreationStep::bcsMakeFolder: return Fail(AContext, backup.Folder, "cannot be made");
        case TBackupCreationStep::bcsWrite:
            return Fail(AContext, creation.Target,
                        creation.Error == std::errc::file_exists ? "a file of that name exists already"
                                                                 : creation.Error.message());
    }
    AContext.Out << creation.Target << '\n';
    return cecSuccess;
}

// Any other backup type prints an empty kind column.
const char* KindText(TBackupType AType) {
    switch (AType) {
        case bakCompressed: return "compressed";
        case bakTextFile: return "text";
        case bakEncrypted: return "enciphered";
        default: return "";
    }
}

int Backups(const TCtlCommand& ACommand, const TCtlContext& AContext, const TDataFolderOptions& folders,
            std::vector<std::string>& words) {
    if (!words.empty()) return CtlUsageError(ACommand, "unexpected argument " + words[0], AContext.Err);
    const auto factory = MakeFactoryForFolders(folders, AContext.Platform);
    auto manager = factory->CreateBackupManager();
    std::error_code error;
    // When even the parent of the backup folder is missing, there is nothing to list: the command
    // succeeds and prints nothing. A missing backup folder under an existing parent is reported as
    // unreadable below.
    const auto folder = std::filesystem::symlink_status(std::filesystem::path(manager->Path()).parent_path(), error);
    if (folder.type() == std::filesystem::file_type::not_found) return cecSuccess;
    if (!std::filesystem::is_directory(manager->Path(), error) || !manager->IsPathReadable()) {
        return Fail(AContext, manager->Path(), "cannot be read");
    }
    manager->Refresh();
    // Every entry but the manager's first is copied out, so sorting the copy leaves the manager's
    // own order as it is.
    std::vector<std::shared_ptr<TBackupInfo>> backups(manager->Backups().begin() + 1, manager->Backups().end());
    // A backup with no date sorts as 0 and so comes last. The stable sort keeps the manager's
    // order among equal dates.
    std::stable_sort(backups.begin(), backups.end(), [](const auto& a, const auto& b) {
        return a->Date().value_or(0) > b->Date().value_or(0);
    });
    for (const auto& info : backups) {
        const auto preview = LoadBackupPreview(*info, info, manager->Context(), {}).Result;
        const bool loaded = preview && preview->ErrorCode == blecSuccess;
        // A preview that loads gives the size of its hosts text; otherwise the file's recorded
        // size is used. A negative size prints as "-".
        const std::int64_t size = loaded ? static_cast<std::int64_t>(preview->Hosts->Size()) : info->HostsFileSize();
        AContext.Out << info->FilePath() << '\t' << (info->Date() ? FormatLocalTime(*info->Date()) : "-") << '\t'
                     << KindText(info->BackupType()) << '\t' << (size >= 0 ? std::to_string(size) : "-") << '\t';
        if (loaded) {
            AContext.Out << preview->HostnamesCount << '\n';
        } else {
            AContext.Out << "-\n";
        }
    }
    return cecSuccess;
}

int Restore(const TCtlCommand& ACommand, const TCtlContext& AContext, const TDataFolderOptions& folders,
            std::vector<std::string>& words) {
    // Exactly one word is accepted: the backup file.
    if (words.size() != 1) return CtlUsageError(ACommand, "give one backup file", AContext.Err);
    const std::string& file = words[0];
    const auto factory = MakeFactoryForFolders(folders, AContext.Platform);
    const std::string hostsFile = factory->GetHostsFile()->HostsFile();
    const auto restore = RestoreBackupFile(file, factory->BackupContext(), hostsFile);
    // The checks run in order (read, parse, write), and the first that fails ends the command with
    // that failure.
    if (restore.Read != TBackupReadResult::brrSuccess) return Fail(AContext, file, BackupReadResultText(restore.Read));
    if (!restore.Parsed) return Fail(AContext, file, "its hosts text is empty or does not read to its end");
    if (!restore.Restored()) return Fail(AContext, hostsFile, "cannot be written: " + restore.Error.message());
    // The hosts file was replaced but its .bak was not kept: this is only a warning, and the
    // command still succeeds.
    if (restore.Write == hfwrBackupNotKept) WarnBackupNotKept(hostsFile, restore.Error, AContext.Err);
    // The sources installed in the restored file count as installed again, and no others.
    if (!RestoreUpdaterInfo(*MakeUpdaterBackupLink(GetUpdateManager(*factory, {})), restore.UpdaterInfo)) {
        // The hosts file is already restored at this point, so this failure is only a warning.
        AContext.Err << "lodestarctl: warning: the installed sources could not be recorded in update.cfg\n";
    }
    // Any lines the cache flush reports are printed on Err; they do not change the exit code.
    if (const auto flush = FlushAfterHostsChange(*factory, THostsChange::hcRestored))
        for (const std::string& line : flush->Lines()) AContext.Err << "lodestarctl: " << line << '\n';
    return cecSuccess;
}

}  // namespace

// Each command is wrapped so that its folder options are taken out of the words before its own
// function sees them.
std::vector<TCtlCommand> BackupCommands() {
    return {
        WithDataFolders(
            {"backup", "backup [--encrypt] [-o FILE] [folder options]",
             "back up the active hosts file into the backup folder as hosts_dd-mm-yyyy_hh-mm-ss.hbz and "
             "print the new file's path",
             "  --encrypt          write an enciphered backup of the older kind (.lz.enc); its\n"
             "                     passphrase is a well-known setting: it only hides the text\n"
             "                     from a casual reader, it protects nothing\n"
             "  -o FILE            write the backup to FILE, which must not exist (with --encrypt,\n"
             "                     FILE must be named hosts_dd-mm-yyyy_hh-mm-ss.lz.enc)\n" LODESTAR_FOLDERS_HELP,
             {}},
            Backup),
        WithDataFolders(
            {"backups", "backups [folder options]",
             "list the backups, newest first: path, local time, kind, hosts text bytes, host names "
             "(tab-separated; - when a backup does not load)",
             LODESTAR_FOLDERS_HELP, {}},
            Backups),
        WithDataFolders(
            {"restore", "restore FILE [folder options]",
             "replace the active hosts file with the backup FILE (the previous file is kept as its .bak)",
             LODESTAR_FOLDERS_HELP, {}},
            Restore),
    };
}

}  // namespace lodestar
