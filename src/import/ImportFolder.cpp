/*
 * Creates one uniquely named folder per import under a parent, or the temporary folder, and hands
 * out files inside it that are opened exclusively and written through a sink. The folder and
 * everything in it are removed when the object goes.
 */
#include "import/ImportFolder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "lib/base/TemporaryFolder.h"

namespace lodestar {

TImportFolder::TImportFolder(const std::filesystem::path& AParent) {
    std::error_code error;
    const std::filesystem::path parent = AParent.empty() ? TemporaryFolder(error) : AParent;
    // When the temporary folder cannot be found, or mkdtemp fails below, FPath stays empty and
    // Valid() reports false.
    if (error) return;
    std::string pattern = (parent / "lodestar-import-XXXXXX").string();
    if (::mkdtemp(pattern.data())) FPath = pattern;
}

TImportFolder::~TImportFolder() {
    if (FPath.empty()) return;
    // Only what lies in our own folder: remove_all does not follow links out of it.
    std::error_code error;
    std::filesystem::remove_all(FPath, error);
}

TImportFolder::TFile TImportFolder::CreateFile(std::string_view AName) const {
    // A name with a slash, or . or .., could reach outside the folder, so it yields an invalid
    // TFile with fd -1 and an empty path.
    if (FPath.empty() || AName.empty() || AName.find('/') != std::string_view::npos || AName == "." || AName == "..")
        return TFile({}, -1);
    std::string path = (FPath / AName).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    return TFile(fd >= 0 ? std::move(path) : std::string(), fd);
}

TImportFolder::TFile::TFile(TFile&& AOther) noexcept
    : FPath(std::move(AOther.FPath)), FFd(AOther.FFd), FFailed(AOther.FFailed) {
    // The moved-from file gives up its descriptor so that only one destructor closes it.
    AOther.FFd = -1;
}

TImportFolder::TFile::~TFile() {
    if (FFd >= 0) ::close(FFd);
}

TArchiveSink TImportFolder::TFile::Sink() {
    // The sink captures this, so it may be used only while this TFile lives. Partial writes are
    // continued, EINTR is retried, and a zero or failed write marks the file failed.
    return [this](std::string_view APiece) {
        while (!APiece.empty() && FFd >= 0) {
            const ssize_t written = ::write(FFd, APiece.data(), APiece.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                FFailed = true;
                return false;
            }
            APiece.remove_prefix(static_cast<std::size_t>(written));
        }
        return FFd >= 0;
    };
}

bool TImportFolder::TFile::Close() {
    if (FFd < 0) return false;
    const int status = ::close(FFd);
    // The descriptor is dropped even when close fails, so the destructor never closes it again; a
    // second Close returns false.
    FFd = -1;
    return status == 0 && !FFailed;
}

}  // namespace lodestar
