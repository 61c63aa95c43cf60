#pragma once

#include <cstdint>
#include <string>

namespace lodestar {

// A byte count as people read it: "512 bytes", "1.52 KB", "15.2 MB", "152 GB" (three significant
// digits, units of 1024, always with a point).
std::string FormatByteSize(std::uint64_t ABytes);

}  // namespace lodestar
