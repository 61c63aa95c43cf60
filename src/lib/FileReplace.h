#pragma once
// Replacing a stored file without ever losing it.

#include <filesystem>
#include <string_view>

namespace lodestar {

// Writes ABytes to AFile + ".new" (any stale ".new" file is replaced), checks the write, syncs
// and closes it, then renames it over AFile and syncs the folder. The old AFile is never
// deleted first: on any failure it stays as it was, the ".new" file this call created is
// removed, and the result is false. An existing AFile's mode, owner and group are carried
// over where the process may set them.
bool ReplaceFileThroughNew(const std::filesystem::path& AFile, std::string_view ABytes);

}  // namespace lodestar
