#pragma once
// The options of the program itself, taken out of its arguments before the command-line
// switches of the start-up modes are read: help, pictures of the windows, and the folders a test
// or a sandbox points the program at (explicit words, so they hold for root too).

#include <string>
#include <vector>

#include "settings/DataFolderOptions.h"

namespace lodestar {

struct TAppOptions {
    bool Help = false;
    bool EnableHosts = false;    // --enable-hosts: enable the hosts file and end (run as root on exit)
    std::string Screenshot;      // --screenshot FILE
    std::string Window = "main"; // --window NAME
    TDataFolderOptions Folders;     // --hosts-dir, --shared-dir, --user-dir
    std::string RuntimeDir;      // --runtime-dir DIR: where the instance sockets live
    std::vector<std::string> Arguments;  // everything else, for the start-up switches
};

// False with `error` for an option without its value or given twice.
bool ParseAppOptions(std::vector<std::string> AWords, TAppOptions& AOptions, std::string& error);

extern const char* const kAppHelp;

}  // namespace lodestar
