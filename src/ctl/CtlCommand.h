#pragma once
// One lodestarctl command: its name, its help and what it runs. Commands come in groups, one
// source file each, so that a group adds its commands without touching the others.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace lodestar {

struct TDataFolderOptions;

struct TCtlContext {
    const std::vector<std::string>& Words;  // the words after the command's name
    std::ostream& Out;
    std::ostream& Err;
    const TPlatform& Platform;
};

struct TCtlCommand {
    const char* Name;
    const char* Usage;    // the command line after "lodestarctl ", for usage messages
    const char* Summary;  // one line for the overview
    const char* Options;  // the options' help, shown by "COMMAND --help"; may be empty
    // Parses the words itself: a bad command line is cecUsage, with its message on Err.
    std::function<int(const TCtlContext&)> Run;
};

// Prints "lodestarctl NAME: ERROR" and the command's usage on `err`; returns cecUsage.
int CtlUsageError(const TCtlCommand& ACommand, const std::string& AError, std::ostream& err);

// The command with a Run that first takes the data folder options out of its words (a bad one is
// its usage error), then gives ARun the folders and the words left: for commands on configured data.
using TCtlDataRun = int (*)(const TCtlCommand&, const TCtlContext&, const TDataFolderOptions&,
                            std::vector<std::string>&);
TCtlCommand WithDataFolders(TCtlCommand ACommand, TCtlDataRun ARun);

// The groups.
std::vector<TCtlCommand> HostsFileCommands();  // count, scan, dedup, optimize, normalize
std::vector<TCtlCommand> MergeCommands();      // merge, exclusions import
std::vector<TCtlCommand> BackupCommands();     // backup, backups, restore
std::vector<TCtlCommand> SystemCommands();     // flush-dns, doctor
std::vector<TCtlCommand> UpdaterCommands();    // sources, check
std::vector<TCtlCommand> InstallCommands();    // update, why
std::vector<TCtlCommand> ImportCommands();     // import

}  // namespace lodestar
