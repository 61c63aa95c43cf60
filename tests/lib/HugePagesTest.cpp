#include "lib/base/HugePages.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace lodestar {
namespace {

// A vector that grows from a few bytes past several megabytes moves from the heap to blocks of
// its own: every block keeps what was written, and the large ones start on a huge page.
TEST(HugePages, ArraysKeepTheirItemsAndLargeOnesStartOnAHugePage) {
    THugeVector<std::uint32_t> items;
    const void* block = nullptr;
    for (std::uint32_t i = 0; i < (3u << 20); ++i) {
        items.push_back(i * 2654435761u);
        if (items.data() == block) continue;
        block = items.data();
        if (items.capacity() * sizeof(std::uint32_t) >= (2u << 20)) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (2u << 20), 0u) << items.capacity();
        }
    }
    for (std::uint32_t i = 0; i < items.size(); ++i) ASSERT_EQ(items[i], i * 2654435761u) << i;
    const THugeVector<char> filled(5 << 20, 'x');
    EXPECT_EQ(filled.front(), 'x');
    EXPECT_EQ(filled.back(), 'x');
}

}  // namespace
}  // namespace lodestar
