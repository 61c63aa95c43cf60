/*
 * Tests TQueueDispatcher, a queue of posted callables that run on whichever thread drains it.
 * DrainPending runs queued work in posting order and returns how many items ran, counting work
 * posted by the work it runs. RunUntil keeps running work on its caller's thread until a predicate
 * holds or a time limit passes, and returns whether the predicate held.
 */
#include "lib/tasks/TaskDispatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace lodestar {
namespace {

TEST(TaskDispatcherTest, DrainRunsWorkInOrderIncludingWorkPostedMeanwhile) {
    TQueueDispatcher dispatcher;
    std::vector<int> ran;
    dispatcher.Post([&] { ran.push_back(1); });
    dispatcher.Post([&] {
        ran.push_back(2);
        dispatcher.Post([&] { ran.push_back(4); });
    });
    dispatcher.Post([&] { ran.push_back(3); });
    // Four, not three: the item posted by the second one runs in the same drain, after the third.
    EXPECT_EQ(dispatcher.DrainPending(), 4u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(dispatcher.DrainPending(), 0u);
}

TEST(TaskDispatcherTest, WorkThatThrowsLeavesTheRestQueued) {
    TQueueDispatcher dispatcher;
    bool secondRan = false;
    dispatcher.Post([] { throw std::runtime_error("handler failed"); });
    dispatcher.Post([&] { secondRan = true; });
    EXPECT_THROW(dispatcher.DrainPending(), std::runtime_error);
    // Only the item left behind by the throw remains, so the count is 1.
    EXPECT_EQ(dispatcher.DrainPending(), 1u);
    EXPECT_TRUE(secondRan);
}

TEST(TaskDispatcherTest, RunUntilRunsWorkPostedFromAnotherThreadOnTheCallingThread) {
    TQueueDispatcher dispatcher;
    std::thread::id ranOn;
    bool done = false;
    std::jthread poster([&] {
        dispatcher.Post([&] {
            ranOn = std::this_thread::get_id();
            done = true;
        });
    });
    // The posted work runs only here, so the predicate turns true on this thread.
    EXPECT_TRUE(dispatcher.RunUntil([&] { return done; }, std::chrono::seconds(10)));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(TaskDispatcherTest, RunUntilGivesUpAfterItsLimit) {
    TQueueDispatcher dispatcher;
    EXPECT_FALSE(dispatcher.RunUntil([] { return false; }, std::chrono::milliseconds(20)));
}

}  // namespace
}  // namespace lodestar
