#pragma once
// Telling the files apart that may hold a hosts text, by their first bytes: ZIP and 7z
// archives, password-protected backups, plain text.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace lodestar {

enum class TFileType { ftError, ftUnknown, ftLzef, ftText, ftZip, ft7zip };

// The signature of a password-protected backup: "LZEF" and the format bytes 01 01 01 00.
inline constexpr std::string_view kLzefMagic{"LZEF\x01\x01\x01\x00", 8};

// The bytes detection looks at: a byte order mark and the 1 024 bytes after it.
inline constexpr std::size_t kFileTypeHeadSize = 4 + 1024;

// The type of a stream of `ASize` bytes that begins with `AHead` (its first
// min(ASize, kFileTypeHeadSize) bytes). Empty: ftError. Text passes when the bytes after its
// mark hold no zero unit (UTF-32 always passes).
TFileType DetectFileType(std::string_view AHead, std::uint64_t ASize);

// The same for a file, read from its start; ftError when it cannot be read or is no regular file.
TFileType DetectFileType(int AFd);
TFileType DetectFileType(const std::filesystem::path& AFile);

}  // namespace lodestar
