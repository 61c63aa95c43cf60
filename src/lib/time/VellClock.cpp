/*
 * Keeps one process-wide clock behind a mutex. VellClock hands out a shared pointer to it, and
 * SetVellClock swaps in a replacement and returns the old clock, which lives on while anyone holds
 * it.
 */
#include "lib/time/VellClock.h"

#include <chrono>
#include <mutex>

namespace lodestar {
namespace {

class TSystemClock final : public IVellClock {
  public:
    std::int64_t NowUnixMilliseconds() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
};

// Background tasks read the clock too, so the exchange is guarded.
std::mutex clockMutex;

std::shared_ptr<const IVellClock>& CurrentClock() {
    static std::shared_ptr<const IVellClock> clock = std::make_shared<TSystemClock>();
    return clock;
}

}  // namespace

std::shared_ptr<const IVellClock> VellClock() {
    std::lock_guard lock(clockMutex);
    return CurrentClock();
}

std::shared_ptr<const IVellClock> SetVellClock(std::shared_ptr<const IVellClock> clock) {
    if (!clock) clock = std::make_shared<TSystemClock>();
    std::lock_guard lock(clockMutex);
    // After the swap, `clock` holds the previous clock.
    CurrentClock().swap(clock);
    return clock;
}

}  // namespace lodestar
