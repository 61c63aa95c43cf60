#pragma once
// Enciphered backups of the previous generation (".lz.enc"): the file cipher over a text whose
// first line is the MD5 digest, in 32 hexadecimal digits, of the following lines each ended by
// CR LF in the text's own encoding (its byte order mark not included); the following lines are
// the hosts file. The passphrase is a setting with a well-known default: these files only hide
// the text from a casual reader.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "backup/BackupInfo.h"
#include "backup/BackupText.h"
#include "backup/BackupTypes.h"
#include "lib/crypto/FileCipher.h"

namespace lodestar {

// The enciphered file for a hosts text; nothing when the text cannot be read as text or MD5 is
// not available here (and the same file cannot be read then: brrCannotRead).
std::optional<std::string> BuildLegacyEncipheredBackup(std::string_view AHosts, const TFileCipher& ACipher);

// The text of a backup of the older kinds, held whole as it was read (and deciphered): read to
// its end as hosts texts are read, in an encoding a hosts file is written in.
struct TLegacyText {
    std::string Bytes;
    TFileEncoding Encoding = TFileEncoding::feUtf8NoMark;
    std::size_t Hosts = 0;  // where the hosts lines begin: after the mark and any check line
    std::string_view HostsLines() const { return std::string_view(Bytes).substr(Hosts); }
};

// Takes ABytes, read from a backup of the older kinds, as its text: read to its end as hosts
// texts are read, in an encoding a hosts file is written in (UTF-32 becomes UTF-8 with a mark).
// With ACheckLine, the first line is the check line,
// handed back there, and a text without lines is damaged.
TBackupReadResult TakeLegacyText(std::string ABytes, std::stop_token AStop, TLegacyText& AText,
                                 std::string* ACheckLine = nullptr);

// A backup of the older kinds, AInfo a text (".lz.bak") or an enciphered backup (".lz.enc", read
// only when its check line matches; its hosts lines follow that line), read as its kind is read.
TBackupReadResult ReadLegacyBackup(const TBackupInfo& AInfo, const TBackupContext& AContext, std::stop_token AStop,
                                   TLegacyText& AText);

// The hosts lines each followed by ALineBreak, in the text's encoding after its byte order mark.
// Once AStop is signalled the pieces end early: the caller asks the token.
TFilePieces LegacyHostsPieces(const TLegacyText& AText, std::string_view ALineBreak, std::stop_token AStop = {});

}  // namespace lodestar
