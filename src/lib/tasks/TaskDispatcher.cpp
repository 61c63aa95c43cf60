#include "lib/tasks/TaskDispatcher.h"

#include <utility>

namespace lodestar {

void TQueueDispatcher::Post(std::function<void()> AWork) {
    {
        std::lock_guard lock(FLock);
        FQueue.push_back(std::move(AWork));
    }
    FPosted.notify_all();
}

bool TQueueDispatcher::RunOne() {
    std::function<void()> work;
    {
        std::lock_guard lock(FLock);
        if (FQueue.empty()) return false;
        work = std::move(FQueue.front());
        FQueue.pop_front();
    }
    // Taken off the queue before it runs, so that work which throws leaves the rest intact.
    work();
    return true;
}

std::size_t TQueueDispatcher::DrainPending() {
    std::size_t ran = 0;
    while (RunOne()) ++ran;
    return ran;
}

bool TQueueDispatcher::RunUntil(const std::function<bool()>& ADone, std::chrono::milliseconds ALimit) {
    const auto deadline = std::chrono::steady_clock::now() + ALimit;
    // Checked after every piece of work: a worker that posts as fast as the owner runs its work
    // would otherwise keep the queue from ever running empty.
    while (!ADone()) {
        if (RunOne()) continue;
        std::unique_lock lock(FLock);
        if (!FPosted.wait_until(lock, deadline, [this] { return !FQueue.empty(); })) return ADone();
    }
    return true;
}

}  // namespace lodestar
