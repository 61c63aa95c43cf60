/*
 * Wraps a nameless file opened with O_TMPFILE, read and written through its descriptor. FSize
 * tracks the end of the data. Write appends there with pwrite and ReadAll reads that many bytes
 * back with pread, so neither depends on the file offset.
 */
#include "lib/base/UnnamedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "lib/base/TemporaryFolder.h"

namespace lodestar {

TUnnamedFile::TUnnamedFile(const std::filesystem::path& AFolder) {
    std::error_code error;
    const std::filesystem::path folder = !AFolder.empty() ? AFolder : TemporaryFolder(error);
    // If the temporary folder cannot be found, or open fails, FFd stays -1 and Valid() is false.
    if (!error) FFd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

TUnnamedFile::~TUnnamedFile() {
    if (FFd >= 0) close(FFd);
}

bool TUnnamedFile::Write(std::string_view ABytes) {
    if (FFd < 0) return false;
    while (!ABytes.empty()) {
        const ssize_t written = pwrite(FFd, ABytes.data(), ABytes.size(), static_cast<off_t>(FSize));
        // An interrupted call is retried, and any other error fails the write. A zero return also
        // fails, so the loop cannot spin.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        // After a partial write followed by a failure, FSize still counts the bytes that did land.
        FSize += static_cast<std::uint64_t>(written);
        ABytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::optional<std::string> TUnnamedFile::ReadAll() const {
    if (FFd < 0) return std::nullopt;
    std::string bytes(FSize, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = pread(FFd, bytes.data() + filled, bytes.size() - filled, static_cast<off_t>(filled));
        if (count < 0 && errno == EINTR) continue;
        // A file shorter than FSize, when pread reaches its end early, also yields nothing.
        if (count <= 0) return std::nullopt;
        filled += static_cast<std::size_t>(count);
    }
    return bytes;
}

std::string TUnnamedFile::Path() const {
    return "/proc/self/fd/" + std::to_string(FFd);
}

}  // namespace lodestar
