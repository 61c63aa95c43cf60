#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "lib/base/HugePages.h"

namespace lodestar {

// The bytes of a regular file; nothing when it is missing, no regular file, or cannot be read
// whole.
std::optional<std::string> ReadFileContent(const std::filesystem::path& file);
// The same in memory that huge pages back, for a file of megabytes.
std::optional<THugeVector<char>> ReadLargeFileContent(const std::filesystem::path& file);
// The same, telling in `error` why nothing was read: the system's error, or
// std::errc::invalid_argument for a folder, a pipe or a device in the file's place,
// std::errc::io_error for a file that shrank while it was read.
std::optional<THugeVector<char>> ReadLargeFileContent(const std::filesystem::path& file, std::error_code& error);

}  // namespace lodestar
