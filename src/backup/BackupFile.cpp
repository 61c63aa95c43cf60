/*
 * Opens without following a link, and non-blocking so that a FIFO cannot hang the open. It then
 * checks the open descriptor's type and, for root, its owner, closing the descriptor on refusal.
 */
#include "backup/BackupFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace lodestar {

bool BackupOwnerAllowed(uid_t AFileOwner, uid_t AFolderOwner) {
    return AFileOwner == 0 || AFileOwner == AFolderOwner;
}

int OpenBackupFile(const std::string& AFile) {
    const int fd = open(AFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return -1;
    struct stat status {};
    bool allowed = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (allowed && geteuid() == 0) {
        std::string folder = std::filesystem::path(AFile).parent_path().string();
        struct stat folderStatus {};
        // A bare file name has an empty parent path, hence ".".
        allowed = stat(folder.empty() ? "." : folder.c_str(), &folderStatus) == 0 &&
                  BackupOwnerAllowed(status.st_uid, folderStatus.st_uid);
    }
    if (allowed) return fd;
    close(fd);
    return -1;
}

}  // namespace lodestar
