#include "lib/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lodestar {

namespace {

bool WriteAll(int AFile, std::string_view ABytes) {
    while (!ABytes.empty()) {
        const ssize_t written = ::write(AFile, ABytes.data(), ABytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        ABytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The new file takes the old one's permissions and, where allowed, its owner; a process that
// may not change the owner still saves, with itself as the owner.
void CarryOverAttributes(int ANewFile, const std::filesystem::path& AOldFile) {
    struct stat old {};
    if (::stat(AOldFile.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
    (void)::fchown(ANewFile, old.st_uid, old.st_gid);
    (void)::fchmod(ANewFile, old.st_mode & 07777);
}

void SyncFolder(const std::filesystem::path& AFile) {
    const std::filesystem::path folder = AFile.has_parent_path() ? AFile.parent_path() : ".";
    const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return;
    (void)::fsync(handle);  // the rename has happened; a folder that cannot sync changes nothing
    ::close(handle);
}

}  // namespace

bool ReplaceFileThroughNew(const std::filesystem::path& AFile, std::string_view ABytes) {
    std::filesystem::path newFile = AFile;
    newFile += ".new";
    // A stale ".new" file is removed rather than opened, so that the new text never follows a
    // link planted in its place. unlink() leaves a directory of that name alone; the exclusive
    // create below then fails.
    ::unlink(newFile.c_str());
    const int handle = ::open(newFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (handle < 0) return false;
    CarryOverAttributes(handle, AFile);
    const bool written = WriteAll(handle, ABytes) && ::fsync(handle) == 0;
    const bool closed = ::close(handle) == 0;
    if (written && closed && ::rename(newFile.c_str(), AFile.c_str()) == 0) {
        SyncFolder(AFile);
        return true;
    }
    ::unlink(newFile.c_str());
    return false;
}

}  // namespace lodestar
