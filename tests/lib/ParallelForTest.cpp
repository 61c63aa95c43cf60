#include "lib/tasks/ParallelFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace lodestar {
namespace {

TEST(ParallelFor, EveryIndexRunsOnceOnTheThreadsAsked) {
    for (std::size_t threads : {1u, 2u, 4u}) {
        std::vector<std::atomic<int>> runs(1000);
        std::mutex lock;
        std::set<std::thread::id> seen;
        ParallelFor(runs.size(), threads, [&](std::size_t i) {
            ++runs[i];
            const std::lock_guard guard(lock);
            seen.insert(std::this_thread::get_id());
        });
        for (const auto& count : runs) EXPECT_EQ(count, 1);
        EXPECT_LE(seen.size(), threads);
    }
}

// An exception on a helper thread would end the process if it left the thread: it is thrown to
// the caller instead, after the helper has ended.
TEST(ParallelFor, AnExceptionOnAnyThreadReachesTheCaller) {
    const std::thread::id caller = std::this_thread::get_id();
    for (bool onCaller : {false, true}) {
        std::atomic<int> started{0};
        EXPECT_THROW(ParallelFor(100, 2,
                                 [&](std::size_t) {
                                     // Both threads take work before either throws.
                                     ++started;
                                     while (started < 2) std::this_thread::yield();
                                     if ((std::this_thread::get_id() == caller) == onCaller)
                                         throw std::runtime_error("out of memory");
                                 }),
                     std::runtime_error);
    }
}

}  // namespace
}  // namespace lodestar
