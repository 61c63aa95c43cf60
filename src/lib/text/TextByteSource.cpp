/*
 * Provides two byte sources and a buffered reader over them. A file is read by descriptor with
 * pread, and a stream by seeking before each read. TBufferedByteReader keeps a window of FCount
 * bytes starting at FBufferOffset. FView points at the window, inside FBuffer for a source or
 * straight into the caller's memory. Next, NextChunk and Gather refill the window through Load
 * when the offset leaves it. A failed read sets a flag that every later Load honours.
 */
#include "lib/text/TextByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lodestar {

namespace {

class TFileByteSource : public TByteSource {
  public:
    TFileByteSource(int descriptor, std::uint64_t size) : FDescriptor(descriptor), FSize(size) {}
    // The source owns the descriptor from construction and closes it here.
    ~TFileByteSource() override { ::close(FDescriptor); }
    TFileByteSource(const TFileByteSource&) = delete;
    TFileByteSource& operator=(const TFileByteSource&) = delete;

    std::uint64_t Size() const override { return FSize; }

    bool ReadAt(std::uint64_t offset, char* buffer, std::size_t length) override {
        while (length > 0) {
            // pread may return fewer bytes than asked, so the loop carries on from where it
            // stopped. A signal interruption is retried. A return of 0 means the file ended early
            // and counts as a failure.
            const ssize_t got = ::pread(FDescriptor, buffer, length, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            buffer += got, offset += static_cast<std::uint64_t>(got), length -= static_cast<std::size_t>(got);
        }
        return true;
    }

  private:
    int FDescriptor;
    std::uint64_t FSize;
};

class TStreamByteSource : public TByteSource {
  public:
    TStreamByteSource(std::istream& stream, std::istream::pos_type start, std::uint64_t size)
        : FStream(stream), FStart(start), FSize(size) {}

    std::uint64_t Size() const override { return FSize; }

    bool ReadAt(std::uint64_t offset, char* buffer, std::size_t length) override {
        // An earlier read that hit the end leaves eof and fail set, and seekg does nothing while
        // fail is set, so the flags are cleared first.
        FStream.clear();
        FStream.seekg(FStart + static_cast<std::streamoff>(offset));
        FStream.read(buffer, static_cast<std::streamsize>(length));
        return FStream.gcount() == static_cast<std::streamsize>(length);
    }

  private:
    std::istream& FStream;
    std::istream::pos_type FStart;
    std::uint64_t FSize;
};

}  // namespace

std::unique_ptr<TByteSource> OpenFileByteSource(const std::filesystem::path& fileName) {
    // O_CLOEXEC keeps the descriptor out of programs started later with exec.
    const int descriptor = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    struct stat status {};
    // Directories, pipes and devices are refused. st_size fixes the size at open, and a later
    // shrink then shows up as a short pread.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return nullptr;
    }
    return std::make_unique<TFileByteSource>(descriptor, static_cast<std::uint64_t>(status.st_size));
}

std::unique_ptr<TByteSource> OpenStreamByteSource(std::istream& stream) {
    const std::istream::pos_type start = stream.tellg();
    // tellg reports -1 on a stream that cannot seek.
    if (start == std::istream::pos_type(-1)) return nullptr;
    stream.seekg(0, std::ios::end);
    const std::istream::pos_type end = stream.tellg();
    // The stream is put back at its start, though each ReadAt seeks for itself anyway.
    stream.seekg(start);
    if (!stream || end < start) return nullptr;
    return std::make_unique<TStreamByteSource>(stream, start, static_cast<std::uint64_t>(end - start));
}

TBufferedByteReader::TBufferedByteReader(TByteSource& source, std::size_t viewSize)
    : FSource(&source), FSize(source.Size()), FBuffer(std::max<std::size_t>(viewSize, 1)) {}

TBufferedByteReader::TBufferedByteReader(std::string_view bytes)
    : FSource(nullptr), FMemory(bytes), FSize(bytes.size()) {}

void TBufferedByteReader::Seek(std::uint64_t offset) {
    // Take a window at offset 100 holding 50 bytes. Seek(150) stays inside it with FIndex 50 =
    // FCount, so the next Next loads from 150. Seek(160) leaves an empty window at 160, so
    // Position() already reports 160.
    if (offset >= FBufferOffset && offset <= FBufferOffset + FCount) {
        FIndex = static_cast<std::size_t>(offset - FBufferOffset);
    } else {
        FBufferOffset = offset, FIndex = 0, FCount = 0;
    }
}

bool TBufferedByteReader::Load(std::uint64_t offset) {
    // Once a read failed, no later Load tries again. An offset at or past the size means the end.
    if (FFailed || offset >= FSize) return false;
    FBufferOffset = offset, FIndex = 0, FCount = 0;
    if (!FSource) {
        // Bytes in memory form a single window reaching to the end, so no other Load is needed
        // except after a Seek outside it.
        FView = FMemory.data() + offset;
        FCount = static_cast<std::size_t>(FSize - offset);
        return true;
    }
    // With a 4096-byte buffer, size 10000 and offset 8192, the load reads min(4096, 1808) = 1808
    // bytes.
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(FBuffer.size(), FSize - offset));
    FView = FBuffer.data();
    if (!FSource->ReadAt(offset, FBuffer.data(), count)) {
        // FCount stays 0, so the window is empty and Next and NextChunk report the end.
        FFailed = true;
        return false;
    }
    FCount = count;
    return true;
}

bool TBufferedByteReader::Gather(std::uint64_t offset, std::uint64_t length, std::string& out) {
    out.clear();
    while (length > 0) {
        // Loading here moves the window, so afterwards Position() and Next go on from the start of
        // the last window loaded, not from where they were.
        if (offset < FBufferOffset || offset >= FBufferOffset + FCount) {
            if (!Load(offset)) return false;
        }
        const auto start = static_cast<std::size_t>(offset - FBufferOffset);
        // With a window at 0 of 4096 bytes, Gather(4000, 200) copies 96 bytes, loads at 4096, then
        // copies the remaining 104.
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(length, FCount - start));
        out.append(FView + start, piece);
        offset += piece, length -= piece;
    }
    return true;
}

}  // namespace lodestar
