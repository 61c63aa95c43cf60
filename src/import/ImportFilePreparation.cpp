#include "import/ImportFilePreparation.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "backup/EncryptedBackupFileReader.h"
#include "lib/archive/HostsMember.h"
#include "lib/base/FileContent.h"
#include "lib/base/HugePages.h"
#include "lib/crypto/FileCipher.h"

namespace lodestar {
namespace {

TPreparedImportFile Failed(TImportPreparation AResult, TFileType AType, std::string AReason = {}) {
    return {AResult, AType, {}, std::move(AReason), {}, {}};
}

TPreparedImportFile KeptInMemory(TFileType AType, std::string AText) {
    return {TImportPreparation::ipReady, AType, {}, {}, {}, std::move(AText)};
}

// The hosts member of the archive AArchive, found; it is extracted as it is read.
TPreparedImportFile FindMember(const std::string& AArchive, TFileType AType, const TImportPreparationOptions& AOptions,
                               std::stop_token AStop) {
    const auto format = AType == TFileType::ftZip ? TArchiveFormat::afZip : TArchiveFormat::af7Zip;
    auto member = std::make_unique<TArrivingHostsMember>(AArchive, format, AOptions.Limits, AStop);
    const THostsMemberExtraction opening = member->Result();
    if (opening.Result == TArchiveResult::arCanceled) return Failed(TImportPreparation::ipCancelled, AType);
    if (!opening.Succeeded()) return Failed(TImportPreparation::ipInvalid, AType, opening.FailureText());
    return {TImportPreparation::ipReady, AType, {}, {}, std::move(member), {}};
}

// A text, or the hosts member of an archive; what a password-protected backup may hold.
TPreparedImportFile TakeTextOrArchive(const std::string& AFile, TFileType APickedType, TFileType AContentType,
                                      const TImportPreparationOptions& AOptions, std::stop_token AStop) {
    if (AContentType == TFileType::ftText) return {TImportPreparation::ipReady, APickedType, AFile, {}, {}, {}};
    if (AContentType == TFileType::ftZip || AContentType == TFileType::ft7zip) {
        TPreparedImportFile member = FindMember(AFile, AContentType, AOptions, AStop);
        member.Type = APickedType;
        return member;
    }
    return Failed(TImportPreparation::ipInvalid, APickedType, "it holds neither a hosts text nor an archive");
}

TPreparedImportFile PrepareProtected(const std::string& AFile, std::string_view APassword, const std::string& APrefix,
                                     const TImportFolder& AFolder, const TImportPreparationOptions& AOptions,
                                     std::stop_token AStop) {
    constexpr TFileType type = TFileType::ftLzef;
    TEncryptedBackupFileReader reader;
    if (!reader.OpenFile(AFile)) return Failed(TImportPreparation::ipInvalid, type, "its header is damaged");
    if (APassword.empty() || !reader.CheckPassword(APassword)) return Failed(TImportPreparation::ipWrongPassword, type);
    std::string text;
    // Without a size nothing is reserved: the wipe would touch all of a limit's worth.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(AFile, error);
    if (!error) ReserveWithHugePages(text, static_cast<std::size_t>(std::min<std::uintmax_t>(size, AOptions.Limits.MaxSize)));
    const TFileType content = reader.DecryptData(
        [&](std::string_view APiece) {
            text.append(APiece);
            return true;
        },
        APassword, AOptions.Limits.MaxSize, AStop);
    if (AStop.stop_requested()) {
        WipeSecret(text);
        return Failed(TImportPreparation::ipCancelled, type);
    }
    if (content == TFileType::ftText) return KeptInMemory(type, std::move(text));
    if (content == TFileType::ftError) {
        WipeSecret(text);
        return Failed(TImportPreparation::ipInvalid, type, "it cannot be deciphered whole");
    }
    // An archive is opened from its file.
    TImportFolder::TFile plain = AFolder.CreateFile(APrefix + "deciphered");
    const bool written = plain.Valid() && plain.Sink()(text) && plain.Close();
    WipeSecret(text);
    if (!written) return Failed(TImportPreparation::ipInvalid, type, "the temporary folder cannot be written");
    return TakeTextOrArchive(plain.Path(), type, content, AOptions, AStop);
}

// Whether a deciphered text reads as text throughout: no control character but the white space
// of lines, in bytes or, after a UTF-16 mark, in 16-bit units. The cipher turns any file into
// bytes, and the first kilobyte of garbage often holds no zero byte.
bool ReadsAsText(std::string_view AText) {
    const auto allowed = [](unsigned AUnit) { return AUnit >= 0x20 ? AUnit != 0x7F : (AUnit >= 9 && AUnit <= 13); };
    const bool littleEndian = AText.starts_with("\xFF\xFE");
    if (littleEndian || AText.starts_with("\xFE\xFF")) {
        if (AText.size() % 2 != 0) return false;
        for (std::size_t i = 2; i < AText.size(); i += 2) {
            const unsigned first = static_cast<unsigned char>(AText[i]);
            const unsigned second = static_cast<unsigned char>(AText[i + 1]);
            if (!allowed(littleEndian ? first | second << 8 : first << 8 | second)) return false;
        }
        return true;
    }
    if (AText.starts_with("\xEF\xBB\xBF")) AText.remove_prefix(3);
    for (const char byte : AText)
        if (!allowed(static_cast<unsigned char>(byte))) return false;
    return true;
}

// An older encrypted hosts file: only a text that comes out of the cipher counts, since the
// cipher turns anything at all into bytes.
TPreparedImportFile PrepareEnciphered(const std::string& AFile, const TImportPreparationOptions& AOptions) {
    constexpr TFileType type = TFileType::ftUnknown;
    std::error_code error;
    if (AOptions.EncryptedHostsPassphrase.empty() || std::filesystem::file_size(AFile, error) > AOptions.Limits.MaxSize)
        return Failed(TImportPreparation::ipInvalid, type, "its format is not supported");
    const auto bytes = ReadFileContent(AFile);
    if (!bytes) return Failed(TImportPreparation::ipUnreadable, type);
    std::string plain = TFileCipher(AOptions.EncryptedHostsPassphrase).Decipher(*bytes);
    if (DetectFileType(std::string_view(plain).substr(0, kFileTypeHeadSize), plain.size()) != TFileType::ftText ||
        !ReadsAsText(plain))
        return Failed(TImportPreparation::ipInvalid, type, "its format is not supported");
    return KeptInMemory(type, std::move(plain));
}

}  // namespace

void WipeSecret(std::string& ASecret) {
    // The whole buffer, not only the text: a short text lives inside the string object, and a
    // move copies it out and leaves its bytes behind.
    ASecret.resize(ASecret.capacity());
    ::explicit_bzero(ASecret.data(), ASecret.size());
    ASecret.clear();
}

void FinishPreparedFile(TPreparedImportFile& AFile) {
    if (AFile.Text && AFile.Type == TFileType::ftLzef) WipeSecret(*AFile.Text);
    AFile.Text.reset();
    AFile.Member.reset();
}

TPreparedImportFile PrepareImportFile(const std::string& AFile, std::string_view APassword, int AIndex,
                                      const TImportFolder& AFolder, const TImportPreparationOptions& AOptions,
                                      std::stop_token AStop) {
    if (AStop.stop_requested()) return Failed(TImportPreparation::ipCancelled, TFileType::ftError);
    // A regular file only: a pipe or device would block the task or never end.
    struct stat status {};
    if (::stat(AFile.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || ::access(AFile.c_str(), R_OK) != 0)
        return Failed(TImportPreparation::ipUnreadable, TFileType::ftError);
    const TFileType type = DetectFileType(std::filesystem::path(AFile));
    const std::string prefix = std::to_string(AIndex) + "-";
    switch (type) {
        case TFileType::ftText:
        case TFileType::ftZip:
        case TFileType::ft7zip:
            return TakeTextOrArchive(AFile, type, type, AOptions, AStop);
        case TFileType::ftLzef: return PrepareProtected(AFile, APassword, prefix, AFolder, AOptions, AStop);
        case TFileType::ftUnknown: return PrepareEnciphered(AFile, AOptions);
        case TFileType::ftError: break;
    }
    return Failed(status.st_size == 0 ? TImportPreparation::ipInvalid : TImportPreparation::ipUnreadable, type,
                  "it is empty");
}

}  // namespace lodestar
