/*
 * Each notice is stored under FLock and answered with the shown flag a test set beforehand, so a
 * test can read Notices from any thread.
 */
#include "platform/fake/FakeDesktopNotifier.h"

namespace lodestar {

void TFakeDesktopNotifier::SetShown(bool AShown) {
    std::lock_guard lock(FLock);
    FShown = AShown;
}

std::vector<std::pair<std::string, std::string>> TFakeDesktopNotifier::Notices() const {
    std::lock_guard lock(FLock);
    return FNotices;
}

void TFakeDesktopNotifier::Notify(const std::string& ATitle, const std::string& AText,
                                  std::function<void(bool)> AShown) {
    bool shown = false;
    {
        std::lock_guard lock(FLock);
        FNotices.emplace_back(ATitle, AText);
        shown = FShown;
    }
    // The callback runs after the lock is released, so a callback that calls Notices or SetShown
    // does not deadlock; a null callback is skipped.
    if (AShown) AShown(shown);
}

}  // namespace lodestar
