#pragma once
// Turns a cached or local source file into hosts lines: a plain text, or the hosts member of a
// ZIP or 7z archive (read in memory), or, where the caller allows it, an older encrypted hosts
// file.

#include <cstdint>
#include <string>

#include "core/HostsFileReader.h"
#include "core/HostsItemList.h"
#include "core/HostsMerge.h"
#include "lib/archive/ArchiveReader.h"
#include "updater/UpdateManager.h"

namespace lodestar {

struct TSourceFileOptions {
    std::int64_t MaxListSize = kDefaultMaxListSize;  // the most an archive member may inflate to
    std::string EncryptedHostsPassphrase;           // the file cipher's, for older encrypted hosts files
};

// False for a missing file, an unsupported type, an archive without a suitable member or one
// that breaks the limits, or a failed read; never raises for what the file holds. A ZIP whose
// central directory is damaged is read through its members' own headers. Only with
// AAllowEncrypted: an older encrypted hosts file, and a password-protected backup opened with
// APassword (the hosts text or archive it holds, taken as above).
bool LoadSourceFile(THostsItemList* AList, IHostsFileReader* AReader, const std::string& AFileName,
                    const std::string& ACompressedName, const std::string& APassword, bool AAllowEncrypted,
                    const TSourceFileOptions& AOptions = {});

// A list file as the merge engine takes it: a text by its path (the engine reads it and tells
// what is wrong with it), the hosts member of a ZIP or 7z archive as bytes (ACompressedName, else
// "hosts" or "hosts.txt"). False with AError set for a password-protected file, and for an
// archive without such a member, over ALimits or damaged.
bool SourceMergeInput(const std::string& AFileName, const std::string& ACompressedName, const TArchiveLimits& ALimits,
                      THostsMergeInput& AInput, std::string& AError);

}  // namespace lodestar
