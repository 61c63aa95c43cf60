#pragma once
// The one source of "now" for the whole program. Code that asks for the current time goes
// through VellClock(), so a test can put a fixed time in place of the system clock.

#include <cstdint>
#include <memory>

namespace lodestar {

class IVellClock {
  public:
    virtual ~IVellClock() = default;
    // Milliseconds since 1970-01-01 00:00:00 UTC.
    virtual std::int64_t NowUnixMilliseconds() const = 0;
};

// The clock in force: the system clock unless SetVellClock replaced it.
std::shared_ptr<const IVellClock> VellClock();

// Puts `clock` in force (nullptr: the system clock again) and returns the one it replaced.
std::shared_ptr<const IVellClock> SetVellClock(std::shared_ptr<const IVellClock> clock);

}  // namespace lodestar
