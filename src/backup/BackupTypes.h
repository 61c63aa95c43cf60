#pragma once
// The kinds of backup and what a compressed backup tells about itself.

#include <cstdint>
#include <optional>

namespace lodestar {

enum TBackupType : std::uint8_t {
    bakUnsupported,
    bakOriginal,    // the system's stock hosts text: always there, no file
    bakTextFile,    // "hosts_dd-mm-yyyy_hh-mm-ss.lz.bak", of the previous generation
    bakCompressed,  // a ZIP archive with a member "HOSTS" (".hbz")
    bakEncrypted,   // "hosts_dd-mm-yyyy_hh-mm-ss.lz.enc", enciphered with the file cipher
};

struct TCompressedBackupInfo {
    TBackupType BackupType = bakUnsupported;
    std::optional<std::int64_t> Date;  // Unix milliseconds, shown in local time
    bool ContainsUpdaterInfo = false;
    std::int64_t HostsFileSize = -1;   // -1 when unknown
};

// How reading a backup's hosts text ended.
enum class TBackupReadResult {
    brrSuccess,
    brrUnsupported,   // not a backup
    brrCannotRead,    // missing, no regular file, or unreadable
    brrDamaged,       // a broken archive or enciphered file
    brrCheckFailed,   // an enciphered backup whose check line differs from its content
    brrOverLimit,     // larger than the limits allow
    brrCanceled,
    brrWriteFailed,   // the target did not take the text
};

// A short English reason, for messages.
const char* BackupReadResultText(TBackupReadResult AResult);

}  // namespace lodestar
