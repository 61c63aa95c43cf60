#pragma once
// Opening a backup file for reading under the rules the folder listing applies: a file is
// reached by its own name, never through a symbolic link, never a pipe or device, and a root
// process reads only what root or the folder's owner put there. The file is checked once open,
// so that one swapped in after the listing does not get through.

#include <sys/types.h>

#include <string>

namespace lodestar {

// Whether a root process may read a file of AFileOwner in a folder of AFolderOwner: anyone else
// could plant a file to be restored into the hosts file.
bool BackupOwnerAllowed(uid_t AFileOwner, uid_t AFolderOwner);

// The open file (read-only, non-blocking, close-on-exec), or -1 when it cannot be opened or the
// rules refuse it. The caller closes it.
int OpenBackupFile(const std::string& AFile);

}  // namespace lodestar
