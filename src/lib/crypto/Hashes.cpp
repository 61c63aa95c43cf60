#include "lib/crypto/Hashes.h"

#include <gcrypt.h>
#include <openssl/evp.h>

namespace lodestar {

namespace {

// libgcrypt must be initialised once per process before use; nothing here needs its secure
// memory, and declining it keeps it from dropping privileges or warning.
bool GcryptReady() {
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

std::optional<std::string> GcryptHash(int AAlgorithm, std::string_view ABytes) {
    if (!GcryptReady() || gcry_md_test_algo(AAlgorithm) != 0) return std::nullopt;
    std::string digest(gcry_md_get_algo_dlen(AAlgorithm), '\0');
    gcry_md_hash_buffer(AAlgorithm, digest.data(), ABytes.data(), ABytes.size());
    return digest;
}

std::optional<std::string> OpenSslHash(const EVP_MD* AAlgorithm, std::string_view ABytes) {
    std::string digest(static_cast<std::size_t>(EVP_MD_get_size(AAlgorithm)), '\0');
    unsigned length = 0;
    if (EVP_Digest(ABytes.data(), ABytes.size(), reinterpret_cast<unsigned char*>(digest.data()), &length,
                   AAlgorithm, nullptr) != 1) {
        return std::nullopt;
    }
    return digest;
}

}  // namespace

std::optional<std::string> ComputeHash(THashAlgorithm AAlgorithm, std::string_view ABytes) {
    switch (AAlgorithm) {
        case THashAlgorithm::haMd5: return OpenSslHash(EVP_md5(), ABytes);
        case THashAlgorithm::haSha1: return OpenSslHash(EVP_sha1(), ABytes);
        case THashAlgorithm::haSha256: return OpenSslHash(EVP_sha256(), ABytes);
        case THashAlgorithm::haTiger: return GcryptHash(GCRY_MD_TIGER, ABytes);
        case THashAlgorithm::haTiger1: return GcryptHash(GCRY_MD_TIGER1, ABytes);
    }
    return std::nullopt;
}

bool HashAvailable(THashAlgorithm AAlgorithm) {
    return ComputeHash(AAlgorithm, {}).has_value();
}

std::string HexText(std::string_view ABytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(ABytes.size() * 2);
    for (const unsigned char byte : ABytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

}  // namespace lodestar
