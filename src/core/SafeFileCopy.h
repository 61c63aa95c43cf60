#pragma once
// Copies of the hosts files made without ever touching the original: the copy is written under
// a temporary name, synced, and only then takes its place.

#include <string>
#include <system_error>

#include "platform/Platform.h"

namespace lodestar {

// Writes `to` anew with the bytes of `from` and its attributes, the protective flags excepted
// (a copy is kept to be replaced or removed later), and syncs it. After a failure nothing is
// left at `to`.
std::error_code WriteFileCopy(const TPlatform& platform, const std::string& from, const std::string& to);

// Replaces `to` (clearing its protective flags) with such a copy in one rename, through
// `to` + ".tmp", and syncs the folder. After a failure `to` is as it was.
std::error_code ReplaceWithFileCopy(const TPlatform& platform, const std::string& from,
                                    const std::string& to);

// Removes a file, clearing its protective flags first; a missing file counts as removed.
std::error_code RemoveFile(const TPlatform& platform, const std::string& path);

// The file that a save of `path` replaces: `path` itself, or, where `path` is a symbolic link,
// the regular file it leads to, so that the save keeps the link. A link that leads nowhere,
// round in a circle, or to anything but a regular file gives an error.
std::error_code ResolveSaveTarget(const std::string& path, std::string& target);

// The attributes with the protective flags cleared.
TFileAttributes WithoutProtection(TFileAttributes attributes);

// The folder part of a path, with its trailing separator.
std::string FolderOf(const std::string& path);

}  // namespace lodestar
