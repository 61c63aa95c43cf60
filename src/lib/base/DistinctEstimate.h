#pragma once
// How many distinct values a stream of 32-bit hash codes holds, estimated in a kilobyte: each
// code lands in one of 1024 registers by its top bits, which keeps the longest run of leading
// zero bits seen in the rest. The estimate is within a few percent (a standard error of about
// 3 %); a table sized by it need not be sized by the whole stream.

#include <array>
#include <cstddef>
#include <cstdint>

namespace lodestar {

class TDistinctEstimate {
  public:
    void Add(std::uint32_t AHash) {
        const std::uint32_t rest = (AHash << kIndexBits) | (1u << (kIndexBits - 1));
        const auto rank = static_cast<std::uint8_t>(__builtin_clz(rest) + 1);
        std::uint8_t& slot = FRegisters[AHash >> (32 - kIndexBits)];
        if (rank > slot) slot = rank;
    }
    // Takes in the codes another estimate saw.
    void Merge(const TDistinctEstimate& AOther);
    std::size_t Count() const;

  private:
    static constexpr unsigned kIndexBits = 10;
    std::array<std::uint8_t, std::size_t{1} << kIndexBits> FRegisters{};
};

}  // namespace lodestar
