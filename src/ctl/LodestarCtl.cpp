#include "ctl/LodestarCtl.h"

#include <functional>
#include <memory>

#include "core/HostnameCounter.h"
#include "core/HostsDuplicates.h"
#include "core/HostsScanner.h"
#include "ctl/CtlArguments.h"
#include "ctl/CtlHostsFile.h"
#include "lib/tasks/TaskDispatcher.h"

namespace lodestar {
namespace {

struct TCtlContext {
    const TCtlArguments& Arguments;
    std::ostream& Out;
    std::ostream& Err;
    const TPlatform& Platform;
};

struct TCtlCommand {
    const char* Name;
    const char* Usage;
    const char* Summary;
    unsigned Options;
    std::function<int(const TCtlContext&)> Run;
};

constexpr const char* kOutputHelp =
    "  -o, --output OUT   write the result to OUT instead of back to FILE\n"
    "  --no-backup        when writing back to FILE, keep no FILE.bak\n";

// Loads the file, changes the list, and writes it where the arguments say.
int Rewrite(const TCtlContext& context, THostsItemListMode mode,
            const std::function<void(THostsItemList&)>& change) {
    THostsItemList hosts(mode);
    if (!LoadCtlHostsFile(context.Arguments.File, hosts, context.Platform, context.Err))
        return cecInputOutput;
    change(hosts);
    const bool inPlace = context.Arguments.Output.empty();
    const std::string& target = inPlace ? context.Arguments.File : context.Arguments.Output;
    const bool backup = inPlace && context.Arguments.Backup;
    return SaveCtlHostsFile(target, hosts, backup, context.Platform, context.Err) ? cecSuccess
                                                                                  : cecInputOutput;
}

int Count(const TCtlContext& context) {
    auto dispatcher = std::make_shared<TQueueDispatcher>();
    THostnameCounter counter(dispatcher, context.Platform.FileAccess);
    bool done = false;
    int exitCode = cecSuccess;
    counter.SetOnResult([&](IHostnameCounter&, std::int64_t count) {
        context.Out << count << '\n';
        done = true;
    });
    counter.SetOnError([&](IHostnameCounter&, THostnameCounterError error) {
        static constexpr const char* kReasons[] = {"cannot be read as a hosts file", "counting was cancelled",
                                                   "no such file", "permission denied"};
        context.Err << "lodestarctl: " << context.Arguments.File << ": " << kReasons[error] << '\n';
        exitCode = cecInputOutput;
        done = true;
    });
    if (!counter.Count(context.Arguments.File)) return cecInputOutput;
    while (!done) dispatcher->RunUntil([&] { return done; }, std::chrono::seconds(1));
    return exitCode;
}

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

int Scan(const TCtlContext& context) {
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
    context.Err << scanner.GetReports().size() << " findings: " << scanner.GetErrorsCount()
                << " broken lines, " << scanner.GetHijacksCount() << " possible hijacks\n";
    return scanner.GetReports().empty() ? cecSuccess : cecFindings;
}

int Dedup(const TCtlContext& context) {
    int removed = 0;
    const int result = Rewrite(context, hlmNormal, [&](THostsItemList& hosts) {
        int duplicates = 0;
        removed = hosts.GenerateDuplicateHostNamesReport(duplicates)->DeleteDuplicates();
    });
    if (result == cecSuccess) context.Err << removed << " duplicate host names removed\n";
    return result;
}

int Optimize(const TCtlContext& context) {
    return Rewrite(context, hlmNormal, [&](THostsItemList& hosts) {
        hosts.Optimize(context.Arguments.RemoveComments, context.Arguments.PerLine);
    });
}

int Normalize(const TCtlContext& context) {
    return Rewrite(context, hlmNormal, [](THostsItemList&) {});
}

const std::vector<TCtlCommand>& Commands() {
    static const std::vector<TCtlCommand> commands = {
        {"count", "count FILE", "print how many host names FILE's enabled entries name", 0, Count},
        {"scan", "scan FILE",
         "report broken lines and possible hijacks, one per line (exit code 1 when there are any)", 0, Scan},
        {"dedup", "dedup FILE [-o OUT] [--no-backup]", "delete duplicate host names", coOutput | coNoBackup,
         Dedup},
        {"optimize", "optimize FILE [-n N] [--remove-comments] [-o OUT] [--no-backup]",
         "pack the host names of each address onto as few lines as possible",
         coOutput | coNoBackup | coPerLine | coRemoveComments, Optimize},
        {"normalize", "normalize FILE [-o OUT] [--no-backup]",
         "read FILE and write it back in the standard line layout", coOutput | coNoBackup, Normalize},
    };
    return commands;
}

void PrintOverview(std::ostream& out) {
    out << "usage: lodestarctl COMMAND FILE [options]\n"
           "Manages hosts files from scripts; it changes only the files it is given.\n\ncommands:\n";
    for (const TCtlCommand& command : Commands())
        out << "  " << command.Name << "\t" << command.Summary << '\n';
    out << "\nlodestarctl COMMAND --help tells more. Exit codes: 0 done, 1 scan found something,\n"
           "2 bad command line, 3 a file could not be read or written.\n";
}

void PrintCommandHelp(const TCtlCommand& command, std::ostream& out) {
    out << "usage: lodestarctl " << command.Usage << "\n" << command.Summary << ".\n";
    if (command.Options == 0) return;
    out << "\noptions:\n";
    if (command.Options & coPerLine) out << "  -n, --per-line N   host names per line, 1 to 9 (default 9)\n";
    if (command.Options & coRemoveComments)
        out << "  --remove-comments  drop every comment while rearranging\n";
    out << kOutputHelp;
}

}  // namespace

int RunLodestarCtl(const std::vector<std::string>& AArguments, std::ostream& out, std::ostream& err,
                   const TPlatform& APlatform) {
    if (AArguments.empty()) {
        PrintOverview(err);
        return cecUsage;
    }
    const std::string& name = AArguments.front();
    if (name == "-h" || name == "--help" || name == "help") {
        PrintOverview(out);
        return cecSuccess;
    }
    for (const TCtlCommand& command : Commands()) {
        if (name != command.Name) continue;
        std::string error;
        const auto arguments =
            ParseCtlArguments({AArguments.begin() + 1, AArguments.end()}, command.Options, error);
        if (!arguments) {
            err << "lodestarctl " << command.Name << ": " << error << "\nusage: lodestarctl " << command.Usage
                << '\n';
            return cecUsage;
        }
        if (arguments->Help) {
            PrintCommandHelp(command, out);
            return cecSuccess;
        }
        return command.Run({*arguments, out, err, APlatform});
    }
    err << "lodestarctl: unknown command \"" << name << "\"\n";
    PrintOverview(err);
    return cecUsage;
}

}  // namespace lodestar
