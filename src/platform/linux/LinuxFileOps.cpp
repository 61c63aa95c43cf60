#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/linux/LinuxPlatform.h"

namespace lodestar {
namespace {

std::error_code LastError() {
    return {errno, std::system_category()};
}

std::error_code WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return LastError();
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// Disk writes of a large file start while later pieces are still being made, so that the
// final flush waits for the last stretch only.
constexpr std::uint64_t kWritebackStep = 4 * 1024 * 1024;

std::error_code WritePieces(int fd, const TFilePieces& pieces) {
    std::uint64_t written = 0;
    std::uint64_t writebackStart = 0;
    for (std::string_view piece = pieces(); !piece.empty(); piece = pieces()) {
        if (auto error = WriteAll(fd, piece)) return error;
        written += piece.size();
        if (written - writebackStart >= kWritebackStep) {
            // Only a hint: fsync reports what fails.
            sync_file_range(fd, static_cast<off_t>(writebackStart), static_cast<off_t>(written - writebackStart),
                            SYNC_FILE_RANGE_WRITE);
            writebackStart = written;
        }
    }
    return {};
}

class TLinuxFileOps final : public IFileOps {
  public:
    std::error_code WritePiecesToNewFile(const std::string& path, const TFilePieces& pieces,
                                         unsigned mode) override {
        // Removing first (rather than truncating) drops whatever owner, mode or link a leftover of
        // that name had; O_EXCL then refuses anything that appears in between.
        if (auto error = Remove(path)) return error;
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return LastError();
        std::error_code error;
        try {
            if (fchmod(fd, mode) != 0) error = LastError();  // the umask does not apply
            if (!error) error = WritePieces(fd, pieces);
        } catch (...) {
            close(fd);
            unlink(path.c_str());
            throw;
        }
        if (!error && fsync(fd) != 0) error = LastError();
        if (close(fd) != 0 && !error) error = LastError();
        return error;
    }

    std::error_code Rename(const std::string& from, const std::string& to) override {
        return std::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : LastError();
    }

    std::error_code RenameNoReplace(const std::string& from, const std::string& to) override {
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
        if (errno != EINVAL) return LastError();
        // A file system without the flag: a second name refuses an existing one just the same.
        // Once linked the file is there under its new name; a working name left behind is the
        // caller's to remove, not a failure of the move.
        if (link(from.c_str(), to.c_str()) != 0) return LastError();
        Remove(from);
        return {};
    }

    std::error_code Link(const std::string& existing, const std::string& path) override {
        return link(existing.c_str(), path.c_str()) == 0 ? std::error_code() : LastError();
    }

    std::error_code Remove(const std::string& path) override {
        if (unlink(path.c_str()) == 0 || errno == ENOENT) return {};
        return LastError();
    }

    std::error_code SyncFolder(const std::string& folder) override {
        int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return LastError();
        std::error_code error;
        if (fsync(fd) != 0) error = LastError();
        close(fd);
        return error;
    }
};

}  // namespace

std::shared_ptr<IFileOps> MakeLinuxFileOps() {
    return std::make_shared<TLinuxFileOps>();
}

}  // namespace lodestar
