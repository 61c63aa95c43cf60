/*
 * Routes a source file by its detected type: plain text goes straight to the hosts reader, ZIP and
 * 7z members are extracted into memory first, and, only when the caller allows it, a file of
 * unknown type is deciphered with the file cipher and a password-protected backup is deciphered
 * into an unnamed temporary file and routed again by what it holds. SourceMergeInput makes the
 * same type check for the merge engine, hands text over by path and refuses protected backups.
 */
#include "updater/SourceFileLoader.h"

#include <filesystem>

#include "backup/EncryptedBackupFileReader.h"
#include "lib/archive/FileType.h"
#include "lib/archive/HostsMember.h"
#include "lib/base/FileContent.h"
#include "lib/base/UnnamedFile.h"
#include "lib/crypto/FileCipher.h"

namespace lodestar {
namespace {

// Declared ahead because LoadEncryptedBackup routes archives it finds inside a backup to it.
bool LoadArchiveMember(IHostsFileReader& AReader, const std::string& AFileName, TArchiveFormat AFormat,
                       const std::string& ACompressedName, const TSourceFileOptions& AOptions);

// The text or archive a password-protected backup holds, deciphered into a private file and
// then taken as a file of its own type would be.
bool LoadEncryptedBackup(IHostsFileReader& AReader, const std::string& AFileName, const std::string& APassword,
                         const std::string& ACompressedName, const TSourceFileOptions& AOptions) {
    TEncryptedBackupFileReader backup;
    // An empty password fails at once, before the backup is opened.
    if (APassword.empty() || !backup.OpenFile(AFileName)) return false;
    TUnnamedFile temp;
    if (!temp.Valid()) return false;
    // The deciphered pieces go to the temporary file; MaxListSize is passed to DecryptData as its
    // size bound.
    const TFileType content = backup.DecryptData([&](std::string_view APiece) { return temp.Write(APiece); }, APassword,
                                                 static_cast<std::uint64_t>(AOptions.MaxListSize));
    switch (content) {
        case TFileType::ftText:
            return AReader.LoadFromFile(temp.Path());
        case TFileType::ftZip:
            return LoadArchiveMember(AReader, temp.Path(), TArchiveFormat::afZip, ACompressedName, AOptions);
        case TFileType::ft7zip:
            return LoadArchiveMember(AReader, temp.Path(), TArchiveFormat::af7Zip, ACompressedName, AOptions);
        // A backup holding another backup or anything unknown fails, so a backup is never opened
        // inside another.
        default:
            return false;
    }
}

bool LoadArchiveMember(IHostsFileReader& AReader, const std::string& AFileName, TArchiveFormat AFormat,
                       const std::string& ACompressedName, const TSourceFileOptions& AOptions) {
    const TArchiveLimits limits{.MaxSize = static_cast<std::uint64_t>(AOptions.MaxListSize)};
    std::string text;
    // The member's text goes into memory under MaxListSize; the empty braces pass a default
    // argument.
    const THostsMemberExtraction extraction = ExtractHostsMember(AFileName, AFormat, limits, text, {}, ACompressedName);
    return extraction.Succeeded() && AReader.LoadFromBytes(text);
}

}  // namespace

bool LoadSourceFile(THostsItemList* AList, IHostsFileReader* AReader, const std::string& AFileName,
                    const std::string& ACompressedName, const std::string& APassword, bool AAllowEncrypted,
                    const TSourceFileOptions& AOptions) {
    std::error_code error;
    // The error_code form keeps a missing or unreachable file from throwing; it and a null list or
    // reader all return false.
    if (!AList || !AReader || !std::filesystem::is_regular_file(AFileName, error)) return false;
    // The target list is set before any load so every branch below fills AList.
    AReader->SetTarget(AList);
    switch (DetectFileType(std::filesystem::path(AFileName))) {
        case TFileType::ftText:
            return AReader->LoadFromFile(AFileName);
        case TFileType::ftZip:
            return LoadArchiveMember(*AReader, AFileName, TArchiveFormat::afZip, ACompressedName, AOptions);
        case TFileType::ft7zip:
            return LoadArchiveMember(*AReader, AFileName, TArchiveFormat::af7Zip, ACompressedName, AOptions);
        case TFileType::ftUnknown: {
            // A file of unknown type is read as an older encrypted hosts file only with permission
            // and a passphrase.
            if (!AAllowEncrypted || AOptions.EncryptedHostsPassphrase.empty()) return false;
            // The size is checked before the whole file is read into memory; when file_size fails
            // it returns the largest value, which also fails here.
            if (std::filesystem::file_size(AFileName, error) > static_cast<std::uintmax_t>(AOptions.MaxListSize))
                return false;
            const auto bytes = ReadFileContent(AFileName);
            return bytes && AReader->LoadFromString(TFileCipher(AOptions.EncryptedHostsPassphrase).Decipher(*bytes));
        }
        case TFileType::ftLzef:
            return AAllowEncrypted && LoadEncryptedBackup(*AReader, AFileName, APassword, ACompressedName, AOptions);
        default:
            return false;
    }
}

bool SourceMergeInput(const std::string& AFileName, const std::string& ACompressedName, const TArchiveLimits& ALimits,
                      THostsMergeInput& AInput, std::string& AError) {
    const TFileType type = DetectFileType(std::filesystem::path(AFileName));
    // Checked before the archive test, since merge has no password to open it.
    if (type == TFileType::ftLzef) {
        AError = "a password-protected file, which merge does not read";
        return false;
    }
    if (type != TFileType::ftZip && type != TFileType::ft7zip) {
        // Every type that is not an archive, unknown ones included, goes by path for the engine to
        // judge.
        AInput.Path = AFileName;
        return true;
    }
    const THostsMemberExtraction extraction = ExtractHostsMember(
        AFileName, type == TFileType::ftZip ? TArchiveFormat::afZip : TArchiveFormat::af7Zip, ALimits, AInput.Bytes,
        {}, ACompressedName);
    // AError is set only on failure; on success AInput.Bytes holds the member.
    if (!extraction.Succeeded()) AError = extraction.FailureText();
    return extraction.Succeeded();
}

}  // namespace lodestar
