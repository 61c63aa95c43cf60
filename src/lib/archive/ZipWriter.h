#pragma once
// Writing a ZIP archive from members held in memory: backups and exported hosts files.

#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lodestar {

struct TZipMember {
    std::string_view Name;  // a plain file name: no folder part
    std::string_view Data;
    std::time_t ModificationTime = 0;
};

// The archive of `AMembers` in their order, Deflate-compressed, each with its size and time
// (also in UTC, in the extended time field); nothing when a name is empty or has a folder part,
// or libarchive fails.
std::optional<std::string> WriteZip(std::span<const TZipMember> AMembers);

}  // namespace lodestar
