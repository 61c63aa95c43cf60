/*
 * Turns the registers filled by Add into a count. Merge combines two estimates, and Count applies
 * the harmonic-mean formula, with a correction for few values.
 */
#include "lib/base/DistinctEstimate.h"

#include <algorithm>
#include <cmath>

namespace lodestar {

// Each register keeps the larger rank, as if one estimate had seen both streams.
void TDistinctEstimate::Merge(const TDistinctEstimate& AOther) {
    for (std::size_t i = 0; i < FRegisters.size(); ++i) FRegisters[i] = std::max(FRegisters[i], AOther.FRegisters[i]);
}

std::size_t TDistinctEstimate::Count() const {
    const auto registers = static_cast<double>(FRegisters.size());
    double sum = 0;
    std::size_t empty = 0;
    for (const std::uint8_t rank : FRegisters) {
        // An empty register (rank 0) adds 1 to the sum and is counted separately.
        sum += std::ldexp(1.0, -rank);
        if (rank == 0) ++empty;
    }
    const double estimate = 0.7213 / (1 + 1.079 / registers) * registers * registers / sum;
    // Few values leave registers empty, and their share says more than the ranks do.
    if (estimate <= 2.5 * registers && empty > 0)
        return static_cast<std::size_t>(std::llround(registers * std::log(registers / static_cast<double>(empty))));
    return static_cast<std::size_t>(std::llround(estimate));
}

}  // namespace lodestar
