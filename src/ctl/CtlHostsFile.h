#pragma once
// Reading a hosts file into the model and writing it back safely, with the messages a person
// at a terminal needs when either fails.

#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

#include "core/HostsItemList.h"
#include "platform/FileOps.h"
#include "platform/Platform.h"

namespace lodestar {

// False, with a message on `err`, when the file is missing, unreadable or not text.
bool LoadCtlHostsFile(const std::string& AFile, THostsItemList& AHosts, const TPlatform& APlatform,
                      std::ostream& err);

// Writes the list in the encoding it was read in, through a temporary file; a file written in
// place keeps its previous version as FILE.bak when ABackup is set; a save whose backup could
// not be kept succeeds with a warning on `err`. After the system hosts file is written, the DNS
// caches are flushed and their outcome told on `err`.
bool SaveCtlHostsFile(const std::string& AFile, const THostsItemList& AHosts, bool ABackup,
                      const TPlatform& APlatform, std::ostream& err);

// The warning for a save that replaced AFile but could not keep its previous text as FILE.bak.
void WarnBackupNotKept(const std::string& AFile, std::error_code ACause, std::ostream& err);

// The same for a file's bytes built elsewhere, given piece by piece.
bool SaveCtlHostsPieces(const std::string& AFile, const TFilePieces& APieces, bool ABackup,
                        const TPlatform& APlatform, std::ostream& err);

}  // namespace lodestar
