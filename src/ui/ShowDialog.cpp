/*
 * Turns the "SHOW" switch and its "SHOW-FLAGS" or "SF" switch into a TShowRequest. The mode name
 * is matched without regard to ASCII case against a fixed table; an unknown name leaves lzmNone.
 * The comma-separated flag items are then ORed into a bit set. Relayed text is first split into a
 * command line whose switches start with "-" or "/".
 */
#include "ui/ShowDialog.h"

#include <string>

#include "lib/base/TextUtils.h"

namespace lodestar {
namespace {

// Items match exactly and with case, so "HTB" is not a flag. Unknown items give 0 and add no bit.
std::uint8_t FlagOf(std::string_view item) {
    if (item == "htb" || item == "hide-taskbar-button") return kShowFlagHideTaskbarButton;
    if (item == "smw" || item == "show-main-window") return kShowFlagShowMainWindow;
    return 0;
}

}  // namespace

TShowRequest ParseShowRequest(const IVellCommandLine& ACommandLine) {
    TShowRequest request;
    std::string value;
    // No arguments or no SHOW switch gives the default request: lzmNone and no flags.
    if (ACommandLine.ArgCount() == 0 || !ACommandLine.FindSwitchKeyPair("SHOW", value)) return request;
    constexpr std::pair<std::string_view, TLodestarShowDialog> kModes[] = {
        {"backup-manager", lzmBackupManager}, {"editor", lzmLodestarEditor}, {"dns-resolver", lzmDNSResolver}};
    for (const auto& [name, mode] : kModes) {
        if (EqualsIgnoringAsciiCase(value, name)) {
            request.Mode = mode;
            break;
        }
    }
    std::string flags;
    if (!ACommandLine.FindSwitchKeyPair("SHOW-FLAGS", flags) && !ACommandLine.FindSwitchKeyPair("SF", flags))
        return request;
    // Runs of commas count as one; the items are taken as they stand, blanks included.
    std::size_t start = 0;
    // Using "<=" lets the text after the last comma, even an empty one, be read as an item. For
    // example, "htb,,smw" reads "htb", "" and "smw", giving 1 | 0 | 2 = 3. On the last item end is
    // npos, and substr clamps the count to the rest of the text.
    while (start <= flags.size()) {
        const std::size_t end = flags.find(',', start);
        request.Flags |= FlagOf(std::string_view(flags).substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return request;
}

TShowRequest ParseRelayedShowRequest(std::string_view ACommandLine, std::string_view AExecPath) {
    TVellCommandLine commandLine("-/", ":=");
    // An empty exec path is replaced by "lodestar" as the program name. A command line that cannot
    // be split gives an empty request.
    if (!commandLine.SetCommandLine(AExecPath.empty() ? std::string_view("lodestar") : AExecPath, ACommandLine, {}))
        return {};
    return ParseShowRequest(commandLine);
}

}  // namespace lodestar
