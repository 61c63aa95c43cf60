#pragma once
// Turning a file the user picked into a hosts text the reader can take: a text as it is, the
// hosts member of a ZIP or 7z archive, a password-protected backup deciphered (and its archive
// opened), or an older encrypted hosts file deciphered. Every produced file lies in the import's
// private folder.

#include <future>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "import/ImportFolder.h"
#include "lib/archive/ArchiveReader.h"
#include "lib/archive/FileType.h"

namespace lodestar {

enum class TImportPreparation {
    ipReady,
    ipUnreadable,       // missing, no regular file, or it cannot be read (101)
    ipInvalid,          // nothing to import in it (104, "File is invalid:")
    ipWrongPassword,    // a password-protected file and no or a wrong password (104)
    ipCancelled,
};

struct TPreparedImportFile {
    TImportPreparation Result = TImportPreparation::ipInvalid;
    TFileType Type = TFileType::ftError;  // of the picked file
    std::string Path;                     // the text to read once ready
    std::string Reason;                   // why it is invalid
    // The text of Path when the preparation made that file in the private folder: kept from its
    // making, so that it is read in memory rather than read back. Null for a picked text.
    std::shared_ptr<std::string> Text;
    // Path being written from Text on a thread of its own while Text is read; see
    // FinishPreparedFile.
    std::future<bool> Writing;
};

struct TImportPreparationOptions {
    TArchiveLimits Limits;               // an archive's listing and its member, a deciphered text
    std::string EncryptedHostsPassphrase;  // the file cipher's, for older encrypted hosts files
};

// Overwrites the string's whole buffer before letting the text go (a password, a deciphered
// backup); wipes what a move left behind too.
void WipeSecret(std::string& ASecret);

// Waits until the file's Path is written whole, then lets its Text go (a deciphered backup's
// wiped first). False, with AReason, when Path could not be written.
bool FinishPreparedFile(TPreparedImportFile& AFile, std::string& AReason);

// AIndex numbers the files of one import, so that their products never share a name.
TPreparedImportFile PrepareImportFile(const std::string& AFile, std::string_view APassword, int AIndex,
                                      const TImportFolder& AFolder, const TImportPreparationOptions& AOptions,
                                      std::stop_token AStop = {});

}  // namespace lodestar
