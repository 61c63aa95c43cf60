#pragma once
// The system's own files, read below a root folder ("/" in production, a fixture tree in tests).
// Reads are capped, so that an odd file (or a /proc entry that never ends) costs little.

#include <optional>
#include <string>
#include <string_view>

namespace lodestar {

inline constexpr std::size_t kSystemFileLimit = 1024 * 1024;

// The file's bytes; nothing when it is missing, unreadable or larger than kSystemFileLimit.
// APath is absolute ("/etc/os-release") and taken below ARoot.
std::optional<std::string> ReadSystemFile(const std::string& ARoot, std::string_view APath);

// APath below ARoot.
std::string SystemPath(const std::string& ARoot, std::string_view APath);

}  // namespace lodestar
