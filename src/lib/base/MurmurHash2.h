#pragma once
// The 32-bit MurmurHash2 (seed 0). Host names hash their UTF-16LE form so that hash codes, and
// the sort orders built on them, are the same as those of files and peers that hash UTF-16 text.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lodestar {

std::uint32_t MurmurHash2(const void* data, std::size_t length, std::uint32_t seed = 0);

// MurmurHash2 of the UTF-16LE code units of a UTF-8 text, as a signed value.
std::int32_t HashUtf16LE(std::string_view utf8);

}  // namespace lodestar
