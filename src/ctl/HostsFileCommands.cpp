/*
 * Builds the count, scan, dedup, optimize and normalize commands. When a command runs, it parses
 * its own words against the options it allows and passes the result, with the output streams and
 * platform, to its run function in a THostsFileContext. Dedup, optimize and normalize go through
 * Rewrite, which loads the file, changes the list and saves it in place or to -o. Count waits on a
 * queue dispatcher for an asynchronous counter, and scan only reads and reports.
 */
#include <functional>
#include <memory>

#include "core/HostnameCounter.h"
#include "core/HostsScanner.h"
#include "ctl/CtlArguments.h"
#include "ctl/CtlCommand.h"
#include "ctl/CtlHostsFile.h"
#include "ctl/LodestarCtl.h"
#include "lib/tasks/TaskDispatcher.h"

namespace lodestar {
namespace {

// What a hosts file command works with: its parsed arguments beside the common context.
struct THostsFileContext {
    const TCtlArguments& Arguments;
    std::ostream& Out;
    std::ostream& Err;
    const TPlatform& Platform;
};

// The process ends soon after a command, and taking a million-line list apart line by line costs
// a tenth of the command: the last list is left for the end of the process to take back at once.
// It stays reachable, so leak checkers do not count it.
void KeepUntilExit(std::unique_ptr<THostsItemList> hosts) {
    // The holder is allocated once and never freed, so the list it holds is never destroyed. Each
    // call replaces the list from the previous call, which frees that earlier list.
    static auto* last = new std::unique_ptr<THostsItemList>;
    *last = std::move(hosts);
}

// Loads the file, changes the list, and writes it where the arguments say.
int Rewrite(const THostsFileContext& context, THostsItemListMode mode,
            const std::function<void(THostsItemList&)>& change) {
    // The list lives on the heap and is handed to KeepUntilExit before loading, so the `hosts`
    // reference stays valid afterwards, even on the early return.
    auto kept = std::make_unique<THostsItemList>(mode);
    THostsItemList& hosts = *kept;
    KeepUntilExit(std::move(kept));
    if (!LoadCtlHostsFile(context.Arguments.File, hosts, context.Platform, context.Err))
        return cecInputOutput;
    change(hosts);
    const bool inPlace = context.Arguments.Output.empty();
    const std::string& target = inPlace ? context.Arguments.File : context.Arguments.Output;
    // A FILE.bak is kept only when FILE itself is rewritten; an -o target never gets one, whatever
    // --no-backup says.
    const bool backup = inPlace && context.Arguments.Backup;
    return SaveCtlHostsFile(target, hosts, backup, context.Platform, context.Err) ? cecSuccess
                                                                                  : cecInputOutput;
}

int Count(const THostsFileContext& context) {
    // The counter's callbacks are delivered through this queue, so they run on this thread inside
    // RunUntil, and the locals captured by reference are still alive then.
    auto dispatcher = std::make_shared<TQueueDispatcher>();
    THostnameCounter counter(dispatcher, context.Platform.FileAccess);
    bool done = false;
    int exitCode = cecSuccess;
    counter.SetOnResult([&](IHostnameCounter&, std::int64_t count) {
        context.Out << count << '\n';
        done = true;
    });
    counter.SetOnError([&](IHostnameCounter&, THostnameCounterError error) {
        // Indexed by the error's value, so the order of these texts follows the values of
        // THostnameCounterError.
        static constexpr const char* kReasons[] = {"cannot be read as a hosts file", "counting was cancelled",
                                                   "no such file", "permission denied"};
        context.Err << "lodestarctl: " << context.Arguments.File << ": " << kReasons[error] << '\n';
        exitCode = cecInputOutput;
        done = true;
    });
    // When Count refuses to start, no callback will come, so the command returns at once.
    // Otherwise the dispatcher runs in slices of up to a second until one of the two callbacks
    // sets done.
    if (!counter.Count(context.Arguments.File)) return cecInputOutput;
    while (!done) dispatcher->RunUntil([&] { return done; }, std::chrono::seconds(1));
    return exitCode;
}

// Returns null for any other action, and Scan then prints no suggestion for that finding.
const char* ActionText(THostsErrorAction action) {
    switch (action) {
        case heaComment:
            return "comment it out";
        case heaDelete:
            return "delete it";
        case heaChange:
            return "change it to: ";
        default:
            return nullptr;
    }
}

int Scan(const THostsFileContext& context) {
    // Broken lines stay as they were read, so that each finding shows the text of the file.
    THostsItemList hosts(hlmFix);
    if (!LoadCtlHostsFile(context.Arguments.File, hosts, context.Platform, context.Err))
        return cecInputOutput;
    THostsScanner scanner(&hosts, heaIgnore, {});
    scanner.Scan();
    for (const auto& report : scanner.GetReports()) {
        const THostsLine& line = *report->GetItem();
        context.Out << context.Arguments.File << ':' << line.GetLineNumber() << ": "
                    << (line.HasErrors() ? "broken line" : "possible hijack") << ": "
                    << line.GetOriginalLine();
        if (const char* action = ActionText(report->GetFix())) {
            context.Out << " (suggested: " << action
                        << (report->GetFix() == heaChange ? report->GetNewLine() : "") << ')';
        }
        context.Out << '\n';
    }
    // The summary goes to Err, so Out holds only the finding lines and can be read one per line.
    context.Err << scanner.GetReports().size() << " findings: " << scanner.GetErrorsCount()
                << " broken lines, " << scanner.GetHijacksCount() << " possible hijacks\n";
    // cecFindings when there is at least one finding, which the help text gives as exit code 1.
    return scanner.GetReports().empty() ? cecSuccess : cecFindings;
}

int Dedup(const THostsFileContext& context) {
    int removed = 0;
    const int result =
        Rewrite(context, hlmNormal, [&](THostsItemList& hosts) { removed = hosts.DeleteDuplicates(); });
    if (result == cecSuccess) context.Err << removed << " duplicate host names removed\n";
    return result;
}

int Optimize(const THostsFileContext& context) {
    return Rewrite(context, hlmNormal, [&](THostsItemList& hosts) {
        hosts.Optimize(context.Arguments.RemoveComments, context.Arguments.PerLine);
    });
}

int Normalize(const THostsFileContext& context) {
    // No change at all: loading and saving alone rewrite the file in the standard line layout.
    return Rewrite(context, hlmNormal, [](THostsItemList&) {});
}

#define LODESTAR_OUTPUT_HELP                                                   \
    "  -o, --output OUT   write the result to OUT instead of back to FILE\n" \
    "  --no-backup        when writing back to FILE, keep no FILE.bak\n"
// Adjacent string literals join, so these macros splice their lines into a command's options text.
#define LODESTAR_PER_LINE_HELP "  -n, --per-line N   host names per line, 1 to 9 (default 9)\n"

// The command as it runs: its own words parsed into the options it allows.
TCtlCommand HostsFileCommand(const char* AName, const char* AUsage, const char* ASummary, const char* AOptions,
                             unsigned AAllowed, int (*ARun)(const THostsFileContext&)) {
    // Run starts empty, and the lambda captures this copy of the command before Run is assigned,
    // only so that CtlUsageError can print its usage.
    TCtlCommand command{AName, AUsage, ASummary, AOptions, {}};
    command.Run = [command, AAllowed, ARun](const TCtlContext& context) {
        std::string error;
        // Words are parsed each time the command runs, against the option flags in AAllowed; words
        // that fail to parse give a usage error instead of a run.
        const auto arguments = ParseCtlArguments(context.Words, AAllowed, error);
        if (!arguments) return CtlUsageError(command, error, context.Err);
        return ARun({*arguments, context.Out, context.Err, context.Platform});
    };
    return command;
}

}  // namespace

// count and scan allow no options (0); the three rewriting commands all allow -o and --no-backup.
std::vector<TCtlCommand> HostsFileCommands() {
    return {
        HostsFileCommand("count", "count FILE", "print how many host names FILE's enabled entries name", "", 0,
                         Count),
        HostsFileCommand("scan", "scan FILE",
                         "report broken lines and possible hijacks, one per line (exit code 1 when there are any)",
                         "", 0, Scan),
        HostsFileCommand("dedup", "dedup FILE [-o OUT] [--no-backup]", "delete duplicate host names",
                         LODESTAR_OUTPUT_HELP, coOutput | coNoBackup, Dedup),
        HostsFileCommand("optimize", "optimize FILE [-n N] [--remove-comments] [-o OUT] [--no-backup]",
                         "pack the host names of each address onto as few lines as possible",
                         LODESTAR_PER_LINE_HELP "  --remove-comments  drop every comment while rearranging\n"
                             LODESTAR_OUTPUT_HELP,
                         coOutput | coNoBackup | coPerLine | coRemoveComments, Optimize),
        HostsFileCommand("normalize", "normalize FILE [-o OUT] [--no-backup]",
                         "read FILE and write it back in the standard line layout", LODESTAR_OUTPUT_HELP,
                         coOutput | coNoBackup, Normalize),
    };
}

}  // namespace lodestar
