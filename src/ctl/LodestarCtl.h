#pragma once
// lodestarctl: hosts file chores from scripts and servers, through the same model and safe
// writer as the program. It works only on the files it is given.

#include <ostream>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace lodestar {

// Exit codes, for scripts.
enum TCtlExitCode : int {
    cecSuccess = 0,
    cecFindings = 1,     // "scan" found something
    cecUsage = 2,        // bad command line
    cecInputOutput = 3,  // a file could not be read or written
    cecSourceFailed = 4,  // "update": a source failed or was held back
};

// Runs one command line (without the program name); messages go to `out` and `err`.
int RunLodestarCtl(const std::vector<std::string>& AArguments, std::ostream& out, std::ostream& err,
                   const TPlatform& APlatform);

}  // namespace lodestar
