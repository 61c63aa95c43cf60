/*
 * Runs one lodestarctl command line. The first word picks a command from the table that Commands()
 * builds once, and the remaining words go to that command's Run, unless a help option appears
 * before any "--". Commands() joins the groups in a fixed order. That order is the order of the
 * overview, and lookup takes the first command whose name matches. WithDataFolders wraps a command
 * so that its folder options are parsed out before its own run sees the other words. Usage errors
 * print the command's usage line and give exit code 2.
 */
#include "ctl/LodestarCtl.h"

#include <algorithm>

#include "ctl/CtlCommand.h"
#include "settings/DataFolderOptions.h"

namespace lodestar {
namespace {

const std::vector<TCtlCommand>& Commands() {
    // The table is built on the first call, so each group's factory function runs once; later
    // calls return the same vector.
    static const std::vector<TCtlCommand> commands = [] {
        std::vector<TCtlCommand> all;
        for (auto group : {HostsFileCommands, MergeCommands, BackupCommands, SystemCommands, UpdaterCommands,
                           InstallCommands, ImportCommands}) {
            auto commands = group();
            all.insert(all.end(), commands.begin(), commands.end());
        }
        return all;
    }();
    return commands;
}

void PrintOverview(std::ostream& out) {
    out << "usage: lodestarctl COMMAND [arguments]\n"
           "Manages hosts files from scripts; it changes only the files it is given.\n\ncommands:\n";
    for (const TCtlCommand& command : Commands())
        out << "  " << command.Name << "\t" << command.Summary << '\n';
    out << "\nlodestarctl COMMAND --help tells more. Exit codes: 0 done, 1 scan found something,\n"
           "2 bad command line, 3 a file could not be read or written.\n";
}

void PrintCommandHelp(const TCtlCommand& command, std::ostream& out) {
    out << "usage: lodestarctl " << command.Usage << "\n" << command.Summary << ".\n";
    // If the options text starts with a zero character it is empty, and no options section is
    // printed.
    if (*command.Options) out << "\noptions:\n" << command.Options;
}

bool WantsHelp(const std::vector<std::string>& words) {
    // Only words before a "--" count, so a "--help" after "--" goes to the command as an ordinary
    // word.
    const auto end = std::find(words.begin(), words.end(), "--");
    return std::any_of(words.begin(), end, [](const std::string& word) { return word == "-h" || word == "--help"; });
}

}  // namespace

int CtlUsageError(const TCtlCommand& ACommand, const std::string& AError, std::ostream& err) {
    err << "lodestarctl " << ACommand.Name << ": " << AError << "\nusage: lodestarctl " << ACommand.Usage << '\n';
    return cecUsage;
}

TCtlCommand WithDataFolders(TCtlCommand ACommand, TCtlDataRun ARun) {
    // The lambda captures a copy of the command taken before Run is replaced, so usage errors show
    // that command's name and usage line.
    ACommand.Run = [command = ACommand, ARun](const TCtlContext& AContext) {
        // This is a copy of the words because TakeDataFolderOptions is handed it, and what remains
        // of it goes to ARun.
        std::vector<std::string> words = AContext.Words;
        TDataFolderOptions folders;
        std::string error;
        if (!TakeDataFolderOptions(words, folders, error)) return CtlUsageError(command, error, AContext.Err);
        return ARun(command, AContext, folders, words);
    };
    return ACommand;
}

int RunLodestarCtl(const std::vector<std::string>& AArguments, std::ostream& out, std::ostream& err,
                   const TPlatform& APlatform) {
    // With no arguments at all, the overview goes to err and the result is a usage error, exit
    // code 2.
    if (AArguments.empty()) {
        PrintOverview(err);
        return cecUsage;
    }
    const std::string& name = AArguments.front();
    if (name == "-h" || name == "--help" || name == "help") {
        PrintOverview(out);
        return cecSuccess;
    }
    const std::vector<std::string> words(AArguments.begin() + 1, AArguments.end());
    for (const TCtlCommand& command : Commands()) {
        if (name != command.Name) continue;
        if (WantsHelp(words)) {
            PrintCommandHelp(command, out);
            return cecSuccess;
        }
        // The context holds the words after the command name, both streams and the platform; the
        // command's return value becomes the exit code.
        return command.Run({words, out, err, APlatform});
    }
    // A name that no command matches is a usage error, and the overview goes to err.
    err << "lodestarctl: unknown command \"" << name << "\"\n";
    PrintOverview(err);
    return cecUsage;
}

}  // namespace lodestar
