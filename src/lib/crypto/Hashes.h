#pragma once
// The message digests that the backup formats use: MD5 for the check line of the older
// enciphered backups; SHA-1, SHA-256 and Tiger for the passwords of the protected backups.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lodestar {

enum class THashAlgorithm {
    haMd5,
    haSha1,
    haSha256,
    haTiger,   // Tiger/192, its three state words each written little-endian
    haTiger1,  // the same digest with each 8-byte word in the reverse order (the reference test vectors' order)
};

// Whether the algorithm works here: the crypto libraries in FIPS mode refuse MD5 and Tiger.
bool HashAvailable(THashAlgorithm AAlgorithm);

// The digest of `ABytes`; nothing when the algorithm is not available here (Tiger when the
// crypto library runs in FIPS mode). A caller that hashes a secret wipes the result.
std::optional<std::string> ComputeHash(THashAlgorithm AAlgorithm, std::string_view ABytes);

// The digest of the bytes `ANext` gives piece by piece up to an empty piece, so that a long text
// need not be joined first; nothing as above.
std::optional<std::string> ComputeHashOfPieces(THashAlgorithm AAlgorithm,
                                               const std::function<std::string_view()>& ANext);

// Lower-case hexadecimal digits, two per byte.
std::string HexText(std::string_view ABytes);

}  // namespace lodestar
