#pragma once
// A notifier that records the notices and answers at once whether they were shown.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/DesktopNotifier.h"

namespace lodestar {

class TFakeDesktopNotifier final : public IDesktopNotifier {
  public:
    void SetShown(bool AShown);
    // Title and text of each notice so far.
    std::vector<std::pair<std::string, std::string>> Notices() const;

    void Notify(const std::string& ATitle, const std::string& AText, std::function<void(bool)> AShown) override;

  private:
    mutable std::mutex FLock;
    bool FShown = true;
    std::vector<std::pair<std::string, std::string>> FNotices;
};

}  // namespace lodestar
