#pragma once
// Password-protected backup files ("LZEF"), read only: a 58-byte header, the password's digest
// enciphered under itself, and the backed-up file (a hosts text or a ZIP archive) enciphered
// with AES keyed by that digest, chained as the file cipher chains.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "lib/archive/ArchiveReader.h"
#include "lib/archive/FileType.h"

namespace lodestar {

inline constexpr std::size_t kEncryptedBackupHeaderSize = 58;

// The header fields, little-endian in the file.
struct TEncryptedBackupHeader {
    std::uint16_t MajorVersion = 0;  // 16 bits wide despite its old name; ignored
    std::uint16_t MinorVersion = 0;  // ignored
    std::uint32_t DataOffset = 0;
    std::int64_t DataSize = 0;
    std::uint16_t BackupType = 0;  // exposed, not interpreted
    std::uint16_t Cipher = 0;      // not interpreted: always AES, keyed by the digest
    std::uint16_t Hash = 0;        // 1 SHA-1, 4 SHA-256, 32 Tiger
    std::uint32_t DigestOffset = 0;
};

// The digest size of a password hash: 20, 32, 24, or 0 for one that is not supported (or, for
// Tiger, not available here).
std::size_t EncryptedBackupDigestSize(std::uint16_t AHash);

// The header of a file of AFileSize bytes that begins with ABytes; nothing unless the magic is
// exact, the data lies inside the file (checked in 64 bits, a negative size refused), the digest
// lies between the header and the data, and the hash is supported.
std::optional<TEncryptedBackupHeader> ParseEncryptedBackupHeader(std::string_view ABytes, std::uint64_t AFileSize);

class TEncryptedBackupFileReader {
  public:
    TEncryptedBackupFileReader() = default;
    ~TEncryptedBackupFileReader() { CloseFile(); }
    TEncryptedBackupFileReader(const TEncryptedBackupFileReader&) = delete;
    TEncryptedBackupFileReader& operator=(const TEncryptedBackupFileReader&) = delete;

    // Closes any open file, then opens and validates this one; false leaves none open.
    bool OpenFile(const std::string& AFilename);
    bool IsFileOpen() const { return FFd >= 0; }
    void CloseFile();

    // The password is taken as its UTF-8 bytes. False without an open file, for an empty
    // password, an unsupported hash or a wrong password.
    bool CheckPassword(std::string_view APassword) const;
    // Deciphers the data into ASink and returns its content type; ftError for the cases of
    // CheckPassword, for data over AMaxSize, a read failure, a refusing sink or cancellation.
    TFileType DecryptData(const TArchiveSink& ASink, std::string_view APassword, std::uint64_t AMaxSize,
                          std::stop_token AStop = {}) const;

    std::uint16_t BackupType() const { return FHeader ? FHeader->BackupType : 0; }
    std::uint16_t Cipher() const { return FHeader ? FHeader->Cipher : 0; }
    std::uint16_t Hash() const { return FHeader ? FHeader->Hash : 0; }
    std::size_t DigestSize() const { return FHeader ? EncryptedBackupDigestSize(FHeader->Hash) : 0; }
    const std::string& FileName() const { return FFilename; }

  private:
    class TUnlocked;
    std::optional<TUnlocked> Unlock(std::string_view APassword) const;

    std::string FFilename;
    int FFd = -1;
    std::optional<TEncryptedBackupHeader> FHeader;
};

}  // namespace lodestar
