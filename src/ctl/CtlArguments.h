#pragma once
// The command line of one lodestarctl command: the file, and the options the command allows.

#include <optional>
#include <string>
#include <vector>

namespace lodestar {

enum TCtlOption : unsigned {
    coOutput = 1,          // -o, --output OUT
    coPerLine = 2,         // -n, --per-line N
    coRemoveComments = 4,  // --remove-comments
    coNoBackup = 8,        // --no-backup
};

struct TCtlArguments {
    std::string File;
    std::string Output;  // empty: write back to File
    int PerLine = 9;
    bool RemoveComments = false;
    bool Backup = true;
};

// Reads the arguments after the command's name; nothing, with `error` set, when they are off.
std::optional<TCtlArguments> ParseCtlArguments(const std::vector<std::string>& AArguments, unsigned AAllowed,
                                               std::string& error);

}  // namespace lodestar
