#pragma once
// A fixed time and another time zone, each in force for one test.

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "lib/time/VellClock.h"

namespace lodestar {

class TFixedClock final : public IVellClock {
  public:
    explicit TFixedClock(std::int64_t now) : FNow(now) {}
    std::int64_t NowUnixMilliseconds() const override { return FNow; }

  private:
    std::int64_t FNow;
};

// Puts a fixed time in force for one test.
class FixedClock {
  public:
    explicit FixedClock(std::int64_t now) : FPrevious(SetVellClock(std::make_shared<TFixedClock>(now))) {}
    ~FixedClock() { SetVellClock(FPrevious); }

  private:
    std::shared_ptr<const IVellClock> FPrevious;
};

// Runs a test under another time zone and restores the one before.
class TimeZone {
  public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) FPrevious = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (FPrevious) {
            setenv("TZ", FPrevious->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    std::optional<std::string> FPrevious;
};

}  // namespace lodestar
