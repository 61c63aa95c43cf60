#pragma once
// The windows' timer: an interval in milliseconds (1000 when created), a tolerance (0), an
// enabled flag (false) and a handler called on each tick in the GUI thread. Every setter
// re-arms it: it runs only while enabled, with an interval above 0 and a handler. Setters
// return the timer so that calls chain. An exception thrown by the handler is swallowed.

#include <functional>
#include <memory>

namespace lodestar {

class IVellTimer {
  public:
    virtual ~IVellTimer() = default;
    virtual IVellTimer& SetEnabled(bool AValue) = 0;
    virtual IVellTimer& SetInterval(int AMilliseconds) = 0;
    virtual IVellTimer& SetToleranceDelay(int AMilliseconds) = 0;
    virtual IVellTimer& OnTimer(std::function<void()> AHandler) = 0;
    virtual bool Enabled() const = 0;
    virtual int Interval() const = 0;
};

using TVellTimerFactory = std::function<std::unique_ptr<IVellTimer>()>;

// Over QTimer; a tolerance above 0 lets the system coalesce the ticks.
std::unique_ptr<IVellTimer> CreateVellTimer();

}  // namespace lodestar
