/*
 * Lists, creates and deletes the backups of one folder. CandidateFiles reads the folder directly
 * and keeps only regular files whose names do not begin with a dot, in name order. Refresh turns
 * each of those files into a TBackupInfo and keeps the ones whose type is supported, after a stock
 * entry that always leads the list. Creating and deleting a backup update FBackups alongside the
 * files, so the list stays current between Refresh calls.
 */
#include "backup/BackupManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "backup/BackupFile.h"

namespace lodestar {

namespace {

// The names of the folder's files worth classifying.
std::vector<std::string> CandidateFiles(const std::string& AFolder) {
    std::vector<std::string> names;
    DIR* folder = opendir(AFolder.c_str());
    if (!folder) return names;
    // The folder's owner is read from the open folder handle; if that read fails, 0 is passed to
    // BackupOwnerAllowed in its place.
    struct stat folderStatus {};
    const bool known = fstat(dirfd(folder), &folderStatus) == 0;
    const bool root = geteuid() == 0;
    while (const dirent* entry = readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name.empty() || name.front() == '.') continue;
        struct stat status {};
        // AT_SYMLINK_NOFOLLOW makes a link report itself rather than its target, so S_ISREG
        // rejects links as well as folders, devices and pipes.
        if (fstatat(dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) {
            continue;
        }
        // The readers check this again on the open file; here it keeps such a file off the list.
        if (root && !BackupOwnerAllowed(status.st_uid, known ? folderStatus.st_uid : 0)) continue;
        names.emplace_back(name);
    }
    closedir(folder);
    // readdir returns entries in no set order; sorting makes every Refresh list the backups in
    // name order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TBackupManager::TBackupManager(std::string APath, TBackupContext AContext)
    : FPath(std::move(APath)), FContext(std::move(AContext)) {
    // The trailing slash lets Refresh form each file's path by plain concatenation: "/b" becomes
    // "/b/", and "/b/" + "x" gives "/b/x".
    if (!FPath.empty() && FPath.back() != '/') FPath += '/';
}

void TBackupManager::Refresh() {
    FBackups.clear();
    // The stock entry is built without a path and always goes in first.
    FBackups.push_back(std::make_shared<TBackupInfo>(FContext));
    for (const std::string& name : CandidateFiles(FPath)) {
        auto info = std::make_shared<TBackupInfo>(FPath + name, FContext);
        // A file that TBackupInfo classifies as bakUnsupported is left off the list.
        if (info->BackupType() != bakUnsupported) FBackups.push_back(std::move(info));
    }
}

std::shared_ptr<TBackupInfo> TBackupManager::CreateCompressedBackup(const std::string& ATargetFile,
                                                                    const std::vector<TBackupMember>& AExtraMembers,
                                                                    std::error_code& AError) {
    const auto path = lodestar::CreateCompressedBackup(FContext.Platform, FPath, ATargetFile, AExtraMembers,
                                                       FContext.Limits, AError);
    if (!path) return nullptr;
    auto info = std::make_shared<TBackupInfo>(*path, FContext);
    FBackups.push_back(info);
    return info;
}

bool TBackupManager::IsPathReadable() const {
    return FContext.Platform.FileAccess->IsAllowed(FPath, TAccessCheck::acListFolder);
}

bool TBackupManager::IsPathWritable() const {
    // A folder not made yet is made with the first backup: its nearest existing parent decides.
    std::filesystem::path folder = std::filesystem::path(FPath).parent_path();
    std::error_code error;
    while (!std::filesystem::exists(folder, error) && folder.has_relative_path()) folder = folder.parent_path();
    std::string path = folder.string();
    if (path.empty() || path.back() != '/') path += '/';
    return FContext.Platform.FileAccess->IsAllowed(path, TAccessCheck::acCreateInFolder);
}

bool TBackupManager::DeleteBackup(const std::shared_ptr<TBackupInfo>& AInfo) {
    const auto found = std::find(FBackups.begin(), FBackups.end(), AInfo);
    // The entry must be in this manager's list, and the stock entry is never removed; both cases
    // return false before any file is touched.
    if (!AInfo || AInfo->BackupType() == bakOriginal || found == FBackups.end()) return false;
    if (FContext.Platform.FileOps->Remove(AInfo->FilePath())) return false;
    FBackups.erase(found);
    return true;
}

}  // namespace lodestar
