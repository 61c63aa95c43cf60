#pragma once
// Reading members out of ZIP and 7z archives that come from outside: backups, downloads and
// files the user picks. Nothing is ever extracted to a path; a member goes into memory or a
// sink the caller owns. Every count is bounded, on the bytes actually produced, so that a small
// archive cannot fill the memory or the disk.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lodestar {

enum class TArchiveFormat {
    afZip,          // through its central directory: listing never inflates
    afZipStreamed,  // through the local headers, for a ZIP whose central directory is damaged or
                    // missing (a cut download): the members up to the damage; listing inflates,
                    // within the limits
    af7Zip,
};

struct TArchiveLimits {
    static constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    // A hosts text: one member, one download, one backup (the updater's max_list_size setting).
    // Also the bytes a single pass may inflate in all, the skipped members included.
    std::uint64_t MaxSize = 256 * kMiB;
    // A backup description or the updater information stored beside a hosts text.
    std::uint64_t MaxInfoSize = 1 * kMiB;
    std::size_t MaxMembers = 10'000;
};

struct TArchiveMember {
    std::string Name;                    // whole, as stored
    std::int64_t Size = -1;              // uncompressed, as declared; -1 when not declared
    std::optional<std::time_t> ModificationTime;
    bool Regular = false;                // a plain file, not a folder, link or device
    bool Encrypted = false;
};

enum class TArchiveResult {
    arSuccess,
    arCannotOpen,   // no regular file, or it cannot be read
    arDamaged,      // not an archive of the format, or broken inside
    arOverLimit,    // more members or more bytes than the limits allow
    arUnsupported,  // the member is encrypted or no regular file
    arCanceled,
    arSinkFailed,   // the sink did not take the bytes
};

// Why an archive gave no member, for a person ("a damaged archive"); empty for arSuccess.
const char* ArchiveResultText(TArchiveResult AResult);

// Takes the next piece of an extracted member; false stops the extraction.
using TArchiveSink = std::function<bool(std::string_view)>;

class TArchiveReader {
  public:
    TArchiveReader();
    ~TArchiveReader();
    TArchiveReader(const TArchiveReader&) = delete;
    TArchiveReader& operator=(const TArchiveReader&) = delete;

    // Opens the archive and lists its members. A file is opened without following into a pipe
    // or device; it stays open until the reader is destroyed or opened again.
    TArchiveResult Open(const std::filesystem::path& AFile, TArchiveFormat AFormat, const TArchiveLimits& ALimits,
                        std::stop_token AStop = {});
    // The same for a file already open, which the reader takes over (and closes); -1 gives
    // arCannotOpen.
    TArchiveResult Open(int AFd, TArchiveFormat AFormat, const TArchiveLimits& ALimits, std::stop_token AStop = {});
    // The bytes must outlive the reader.
    TArchiveResult OpenMemory(std::string_view ABytes, TArchiveFormat AFormat, const TArchiveLimits& ALimits,
                              std::stop_token AStop = {});

    const std::vector<TArchiveMember>& Members() const { return FMembers; }

    // Extracts member `AIndex` of Members(); more than `ALimit` bytes is arOverLimit.
    TArchiveResult Extract(std::size_t AIndex, std::uint64_t ALimit, const TArchiveSink& ASink,
                           std::stop_token AStop = {});
    TArchiveResult ExtractToString(std::size_t AIndex, std::uint64_t ALimit, std::string& AOutput,
                                   std::stop_token AStop = {});

  private:
    struct TSource;
    class TPass;

    TArchiveResult List(std::stop_token AStop);

    std::unique_ptr<TSource> FSource;
    TArchiveFormat FFormat = TArchiveFormat::afZip;
    TArchiveLimits FLimits;
    std::vector<TArchiveMember> FMembers;
};

}  // namespace lodestar
