#pragma once
// Text files are mostly long runs of plain ASCII, which the encoding checks and the line scanner
// pass over without a look at each byte. Inline: it is the innermost loop of every reading.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace lodestar {

// The index of the first byte at or after `from` that is below `lowest` or above 0x7F;
// bytes.size() when there is none. `lowest` is at least 1. Eight bytes are tested at a time: a
// word holds none of them exactly when neither it nor it minus `lowest` in every byte has a
// high bit set.
inline std::size_t SkipAsciiRun(std::string_view bytes, std::size_t from, unsigned char lowest) {
    constexpr std::uint64_t kOnes = 0x0101010101010101, kHighBits = 0x8080808080808080;
    const std::uint64_t lowestInEveryByte = kOnes * lowest;
    std::size_t i = from;
    for (; i + sizeof(std::uint64_t) <= bytes.size(); i += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        // A borrow only runs towards later bytes, so the first byte flagged is one sought.
        const std::uint64_t flagged = (word | (word - lowestInEveryByte)) & kHighBits;
        if (flagged == 0) continue;
        if constexpr (std::endian::native == std::endian::little) return i + std::countr_zero(flagged) / 8;
        break;
    }
    for (; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < lowest || byte > 0x7F) break;
    }
    return i;
}

}  // namespace lodestar
