// update: one cycle of the configured sources through the update manager and the installer;
// why: where a host name of the hosts file came from, or why it is not there.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include "core/HostsFileReader.h"
#include "ctl/CtlCommand.h"
#include "ctl/CtlUpdateFailure.h"
#include "ctl/LodestarCtl.h"
#include "lib/base/TextUtils.h"
#include "settings/DataFolderOptions.h"
#include "updater/InstallRecord.h"
#include "updater/UpdateInstallerCompanion.h"

namespace lodestar {
namespace {

// The folder options that update and why both list in their help.
#define LODESTAR_INSTALL_FOLDERS_HELP                                                         \
    "  --shared-dir DIR     the shared data folder (update.cfg, the cache, the install record)\n" \
    "  --user-dir DIR       the user data folder\n"                                           \
    "  --hosts-dir DIR      the folder that holds the hosts file\n"

// One cycle at a time on a shared folder: the lock goes with the process, however it ends.
class TCycleLock {
  public:
    // The lock file's name is appended straight to AFolder, so AFolder must end with a path
    // separator. A failed create_directories is not reported here; the open that follows fails and
    // records the cause. O_CLOEXEC keeps the descriptor out of any programs started later.
    explicit TCycleLock(const std::string& AFolder) {
        std::error_code error;
        std::filesystem::create_directories(AFolder, error);
        FFd = ::open((AFolder + "update.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (FFd < 0) {
            FError = std::error_code(errno, std::generic_category());
            return;
        }
        // A non-blocking exclusive flock. EWOULDBLOCK means another process holds the lock, which
        // leaves Error empty; any other failure is recorded. The lock is released when the
        // descriptor is closed, in the destructor or at process exit.
        FLocked = ::flock(FFd, LOCK_EX | LOCK_NB) == 0;
        if (!FLocked && errno != EWOULDBLOCK) FError = std::error_code(errno, std::generic_category());
    }
    ~TCycleLock() {
        if (FFd >= 0) ::close(FFd);
    }
    TCycleLock(const TCycleLock&) = delete;
    TCycleLock& operator=(const TCycleLock&) = delete;

    bool Locked() const { return FLocked; }
    // Why the lock could not even be tried; none when another process holds it.
    std::error_code Error() const { return FError; }

  private:
    // -1 until open succeeds; the destructor closes only a valid descriptor.
    int FFd = -1;
    bool FLocked = false;
    std::error_code FError;
};

// Filled from the update command's words in RunUpdate.
struct TUpdateArguments {
    bool CheckOnly = false;
    bool AcceptShrink = false;
    int Mode = -1;  // the manager's DefaultAction for this run; -1: as configured
};

int RunUpdate(const TCtlCommand& ACommand, const TCtlContext& AContext, const TDataFolderOptions& folders,
              std::vector<std::string>& words) {
    // Each word must be --check-only, --accept-shrink, or --mode followed by merge (Mode 1) or
    // replace (Mode 0). Anything else, including --mode with no valid value after it, is a usage
    // error.
    TUpdateArguments arguments;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "--check-only") {
            arguments.CheckOnly = true;
        } else if (words[i] == "--accept-shrink") {
            arguments.AcceptShrink = true;
        } else if (words[i] == "--mode" && i + 1 < words.size() && (words[i + 1] == "merge" || words[i + 1] == "replace")) {
            arguments.Mode = words[++i] == "merge" ? 1 : 0;
        } else {
            return CtlUsageError(ACommand, words[i] == "--mode" ? "--mode takes merge or replace" : "unexpected \"" + words[i] + "\"",
                                 AContext.Err);
        }
    }
    const std::string program = "lodestarctl update: ";
    const auto factory = MakeFactoryForFolders(folders, AContext.Platform);
    const std::string hostsFile = factory->GetHostsFile()->HostsFile();
    // Writability is checked before the cycle starts, so an unwritable hosts file fails before any
    // download; a check-only run skips this check.
    if (!arguments.CheckOnly && !MayWriteHostsFile(*factory->Platform().FileAccess, hostsFile)) {
        AContext.Err << program << hostsFile << ": " << InstallErrorText(kInstallHostsNotWritable) << '\n';
        return cecInputOutput;
    }
    const auto dispatcher = std::make_shared<TQueueDispatcher>();
    // The installer is given the queue dispatcher and a command-line confirmation prompt.
    THostsUpdateInstaller& installer = GetHostsUpdateInstaller(
        *factory, {.Dispatcher = dispatcher, .Prompt = std::make_shared<TCommandConfirmation>()});
    TUpdateManager& manager = GetUpdateManager(*factory, {});
    if (manager.CountSelected() == 0) {
        AContext.Err << program << "no source is selected\n";
        return cecInputOutput;
    }
    if (!arguments.CheckOnly && manager.UserMode()) {
        AContext.Err << program << "the shared update data may not be changed here (user mode)\n";
        return cecInputOutput;
    }
    // In user mode nothing shared is written, so no lock is needed (and the folder may not
    // even allow one).
    std::optional<TCycleLock> lock;
    // emplace builds the lock inside the optional, so the lock is held until RunUpdate returns.
    // Error tells a lock that could not be tried apart from one held by another update.
    if (!manager.UserMode() && !lock.emplace(factory->Folders().SharedData).Locked()) {
        if (lock->Error())
            AContext.Err << program << factory->Folders().SharedData << "update.lock: " << lock->Error().message() << '\n';
        else
            AContext.Err << program << "another update runs on " << factory->Folders().SharedData << '\n';
        return cecInputOutput;
    }
    // The mode of this run only: a process killed at any moment leaves the configured one.
    if (arguments.Mode >= 0) installer.SetNextMode(arguments.Mode);
    // In a check-only run the cycle is stopped once updates are found, so nothing is downloaded or
    // installed.
    if (arguments.CheckOnly)
        manager.OnUpdatesAvailable = [](TUpdateManager&, TUpdatesAvailableAction& AAction) { AAction = uaaStop; };
    // Every source's ID is passed, so any shrunken list is installed instead of held back.
    if (arguments.AcceptShrink) {
        std::vector<TGuid> all;
        for (const auto& source : manager) all.push_back(source->ID());
        installer.AcceptShrink(std::move(all));
    }

    // What became of each source, where it was not the plain outcome.
    std::map<const TUpdateSource*, std::string> outcome;
    // These are set by the observers during the cycle and read by the per-source report after it.
    std::uint32_t installError = 0;
    bool saved = false;
    bool saveFailed = false;
    bool heldBack = false;
    auto cycle = std::make_shared<TUpdateManagerObserver>();
    // A failure for a source the manager cannot find is not recorded.
    const auto failed = [&](TUpdateManager& AManager, const TReportUpdateFailure& AReport) {
        if (const TUpdateSource* source = AManager.FindUpdate(AReport.UpdateSource))
            outcome[source] = "failed: " + CtlUpdateFailureText(AReport);
    };
    cycle->OnCheckError = failed;
    cycle->OnDownloadError = failed;
    manager.AddObserver(cycle);
    auto install = std::make_shared<TUpdateInstallerObserver>();
    install->OnError = [&](THostsUpdateInstaller&, std::uint32_t ACode) { installError = ACode; };
    install->OnInstallUpdateFailed = [&](THostsUpdateInstaller&, TUpdateSource& ASource, std::uint32_t ACode) {
        // A shrunken list is reported as held back rather than failed, and raises the hint printed
        // after the report.
        if (ACode == kInstallShrunk) heldBack = true;
        outcome[&ASource] = ACode == kInstallShrunk ? "held back" : std::string("failed: ") + InstallErrorText(ACode);
    };
    install->OnInstallUpdateActionSuccess = [&](THostsUpdateInstaller&, THostsUpdateInstallerAction AAction) {
        if (AAction == uiaSaveToDisk) saved = true;
    };
    // Only a failed save to disk changes the result; other failed installer actions are printed as
    // warnings.
    install->OnInstallUpdateActionFailed = [&](THostsUpdateInstaller&, THostsUpdateInstallerAction AAction) {
        if (AAction == uiaSaveToDisk) saveFailed = true;
        if (AAction != uiaSaveToDisk)
            AContext.Err << program << "warning: " << InstallActionText(AAction) << " failed\n";
    };
    installer.AddObserver(install);

    // The loop runs the dispatcher until the manager's UserData reads zero, waking at least once a
    // minute. A cycle that did not start is not waited for.
    const bool started = manager.CheckForUpdates(kUpdateByUser, true);
    while (started && manager.UserData() != 0)
        dispatcher->RunUntil([&] { return manager.UserData() == 0; }, std::chrono::minutes(1));
    // The observers capture locals by reference, so they are removed before the report and the
    // config save.
    installer.RemoveObserver(install);
    manager.RemoveObserver(cycle);
    manager.SaveConfig();

    // A cycle that never started counts as a failure for the exit code.
    bool anyFailed = !started;
    bool anyNew = false;
    // Only selected sources are reported, each by the first case that applies: a recorded failure;
    // in a check-only run, new or up to date; the install diff of a saved install, for example
    // "installed +120 -3"; a new update that was not installed, with the reason; otherwise up to
    // date.
    for (const auto& item : manager) {
        const TUpdateSource& source = *item;
        if (!source.Selected()) continue;
        std::string line;
        if (const auto found = outcome.find(&source); found != outcome.end()) {
            line = found->second;
            anyFailed = true;
        } else if (arguments.CheckOnly) {
            anyNew = anyNew || source.NewUpdateExists();
            line = source.NewUpdateExists() ? "new version " + source.LastModified().Text : "up to date";
        } else if (const auto diff = std::find_if(installer.LastInstall().begin(), installer.LastInstall().end(),
                                                  [&](const TSourceInstallDiff& ADiff) { return ADiff.Id == source.ID(); });
                   saved && diff != installer.LastInstall().end()) {
            line = "installed +" + std::to_string(diff->Added) + " -" + std::to_string(diff->Removed);
        } else if (source.NewUpdateExists()) {
            line = std::string("failed: ") +
                   (saveFailed ? "the hosts file could not be written" : installError ? InstallErrorText(installError) : "not installed");
            anyFailed = true;
        } else {
            line = "up to date";
        }
        AContext.Err << source.Name() << ": " << line << '\n';
    }
    if (heldBack)
        AContext.Err << program << "a list with under half the names of its last install is held back; "
                                   "--accept-shrink takes it\n";
    // A hosts file that could not be read or written gives cecInputOutput (exit 3) before any
    // source failure (exit 4) is considered. anyNew is set only in check-only runs, so only those
    // can end with cecFindings.
    if (saveFailed || installError == kInstallHostsUnreadable || installError == kInstallHostsNotWritable)
        return cecInputOutput;
    if (anyFailed) return cecSourceFailed;
    return anyNew ? cecFindings : cecSuccess;
}

// The active entry that holds the name, if any.
const THostsLine* EntryOf(const THostsItemList& AHosts, std::string_view AName) {
    for (const THostsLine* line : AHosts) {
        if (!line->IsEntry() || line->IsComment()) continue;
        for (const THostName* name : line->HostNames())
            if (AsciiLower(name->GetHost()) == AName) return line;
    }
    return nullptr;
}

int RunWhy(const TCtlCommand& ACommand, const TCtlContext& AContext, const TDataFolderOptions& folders,
           std::vector<std::string>& words) {
    // Exactly one word, which must not be empty or start with '-'.
    if (words.size() != 1 || words[0].empty() || words[0][0] == '-')
        return CtlUsageError(ACommand, "give exactly one host NAME", AContext.Err);
    // Lowercased so that the lookup ignores ASCII case; the replies still print the name as it was
    // given.
    const std::string name = AsciiLower(words[0]);
    const auto factory = MakeFactoryForFolders(folders, AContext.Platform);
    const std::string hostsFile = factory->GetHostsFile()->HostsFile();
    THostsItemList hosts;
    THostsFileDefaultReader reader(&hosts);
    if (!reader.LoadFromFile(hostsFile)) {
        AContext.Err << "lodestarctl why: " << hostsFile << ": cannot be read\n";
        return cecInputOutput;
    }
    int result = cecSuccess;
    if (const THostsLine* entry = EntryOf(hosts, name)) {
        AContext.Out << words[0] << ": in the hosts file (" << entry->GetIPAddr()->GetIP() << ")\n";
    } else {
        // The exclusion list is read only when the name is not in the hosts file; its rules are
        // tried in order, and the first match is the one reported.
        const IExclusionListPtr rules = factory->CreateExclusionList(true);
        if (!rules) {
            AContext.Err << "lodestarctl why: the stored exclusion list in " << factory->Folders().SharedData
                         << " cannot be read\n";
            return cecInputOutput;
        }
        int rule = 0;
        while (rule < rules->Count() && !rules->Match(rule, name)) ++rule;
        if (rule < rules->Count()) {
            AContext.Out << words[0] << ": excluded by rule " << rules->GetItems(rule)->AsString() << '\n';
        } else {
            AContext.Out << words[0] << ": not in the hosts file\n";
            // Neither in the file nor excluded: cecFindings, which the help gives as exit code 1.
            result = cecFindings;
        }
    }
    // The sources come from the install record of the shared folder. They are listed whether or
    // not the name is in the hosts file now.
    const TInstallRecord record(factory->Folders().SharedData);
    for (const auto& source : GetUpdateManager(*factory, {})) {
        const auto names = record.InstalledNames(source->ID());
        if (names && names->Contains(name))
            AContext.Out << "  source: " << source->Name() << ' ' << source->ID().ToString() << '\n';
    }
    // The hosts file counts as changed when its path, size or modification time differs from the
    // last install's record, or when it can no longer be stamped.
    const auto last = record.LastInstalledFile();
    const auto now = StampOfFile(hostsFile);
    if (last && (last->first != hostsFile || !now || now->Size != last->second.Size ||
                 now->ModifiedNs != last->second.ModifiedNs))
        AContext.Err << "lodestarctl why: note: the hosts file changed since the last install\n";
    return result;
}

}  // namespace

// Both commands go through WithDataFolders, so the folder options are handled before RunUpdate or
// RunWhy sees the remaining words.
std::vector<TCtlCommand> InstallCommands() {
    return {
        WithDataFolders(
            {"update", "update [--check-only] [--mode merge|replace] [--accept-shrink] [folders]",
             "check the selected sources, download what changed and install it into the hosts file",
             "  --check-only         only check: nothing is downloaded or written (exit code 1 when updates exist)\n"
             "  --mode M             merge into the hosts file, or replace it by the sources (this run only)\n"
             "  --accept-shrink      install lists that hold under half the names of their last install\n"
             LODESTAR_INSTALL_FOLDERS_HELP
             "One line per selected source on stderr. Exit code 3: the hosts file could not be read or written\n"
             "(checked before any download), or another update runs; 4: a source failed or was held back.\n",
             {}},
            RunUpdate),
        WithDataFolders(
            {"why", "why NAME [folders]", "tell whether NAME is in the hosts file, and which sources delivered it",
             LODESTAR_INSTALL_FOLDERS_HELP "Exit code 1: NAME is not in the hosts file.\n", {}},
            RunWhy),
    };
}

}  // namespace lodestar
