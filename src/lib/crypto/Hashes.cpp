/*
 * Computes message digests by feeding pieces from a callback to OpenSSL for MD5, SHA-1 and SHA-256
 * and to libgcrypt for the two Tiger variants. ComputeHashOfPieces picks the library, ComputeHash
 * passes one text as a single piece, and HashAvailable probes an algorithm by hashing empty input;
 * any refusal by a library comes back as an empty optional.
 */
#include "lib/crypto/Hashes.h"

#include <gcrypt.h>
#include <openssl/evp.h>

#include <memory>
#include <utility>

namespace lodestar {

namespace {

// libgcrypt must be initialised once per process before use; nothing here needs its secure
// memory, and declining it keeps it from dropping privileges or warning.
bool GcryptReady() {
    // The function-local static runs this setup once, even with concurrent first callers; a
    // library whose initialisation is already finished is left as it is, and a failed version
    // check makes every Tiger hash fail for the rest of the process.
    static const bool ready = [] {
        if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            if (!gcry_check_version(GCRYPT_VERSION)) return false;
            gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
        return true;
    }();
    return ready;
}

using TPieces = std::function<std::string_view()>;

std::optional<std::string> GcryptHash(int AAlgorithm, const TPieces& ANext) {
    gcry_md_hd_t handle = nullptr;
    // gcry_md_test_algo rejects an algorithm the library has disabled, so that case reads as
    // unavailable.
    if (!GcryptReady() || gcry_md_test_algo(AAlgorithm) != 0 || gcry_md_open(&handle, AAlgorithm, 0) != 0) {
        return std::nullopt;
    }
    // Hashing stops at the first empty piece, so a callback must not yield one in the middle of
    // its data.
    for (std::string_view piece = ANext(); !piece.empty(); piece = ANext()) gcry_md_write(handle, piece.data(), piece.size());
    std::string digest(reinterpret_cast<const char*>(gcry_md_read(handle, AAlgorithm)), gcry_md_get_algo_dlen(AAlgorithm));
    gcry_md_close(handle);
    return digest;
}

std::optional<std::string> OpenSslHash(const EVP_MD* AAlgorithm, const TPieces& ANext) {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), AAlgorithm, nullptr) != 1) return std::nullopt;
    for (std::string_view piece = ANext(); !piece.empty(); piece = ANext()) {
        if (EVP_DigestUpdate(context.get(), piece.data(), piece.size()) != 1) return std::nullopt;
    }
    // The buffer is sized from the algorithm before finishing: 16 bytes for MD5, 20 for SHA-1, 32
    // for SHA-256.
    std::string digest(static_cast<std::size_t>(EVP_MD_get_size(AAlgorithm)), '\0');
    unsigned length = 0;
    if (EVP_DigestFinal_ex(context.get(), reinterpret_cast<unsigned char*>(digest.data()), &length) != 1) {
        return std::nullopt;
    }
    return digest;
}

}  // namespace

std::optional<std::string> ComputeHashOfPieces(THashAlgorithm AAlgorithm, const TPieces& ANext) {
    switch (AAlgorithm) {
        case THashAlgorithm::haMd5: return OpenSslHash(EVP_md5(), ANext);
        case THashAlgorithm::haSha1: return OpenSslHash(EVP_sha1(), ANext);
        case THashAlgorithm::haSha256: return OpenSslHash(EVP_sha256(), ANext);
        case THashAlgorithm::haTiger: return GcryptHash(GCRY_MD_TIGER, ANext);
        case THashAlgorithm::haTiger1: return GcryptHash(GCRY_MD_TIGER1, ANext);
    }
    return std::nullopt;
}

std::optional<std::string> ComputeHash(THashAlgorithm AAlgorithm, std::string_view ABytes) {
    // The first call hands out the whole text and leaves ABytes empty, so the second call ends the
    // loop; an empty text ends it at once, giving the digest of nothing.
    return ComputeHashOfPieces(AAlgorithm, [&ABytes] { return std::exchange(ABytes, {}); });
}

bool HashAvailable(THashAlgorithm AAlgorithm) {
    return ComputeHash(AAlgorithm, {}).has_value();
}

std::string HexText(std::string_view ABytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(ABytes.size() * 2);
    for (const unsigned char byte : ABytes) {
        // Example: byte 0xA7 gives 'a' from its high four bits (10) and '7' from its low four.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

}  // namespace lodestar
