#pragma once
// Writing into a user's folders safely, also from a root process that acts for the user:
// an exclusive lock that serialises the processes changing one file, and handing over the files
// and folders created there to the user who owns them.

#include <optional>
#include <string>

#include "platform/DataFolders.h"

namespace lodestar {

// Holds an exclusive lock on the lock file `path` (created when missing, never through a
// symbolic link) from construction to destruction; waits while another process holds it.
class TFileLock {
  public:
    TFileLock(const std::string& path, const std::optional<TFileOwner>& owner);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    bool Locked() const { return FHandle >= 0; }

  private:
    int FHandle = -1;
};

// Gives the file or folder at `path` to `owner` (nothing to do without one). A symbolic link is
// never followed, and a file with further hard links is left alone, so that no one can lead the
// change of owner to a file elsewhere. False when the owner could not be set.
bool GiveToOwner(const std::string& path, const std::optional<TFileOwner>& owner);

// Creates `folder` and its missing parents (mode 0755), giving the ones it creates to `owner`.
// True when the folder exists afterwards.
bool CreateFolders(const std::string& folder, const std::optional<TFileOwner>& owner);

}  // namespace lodestar
