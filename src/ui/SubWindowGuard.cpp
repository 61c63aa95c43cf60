/*
 * Marks a sub-window as showing and pauses an optional timer for the guard's lifetime; the
 * destructor restores both.
 */
#include "ui/SubWindowGuard.h"

namespace lodestar {

TSubWindowGuard::TSubWindowGuard(TSubWindowFlags& AFlags, IVellTimer* APausedTimer)
    : FFlags(AFlags), FSaved(AFlags), FTimer(APausedTimer) {
    FFlags.ShowingSubForm = true;
    FFlags.ShowTrayMenu = false;
    if (FTimer) {
        FTimerWasEnabled = FTimer->Enabled();
        FTimer->SetEnabled(false);
    }
}

TSubWindowGuard::~TSubWindowGuard() {
    // Flags revert to their values at construction, overwriting any change made meanwhile.
    FFlags = FSaved;
    if (FTimer && FTimerWasEnabled) FTimer->SetEnabled(true);
}

}  // namespace lodestar
