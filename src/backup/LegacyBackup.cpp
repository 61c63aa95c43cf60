#include "backup/LegacyBackup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include "backup/BackupFile.h"
#include "lib/base/TextUtils.h"
#include "lib/crypto/Hashes.h"
#include "lib/text/TextCodec.h"
#include "lib/text/TextFileAnalysis.h"
#include "lib/text/TextFileReader.h"

namespace lodestar {

namespace {

constexpr std::string_view kCheckLineBreak = "\r\n";

// The check line's value for the hosts lines: the MD5 digest of those lines each ended by CR LF
// in the text's encoding. Nothing where MD5 is missing (FIPS mode): no check line is better than
// an empty one. Nothing either once AStop is signalled.
std::optional<std::string> CheckLine(const TLegacyText& AText, std::stop_token AStop = {}) {
    const std::string lineBreak = EncodeText(kCheckLineBreak, AText.Encoding);
    const auto digest =
        ComputeHashOfPieces(THashAlgorithm::haMd5, LinesWithBreak(AText.HostsLines(), AText.Encoding, lineBreak, AStop));
    if (!digest || AStop.stop_requested()) return std::nullopt;
    return HexText(*digest);
}

// The bytes of a backup file (opened as OpenBackupFile allows) of at most AMaxSize bytes.
TBackupReadResult ReadBackupFile(const std::string& AFile, std::uint64_t AMaxSize, std::string& ABytes,
                                 std::stop_token AStop) {
    ABytes.clear();
    const int fd = OpenBackupFile(AFile);
    if (fd < 0) return TBackupReadResult::brrCannotRead;
    // Read, not trusted from the size: the file may grow meanwhile. The size only spares the
    // growing string its copies.
    if (struct stat status {}; fstat(fd, &status) == 0 && status.st_size > 0) {
        ABytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(status.st_size), AMaxSize)));
    }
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

}  // namespace

std::optional<std::string> BuildLegacyEncipheredBackup(std::string_view AHosts, const TFileCipher& ACipher) {
    // Read as a restore reads it, so that the check line is the one a restore computes.
    TLegacyText text;
    if (TakeLegacyText(std::string(AHosts), {}, text) != TBackupReadResult::brrSuccess) return std::nullopt;
    const auto check = CheckLine(text);
    if (!check) return std::nullopt;
    std::string plain = JoinPieces(LegacyHostsPieces(text, kCheckLineBreak));
    plain.insert(ByteOrderMark(text.Encoding).size(), EncodeText(*check + std::string(kCheckLineBreak), text.Encoding));
    return ACipher.Encipher(plain);
}

TBackupReadResult TakeLegacyText(std::string ABytes, std::stop_token AStop, TLegacyText& AText,
                                 std::string* ACheckLine) {
    AText = {};
    std::optional<TFileEncoding> encoding;
    TTextEncoding read = TTextEncoding::teUTF8;
    std::size_t lines = 0;
    const TVellTextReadResult result = ReadTextBytes(
        ABytes,
        [&](const std::string& ALine, bool& AContinue) {
            if (ACheckLine && lines == 0) *ACheckLine = ALine;
            if (++lines % kLinesPerStopCheck == 0) AContinue = !AStop.stop_requested();
        },
        kHostsTextReaderOptions, {},
        [&](const std::shared_ptr<IVellTextFileInformation>& AInformation, bool& AContinue) {
            encoding = FileEncodingFromInformation(*AInformation, kHostsTextReaderOptions);
            read = AInformation->GetPreferredTextEncoding();
            AContinue = encoding.has_value();
        });
    if (AStop.stop_requested()) return TBackupReadResult::brrCanceled;
    if (result != TVellTextReadResult::trrCompleted || (ACheckLine && lines == 0)) return TBackupReadResult::brrDamaged;
    AText.Encoding = encoding.value_or(TFileEncoding::feUtf8NoMark);
    if (read == TTextEncoding::teUTF32LE || read == TTextEncoding::teUTF32BE) {
        // Read but never written: the text goes on as UTF-8 with its mark.
        std::string text(ByteOrderMark(AText.Encoding));
        AppendDecodedText(text, std::string_view(ABytes).substr(FindByteOrderMark(ABytes)->Bytes.size()), read,
                          kHostsTextReaderOptions);
        ABytes = std::move(text);
    }
    const bool utf16 = AText.Encoding == TFileEncoding::feUtf16LE || AText.Encoding == TFileEncoding::feUtf16BE;
    if (utf16 && ABytes.size() % 2 != 0) {
        // An incomplete last unit reads as U+FFFD, and is handed on as one.
        ABytes.pop_back();
        ABytes += EncodeText("\uFFFD", AText.Encoding);
    }
    const std::size_t mark = ABytes.empty() ? 0 : ByteOrderMark(AText.Encoding).size();
    AText.Hosts = ACheckLine ? mark + SecondLineOffset(std::string_view(ABytes).substr(mark), AText.Encoding) : mark;
    AText.Bytes = std::move(ABytes);
    return TBackupReadResult::brrSuccess;
}

TBackupReadResult ReadLegacyBackup(const TBackupInfo& AInfo, const TBackupContext& AContext, std::stop_token AStop,
                                   TLegacyText& AText) {
    if (AInfo.BackupType() != bakTextFile && AInfo.BackupType() != bakEncrypted) return TBackupReadResult::brrUnsupported;
    std::string bytes;
    if (const auto read = ReadBackupFile(AInfo.FilePath(), AContext.Limits.MaxSize, bytes, AStop);
        read != TBackupReadResult::brrSuccess) {
        return read;
    }
    if (AInfo.BackupType() == bakTextFile) return TakeLegacyText(std::move(bytes), AStop, AText);
    // Deciphered in place, in steps, so that a cancel is noticed within a step.
    const TFileCipher cipher(AContext.LegacyPassphrase);
    TFileDecipherer decipherer(cipher);
    constexpr std::size_t kStep = 64 * 1024;
    for (std::size_t offset = 0; offset < bytes.size(); offset += kStep) {
        if (AStop.stop_requested()) return TBackupReadResult::brrCanceled;
        const std::string_view input = std::string_view(bytes).substr(offset, kStep);
        decipherer.Decipher(input, offset + kStep >= bytes.size(), reinterpret_cast<std::uint8_t*>(bytes.data() + offset));
    }
    std::string checkLine;
    if (const auto read = TakeLegacyText(std::move(bytes), AStop, AText, &checkLine); read != TBackupReadResult::brrSuccess) {
        return read;
    }
    const auto check = CheckLine(AText, AStop);
    if (AStop.stop_requested()) return TBackupReadResult::brrCanceled;
    if (!check) return TBackupReadResult::brrCannotRead;
    if (!EqualsIgnoringAsciiCase(checkLine, *check)) return TBackupReadResult::brrCheckFailed;
    return TBackupReadResult::brrSuccess;
}

TFilePieces LegacyHostsPieces(const TLegacyText& AText, std::string_view ALineBreak, std::stop_token AStop) {
    auto lineBreak = std::make_shared<const std::string>(EncodeText(ALineBreak, AText.Encoding));
    TFilePieces lines = LinesWithBreak(AText.HostsLines(), AText.Encoding, *lineBreak, std::move(AStop));
    return [lineBreak, lines = std::move(lines), mark = ByteOrderMark(AText.Encoding)]() mutable {
        if (!mark.empty()) return std::exchange(mark, {});
        return lines();
    };
}

}  // namespace lodestar
