#pragma once
// Compressed backups: ZIP archives holding ".hosts_info.json" (the description), "HOSTS" (the
// hosts file's bytes as they were on disk) and, when supplied, ".updater_info.json" and further
// members. Any ZIP file with a member named "HOSTS" (ASCII case ignored) is one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "backup/BackupTypes.h"
#include "lib/archive/ArchiveReader.h"
#include "platform/Platform.h"

namespace lodestar {

inline constexpr std::string_view kBackupHostsMember = "HOSTS";
inline constexpr std::string_view kBackupDescriptionMember = ".hosts_info.json";
inline constexpr std::string_view kBackupUpdaterInfoMember = ".updater_info.json";

struct TBackupMember {
    std::string Name;
    std::string Data;
};

// The description document: "application", "application_version" and
// "backup_info"."creation_time" (RFC 1123, UTC), as UTF-8 with a byte order mark.
std::string BackupDescription(std::int64_t ACreationTime);
// The creation time a description names; nothing when it does not parse or names none.
std::optional<std::int64_t> BackupDescriptionTime(std::string_view ADescription);

// The archive's bytes: the description (time ACreationTime), "HOSTS" (time AHostsTime), then
// the extra members in order; nothing when a name is not a plain file name.
std::optional<std::string> BuildCompressedBackup(std::string_view AHosts, std::int64_t AHostsTime,
                                                 std::int64_t ACreationTime,
                                                 const std::vector<TBackupMember>& AExtraMembers);

// Puts ABytes at ATarget, never replacing a file: written under a fresh random hidden name in
// the same folder (exclusive, 0644, synced), renamed to ATarget only if nothing has that name,
// and the folder synced. The working file is removed after a failure; once ATarget has the
// bytes, the folder's sync is done as well as it can be and no failure.
std::error_code WriteNewBackupFile(const TPlatform& APlatform, const std::string& ATarget, std::string_view ABytes);

// The hosts file's bytes and modification time (Unix milliseconds); nothing when it is no
// regular file, cannot be read, or is larger than AMaxSize.
struct THostsFileSnapshot {
    std::string Bytes;
    std::int64_t ModificationTime = 0;
};
std::optional<THostsFileSnapshot> ReadHostsFileForBackup(const std::string& AHostsFile, std::uint64_t AMaxSize);

// Creates "<folder>hosts_dd-mm-yyyy_hh-mm-ss.hbz" for the current time of VellClock() (the
// folder is made when missing); returns its path, or nothing (with AError) when any step fails,
// a backup of that second exists included.
std::optional<std::string> CreateCompressedBackup(const TPlatform& APlatform, const std::string& AFolder,
                                                  const std::string& AHostsFile,
                                                  const std::vector<TBackupMember>& AExtraMembers,
                                                  const TArchiveLimits& ALimits, std::error_code& AError);

// Fills AInfo from a compressed backup without inflating "HOSTS": its size, the description's
// time (the member's time when the description is over ALimits.MaxInfoSize or does not parse,
// the hosts member's when there is no description) and whether updater information is stored. False when the file is no ZIP archive with a
// regular "HOSTS" member.
bool RetrieveInfoFromCompressedBackup(const std::string& AFile, TCompressedBackupInfo& AInfo,
                                      const TArchiveLimits& ALimits);

}  // namespace lodestar
