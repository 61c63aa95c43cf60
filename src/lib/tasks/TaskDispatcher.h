#pragma once
// Brings work from background threads onto the thread that owns a task. In the GUI a queued
// call into the event loop implements it; in tests and command-line use a plain queue that the
// owning thread drains itself.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace lodestar {

class ITaskDispatcher {
  public:
    virtual ~ITaskDispatcher() = default;

    // Callable from any thread. AWork runs later on the owner's thread, in the order posted;
    // never inside Post itself.
    virtual void Post(std::function<void()> AWork) = 0;
};

// A dispatcher whose owner runs the posted work by draining it.
class TQueueDispatcher final : public ITaskDispatcher {
  public:
    void Post(std::function<void()> AWork) override;

    // Runs, on the calling thread, everything posted until the queue is empty (work posted by
    // the work that runs included). Returns how many pieces ran.
    std::size_t DrainPending();

    // Runs posted work as it arrives until ADone() holds or ALimit has passed; returns ADone().
    bool RunUntil(const std::function<bool()>& ADone, std::chrono::milliseconds ALimit);

  private:
    // Runs the oldest posted work; false when there was none.
    bool RunOne();

    std::mutex FLock;
    std::condition_variable FPosted;
    std::deque<std::function<void()>> FQueue;
};

}  // namespace lodestar
