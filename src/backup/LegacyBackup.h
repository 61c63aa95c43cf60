#pragma once
// Enciphered backups of the previous generation (".lz.enc"): the file cipher over a text whose
// first line is the MD5 digest, in 32 hexadecimal digits, of the following lines each ended by
// CR LF in the text's own encoding (its byte order mark not included); the following lines are
// the hosts file. The passphrase is a setting with a well-known default: these files only hide
// the text from a casual reader.

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "backup/BackupText.h"
#include "backup/BackupTypes.h"
#include "lib/archive/ArchiveReader.h"
#include "lib/crypto/FileCipher.h"

namespace lodestar {

// The enciphered file for a hosts text; nothing when the text cannot be read as text or MD5 is
// not available here (and the same file cannot be read then: brrCannotRead).
std::optional<std::string> BuildLegacyEncipheredBackup(std::string_view AHosts, const TFileCipher& ACipher);

// The hosts lines of an enciphered backup whose check line matches (the check line taken off).
TBackupReadResult ReadLegacyEncipheredBackup(const std::string& AFile, const TFileCipher& ACipher,
                                             const TArchiveLimits& ALimits, std::stop_token AStop, TTextLines& ALines);

// The bytes of a backup file (opened as OpenBackupFile allows) of at most AMaxSize bytes.
TBackupReadResult ReadBackupFile(const std::string& AFile, std::uint64_t AMaxSize, std::string& ABytes,
                                 std::stop_token AStop = {});

}  // namespace lodestar
