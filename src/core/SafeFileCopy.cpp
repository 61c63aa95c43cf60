/*
 * Copies a file's bytes and attributes into a new file, and puts such a copy in place of another
 * file by a single rename. ReadWholeFile loads the source into one buffer. WriteFileCopy writes
 * that buffer with the source's mode, then applies the source's attributes with the immutable and
 * append-only flags cleared. ReplaceWithFileCopy builds the copy under the target's name plus
 * kTempFileSuffix, lifts the target's protection only for the rename and puts it back if the
 * rename fails. ResolveSaveTarget follows a symbolic link, so that a save replaces the file the
 * link leads to and the link itself stays.
 */
#include "core/SafeFileCopy.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "lib/base/HugePages.h"
#include "platform/HostsLocation.h"

namespace lodestar {

namespace {

std::error_code ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    // A failed open that leaves errno at zero is still reported, as EIO.
    if (!in) return {errno ? errno : EIO, std::system_category()};
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // A failed seek makes tellg return -1, which gives a length of 0 and an empty read.
    const std::size_t length = size > 0 ? static_cast<std::size_t>(size) : 0;
    ReserveWithHugePages(bytes, length);
    bytes.resize(length);
    // A file that grows meanwhile is copied as far as it was seen; one that shrinks fails.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        return std::make_error_code(std::errc::io_error);
    }
    return {};
}

}  // namespace

// The attributes are taken by value, so the caller's copy keeps its flags.
TFileAttributes WithoutProtection(TFileAttributes attributes) {
    attributes.Immutable = attributes.AppendOnly = false;
    return attributes;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // For example, "/etc/hosts" gives "/etc/", and a bare "hosts" gives "./".
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::error_code ResolveSaveTarget(const std::string& path, std::string& target) {
    namespace fs = std::filesystem;
    target = path;
    std::error_code error;
    // symlink_status does not follow the link. A path that is not a link, or whose status cannot
    // be read, keeps target == path and reports no error.
    if (!fs::is_symlink(fs::symlink_status(path, error))) return {};
    // canonical follows the whole chain of links, so a dangling or circular link sets `error`
    // here.
    const fs::path resolved = fs::canonical(path, error);
    if (error) return error;
    const fs::file_status status = fs::status(resolved, error);
    if (error) return error;
    if (fs::is_directory(status)) return std::make_error_code(std::errc::is_a_directory);
    if (!fs::is_regular_file(status)) return std::make_error_code(std::errc::invalid_argument);
    target = resolved.string();
    return {};
}

std::error_code RemoveFile(const TPlatform& platform, const std::string& path) {
    platform.FileAttributes->ClearProtection(path);  // fails for a missing file, which is fine
    return platform.FileOps->Remove(path);
}

std::error_code WriteFileCopy(const TPlatform& platform, const std::string& from, const std::string& to) {
    TFileAttributes attributes;
    if (auto error = platform.FileAttributes->Read(from, attributes)) return error;
    std::string bytes;
    if (auto error = ReadWholeFile(from, bytes)) return error;
    auto error = platform.FileOps->WriteNewFile(to, bytes, attributes.Mode);
    if (!error) error = platform.FileAttributes->Apply(to, WithoutProtection(attributes));
    // Removing the partial copy keeps the promise that nothing is left at `to`. Its own result is
    // ignored, so the first error is the one returned.
    if (error) RemoveFile(platform, to);
    return error;
}

std::error_code ReplaceWithFileCopy(const TPlatform& platform, const std::string& from,
                                    const std::string& to) {
    const std::string temporary = to + std::string(kTempFileSuffix);
    if (auto error = WriteFileCopy(platform, from, temporary)) return error;
    TFileAttributes replaced;
    // A target whose attributes cannot be read, a missing one for example, counts as unprotected
    // and is left untouched.
    const bool protectedTarget = !platform.FileAttributes->Read(to, replaced) && replaced.IsProtected();
    auto error = protectedTarget ? platform.FileAttributes->ClearProtection(to) : std::error_code();
    if (!error) error = platform.FileOps->Rename(temporary, to);
    if (error) {
        // The old flags go back on the target, so a failed rename leaves `to` as it was.
        if (protectedTarget) platform.FileAttributes->Apply(to, replaced);
        RemoveFile(platform, temporary);
        return error;
    }
    // The rename has already happened here; a failed folder sync is still returned as the error.
    return platform.FileOps->SyncFolder(FolderOf(to));
}

}  // namespace lodestar
