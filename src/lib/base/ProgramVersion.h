#pragma once
// The program's version, as every file it writes records it.

#include <string_view>

namespace lodestar {

inline constexpr std::string_view kProgramName = "Lodestar";
inline constexpr std::string_view kProgramVersion = "4.7.105";

}  // namespace lodestar
