#include "lib/archive/ArchiveReader.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "lib/base/HugePages.h"

namespace lodestar {

const char* ArchiveResultText(TArchiveResult AResult) {
    switch (AResult) {
        case TArchiveResult::arSuccess: return "";
        case TArchiveResult::arCannotOpen: return "the archive cannot be read";
        case TArchiveResult::arDamaged: return "a damaged archive";
        case TArchiveResult::arOverLimit: return "the archive holds more members or bytes than allowed";
        case TArchiveResult::arUnsupported: return "the hosts file in the archive is encrypted or no plain file";
        case TArchiveResult::arCanceled: return "the extraction was canceled";
        case TArchiveResult::arSinkFailed: return "the hosts file could not be extracted";
    }
    return "a damaged archive";
}

struct TArchiveReader::TSource {
    int Fd = -1;              // a file, read with pread so that every pass keeps its own position
    std::string_view Memory;  // or bytes in memory
    std::int64_t Size = 0;

    TSource() = default;
    TSource(const TSource&) = delete;
    TSource& operator=(const TSource&) = delete;
    ~TSource() {
        if (Fd >= 0) close(Fd);
    }
};

// One walk through the archive from its start; libarchive offers no way back.
class TArchiveReader::TPass {
  public:
    TPass(TSource& ASource, TArchiveFormat AFormat, std::uint64_t ABudget, std::stop_token AStop)
        : FSource(ASource), FFormat(AFormat), FBudget(ABudget), FStop(std::move(AStop)) {}
    ~TPass() {
        if (FArchive) archive_read_free(FArchive);
    }
    TPass(const TPass&) = delete;
    TPass& operator=(const TPass&) = delete;

    TArchiveResult Start() {
        FArchive = archive_read_new();
        if (!FArchive) return TArchiveResult::arCannotOpen;
        const int supported = FFormat == TArchiveFormat::afZip           ? archive_read_support_format_zip_seekable(FArchive)
                              : FFormat == TArchiveFormat::afZipStreamed ? archive_read_support_format_zip_streamable(FArchive)
                                                                         : archive_read_support_format_7zip(FArchive);
        if (supported != ARCHIVE_OK || archive_read_set_read_callback(FArchive, &ReadCallback) != ARCHIVE_OK ||
            archive_read_set_seek_callback(FArchive, &SeekCallback) != ARCHIVE_OK ||
            archive_read_set_skip_callback(FArchive, &SkipCallback) != ARCHIVE_OK ||
            archive_read_set_callback_data(FArchive, this) != ARCHIVE_OK) {
            return TArchiveResult::arCannotOpen;
        }
        return archive_read_open1(FArchive) == ARCHIVE_OK ? TArchiveResult::arSuccess : Failure();
    }

    // The next member's header, or null after the last.
    TArchiveResult Next(archive_entry*& AEntry) {
        if (FStop.stop_requested()) return TArchiveResult::arCanceled;
        const int status = archive_read_next_header(FArchive, &AEntry);
        if (status == ARCHIVE_EOF) {
            AEntry = nullptr;
            return TArchiveResult::arSuccess;
        }
        // A warning here is a name that does not convert to the locale's character set.
        return status == ARCHIVE_OK || status == ARCHIVE_WARN ? TArchiveResult::arSuccess : Failure();
    }

    // Reads the current member's data into the sink (or nowhere), at most `ALimit` bytes.
    TArchiveResult Read(std::uint64_t ALimit, const TArchiveSink* ASink) {
        std::uint64_t produced = 0;
        for (;;) {
            if (FStop.stop_requested()) return TArchiveResult::arCanceled;
            const la_ssize_t count = archive_read_data(FArchive, FData.data(), FData.size());
            if (count == 0) return TArchiveResult::arSuccess;
            if (count < 0) return Failure();
            const auto size = static_cast<std::uint64_t>(count);
            produced += size;
            FProduced += size;
            if (produced > ALimit || FProduced > FBudget) return TArchiveResult::arOverLimit;
            if (ASink && !(*ASink)(std::string_view(FData.data(), size))) return TArchiveResult::arSinkFailed;
        }
    }

    // Passes over the current member's data. A ZIP member is skipped through the central
    // directory without inflating. Streamed ZIP data, whose length only its end tells, is read
    // and counted rather than left to an unbounded skip. A 7z member never yields more than the
    // size its header declares, so that size is counted and the skip left to libarchive, which
    // decompresses only what a later member of the same solid block needs (listing a one-member
    // archive inflates nothing).
    TArchiveResult Skip(archive_entry* AEntry) {
        if (FFormat == TArchiveFormat::afZipStreamed || (FFormat == TArchiveFormat::af7Zip && !archive_entry_size_is_set(AEntry)))
            return Read(FBudget, nullptr);
        if (FFormat == TArchiveFormat::af7Zip) {
            FProduced += static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(AEntry), 0));
            if (FProduced > FBudget) return TArchiveResult::arOverLimit;
        }
        return archive_read_data_skip(FArchive) == ARCHIVE_OK ? TArchiveResult::arSuccess : Failure();
    }

  private:
    TArchiveResult Failure() const { return FReadFailed ? TArchiveResult::arCannotOpen : TArchiveResult::arDamaged; }

    static la_ssize_t ReadCallback(archive* AArchive, void* AData, const void** ABuffer) {
        auto& pass = *static_cast<TPass*>(AData);
        TSource& source = pass.FSource;
        const std::int64_t remaining = std::max<std::int64_t>(source.Size - pass.FOffset, 0);
        if (source.Fd < 0) {
            const auto count = std::min<std::int64_t>(remaining, std::int64_t{1} << 20);
            // A seek may have gone past the end; the pointer stays within the bytes.
            *ABuffer = source.Memory.data() + std::min(pass.FOffset, source.Size);
            pass.FOffset += count;
            return static_cast<la_ssize_t>(count);
        }
        ssize_t count;
        do {
            count = pread(source.Fd, pass.FInput.data(), pass.FInput.size(), pass.FOffset);
        } while (count < 0 && errno == EINTR);
        if (count < 0) {
            pass.FReadFailed = true;
            archive_set_error(AArchive, errno, "Cannot read the archive.");
            return ARCHIVE_FATAL;
        }
        *ABuffer = pass.FInput.data();
        pass.FOffset += count;
        return count;
    }

    static la_int64_t SeekCallback(archive*, void* AData, la_int64_t AOffset, int AWhence) {
        auto& pass = *static_cast<TPass*>(AData);
        const std::int64_t base = AWhence == SEEK_SET ? 0 : AWhence == SEEK_CUR ? pass.FOffset : pass.FSource.Size;
        if (AOffset < -base) return ARCHIVE_FATAL;
        pass.FOffset = base + AOffset;
        return pass.FOffset;
    }

    static la_int64_t SkipCallback(archive*, void* AData, la_int64_t ARequest) {
        auto& pass = *static_cast<TPass*>(AData);
        const std::int64_t skipped =
            std::clamp<std::int64_t>(ARequest, 0, std::max<std::int64_t>(pass.FSource.Size - pass.FOffset, 0));
        pass.FOffset += skipped;
        return skipped;
    }

    TSource& FSource;
    TArchiveFormat FFormat;
    std::uint64_t FBudget;
    std::stop_token FStop;
    archive* FArchive = nullptr;
    std::int64_t FOffset = 0;
    std::uint64_t FProduced = 0;
    bool FReadFailed = false;
    std::array<char, 64 * 1024> FInput;
    std::array<char, 256 * 1024> FData;
};

namespace {

TArchiveMember MemberOf(archive_entry* AEntry) {
    TArchiveMember member;
    const char* name = archive_entry_pathname(AEntry);
    if (!name) name = archive_entry_pathname_utf8(AEntry);
    if (name) member.Name = name;
    if (archive_entry_size_is_set(AEntry)) member.Size = archive_entry_size(AEntry);
    if (archive_entry_mtime_is_set(AEntry)) member.ModificationTime = archive_entry_mtime(AEntry);
    member.Regular = archive_entry_filetype(AEntry) == AE_IFREG && !archive_entry_hardlink(AEntry) &&
                     !archive_entry_symlink(AEntry);
    member.Encrypted = archive_entry_is_encrypted(AEntry) != 0;
    return member;
}

}  // namespace

TArchiveReader::TArchiveReader() = default;
TArchiveReader::~TArchiveReader() = default;

TArchiveResult TArchiveReader::Open(const std::filesystem::path& AFile, TArchiveFormat AFormat,
                                    const TArchiveLimits& ALimits, std::stop_token AStop) {
    // Non-blocking, so that a pipe in the file's place fails the check below instead of hanging.
    return Open(open(AFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK), AFormat, ALimits, std::move(AStop));
}

TArchiveResult TArchiveReader::Open(int AFd, TArchiveFormat AFormat, const TArchiveLimits& ALimits,
                                    std::stop_token AStop) {
    FSource.reset();
    FMembers.clear();
    if (AFd < 0) return TArchiveResult::arCannotOpen;
    auto source = std::make_unique<TSource>();
    source->Fd = AFd;
    struct stat status {};
    if (fstat(AFd, &status) != 0 || !S_ISREG(status.st_mode)) return TArchiveResult::arCannotOpen;
    source->Size = status.st_size;
    FSource = std::move(source);
    FFormat = AFormat;
    FLimits = ALimits;
    return List(std::move(AStop));
}

TArchiveResult TArchiveReader::OpenMemory(std::string_view ABytes, TArchiveFormat AFormat,
                                          const TArchiveLimits& ALimits, std::stop_token AStop) {
    FMembers.clear();
    FSource = std::make_unique<TSource>();
    FSource->Memory = ABytes;
    FSource->Size = static_cast<std::int64_t>(ABytes.size());
    FFormat = AFormat;
    FLimits = ALimits;
    return List(std::move(AStop));
}

TArchiveResult TArchiveReader::List(std::stop_token AStop) {
    TPass pass(*FSource, FFormat, FLimits.MaxSize, std::move(AStop));
    TArchiveResult result = pass.Start();
    for (archive_entry* entry = nullptr; result == TArchiveResult::arSuccess;) {
        result = pass.Next(entry);
        if (result != TArchiveResult::arSuccess || !entry) break;
        if (FMembers.size() == FLimits.MaxMembers) {
            result = TArchiveResult::arOverLimit;
            break;
        }
        FMembers.push_back(MemberOf(entry));
        result = pass.Skip(entry);
    }
    // Read through its local headers, a ZIP is damaged somewhere after the members found so far
    // (where the directory was cut off, say); those members are still there to be extracted.
    if (result == TArchiveResult::arDamaged && FFormat == TArchiveFormat::afZipStreamed && !FMembers.empty())
        return TArchiveResult::arSuccess;
    if (result != TArchiveResult::arSuccess) FMembers.clear();
    return result;
}

TArchiveResult TArchiveReader::Extract(std::size_t AIndex, std::uint64_t ALimit, const TArchiveSink& ASink,
                                       std::stop_token AStop) {
    if (!FSource || AIndex >= FMembers.size()) return TArchiveResult::arCannotOpen;
    const TArchiveMember& wanted = FMembers[AIndex];
    if (!wanted.Regular || wanted.Encrypted) return TArchiveResult::arUnsupported;
    if (wanted.Size > 0 && static_cast<std::uint64_t>(wanted.Size) > ALimit) return TArchiveResult::arOverLimit;
    TPass pass(*FSource, FFormat, FLimits.MaxSize, std::move(AStop));
    TArchiveResult result = pass.Start();
    for (std::size_t index = 0; result == TArchiveResult::arSuccess; ++index) {
        archive_entry* entry = nullptr;
        result = pass.Next(entry);
        if (result != TArchiveResult::arSuccess) break;
        // The file changed since it was listed.
        if (!entry || MemberOf(entry).Name != FMembers[index].Name) return TArchiveResult::arDamaged;
        if (index == AIndex) return pass.Read(ALimit, &ASink);
        result = pass.Skip(entry);
    }
    return result;
}

TArchiveResult TArchiveReader::ExtractToString(std::size_t AIndex, std::uint64_t ALimit, std::string& AOutput,
                                               std::stop_token AStop) {
    AOutput.clear();
    if (AIndex < FMembers.size() && FMembers[AIndex].Size > 0) {
        // A hosts list of megabytes: its pages are faulted in as it is written.
        ReserveWithHugePages(AOutput, static_cast<std::size_t>(std::min<std::uint64_t>(FMembers[AIndex].Size, ALimit)));
    }
    const TArchiveResult result = Extract(AIndex, ALimit, [&](std::string_view APiece) {
        AOutput.append(APiece);
        return true;
    }, std::move(AStop));
    if (result != TArchiveResult::arSuccess) AOutput.clear();
    return result;
}

}  // namespace lodestar
