#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "lib/base/HugePages.h"

namespace lodestar {

// The bytes of a regular file; nothing when it is missing, no regular file, or cannot be read.
std::optional<std::string> ReadFileContent(const std::filesystem::path& file);
// The same in memory that huge pages back, for a file of megabytes.
std::optional<THugeVector<char>> ReadLargeFileContent(const std::filesystem::path& file);

}  // namespace lodestar
