#pragma once
// Where the text reader's bytes come from, and the buffer it reads them through. Files are read
// with pread rather than mapped: a mapped file that another program truncates kills the reader
// with SIGBUS, while a short read is simply reported.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lodestar {

class TByteSource {
  public:
    virtual ~TByteSource() = default;
    // The number of bytes, fixed when the source was opened.
    virtual std::uint64_t Size() const = 0;
    // Reads exactly `length` bytes at `offset`; false on an error or a short read (the source
    // shrank meanwhile).
    virtual bool ReadAt(std::uint64_t offset, char* buffer, std::size_t length) = 0;
};

// A regular file, opened read-only; null when it cannot be opened or is no regular file.
std::unique_ptr<TByteSource> OpenFileByteSource(const std::filesystem::path& fileName);

// The bytes of a stream from its current position to its end; null when the stream cannot seek.
std::unique_ptr<TByteSource> OpenStreamByteSource(std::istream& stream);

// Reads a source through one buffer of `viewSize` bytes, forwards byte by byte (`Next`) or by
// ranges (`Gather`), so that the whole source is never held in memory.
class TBufferedByteReader {
  public:
    TBufferedByteReader(TByteSource& source, std::size_t viewSize);
    // Reads bytes already in memory, which must outlive the reader, in place: no buffer, no copy.
    explicit TBufferedByteReader(std::string_view bytes);

    std::uint64_t Size() const { return FSize; }
    // Moves the forward reading to `offset`.
    void Seek(std::uint64_t offset);
    // The offset of the byte `Next` returns.
    std::uint64_t Position() const { return FBufferOffset + FIndex; }
    // The next byte, or -1 at the end or after a failed read.
    int Next() {
        if (FIndex == FCount && !Load(FBufferOffset + FCount)) return -1;
        return static_cast<unsigned char>(FView[FIndex++]);
    }
    // The bytes from the reading position to the end of the buffer, the next buffer when this
    // one is used up, and moves past them; empty at the end or after a failed read.
    std::string_view NextChunk() {
        if (FIndex == FCount && !Load(FBufferOffset + FCount)) return {};
        const std::string_view chunk(FView + FIndex, FCount - FIndex);
        FIndex = FCount;
        return chunk;
    }
    // Replaces `out` with the `length` bytes at `offset`; false when they cannot be read.
    bool Gather(std::uint64_t offset, std::uint64_t length, std::string& out);
    bool Failed() const { return FFailed; }

  private:
    bool Load(std::uint64_t offset);

    TByteSource* FSource;  // null for bytes in memory
    std::string_view FMemory;
    std::uint64_t FSize;
    std::vector<char> FBuffer;
    const char* FView = nullptr;  // the bytes from FBufferOffset on: FBuffer's, or the memory's
    std::uint64_t FBufferOffset = 0;
    std::size_t FIndex = 0;
    std::size_t FCount = 0;
    bool FFailed = false;
};

}  // namespace lodestar
