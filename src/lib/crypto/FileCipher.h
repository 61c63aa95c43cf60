#pragma once
// The cipher in which Lodestar stores its own private files (the exclusion list, "update.cfg",
// the legacy settings file). It only obfuscates a storage format: the passphrase is a setting
// with a well-known default, so anyone with the program can read these files. Nothing secret
// may rely on it.
//
// AES-192 in CBC mode over the whole file, keyed by the SHA-1 digest of the passphrase followed
// by four zero bytes; the initial vector is the encryption of a zero block; a final partial
// block is XORed with the encryption of the last chaining block. No header, no padding: the
// ciphertext is exactly as long as the plaintext. The password-protected backups use the same
// chaining under a key of their own (AES-192 or AES-256).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lodestar {

class TFileCipher {
  public:
    // The passphrase is taken as the bytes of its UTF-8 text (the system code page on Linux).
    explicit TFileCipher(std::string_view APassphrase);
    // A raw key: 24 bytes for AES-192, 32 for AES-256; any other length is std::invalid_argument.
    static TFileCipher FromKey(std::span<const std::uint8_t> AKey);

    TFileCipher(const TFileCipher&) = default;
    TFileCipher& operator=(const TFileCipher&) = default;
    // The key and the values derived from it are wiped.
    ~TFileCipher();

    std::string Encipher(std::string_view APlain) const;
    std::string Decipher(std::string_view ACipher) const;

  private:
    friend class TFileDecipherer;
    static constexpr std::size_t kBlockSize = 16;
    using TBlock = std::array<std::uint8_t, kBlockSize>;

    TFileCipher() = default;
    TBlock EncryptBlock(const TBlock& ABlock) const;
    // One CBC pass over whole blocks from the chaining value `AChain`.
    void RunCbc(bool AEncipher, const TBlock& AChain, const std::uint8_t* AInput, std::size_t ALength,
                std::uint8_t* AOutput) const;
    std::string Transform(std::string_view AInput, bool AEncipher) const;

    std::array<std::uint8_t, 32> FKey{};
    std::size_t FKeySize = 24;
    TBlock FInitialVector{};
};

// Deciphers a long input piece by piece, as one chain from the initial vector, so that a large
// file need not be held twice. Every piece but the last must be a whole number of blocks; the
// last (any length, its partial block included) is passed with ALast.
class TFileDecipherer {
  public:
    explicit TFileDecipherer(const TFileCipher& ACipher);
    ~TFileDecipherer();
    TFileDecipherer(const TFileDecipherer&) = delete;
    TFileDecipherer& operator=(const TFileDecipherer&) = delete;

    // The plain text of `ACipher`, written to `APlain` (as long as `ACipher`; it may be the same
    // bytes). False for a piece that is not the last and not whole blocks, or after the last piece.
    bool Decipher(std::string_view ACipher, bool ALast, std::uint8_t* APlain);

  private:
    const TFileCipher& FCipher;
    TFileCipher::TBlock FChain;
    bool FFinished = false;
};

}  // namespace lodestar
