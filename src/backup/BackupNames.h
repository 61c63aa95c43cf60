#pragma once
// The names of backup files and the times in them. Names carry the local time of their creation
// in the form "hosts_dd-mm-yyyy_hh-mm-ss", always with the time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backup/BackupTypes.h"

namespace lodestar {

inline constexpr std::string_view kCompressedBackupExtension = ".hbz";
inline constexpr std::string_view kTextBackupExtension = ".lz.bak";
inline constexpr std::string_view kEncipheredBackupExtension = ".lz.enc";

// "hosts_" and the local time of AUnixMilliseconds as "dd-mm-yyyy_hh-mm-ss".
std::string BackupBaseName(std::int64_t AUnixMilliseconds);

struct TBackupName {
    TBackupType Type = bakUnsupported;  // by the extension: text or enciphered, else unsupported
    std::int64_t Date = 0;              // Unix milliseconds of the local time in the name
};

// A file name (no folder) that begins "hosts_dd-mm-yyyy_hh-mm-ss." with a valid date and time;
// nothing otherwise. The extension is compared ignoring ASCII case, the prefix exactly.
std::optional<TBackupName> ParseBackupName(std::string_view AFileName);

// The local time as "yyyy-mm-dd hh:mm:ss".
std::string FormatLocalTime(std::int64_t AUnixMilliseconds);

}  // namespace lodestar
