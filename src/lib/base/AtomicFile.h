#pragma once
// Replacing a file so that a crash at any moment leaves either the old or the new content,
// never a torn file: a temporary file in the same folder, synced, renamed over the target, and
// the folder synced (where the file system allows). An existing target's mode, owner and group
// are carried over.

#include <filesystem>
#include <string_view>
#include <system_error>

namespace lodestar {

// False with `error` set when any step fails; the target is then unchanged and no temporary
// file is left behind. A symbolic link at the target is replaced, never written through.
// The temporary file is the target's name plus a random suffix, or plus `fixedSuffix` (such as
// ".new") for files whose temporary name others know; a stale file of that name is removed,
// never written through.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view content,
                         std::error_code& error, std::string_view fixedSuffix = {});

}  // namespace lodestar
