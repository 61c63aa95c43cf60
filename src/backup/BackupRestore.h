#pragma once
// Putting a backup's hosts text in place of the active hosts file.

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "backup/BackupLoader.h"
#include "core/HostsFileWriter.h"
#include "platform/Platform.h"

namespace lodestar {

// Replaces AHostsFile with ABytes through the hosts writer's safe save: the previous file kept
// as its ".bak", its attributes carried over, never written in place. The bytes go as they are,
// except that a byte order mark, UTF-16 or UTF-32 become UTF-8 without a mark. An empty text
// is refused (hfwrTempFileCreationFailed, invalid_argument) and changes nothing.
THostsFileWriterResult ReplaceHostsFile(const TPlatform& APlatform, const std::string& AHostsFile, std::string ABytes,
                                        std::error_code& AError);

// Restores a loaded preview: its hosts text replaces AHostsFile as above. Refused
// (hfwrTempFileCreationFailed, invalid_argument) unless the preview loaded with a hosts text.
THostsFileWriterResult RestorePreview(const TPlatform& APlatform, const TBackupLoaderResult& APreview,
                                      const std::string& AHostsFile, std::error_code& AError);

// A backup file restored from start to end: classified, its hosts text read whole and checked
// as a text (read to its end as hosts texts are read), and then written over the hosts file.
struct TBackupFileRestore {
    TBackupReadResult Read = TBackupReadResult::brrSuccess;  // brrSuccess once read
    bool Parsed = false;                                     // a text, not empty, read to its end
    THostsFileWriterResult Write = hfwrTempFileCreationFailed;
    std::error_code Error;                   // of the write
    std::optional<std::string> UpdaterInfo;  // the stored updater information, when there is one
    bool Restored() const { return HostsFileReplaced(Write); }
};
TBackupFileRestore RestoreBackupFile(const std::string& AFile, const TBackupContext& AContext,
                                     const std::string& AHostsFile);

}  // namespace lodestar
