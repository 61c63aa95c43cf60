#pragma once
// The file steps of a safe save: write a new file next to the target and flush it to the disk,
// rename it over the target, and make the renaming itself durable.

#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace lodestar {

// The bytes of a new file in pieces, so that a large file need not be held whole in memory: each
// call gives the next bytes, valid until the next call; an empty piece ends the file.
using TFilePieces = std::function<std::string_view()>;

// The pieces joined, for a caller that needs the bytes whole.
template <class TPieces>
std::string JoinPieces(TPieces&& pieces) {
    std::string bytes;
    for (std::string_view piece = pieces(); !piece.empty(); piece = pieces()) bytes.append(piece);
    return bytes;
}

class IFileOps {
  public:
    virtual ~IFileOps() = default;

    // Creates `path` anew (a leftover file of that name is replaced, a symbolic link is never
    // followed) with exactly `mode`, writes the pieces, flushes them to the disk and closes the
    // file. After a failure the file may exist and hold part of the bytes; when a piece throws,
    // the file is removed.
    virtual std::error_code WritePiecesToNewFile(const std::string& path, const TFilePieces& pieces,
                                                 unsigned mode) = 0;
    // The same for bytes at hand.
    std::error_code WriteNewFile(const std::string& path, std::string_view bytes, unsigned mode) {
        return WritePiecesToNewFile(path, [&bytes] { return std::exchange(bytes, {}); }, mode);
    }

    // Atomically replaces `to`, if it exists, with `from`.
    virtual std::error_code Rename(const std::string& from, const std::string& to) = 0;

    // Gives `from` the name `to` in one step, failing (file_exists) when `to` exists already, so
    // that a file of that name is never replaced.
    virtual std::error_code RenameNoReplace(const std::string& from, const std::string& to) = 0;

    // Gives the existing file the second name `path`, which must not exist yet (a hard link).
    virtual std::error_code Link(const std::string& existing, const std::string& path) = 0;
    // A missing file counts as removed.
    virtual std::error_code Remove(const std::string& path) = 0;

    // Makes the creations, renames and removals in the folder durable.
    virtual std::error_code SyncFolder(const std::string& folder) = 0;
};

}  // namespace lodestar
