#include "lib/base/DistinctEstimate.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/base/MurmurHash2.h"

namespace lodestar {
namespace {

std::uint32_t HashOf(std::size_t AValue) {
    const std::string text = "n" + std::to_string(AValue) + ".example";
    return MurmurHash2(text.data(), text.size());
}

// Each value comes several times, and the values are split over two estimates that are merged:
// repeats and the merge must not count twice.
TEST(DistinctEstimate, CountsDistinctValuesWithinAFewPercent) {
    for (const std::size_t distinct : {0u, 1u, 10u, 900u, 20'000u, 600'000u}) {
        TDistinctEstimate first, second;
        for (std::size_t round = 0; round < 3; ++round)
            for (std::size_t value = 0; value < distinct; ++value)
                (value % 2 == round % 2 ? first : second).Add(HashOf(value));
        first.Merge(second);
        const auto count = static_cast<double>(first.Count());
        EXPECT_NEAR(count, static_cast<double>(distinct), 1 + 0.1 * static_cast<double>(distinct)) << distinct;
    }
}

}  // namespace
}  // namespace lodestar
