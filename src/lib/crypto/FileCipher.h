#pragma once
// The cipher in which Lodestar stores its own private files (the exclusion list, "update.cfg",
// the legacy settings file). It only obfuscates a storage format: the passphrase is a setting
// with a well-known default, so anyone with the program can read these files. Nothing secret
// may rely on it.
//
// AES-192 in CBC mode over the whole file, keyed by the SHA-1 digest of the passphrase followed
// by four zero bytes; the initial vector is the encryption of a zero block; a final partial
// block is XORed with the encryption of the last chaining block. No header, no padding: the
// ciphertext is exactly as long as the plaintext.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lodestar {

class TFileCipher {
  public:
    // The passphrase is taken as the bytes of its UTF-8 text (the system code page on Linux).
    explicit TFileCipher(std::string_view APassphrase);

    std::string Encipher(std::string_view APlain) const;
    std::string Decipher(std::string_view ACipher) const;

  private:
    static constexpr std::size_t kBlockSize = 16;
    using TBlock = std::array<std::uint8_t, kBlockSize>;

    TBlock EncryptBlock(const TBlock& ABlock) const;
    std::string Transform(std::string_view AInput, bool AEncipher) const;

    std::array<std::uint8_t, 24> FKey{};
    TBlock FInitialVector{};
};

}  // namespace lodestar
