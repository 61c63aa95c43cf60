#pragma once
// Turning a file the user picked into a hosts text the reader can take: a text as it is, the
// hosts member of a ZIP or 7z archive, a password-protected backup deciphered (and its archive
// opened), or an older encrypted hosts file deciphered. What the preparation produces is kept in
// memory and read from there; only a deciphered archive, which is opened from a file, is written,
// into the import's private folder. An archive's member is only found: it is extracted, on a
// thread of its own, while it is read.

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "import/ImportFolder.h"
#include "lib/archive/ArchiveReader.h"
#include "lib/archive/ArrivingHostsMember.h"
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
    std::string Path;                     // the text to read once ready, unless Member or Text holds it
    std::string Reason;                   // why it is invalid
    // An archive's member, to be extracted while it is read; its failures are the file's (104).
    std::unique_ptr<TArrivingHostsMember> Member;
    // The text the preparation produced otherwise (a deciphered text); none for a picked text.
    std::optional<std::string> Text;
};

struct TImportPreparationOptions {
    TArchiveLimits Limits;               // an archive's listing and its member, a deciphered text
    std::string EncryptedHostsPassphrase;  // the file cipher's, for older encrypted hosts files
};

// Overwrites the string's whole buffer before letting the text go (a password, a deciphered
// backup); wipes what a move left behind too.
void WipeSecret(std::string& ASecret);

// Lets the file's Member and Text go, a deciphered backup's text wiped first.
void FinishPreparedFile(TPreparedImportFile& AFile);

// AIndex numbers the files of one import, so that their products never share a name.
TPreparedImportFile PrepareImportFile(const std::string& AFile, std::string_view APassword, int AIndex,
                                      const TImportFolder& AFolder, const TImportPreparationOptions& AOptions,
                                      std::stop_token AStop = {});

}  // namespace lodestar
