/*
 * Ties the exclusion list to its stored file: the whole file is read, deciphered with the given
 * cipher and fed to the list's XML or legacy loader, and saving enciphers the list's XML text
 * before an atomic write.
 */
#include "exclusion/ExclusionListFile.h"

#include <optional>
#include <sstream>

#include "lib/base/AtomicFile.h"
#include "lib/crypto/FileCipher.h"
#include "lib/base/FileContent.h"

namespace lodestar {

std::filesystem::path ExclusionListFileName(const std::filesystem::path& ASharedDataFolder) {
    return ASharedDataFolder / kExclusionListFile;
}

bool LoadExclusionListFile(const IExclusionListPtr& AList, const std::filesystem::path& AFile,
                           const TFileCipher& ACipher) {
    if (!AList) return false;
    const std::optional<std::string> cipherText = ReadFileContent(AFile);
    if (!cipherText) return false;
    // Returned here because LoadFromStream refuses an empty stream.
    if (cipherText->empty()) return true;
    std::istringstream plain(ACipher.Decipher(*cipherText));
    return AList->LoadFromStream(plain);
}

bool LoadLegacyExclusionListFile(const IExclusionListPtr& AList, const std::filesystem::path& AFile,
                                 bool AUseRegExp, const TFileCipher& ACipher) {
    if (!AList) return false;
    const std::optional<std::string> cipherText = ReadFileContent(AFile);
    if (!cipherText || cipherText->empty()) return false;
    std::istringstream plain(ACipher.Decipher(*cipherText));
    return AList->LoadFromLegacyStream(plain, AUseRegExp);
}

bool SaveExclusionListFile(const IExclusionListPtr& AList, const std::filesystem::path& AFile,
                           const TFileCipher& ACipher) {
    if (!AList) return false;
    std::ostringstream xml;
    // The whole XML text is built in memory first, so a failing save leaves the file untouched.
    if (!AList->SaveToStream(xml)) return false;
    std::error_code error;
    // The error detail is dropped, so callers learn only whether the write succeeded.
    return WriteFileAtomically(AFile, ACipher.Encipher(xml.str()), error, ".new");
}

}  // namespace lodestar
