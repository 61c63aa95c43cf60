/*
 * Hands files and folders to a chosen owner, holds an exclusive lock file, and creates missing
 * folders. Ownership is checked and changed through an open handle with fstat and fchown, so the
 * change lands on the file that was actually opened.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/UserFiles.h"

namespace lodestar {
namespace {

// A regular file with other than exactly one link keeps its owner and yields false, since a new
// owner would reach every name the file has.
bool GiveOpenToOwner(int handle, const TFileOwner& owner) {
    struct stat status {};
    if (fstat(handle, &status) != 0) return false;
    if (status.st_uid == owner.Uid && status.st_gid == owner.Gid) return true;
    if (S_ISREG(status.st_mode) && status.st_nlink != 1) return false;
    return fchown(handle, owner.Uid, owner.Gid) == 0;
}

}  // namespace

TFileLock::TFileLock(const std::string& path, const std::optional<TFileOwner>& owner) {
    // A symlink at the path makes the open fail, leaving FHandle negative and no lock held.
    FHandle = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (FHandle < 0) return;
    if (owner) GiveOpenToOwner(FHandle, *owner);
    int result;
    do {
        result = flock(FHandle, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        close(FHandle);
        FHandle = -1;
    }
}

TFileLock::~TFileLock() {
    // Closing the last handle releases the lock.
    if (FHandle >= 0) close(FHandle);
}

bool GiveToOwner(const std::string& path, const std::optional<TFileOwner>& owner) {
    if (!owner) return true;
    // O_RDONLY also opens directories, and O_NONBLOCK keeps a FIFO from blocking the open.
    const int handle = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0) return false;
    const bool given = GiveOpenToOwner(handle, *owner);
    close(handle);
    return given;
}

bool CreateFolders(const std::string& folder, const std::optional<TFileOwner>& owner) {
    std::vector<std::filesystem::path> created;
    std::filesystem::path path = std::filesystem::path(folder).lexically_normal();
    if (!path.has_filename()) path = path.parent_path();
    std::error_code error;
    // For /x/y/z with only /x present, created ends as /x/y then /x/y/z, outermost first; the
    // root's own parent stops the walk.
    for (auto missing = path; !missing.empty() && !std::filesystem::exists(missing, error);
         missing = missing.parent_path()) {
        created.insert(created.begin(), missing);
        if (missing == missing.parent_path()) break;
    }
    for (const auto& each : created) {
        if (mkdir(each.c_str(), 0755) == 0) {
            GiveToOwner(each.string(), owner);
        } else if (errno != EEXIST) {
            return false;
        }
    }
    return std::filesystem::is_directory(path, error);
}

}  // namespace lodestar
