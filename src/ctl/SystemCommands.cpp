// Commands about the system around the hosts file: flushing the caches in front of it, and the
// troubleshooting report.

#include <exception>
#include <filesystem>

#include "core/HostsFileManager.h"
#include "ctl/CtlCommand.h"
#include "ctl/LodestarCtl.h"
#include "platform/linux/LinuxPlatform.h"
#include "settings/DataFolderOptions.h"
#include "system/SystemReporter.h"
#include "system/TroubleshootChecks.h"

namespace lodestar {
namespace {

// Allows what the real checks allow, except creating or writing files: the report only looks.
class TLookOnlyFileAccess final : public IFileAccess {
  public:
    // Wraps the real access checks and keeps a shared reference to them.
    explicit TLookOnlyFileAccess(std::shared_ptr<IFileAccess> real) : FReal(std::move(real)) {}
    // Creating in a folder and writing a file are always refused; every other check gets the
    // wrapped access's answer.
    bool IsAllowed(const std::string& path, TAccessCheck check) const override {
        if (check == TAccessCheck::acCreateInFolder || check == TAccessCheck::acWriteFile) return false;
        return FReal->IsAllowed(path, check);
    }

  private:
    std::shared_ptr<IFileAccess> FReal;
};

// The hosts file manager writes the stock file when it finds no hosts file at all; the doctor
// changes nothing, so then it looks through an access check that allows no writing.
std::shared_ptr<THostsFileManager> LookAtHostsFile(TPlatform platform) {
    // The platform is taken by value, so replacing its FileAccess affects only this manager. The
    // look-only wrapper is used only when neither the enabled nor the disabled file exists. An
    // error from exists counts as not existing.
    const std::string folder = platform.HostsLocation->HostsFolder();
    const THostsFileNames& names = platform.HostsLocation->FileNames();
    std::error_code error;
    if (!std::filesystem::exists(folder + names.Enabled, error) && !std::filesystem::exists(folder + names.Disabled, error))
        platform.FileAccess = std::make_shared<TLookOnlyFileAccess>(platform.FileAccess);
    return std::make_shared<THostsFileManager>(std::move(platform));
}

// Prints each line of the text with two spaces in front. A trailing newline gives a last empty
// line: "a\nb\n" prints "  a", "  b" and "  ".
void PrintIndented(const std::string& text, std::ostream& out) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        out << "  " << text.substr(start, end == std::string::npos ? std::string::npos : end - start) << '\n';
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

// Runs after the folder options are removed, so the only word it accepts is a single --yaml.
int Doctor(const TCtlCommand& command, const TCtlContext& context, const TDataFolderOptions& folders,
           std::vector<std::string>& words) {
    bool yaml = false;
    for (const std::string& word : words) {
        // A second --yaml fails like any other word, because yaml is already set.
        if (word != "--yaml" || yaml) return CtlUsageError(command, "unexpected argument \"" + word + "\"", context.Err);
        yaml = true;
    }
    try {
        TPlatform platform = context.Platform;
        // --hosts-dir changes where the hosts file is looked for, on this copy of the platform
        // only.
        if (!folders.HostsDir.empty()) platform.HostsLocation = MakeLinuxHostsLocation(folders.HostsDir);
        auto hostsFile = LookAtHostsFile(platform);
        // The report records the command line as typed: the command name, then the original words,
        // folder options included.
        std::vector<std::string> arguments{command.Name};
        arguments.insert(arguments.end(), context.Words.begin(), context.Words.end());
        TSystemReportSources sources = SystemReportSourcesOfProcess(platform, hostsFile, arguments);
        const ISystemReportPtr report = TSystemReporter::CreateReport(sources, true);
        // In YAML mode only the report is printed, no troubleshooting checks run, and the exit
        // code is 0.
        if (yaml) {
            std::string text;
            TSystemReporter::CreateYamlExporter(report)->ExportReport(text);
            context.Out << text;
            return cecSuccess;
        }
        const TTroubleshootList issues = RunTroubleshootChecks(sources);
        bool serious = false;
        for (const ITroubleshootIssuePtr& issue : issues.Items()) {
            context.Out << TroubleshootTypeWord(issue->GetType()) << ' ' << issue->GetID() << ": " << issue->GetTitle()
                        << '\n';
            if (!issue->GetDescription().empty()) PrintIndented(issue->GetDescription(), context.Out);
            // Only errors and warnings make the exit code 1; issues of other types are printed
            // without affecting it.
            serious = serious || issue->GetType() == tstError || issue->GetType() == tstWarning;
        }
        if (issues.Count() == 0) context.Out << "No issues were found.\n";
        // A caption is printed each time the category changes. Starting from srcAny, the first
        // item gets a caption unless its own category is srcAny.
        TSystemReportCategory category = srcAny;
        for (const ISystemReportItemPtr& item : report->Items()) {
            if (item->GetCategory() != category) {
                category = item->GetCategory();
                context.Out << '\n' << SystemReportCategoryCaption(category) << '\n';
            }
            const std::string value = item->GetValue();
            // An empty value is shown as "-".
            context.Out << "  " << item->GetName() << ": " << (value.empty() ? "-" : value) << '\n';
        }
        return serious ? cecFindings : cecSuccess;
    } catch (const std::exception& failure) {
        context.Err << "lodestarctl doctor: the checks could not run: " << failure.what() << '\n';
        return cecInputOutput;
    }
}

int FlushDns(const TCtlCommand& command, const TCtlContext& context) {
    // flush-dns takes no arguments.
    if (!context.Words.empty()) return CtlUsageError(command, "unexpected argument \"" + context.Words.front() + "\"", context.Err);
    // A platform without a DNS cache flusher gives exit code 3.
    if (!context.Platform.DnsCacheFlusher) {
        context.Err << "lodestarctl flush-dns: this system offers no DNS cache flush\n";
        return cecInputOutput;
    }
    // Scripts cannot answer an authorisation prompt: a flush that needs one is refused.
    const TDnsCacheFlushResult result = context.Platform.DnsCacheFlusher->FlushDnsCaches(false);
    // Every line the flusher reports goes to out, whether or not the flush succeeded.
    for (const std::string& line : result.Lines()) context.Out << line << '\n';
    return result.Succeeded() ? cecSuccess : cecInputOutput;
}

}  // namespace

std::vector<TCtlCommand> SystemCommands() {
    // The command is a function-local static so its lambda can refer to flushDns by name; it is
    // built on the first call.
    static const TCtlCommand flushDns{
        "flush-dns", "flush-dns", "flush every DNS cache that runs (systemd-resolved, nscd, dnsmasq)", "",
        [](const TCtlContext& context) { return FlushDns(flushDns, context); }};
    // Returns flush-dns and then doctor, wrapped so that its folder options are parsed first.
    return {flushDns,
            WithDataFolders(
                {"doctor", "doctor [--yaml] [--hosts-dir DIR]",
                 "tell why names may not resolve as the hosts file says, and describe the system; changes nothing",
                 "  --yaml           print the system report as YAML, as bug reports carry it\n"
                 "  --hosts-dir DIR  the folder that holds the hosts file (default: the system's)\n"
                 "exit codes: 0 no error or warning, 1 errors or warnings found, 2 bad command line,\n"
                 "3 the checks could not run\n",
                 {}},
                Doctor)};
}

}  // namespace lodestar
