#include "lib/base/FileContent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lodestar {

namespace {

std::error_code LastError() {
    return {errno, std::generic_category()};
}

template <class TBytes>
std::optional<TBytes> ReadWhole(const std::filesystem::path& file, std::error_code& error) {
    error.clear();
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = LastError();
        return std::nullopt;
    }
    struct stat status {};
    // A folder or a pipe in the file's place would read as empty or never end.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = std::make_error_code(std::errc::invalid_argument);
        close(fd);
        return std::nullopt;
    }
    // Read in place at the size the file has now; a file that grows meanwhile (or reports no
    // size, as those of /proc do) is read on to its end. One that shrinks is being rewritten:
    // what was read of it is no whole file.
    TBytes bytes;
    bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) bytes.resize(bytes.size() * 2);
        const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0) error = LastError();
            else if (done < static_cast<std::size_t>(status.st_size)) error = std::make_error_code(std::errc::io_error);
            close(fd);
            if (error) return std::nullopt;
            bytes.resize(done);
            return bytes;
        }
        done += static_cast<std::size_t>(got);
    }
}

}  // namespace

std::optional<std::string> ReadFileContent(const std::filesystem::path& file) {
    std::error_code error;
    return ReadWhole<std::string>(file, error);
}

std::optional<THugeVector<char>> ReadLargeFileContent(const std::filesystem::path& file) {
    std::error_code error;
    return ReadLargeFileContent(file, error);
}

std::optional<THugeVector<char>> ReadLargeFileContent(const std::filesystem::path& file, std::error_code& error) {
    return ReadWhole<THugeVector<char>>(file, error);
}

}  // namespace lodestar
