#pragma once
// Password-protected backups ("LZEF") written the way their format prescribes, for the tests of
// every reader of them.

#include <cstdint>
#include <string>
#include <string_view>

#include "backup/EncryptedBackupFileReader.h"
#include "lib/crypto/FileCipher.h"
#include "lib/crypto/Hashes.h"

namespace lodestar {

template <class T>
void PutLittle(std::string& ABytes, std::size_t AOffset, T AValue) {
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        ABytes[AOffset + i] = static_cast<char>(static_cast<std::uint64_t>(AValue) >> (8 * i));
    }
}

// A protected backup of AContent under APassword, its digest made by AAlgorithm (AHash names it
// in the header).
inline std::string MakeLzef(THashAlgorithm AAlgorithm, std::uint16_t AHash, std::string_view APassword,
                            std::string_view AContent) {
    const std::string digest = *ComputeHash(AAlgorithm, APassword);
    std::string key = digest;
    if (key.size() == 20) key.append(4, '\0');
    const TFileCipher cipher =
        TFileCipher::FromKey({reinterpret_cast<const std::uint8_t*>(key.data()), key.size()});
    std::string file(kEncryptedBackupHeaderSize, '\0');
    file.replace(0, 8, std::string_view("LZEF\x01\x01\x01\x00", 8));
    PutLittle<std::uint32_t>(file, 28, static_cast<std::uint32_t>(kEncryptedBackupHeaderSize + digest.size()));
    PutLittle<std::int64_t>(file, 32, static_cast<std::int64_t>(AContent.size()));
    PutLittle<std::uint16_t>(file, 40, 2);
    PutLittle<std::uint16_t>(file, 44, AHash);
    PutLittle<std::uint32_t>(file, 46, static_cast<std::uint32_t>(kEncryptedBackupHeaderSize));
    return file + cipher.Encipher(digest) + cipher.Encipher(AContent);
}

}  // namespace lodestar
