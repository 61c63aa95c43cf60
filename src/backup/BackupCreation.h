#pragma once
// Making a backup of the hosts file, for the Backup Manager and for lodestarctl alike: the
// file's bytes read within the limit, the backup built in memory (compressed, or enciphered of
// the older kind), then put under a backup name in the folder (made when missing) or at a path
// the caller chose, never replacing a file. Nothing is left behind when a step fails.

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "backup/CompressedBackup.h"
#include "lib/crypto/FileCipher.h"
#include "platform/Platform.h"

namespace lodestar {

struct TNewBackup {
    std::string HostsFile;
    std::uint64_t MaxHostsSize = 0;
    // "hosts_dd-mm-yyyy_hh-mm-ss" and the kind's extension, for the time of VellClock(), in
    // Folder; or Target itself when given.
    std::string Folder;
    std::string Target;
    // An enciphered backup of the older kind when set; else a compressed one with the extra
    // members after its own.
    const TFileCipher* LegacyCipher = nullptr;
    std::vector<TBackupMember> ExtraMembers;
};

enum class TBackupCreationStep { bcsDone, bcsReadHosts, bcsBuild, bcsMakeFolder, bcsWrite };

struct TBackupCreation {
    TBackupCreationStep FailedStep = TBackupCreationStep::bcsDone;
    std::string Target;     // the backup's path, once its name is chosen
    std::error_code Error;  // what failed, for every step
    bool Created() const { return FailedStep == TBackupCreationStep::bcsDone; }
};

TBackupCreation CreateBackup(const TPlatform& APlatform, const TNewBackup& ABackup);

}  // namespace lodestar
