#pragma once
// The texts of the desktop notices the program raises (IDesktopNotifier, else its own popup).

#include <string>

namespace lodestar {

// After a check found new updates of the hosts file; not forced over the program's own windows.
inline constexpr const char* kNewUpdatesNoticeTitle = "Found new updates for the hosts file.";
inline constexpr const char* kNewUpdatesNeedAdminText =
    "Lodestar needs administrator privileges to download and apply updates.";

// The new-updates notice's text: nothing more to say when the hosts file may be written.
inline std::string NewUpdatesNoticeText(bool AHostsWritable) {
    return AHostsWritable ? std::string() : kNewUpdatesNeedAdminText;
}

}  // namespace lodestar
