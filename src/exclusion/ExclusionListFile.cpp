#include "exclusion/ExclusionListFile.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "lib/AtomicFile.h"
#include "lib/FileCipher.h"

namespace lodestar {

namespace {

std::optional<std::string> ReadWholeFile(const std::filesystem::path& AFile) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(AFile, error)) return std::nullopt;
    std::ifstream file(AFile, std::ios::binary);
    if (!file) return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

std::filesystem::path ExclusionListFileName(const std::filesystem::path& ASharedDataFolder) {
    return ASharedDataFolder / kExclusionListFile;
}

bool LoadExclusionListFile(const IExclusionListPtr& AList, const std::filesystem::path& AFile,
                           const TFileCipher& ACipher) {
    if (!AList) return false;
    const std::optional<std::string> cipherText = ReadWholeFile(AFile);
    if (!cipherText) return false;
    if (cipherText->empty()) return true;
    std::istringstream plain(ACipher.Decipher(*cipherText));
    return AList->LoadFromStream(plain);
}

bool LoadLegacyExclusionListFile(const IExclusionListPtr& AList, const std::filesystem::path& AFile,
                                 bool AUseRegExp, const TFileCipher& ACipher) {
    if (!AList) return false;
    const std::optional<std::string> cipherText = ReadWholeFile(AFile);
    if (!cipherText || cipherText->empty()) return false;
    std::istringstream plain(ACipher.Decipher(*cipherText));
    return AList->LoadFromLegacyStream(plain, AUseRegExp);
}

bool SaveExclusionListFile(const IExclusionListPtr& AList, const std::filesystem::path& AFile,
                           const TFileCipher& ACipher) {
    if (!AList) return false;
    std::ostringstream xml;
    if (!AList->SaveToStream(xml)) return false;
    std::error_code error;
    return WriteFileAtomically(AFile, ACipher.Encipher(xml.str()), error, ".new");
}

}  // namespace lodestar
