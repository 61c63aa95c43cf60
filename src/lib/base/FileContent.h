#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lodestar {

// The bytes of a regular file; nothing when it is missing, no regular file, or cannot be read.
std::optional<std::string> ReadFileContent(const std::filesystem::path& file);

}  // namespace lodestar
