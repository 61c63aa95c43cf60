#include "lib/crypto/FileCipher.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace lodestar {

namespace {

struct TCipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* AContext) const { EVP_CIPHER_CTX_free(AContext); }
};
using TCipherContext = std::unique_ptr<EVP_CIPHER_CTX, TCipherContextDeleter>;

const unsigned char* Bytes(std::string_view AText) {
    return reinterpret_cast<const unsigned char*>(AText.data());
}

unsigned char* Bytes(std::string& AText) {
    return reinterpret_cast<unsigned char*>(AText.data());
}

// Runs one unpadded AES-192 pass (ECB or CBC) over whole blocks. OpenSSL fails here only when
// it cannot allocate or the build lacks AES, which no caller could mend.
void RunAes(const EVP_CIPHER* AMode, bool AEncrypt, const std::uint8_t* AKey, const std::uint8_t* AIv,
            const unsigned char* AInput, std::size_t ALength, unsigned char* AOutput) {
    TCipherContext context(EVP_CIPHER_CTX_new());
    int written = 0;
    int finalWritten = 0;
    if (!context || EVP_CipherInit_ex(context.get(), AMode, nullptr, AKey, AIv, AEncrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
        EVP_CipherUpdate(context.get(), AOutput, &written, AInput, static_cast<int>(ALength)) != 1 ||
        EVP_CipherFinal_ex(context.get(), AOutput + written, &finalWritten) != 1) {
        throw std::runtime_error("AES-192 is not available.");
    }
}

}  // namespace

TFileCipher::TFileCipher(std::string_view APassphrase) {
    SHA1(Bytes(APassphrase), APassphrase.size(), FKey.data());  // the last four key bytes stay zero
    FInitialVector = EncryptBlock(TBlock{});
}

TFileCipher::TBlock TFileCipher::EncryptBlock(const TBlock& ABlock) const {
    TBlock result;
    RunAes(EVP_aes_192_ecb(), true, FKey.data(), nullptr, ABlock.data(), kBlockSize, result.data());
    return result;
}

std::string TFileCipher::Encipher(std::string_view APlain) const {
    return Transform(APlain, true);
}

std::string TFileCipher::Decipher(std::string_view ACipher) const {
    return Transform(ACipher, false);
}

std::string TFileCipher::Transform(std::string_view AInput, bool AEncipher) const {
    std::string output(AInput.size(), '\0');
    // The chaining value at a block boundary: the ciphertext block before it (in the output when
    // enciphering, in the input when deciphering), or the initial vector at the start.
    const auto chainingValueAt = [&](std::size_t AOffset) {
        if (AOffset == 0) return FInitialVector;
        TBlock chain;
        const std::string_view cipherText = AEncipher ? std::string_view(output) : AInput;
        std::copy_n(Bytes(cipherText) + AOffset - kBlockSize, kBlockSize, chain.begin());
        return chain;
    };
    // Whole blocks are plain CBC, run in slices that OpenSSL's int lengths can hold.
    constexpr std::size_t kSlice = std::size_t{1} << 20;
    const std::size_t wholeLength = AInput.size() / kBlockSize * kBlockSize;
    for (std::size_t offset = 0; offset < wholeLength; offset += kSlice) {
        const TBlock iv = chainingValueAt(offset);
        RunAes(EVP_aes_192_cbc(), AEncipher, FKey.data(), iv.data(), Bytes(AInput) + offset,
               std::min(kSlice, wholeLength - offset), Bytes(output) + offset);
    }
    if (wholeLength < AInput.size()) {
        const TBlock keyStream = EncryptBlock(chainingValueAt(wholeLength));
        for (std::size_t i = wholeLength; i < AInput.size(); ++i) {
            output[i] = static_cast<char>(static_cast<std::uint8_t>(AInput[i]) ^ keyStream[i - wholeLength]);
        }
    }
    return output;
}

}  // namespace lodestar
