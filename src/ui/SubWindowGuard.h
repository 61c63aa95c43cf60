#pragma once
// The convention for every modal window opened from the main window: while it is open the main
// window knows it shows a sub-window and keeps its tray menu closed, and a paused timer (the
// automatic update check) stays off; all of it is restored when the guard goes, also on failure.

#include "ui/VellTimer.h"

namespace lodestar {

struct TSubWindowFlags {
    bool ShowingSubForm = false;
    bool ShowTrayMenu = false;
};

class TSubWindowGuard {
  public:
    // APausedTimer (may be null) is stopped now and started again afterwards if it was enabled.
    TSubWindowGuard(TSubWindowFlags& AFlags, IVellTimer* APausedTimer);
    ~TSubWindowGuard();
    TSubWindowGuard(const TSubWindowGuard&) = delete;
    TSubWindowGuard& operator=(const TSubWindowGuard&) = delete;

  private:
    TSubWindowFlags& FFlags;
    TSubWindowFlags FSaved;
    IVellTimer* FTimer;
    bool FTimerWasEnabled = false;
};

}  // namespace lodestar
