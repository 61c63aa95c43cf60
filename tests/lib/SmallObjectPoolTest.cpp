#include "lib/base/SmallObjectPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>
#include <vector>

namespace lodestar {
namespace {

struct TBlock {
    void* Address;
    std::size_t Size;
};

// A model's worth of blocks of mixed sizes, each filled with its own byte.
std::vector<TBlock> AllocateModel(std::size_t ACount) {
    std::vector<TBlock> blocks;
    for (std::size_t i = 0; i < ACount; ++i) {
        const std::size_t size = 16 + (i * 24) % 120;
        blocks.push_back({PoolAllocate(size), size});
        std::memset(blocks.back().Address, static_cast<int>(i % 251), size);
    }
    return blocks;
}

void FreeInScrambledOrder(std::vector<TBlock> ABlocks) {
    std::shuffle(ABlocks.begin(), ABlocks.end(), std::mt19937(7));
    for (const TBlock& block : ABlocks) PoolFree(block.Address, block.Size);
}

// Once every block is back, the next model is laid out as the first one was: block after block
// in the order it is built, not scattered as the blocks happened to be freed.
TEST(SmallObjectPool, AModelBuiltOnAnEmptyPoolIsLaidOutInBuildOrder) {
    if (PoolBytesInUse() != 0) GTEST_SKIP() << "another model holds pool blocks";
    void* probe = PoolAllocate(16);
    const bool pooled = PoolBytesInUse() != 0;
    PoolFree(probe, 16);
    if (!pooled) GTEST_SKIP() << "sanitizer builds use the global allocator";

    constexpr std::size_t kCount = 50'000;  // several slabs
    const std::vector<TBlock> first = AllocateModel(kCount);
    FreeInScrambledOrder(first);
    EXPECT_EQ(PoolBytesInUse(), 0u);
    const std::vector<TBlock> second = AllocateModel(kCount);
    std::size_t moved = 0;
    for (std::size_t i = 0; i < kCount; ++i) moved += first[i].Address != second[i].Address;
    EXPECT_EQ(moved, 0u);
    // Blocks still in use are never handed out again: each kept its own bytes.
    for (std::size_t i = 0; i < kCount; ++i) {
        const auto* bytes = static_cast<const unsigned char*>(second[i].Address);
        ASSERT_EQ(bytes[0], i % 251) << i;
        ASSERT_EQ(bytes[second[i].Size - 1], i % 251) << i;
    }
    FreeInScrambledOrder(second);
}

}  // namespace
}  // namespace lodestar
