#include "lib/base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <random>
#include <string>

namespace lodestar {
namespace {

std::error_code LastError() {
    return {errno, std::generic_category()};
}

// A file descriptor closed on every path out.
class TFileHandle {
  public:
    explicit TFileHandle(int fd) : FFd(fd) {}
    ~TFileHandle() {
        if (FFd >= 0) ::close(FFd);
    }
    TFileHandle(const TFileHandle&) = delete;
    TFileHandle& operator=(const TFileHandle&) = delete;

    int Get() const { return FFd; }
    // Closes now, so that a failing close (a full disk on some file systems) is seen.
    bool Close() {
        const int fd = FFd;
        FFd = -1;
        return ::close(fd) == 0;
    }

  private:
    int FFd;
};

bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A new file beside the target, created with the process's usual permissions (umask applies).
std::optional<std::filesystem::path> CreateTemporary(const std::filesystem::path& target,
                                                     std::string_view fixedSuffix, int& fd) {
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    if (!fixedSuffix.empty()) {
        std::filesystem::path candidate = target;
        candidate += fixedSuffix;
        // unlink() leaves a directory of that name alone; the exclusive create then fails.
        ::unlink(candidate.c_str());
        fd = ::open(candidate.c_str(), kFlags, 0666);
        if (fd >= 0) return candidate;
        return std::nullopt;
    }
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = target;
        std::string suffix = ".";
        suffix += std::to_string(random() % 1000000);
        suffix += ".tmp";
        candidate += suffix;
        fd = ::open(candidate.c_str(), kFlags, 0666);
        if (fd >= 0) return candidate;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

bool SyncFolder(const std::filesystem::path& folder) {
    TFileHandle handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return handle.Get() >= 0 && ::fsync(handle.Get()) == 0;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view content,
                         std::error_code& error, std::string_view fixedSuffix) {
    error.clear();
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        error = std::make_error_code(S_ISDIR(existing.st_mode) ? std::errc::is_a_directory
                                                               : std::errc::invalid_argument);
        return false;
    }

    int fd = -1;
    const auto temporary = CreateTemporary(target, fixedSuffix, fd);
    if (!temporary) {
        error = LastError();
        return false;
    }
    TFileHandle handle(fd);
    const auto fail = [&] {
        error = LastError();
        ::unlink(temporary->c_str());
        return false;
    };
    if (!WriteAll(handle.Get(), content)) return fail();
    if (exists) {
        if (::fchown(handle.Get(), existing.st_uid, existing.st_gid) != 0) {
            // Only root may give a file away: anyone else who may replace it ends up owning it.
        }
        if (::fchmod(handle.Get(), existing.st_mode & 07777) != 0) return fail();
    }
    if (::fsync(handle.Get()) != 0 || !handle.Close()) return fail();
    if (::rename(temporary->c_str(), target.c_str()) != 0) return fail();

    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    // The new content is in place; a folder that cannot be synced (some file systems refuse) only
    // leaves the rename's durability to the system.
    SyncFolder(folder);
    return true;
}

}  // namespace lodestar
