#pragma once
// Notices outside the program's windows, through the desktop's notification server. When the
// desktop shows none, the caller hears so and shows its own popup.

#include <functional>
#include <string>

namespace lodestar {

inline constexpr std::size_t kNoticeTitleLimit = 63;   // UTF-16 units
inline constexpr std::size_t kNoticeTextLimit = 255;   // UTF-16 units

class IDesktopNotifier {
  public:
    virtual ~IDesktopNotifier() = default;

    // Shows the notice in place of the program's last one; returns at once. AShown is called
    // later, on the notifier's own thread, with whether the desktop took the notice.
    virtual void Notify(const std::string& ATitle, const std::string& AText, std::function<void(bool)> AShown) = 0;
};

}  // namespace lodestar
