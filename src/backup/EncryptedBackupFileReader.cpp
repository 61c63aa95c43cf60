/*
 * Reads enciphered backup files, which hold a fixed-size header that begins with a magic, a check
 * digest and a ciphered data block. OpenFile reads and validates the header and keeps the
 * descriptor open. Unlock hashes a password with each algorithm the header's hash code allows and
 * deciphers the check digest with a key made from that hash. It accepts the cipher whose result
 * equals the hash. DecryptData needs a successful OpenFile first: it unlocks again, deciphers the
 * data in 64 KiB steps into a sink, and types the result from its first bytes. Buffers holding
 * keys, digests and plain text are wiped when they are released.
 */
#include "backup/EncryptedBackupFileReader.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "lib/crypto/FileCipher.h"
#include "lib/crypto/Hashes.h"

namespace lodestar {

namespace {

// Reads sizeof(T) bytes at AOffset as little-endian, from the highest byte down: the bytes 34 12
// give 0x1234. The caller must supply that many bytes.
template <class T>
T Little(std::string_view ABytes, std::size_t AOffset) {
    T value = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) {
        value = static_cast<T>((static_cast<std::uint64_t>(value) << 8) | static_cast<std::uint8_t>(ABytes[AOffset + i]));
    }
    return value;
}

bool ReadAt(int AFd, std::uint64_t AOffset, char* ABuffer, std::size_t ALength) {
    std::size_t filled = 0;
    while (filled < ALength) {
        // pread reads at an absolute offset and leaves the descriptor's position alone. A zero
        // count means the file ended before ALength bytes, which counts as failure.
        const ssize_t count = pread(AFd, ABuffer + filled, ALength - filled, static_cast<off_t>(AOffset + filled));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        filled += static_cast<std::size_t>(count);
    }
    return true;
}

// A byte buffer overwritten with zeros when it goes.
struct TWipedBytes {
    std::vector<std::uint8_t> Bytes;
    explicit TWipedBytes(std::size_t ASize = 0) : Bytes(ASize) {}
    TWipedBytes(const TWipedBytes&) = delete;
    TWipedBytes& operator=(const TWipedBytes&) = delete;
    // OPENSSL_cleanse keeps the zeroing from being dropped as a dead store. Copying is deleted, so
    // no unwiped copy of the bytes can be made.
    ~TWipedBytes() { OPENSSL_cleanse(Bytes.data(), Bytes.size()); }
};

// The hashes a password may have been digested with: Tiger in both byte orders, since no real
// file settles which one its writer used; the check value tells. Tiger is missing where the
// crypto library runs in FIPS mode: such a file is unsupported here, not one whose every
// password is wrong.
std::vector<THashAlgorithm> Candidates(std::uint16_t AHash) {
    // Codes not listed give no algorithm. EncryptedBackupDigestSize turns that into a size of
    // zero, which makes the header parser reject the file.
    switch (AHash) {
        case 1: return {THashAlgorithm::haSha1};
        case 4: return {THashAlgorithm::haSha256};
        case 32:
            if (!HashAvailable(THashAlgorithm::haTiger)) return {};
            return {THashAlgorithm::haTiger, THashAlgorithm::haTiger1};
        default: return {};
    }
}

}  // namespace

// Holds the cipher that a password unlocked; Unlock hands it to DecryptData.
class TEncryptedBackupFileReader::TUnlocked {
  public:
    explicit TUnlocked(TFileCipher ACipher) : Cipher(std::move(ACipher)) {}
    TFileCipher Cipher;
};

std::size_t EncryptedBackupDigestSize(std::uint16_t AHash) {
    // Checked first, so a Tiger file gets size zero when Tiger is unavailable. The sizes are the
    // digest lengths: SHA-1 20, SHA-256 32, Tiger 24.
    if (Candidates(AHash).empty()) return 0;
    switch (AHash) {
        case 1: return 20;
        case 4: return 32;
        case 32: return 24;
        default: return 0;
    }
}

std::optional<TEncryptedBackupHeader> ParseEncryptedBackupHeader(std::string_view ABytes, std::uint64_t AFileSize) {
    // The header must be complete and begin with the magic before any field is read.
    if (ABytes.size() < kEncryptedBackupHeaderSize || !ABytes.starts_with(kLzefMagic)) return std::nullopt;
    TEncryptedBackupHeader header;
    header.MajorVersion = Little<std::uint16_t>(ABytes, 8);
    header.MinorVersion = Little<std::uint16_t>(ABytes, 10);
    header.DataOffset = Little<std::uint32_t>(ABytes, 28);
    header.DataSize = Little<std::int64_t>(ABytes, 32);
    header.BackupType = Little<std::uint16_t>(ABytes, 40);
    header.Cipher = Little<std::uint16_t>(ABytes, 42);
    header.Hash = Little<std::uint16_t>(ABytes, 44);
    header.DigestOffset = Little<std::uint32_t>(ABytes, 46);
    const std::uint64_t digestSize = EncryptedBackupDigestSize(header.Hash);
    // Every sum in 64 bits, where none of these can wrap.
    const bool valid = digestSize > 0 && header.DataSize >= 0 && header.DataOffset < AFileSize &&
                       static_cast<std::uint64_t>(header.DataSize) <= AFileSize - header.DataOffset &&
                       header.DigestOffset >= kEncryptedBackupHeaderSize &&
                       std::uint64_t{header.DigestOffset} + digestSize <= header.DataOffset;
    // The layout kept is header, then digest, then data inside the file. Example: in a 1000-byte
    // file with DataOffset 100, a DataSize of 900 fits and 901 does not. DataOffset is tested
    // against the file size first, so the subtraction cannot underflow.
    if (!valid) return std::nullopt;
    return header;
}

bool TEncryptedBackupFileReader::OpenFile(const std::string& AFilename) {
    // Any earlier file and header are dropped first, so a failed open leaves the reader closed.
    CloseFile();
    FFd = open(AFilename.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (FFd < 0) return false;
    struct stat status {};
    char header[kEncryptedBackupHeaderSize];
    // The file must be regular and strictly larger than the header, so at least one byte follows
    // the header.
    if (fstat(FFd, &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::uint64_t>(status.st_size) > kEncryptedBackupHeaderSize &&
        ReadAt(FFd, 0, header, sizeof header)) {
        FHeader = ParseEncryptedBackupHeader(std::string_view(header, sizeof header),
                                             static_cast<std::uint64_t>(status.st_size));
    }
    if (!FHeader) {
        CloseFile();
        return false;
    }
    FFilename = AFilename;
    return true;
}

void TEncryptedBackupFileReader::CloseFile() {
    if (FFd >= 0) close(FFd);
    FFd = -1;
    FHeader.reset();
    FFilename.clear();
}

std::optional<TEncryptedBackupFileReader::TUnlocked> TEncryptedBackupFileReader::Unlock(
    std::string_view APassword) const {
    // No header means no open file, and an empty password is refused before any hashing.
    if (!FHeader || APassword.empty()) return std::nullopt;
    const std::size_t digestSize = DigestSize();
    TWipedBytes check(digestSize);
    // The check digest is read directly after the header, whatever the header declares.
    if (!ReadAt(FFd, kEncryptedBackupHeaderSize, reinterpret_cast<char*>(check.Bytes.data()), digestSize)) {
        return std::nullopt;
    }
    for (const THashAlgorithm algorithm : Candidates(FHeader->Hash)) {
        std::optional<std::string> digest = ComputeHash(algorithm, APassword);
        if (!digest) continue;
        TWipedBytes key(digest->size() == 20 ? 24 : digest->size());  // SHA-1 takes four zero bytes
        std::memcpy(key.Bytes.data(), digest->data(), digest->size());
        TFileCipher cipher = TFileCipher::FromKey(key.Bytes);
        TWipedBytes plain(digestSize);
        // The check block is deciphered on its own, as a final block, with a fresh decipherer for
        // each candidate.
        TFileDecipherer(cipher).Decipher(
            std::string_view(reinterpret_cast<const char*>(check.Bytes.data()), digestSize), true, plain.Bytes.data());
        // A constant-time comparison of the deciphered check with the password's digest; equality
        // means the key is right.
        const bool matches = CRYPTO_memcmp(plain.Bytes.data(), digest->data(), digestSize) == 0;
        // The digest is wiped whether or not it matched; the key buffer is wiped by its
        // destructor.
        OPENSSL_cleanse(digest->data(), digest->size());
        if (matches) return TUnlocked(std::move(cipher));
    }
    return std::nullopt;
}

bool TEncryptedBackupFileReader::CheckPassword(std::string_view APassword) const {
    return Unlock(APassword).has_value();
}

TFileType TEncryptedBackupFileReader::DecryptData(const TArchiveSink& ASink, std::string_view APassword,
                                                  std::uint64_t AMaxSize, std::stop_token AStop) const {
    const auto unlocked = Unlock(APassword);
    // The cipher is derived again on each call rather than kept, so every call repeats the
    // password check.
    if (!unlocked) return TFileType::ftError;
    const auto size = static_cast<std::uint64_t>(FHeader->DataSize);
    // A declared size above AMaxSize is refused before anything is read.
    if (size > AMaxSize) return TFileType::ftError;
    constexpr std::size_t kStep = 64 * 1024;  // whole blocks; the tail comes last
    TFileDecipherer decipherer(unlocked->Cipher);
    std::vector<char> cipherText(kStep);
    // Wiped however the deciphering ends.
    TWipedBytes plain(kStep);
    TWipedBytes head(kFileTypeHeadSize);
    std::size_t headSize = 0;
    for (std::uint64_t done = 0; done < size;) {
        if (AStop.stop_requested()) return TFileType::ftError;
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(kStep, size - done));
        // Only the final step is deciphered as last: 150 KiB runs as 64, 64 and 22 KiB, with the
        // third marked last.
        const bool last = done + length == size;
        if (!ReadAt(FFd, FHeader->DataOffset + done, cipherText.data(), length) ||
            !decipherer.Decipher(std::string_view(cipherText.data(), length), last, plain.Bytes.data())) {
            return TFileType::ftError;
        }
        const std::string_view piece(reinterpret_cast<const char*>(plain.Bytes.data()), length);
        // The first kFileTypeHeadSize plain bytes are gathered across steps, so a short first
        // piece can still fill the head.
        const std::size_t headPart = std::min(piece.size(), kFileTypeHeadSize - headSize);
        std::memcpy(head.Bytes.data() + headSize, piece.data(), headPart);
        headSize += headPart;
        // The sink may refuse a piece, which ends the deciphering as an error.
        if (!ASink(piece)) return TFileType::ftError;
        done += length;
    }
    // The type comes from the head bytes and the declared size, once every byte has gone to the
    // sink.
    return DetectFileType(std::string_view(reinterpret_cast<const char*>(head.Bytes.data()), headSize), size);
}

}  // namespace lodestar
