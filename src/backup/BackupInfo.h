#pragma once
// One backup: what kind it is, when it was made, how large its hosts text is, and writing that
// text out again. The stock hosts text of the system counts as a backup that always exists.

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "backup/BackupTypes.h"
#include "lib/archive/ArchiveReader.h"
#include "platform/Platform.h"

namespace lodestar {

// What classifying and restoring backups needs of the system and the settings.
struct TBackupContext {
    TPlatform Platform;            // the stock hosts text and the hosts files' line break
    std::string LegacyPassphrase;  // of the enciphered ".lz.enc" backups
    TArchiveLimits Limits;
};

class TBackupInfo {
  public:
    // The stock hosts text's entry.
    explicit TBackupInfo(const TBackupContext& AContext);
    // Classifies AFile: a compressed backup by its content, whatever its name; else a text or
    // enciphered backup by its name ("hosts_dd-mm-yyyy_hh-mm-ss.lz.bak" or ".lz.enc"); else
    // unsupported.
    TBackupInfo(const std::string& AFile, const TBackupContext& AContext);

    TBackupType BackupType() const { return FBackupType; }
    bool ContainsUpdaterInfo() const { return FContainsUpdateInfo; }
    std::optional<std::int64_t> Date() const { return FDate; }  // Unix milliseconds
    bool Encrypted() const { return FBackupType == bakEncrypted; }
    std::string FileName() const;  // the name part of the path; empty for the stock entry
    const std::string& FilePath() const { return FFileName; }
    std::int64_t HostsFileSize() const { return FSize; }  // -1 when unknown

  private:
    std::string FFileName;
    TBackupType FBackupType = bakUnsupported;
    std::optional<std::int64_t> FDate;
    bool FContainsUpdateInfo = false;
    std::int64_t FSize = -1;
};

// The stock hosts text as the system writes it.
std::string StockHostsText(const TPlatform& APlatform);

// Writes the backup's hosts text into AHosts and, for a compressed backup that stores updater
// information, that information into AUpdaterInfo (when given). A compressed backup's text
// comes byte for byte; the other kinds line by line with the hosts files' line break, in the
// encoding they were read in.
TBackupReadResult RestoreBackup(const TBackupInfo& AInfo, const TBackupContext& AContext, const TArchiveSink& AHosts,
                                const TArchiveSink* AUpdaterInfo, std::stop_token AStop = {});

}  // namespace lodestar
