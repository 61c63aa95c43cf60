/*
 * Implements IVellTimer over a QTimer. Each setter stores its value and calls Rearm, which stops
 * the timer and restarts it only when it is enabled, has a positive interval and has a handler.
 */
#include "ui/VellTimer.h"

#include <QTimer>

namespace lodestar {
namespace {

class TVellTimer final : public IVellTimer {
  public:
    TVellTimer() {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            try {
                if (FHandler) FHandler();
            } catch (...) {
                // A tick's failure must not end the event loop; the next tick tries again.
            }
        });
    }

    IVellTimer& SetEnabled(bool AValue) override { FEnabled = AValue;
        return Rearm(); }
    IVellTimer& SetInterval(int AMilliseconds) override {
        FInterval = AMilliseconds;
        return Rearm();
    }
    IVellTimer& SetToleranceDelay(int AMilliseconds) override {
        FTolerance = AMilliseconds;
        return Rearm();
    }
    IVellTimer& OnTimer(std::function<void()> AHandler) override {
        FHandler = std::move(AHandler);
        return Rearm();
    }
    bool Enabled() const override { return FEnabled; }
    int Interval() const override { return FInterval; }

  private:
    // Stopping first means any setter call restarts the wait from zero. For example,
    // SetInterval(500) on a running timer starts a fresh 500 ms wait.
    IVellTimer& Rearm() {
        FTimer.stop();
        if (FEnabled && FInterval > 0 && FHandler) {
            // Only whether the tolerance is above 0 matters here: any positive value selects the
            // coarse timer type, and its size is not passed on.
            FTimer.setTimerType(FTolerance > 0 ? Qt::CoarseTimer : Qt::PreciseTimer);
            FTimer.start(FInterval);
        }
        return *this;
    }

    QTimer FTimer;
    std::function<void()> FHandler;
    int FInterval = 1000;
    int FTolerance = 0;
    bool FEnabled = false;
};

}  // namespace

std::unique_ptr<IVellTimer> CreateVellTimer() {
    return std::make_unique<TVellTimer>();
}

}  // namespace lodestar
