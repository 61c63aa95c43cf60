#include "lib/base/PrefaultedSlabs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace lodestar {
namespace {

// Fills each slab with its own byte and checks them all afterwards: a slab handed out twice, or
// two that overlap, shows as a byte of another.
bool TakeAndCheckSlabs(int count) {
    std::vector<TSlab> slabs;
    std::size_t size = 64 * 1024;
    for (int i = 0; i < count; ++i) {
        const TSlab slab = TakeSlab(size, size * 2);
        if (slab.Size < 64 * 1024) return false;
        std::memset(slab.Data, i + 1, slab.Size);
        slabs.push_back(slab);
        size *= 2;
    }
    for (std::size_t i = 0; i < slabs.size(); ++i) {
        for (std::size_t offset = 0; offset < slabs[i].Size; offset += 4096)
            if (slabs[i].Data[offset] != static_cast<std::byte>(i + 1)) return false;
    }
    return true;
}

TEST(PrefaultedSlabs, SlabsAreDistinctAndWholeAlsoInAForkedChild) {
    EXPECT_TRUE(TakeAndCheckSlabs(6));
    // The child has no thread faulting slabs in ahead: it must never wait for one.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) _exit(TakeAndCheckSlabs(6) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace lodestar
