#pragma once
// The import window's logic without its widgets: what the file page says about the picked file,
// and what follows a successful import.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "backup/BackupManagerModel.h"
#include "core/HostsFileManager.h"
#include "lib/archive/ArchiveReader.h"
#include "platform/DnsCacheFlusher.h"

namespace lodestar {

enum class TImportFileCheck {
    ifcEmpty,        // no name: nothing shown, "Import" disabled
    ifcNotFound,     // "File not found."
    ifcUnsupported,  // "File format not supported or file not found."
    ifcReady,        // "Click Next to import Hosts from the selected file when ready."
};

// Text, a password-protected file that opens, or a ZIP or 7z archive with a hosts member by the
// rule are ready; an archive is listed within ALimits, never extracted.
TImportFileCheck CheckImportFile(const std::string& APath, const TArchiveLimits& ALimits = {});
std::string_view ImportFileCheckText(TImportFileCheck ACheck);

struct TImportSuccessOptions {
    bool Merged = false;        // "Merge with current Hosts file" was checked
    bool CountOnStart = false;  // the user setting for counting host names at start
    bool FlushDns = false;      // "Flush DNS cache" was shown and checked
};

// After a successful import: a replace removed the update sources' entries, so their installed
// flags go (and are saved); the hosts file's listeners hear of the change when they count; the
// DNS caches are flushed when asked (their outcome returned). Any of the links may be null.
std::optional<TDnsCacheFlushResult> RunImportSuccessSteps(const TImportSuccessOptions& AOptions,
                                                          IBackupUpdaterLink* AUpdaterLink,
                                                          IHostsFileManager* AHostsFileManager,
                                                          IDnsCacheFlusher* AFlusher);

}  // namespace lodestar
