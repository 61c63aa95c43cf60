/*
 * Implements the file cipher on OpenSSL's AES: a key of 24 or 32 bytes, from a SHA-1 digest or
 * given raw, picks the AES variant and yields the initial vector, the encryption of a zero block.
 * Transform runs CBC over the whole blocks through RunCbc and XORs any partial tail block with the
 * encryption of the last ciphertext block, so the output is as long as the input. TFileDecipherer
 * carries the same chaining value from call to call, so deciphering piece by piece gives the same
 * bytes as one Decipher call.
 */
#include "lib/crypto/FileCipher.h"

#include <openssl/crypto.h>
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

// Runs one unpadded AES pass (ECB or CBC) over whole blocks. OpenSSL fails here only when it
// cannot allocate or the build lacks AES, which no caller could mend. Freeing the context
// wipes its key schedule.
void RunAes(const EVP_CIPHER* AMode, bool AEncrypt, const std::uint8_t* AKey, const std::uint8_t* AIv,
            const unsigned char* AInput, std::size_t ALength, unsigned char* AOutput) {
    // Padding is off, so ALength must be whole blocks; Final writes nothing then, and a leftover
    // partial block makes it fail and throw.
    TCipherContext context(EVP_CIPHER_CTX_new());
    int written = 0;
    int finalWritten = 0;
    if (!context || EVP_CipherInit_ex(context.get(), AMode, nullptr, AKey, AIv, AEncrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
        EVP_CipherUpdate(context.get(), AOutput, &written, AInput, static_cast<int>(ALength)) != 1 ||
        EVP_CipherFinal_ex(context.get(), AOutput + written, &finalWritten) != 1) {
        throw std::runtime_error("AES is not available.");
    }
}

// Whole blocks go to OpenSSL in slices that its int lengths can hold.
constexpr std::size_t kSlice = std::size_t{1} << 20;

}  // namespace

TFileCipher::TFileCipher(std::string_view APassphrase) {
    // SHA-1 fills 20 of the 24 bytes that AES-192 uses, the key size FKeySize keeps by default.
    SHA1(Bytes(APassphrase), APassphrase.size(), FKey.data());  // the last four key bytes stay zero
    FInitialVector = EncryptBlock(TBlock{});
}

TFileCipher TFileCipher::FromKey(std::span<const std::uint8_t> AKey) {
    if (AKey.size() != 24 && AKey.size() != 32) throw std::invalid_argument("AES keys have 24 or 32 bytes.");
    TFileCipher cipher;
    std::copy(AKey.begin(), AKey.end(), cipher.FKey.begin());
    // A 24-byte key leaves bytes 24 to 31 of FKey zero and unused.
    cipher.FKeySize = AKey.size();
    cipher.FInitialVector = cipher.EncryptBlock(TBlock{});
    return cipher;
}

TFileCipher::~TFileCipher() {
    OPENSSL_cleanse(FKey.data(), FKey.size());
    OPENSSL_cleanse(FInitialVector.data(), FInitialVector.size());
}

TFileCipher::TBlock TFileCipher::EncryptBlock(const TBlock& ABlock) const {
    TBlock result;
    RunAes(FKeySize == 32 ? EVP_aes_256_ecb() : EVP_aes_192_ecb(), true, FKey.data(), nullptr, ABlock.data(),
           kBlockSize, result.data());
    return result;
}

void TFileCipher::RunCbc(bool AEncipher, const TBlock& AChain, const std::uint8_t* AInput, std::size_t ALength,
                         std::uint8_t* AOutput) const {
    const EVP_CIPHER* mode = FKeySize == 32 ? EVP_aes_256_cbc() : EVP_aes_192_cbc();
    TBlock chain = AChain;
    // A slice is 1 MiB, a multiple of 16, so each slice holds whole blocks when ALength does; the
    // chain carries from the last ciphertext block of one slice into the next.
    for (std::size_t offset = 0; offset < ALength; offset += kSlice) {
        const std::size_t length = std::min(kSlice, ALength - offset);
        // Deciphering may write over its own input: the next chain block is taken first.
        TBlock next{};
        if (!AEncipher) std::copy_n(AInput + offset + length - kBlockSize, kBlockSize, next.begin());
        RunAes(mode, AEncipher, FKey.data(), chain.data(), AInput + offset, length, AOutput + offset);
        // Enciphering writes its ciphertext to the output, so the next chain block is read from
        // there after the pass.
        if (AEncipher) std::copy_n(AOutput + offset + length - kBlockSize, kBlockSize, next.begin());
        chain = next;
    }
}

std::string TFileCipher::Encipher(std::string_view APlain) const {
    return Transform(APlain, true);
}

std::string TFileCipher::Decipher(std::string_view ACipher) const {
    return Transform(ACipher, false);
}

std::string TFileCipher::Transform(std::string_view AInput, bool AEncipher) const {
    std::string output(AInput.size(), '\0');
    // Example: 37 bytes give wholeLength 32 for CBC and a 5-byte tail; 10 bytes give wholeLength
    // 0, so only the tail step runs.
    const std::size_t wholeLength = AInput.size() / kBlockSize * kBlockSize;
    RunCbc(AEncipher, FInitialVector, Bytes(AInput), wholeLength, Bytes(output));
    if (wholeLength < AInput.size()) {
        TBlock chain = FInitialVector;
        if (wholeLength > 0) {
            // The tail is chained on the last whole ciphertext block, which lies in the output
            // when enciphering and in the input when deciphering; without a whole block the
            // initial vector is used.
            const std::string_view cipherText = AEncipher ? std::string_view(output) : AInput;
            std::copy_n(Bytes(cipherText) + wholeLength - kBlockSize, kBlockSize, chain.begin());
        }
        const TBlock keyStream = EncryptBlock(chain);
        // XOR with the same key stream undoes itself, so this step is alike in both directions:
        // for 37 bytes, bytes 32 to 36 are XORed with key stream bytes 0 to 4.
        for (std::size_t i = wholeLength; i < AInput.size(); ++i) {
            output[i] = static_cast<char>(static_cast<std::uint8_t>(AInput[i]) ^ keyStream[i - wholeLength]);
        }
    }
    return output;
}

// Only a reference to the cipher is kept, so the cipher must outlive the decipherer; the chain
// starts at its initial vector, as a one-shot Decipher does.
TFileDecipherer::TFileDecipherer(const TFileCipher& ACipher) : FCipher(ACipher), FChain(ACipher.FInitialVector) {}

TFileDecipherer::~TFileDecipherer() {
    OPENSSL_cleanse(FChain.data(), FChain.size());
}

bool TFileDecipherer::Decipher(std::string_view ACipher, bool ALast, std::uint8_t* APlain) {
    constexpr std::size_t kBlock = TFileCipher::kBlockSize;
    const std::size_t wholeLength = ACipher.size() / kBlock * kBlock;
    // A piece after the last one, or a non-last piece with a partial block, is refused before
    // anything is written.
    if (FFinished || (!ALast && wholeLength != ACipher.size())) return false;
    // Taken before deciphering, which may write over its input.
    TFileCipher::TBlock next = FChain;
    // Without a whole block in this piece the chain stays as the previous piece left it: a 5-byte
    // last piece after 32 bytes uses ciphertext bytes 16 to 31, as Transform does for 37 bytes.
    if (wholeLength > 0) std::copy_n(Bytes(ACipher) + wholeLength - kBlock, kBlock, next.begin());
    FCipher.RunCbc(false, FChain, Bytes(ACipher), wholeLength, APlain);
    FChain = next;
    if (wholeLength < ACipher.size()) {
        TFileCipher::TBlock keyStream = FCipher.EncryptBlock(FChain);
        for (std::size_t i = wholeLength; i < ACipher.size(); ++i) {
            APlain[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(ACipher[i]) ^ keyStream[i - wholeLength]);
        }
        OPENSSL_cleanse(keyStream.data(), keyStream.size());
    }
    // Only a last piece ends the stream; until then each further whole-block piece continues the
    // chain.
    FFinished = ALast;
    return true;
}

}  // namespace lodestar
