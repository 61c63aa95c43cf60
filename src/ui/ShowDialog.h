#pragma once
// The start-up mode a command line asks for with "/SHOW:<mode>" and its show flags
// ("/SHOW-FLAGS:<items>" or "/SF:<items>"), read at start and from relayed command lines.

#include <cstdint>
#include <string_view>

#include "lib/cmdline/VellCommandLine.h"

namespace lodestar {

enum TLodestarShowDialog : std::uint8_t { lzmNone, lzmBackupManager, lzmLodestarEditor, lzmDNSResolver };

inline constexpr std::uint8_t kShowFlagHideTaskbarButton = 1;  // "htb", "hide-taskbar-button"
inline constexpr std::uint8_t kShowFlagShowMainWindow = 2;     // "smw", "show-main-window"

struct TShowRequest {
    TLodestarShowDialog Mode = lzmNone;
    std::uint8_t Flags = 0;  // only read together with a mode
};

// Reads "SHOW" and its flags from a parsed command line (its switch characters decide which
// switches count).
TShowRequest ParseShowRequest(const IVellCommandLine& ACommandLine);

// A relayed text, split as the shell splits it and read with the switch characters "-" and "/".
TShowRequest ParseRelayedShowRequest(std::string_view ACommandLine, std::string_view AExecPath);

}  // namespace lodestar
