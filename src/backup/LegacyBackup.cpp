#include "backup/LegacyBackup.h"

#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "backup/BackupFile.h"
#include "lib/base/TextUtils.h"
#include "lib/base/UnnamedFile.h"
#include "lib/crypto/Hashes.h"

namespace lodestar {

namespace {

constexpr std::string_view kCheckLineBreak = "\r\n";

// Nothing where MD5 is missing (FIPS mode): no check line is better than an empty one. Nothing
// either once AStop is signalled.
std::optional<std::string> CheckLine(const TTextLines& AText, std::stop_token AStop = {}) {
    const std::string body = EncodeLines(AText, 1, kCheckLineBreak, false, AStop);
    if (AStop.stop_requested()) return std::nullopt;
    const auto digest = ComputeHash(THashAlgorithm::haMd5, body);
    if (!digest) return std::nullopt;
    return HexText(*digest);
}

}  // namespace

TBackupReadResult ReadBackupFile(const std::string& AFile, std::uint64_t AMaxSize, std::string& ABytes,
                                 std::stop_token AStop) {
    ABytes.clear();
    const int fd = OpenBackupFile(AFile);
    if (fd < 0) return TBackupReadResult::brrCannotRead;
    // Read, not trusted from the size: the file may grow meanwhile.
    TBackupReadResult result = TBackupReadResult::brrSuccess;
    char buffer[64 * 1024];
    for (;;) {
        if (AStop.stop_requested()) {
            result = TBackupReadResult::brrCanceled;
            break;
        }
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) result = TBackupReadResult::brrCannotRead;
        if (count <= 0) break;
        if (ABytes.size() + static_cast<std::size_t>(count) > AMaxSize) {
            result = TBackupReadResult::brrOverLimit;
            break;
        }
        ABytes.append(buffer, static_cast<std::size_t>(count));
    }
    close(fd);
    if (result != TBackupReadResult::brrSuccess) ABytes.clear();
    return result;
}

std::optional<std::string> BuildLegacyEncipheredBackup(std::string_view AHosts, const TFileCipher& ACipher) {
    std::istringstream stream{std::string(AHosts)};
    auto text = ReadTextLines(stream);
    if (!text) return std::nullopt;
    text->Lines.insert(text->Lines.begin(), std::string());
    const auto check = CheckLine(*text);
    if (!check) return std::nullopt;
    text->Lines.front() = *check;
    return ACipher.Encipher(EncodeLines(*text, 0, kCheckLineBreak, true));
}

TBackupReadResult ReadLegacyEncipheredBackup(const std::string& AFile, const TFileCipher& ACipher,
                                             const TArchiveLimits& ALimits, std::stop_token AStop, TTextLines& ALines) {
    std::string cipherText;
    if (const auto read = ReadBackupFile(AFile, ALimits.MaxSize, cipherText, AStop); read != TBackupReadResult::brrSuccess) {
        return read;
    }
    // Deciphered in steps into a file of its own, so that a cancel is noticed within a step.
    TUnnamedFile plain;
    if (!plain.Valid()) return TBackupReadResult::brrWriteFailed;
    TFileDecipherer decipherer(ACipher);
    constexpr std::size_t kStep = 64 * 1024;
    std::string piece(kStep, '\0');
    for (std::size_t offset = 0; offset < cipherText.size(); offset += kStep) {
        if (AStop.stop_requested()) return TBackupReadResult::brrCanceled;
        const std::string_view input = std::string_view(cipherText).substr(offset, kStep);
        decipherer.Decipher(input, offset + kStep >= cipherText.size(), reinterpret_cast<std::uint8_t*>(piece.data()));
        if (!plain.Write(std::string_view(piece).substr(0, input.size()))) return TBackupReadResult::brrWriteFailed;
    }
    cipherText = std::string();
    auto text = ReadTextLines(plain.Path(), AStop);
    if (AStop.stop_requested()) return TBackupReadResult::brrCanceled;
    if (!text || text->Lines.empty()) return TBackupReadResult::brrDamaged;
    const auto check = CheckLine(*text, AStop);
    if (AStop.stop_requested()) return TBackupReadResult::brrCanceled;
    if (!check) return TBackupReadResult::brrCannotRead;
    if (!EqualsIgnoringAsciiCase(text->Lines.front(), *check)) return TBackupReadResult::brrCheckFailed;
    text->Lines.erase(text->Lines.begin());
    ALines = std::move(*text);
    return TBackupReadResult::brrSuccess;
}

}  // namespace lodestar
