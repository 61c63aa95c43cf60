/*
 * Takes the program's own options out of its argument words. TakeDataFolderOptions handles the
 * folder options first. A loop then sets the Help and EnableHosts flags and fills the three valued
 * options from the word after each. Every other word goes to Arguments in its original order, for
 * the start-up switches. kAppHelp holds the usage text for these options and switches.
 */
#include "app/AppOptions.h"

#include <utility>

#include "ui/MainWindowController.h"

namespace lodestar {

const char* const kAppHelp =
    "Usage: lodestar [options] [switches]\n"
    "Lodestar manages the system hosts file.\n"
    "\n"
    "Switches:\n"
    "  -s, -st             start with the window minimised (-st: even when Lodestar already runs)\n"
    "  -t                  start even when Lodestar already runs\n"
    "  -d                  (to a running Lodestar) remove duplicate host names\n"
    "  /SHOW:MODE          open a tool window: backup-manager, editor or dns-resolver\n"
    "  /SHOW-FLAGS:ITEMS   with /SHOW: smw (open it from the main window), htb\n"
    "  /WAITFORPROCESS[:PID]  wait until that process (default: the parent) has ended\n"
    "  -b, -r, --install, --uninstall   maintenance commands (not in this version)\n"
    "\n"
    "Options:\n"
    "  --help              show this text\n"
    "  --screenshot FILE   write a PNG picture of a window (offscreen, nothing else is written)\n"
    "  --window NAME       the window to picture: main\n"
    "  --hosts-dir DIR     the folder of the hosts file instead of /etc\n"
    "  --shared-dir DIR    the shared data folder instead of /var/lib/lodestar\n"
    "  --user-dir DIR      the user data folder instead of ~/.config/lodestar\n"
    "  --runtime-dir DIR   where the single-instance sockets live instead of $XDG_RUNTIME_DIR\n"
    "  --enable-hosts      enable a disabled hosts file, flush the DNS caches and end (what\n"
    "                      Lodestar runs as administrator when it ends with the file disabled)\n"
    "\n"
    "A second start hands its switches to the running Lodestar and brings it to the front.\n";

bool ParseAppOptions(std::vector<std::string> AWords, TAppOptions& AOptions, std::string& error) {
    // A failure in the folder options ends parsing with the error that call set.
    if (!TakeDataFolderOptions(AWords, AOptions.Folders, error)) return false;
    // Each valued option name is paired with the field its value goes into.
    const std::pair<const char*, std::string*> valued[] = {
        {"--screenshot", &AOptions.Screenshot}, {"--window", &AOptions.Window}, {"--runtime-dir", &AOptions.RuntimeDir}};
    bool windowGiven = false;
    for (std::size_t i = 0; i < AWords.size(); ++i) {
        const std::string& word = AWords[i];
        if (word == "--help") {
            AOptions.Help = true;
            continue;
        }
        if (word == kEnableHostsOption) {
            AOptions.EnableHosts = true;
            continue;
        }
        std::string* target = nullptr;
        for (const auto& [name, field] : valued)
            if (word == name) target = field;
        // Unknown words, switches such as -s included, are passed on unchanged.
        if (!target) {
            AOptions.Arguments.push_back(word);
            continue;
        }
        // The value is simply the next word, so "--screenshot --help" sets Screenshot to "--help";
        // a missing or empty next word is refused.
        if (i + 1 >= AWords.size() || AWords[i + 1].empty()) {
            error = "option " + word + " needs a value";
            return false;
        }
        // Window starts as "main", so emptiness cannot show whether it was given; std::exchange
        // returns the flag's old value and sets it, so "--window main --window main" fails on the
        // second. The other two count as given once they are non-empty.
        const bool given = target == &AOptions.Window ? std::exchange(windowGiven, true) : !target->empty();
        if (given) {
            error = "option " + word + " is given twice";
            return false;
        }
        *target = AWords[++i];
    }
    return true;
}

}  // namespace lodestar
