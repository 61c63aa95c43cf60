/*
 * Classifies a stream by its first bytes. The archive and backup signatures are checked first,
 * each only when the stream is longer than its signature. Anything else counts as text when the
 * bytes after an optional byte order mark hold no all-zero code unit. The file overloads read the
 * head with pread from offset zero and pass it on to the byte-level check together with the size.
 */
#include "lib/archive/FileType.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "lib/text/TextFileAnalysis.h"

namespace lodestar {

namespace {

constexpr std::string_view kZipSignature{"PK\x03\x04", 4};
constexpr std::string_view k7ZipSignature{"7z\xBC\xAF\x27\x1C\x00", 7};

// Steps in whole units, so a trailing partial unit is never checked: with 5 bytes and units of 2,
// bytes 0–1 and 2–3 are tested and byte 4 is not.
bool HasNoZeroUnit(std::string_view ABytes, std::size_t AUnitSize) {
    for (std::size_t i = 0; i + AUnitSize <= ABytes.size(); i += AUnitSize) {
        if (ABytes.substr(i, AUnitSize).find_first_not_of('\0') == std::string_view::npos) return false;
    }
    return true;
}

bool IsText(std::string_view AHead, std::uint64_t ASize) {
    const TByteOrderMark* mark = FindByteOrderMark(AHead);
    const TTextEncoding encoding = mark ? mark->Encoding : TTextEncoding::teANSI;
    const std::size_t markSize = mark ? mark->Bytes.size() : 0;
    // At most 1 024 bytes after the mark, fewer when the stream or the head is shorter; substr
    // clamps to what AHead holds.
    const std::string_view body = AHead.substr(markSize, std::min<std::uint64_t>(ASize, 1024));
    switch (CodeUnitSize(encoding)) {
        // A 4-byte encoding is taken as text without looking at its bytes.
        case 4: return true;
        case 2: return HasNoZeroUnit(body, 2);
        default: return HasNoZeroUnit(body, 1);
    }
}

}  // namespace

TFileType DetectFileType(std::string_view AHead, std::uint64_t ASize) {
    // Empty counts as an error, not as empty text.
    if (ASize == 0) return TFileType::ftError;
    if (ASize > 4 && AHead.starts_with(kZipSignature)) return TFileType::ftZip;
    if (ASize > 8 && AHead.starts_with(k7ZipSignature)) return TFileType::ft7zip;
    if (ASize > 8 && AHead.starts_with(kLzefMagic)) return TFileType::ftLzef;
    return IsText(AHead, ASize) ? TFileType::ftText : TFileType::ftUnknown;
}

TFileType DetectFileType(int AFd) {
    struct stat status {};
    if (fstat(AFd, &status) != 0 || !S_ISREG(status.st_mode)) return TFileType::ftError;
    std::array<char, kFileTypeHeadSize> head;
    std::size_t filled = 0;
    // pread may return fewer bytes than asked, so it is called until the head is full or the file
    // ends; an interrupted read is retried.
    while (filled < head.size()) {
        const ssize_t count = pread(AFd, head.data() + filled, head.size() - filled, static_cast<off_t>(filled));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return TFileType::ftError;
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    // A file that shrank since fstat is judged by what is there.
    const auto size = filled < head.size() ? filled : static_cast<std::uint64_t>(status.st_size);
    return DetectFileType(std::string_view(head.data(), filled), size);
}

TFileType DetectFileType(const std::filesystem::path& AFile) {
    // Non-blocking, so that a pipe in the file's place does not hang the open; the fstat check
    // then rejects it.
    const int fd = open(AFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return TFileType::ftError;
    const TFileType type = DetectFileType(fd);
    close(fd);
    return type;
}

}  // namespace lodestar
