#pragma once
// A temporary file without a name (O_TMPFILE): nobody else can open it by a path, and it is
// gone when closed, even after a crash. For large intermediate texts that should not sit in
// memory.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lodestar {

class TUnnamedFile {
  public:
    // In AFolder (when empty, the temporary folder: TMPDIR, or /tmp for a root process); check
    // Valid().
    explicit TUnnamedFile(const std::filesystem::path& AFolder = {});
    ~TUnnamedFile();
    TUnnamedFile(const TUnnamedFile&) = delete;
    TUnnamedFile& operator=(const TUnnamedFile&) = delete;

    bool Valid() const { return FFd >= 0; }
    // Appends the bytes; false when they could not all be written.
    bool Write(std::string_view ABytes);
    std::uint64_t Size() const { return FSize; }
    // The whole content; nothing when it cannot be read.
    std::optional<std::string> ReadAll() const;
    // A path through which a reader that wants one opens this file anew ("/proc/self/fd/N").
    std::string Path() const;

  private:
    int FFd = -1;
    std::uint64_t FSize = 0;
};

}  // namespace lodestar
