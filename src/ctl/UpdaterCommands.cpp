// lodestarctl sources and check: the update sources of the configured data folders, listed,
// imported, exported, selected, and checked once without installing anything.

#include <fstream>
#include <sstream>

#include "ctl/CtlCommand.h"
#include "ctl/CtlStopSignals.h"
#include "ctl/CtlUpdateFailure.h"
#include "ctl/LodestarCtl.h"
#include "lib/base/AtomicFile.h"
#include "lib/net/UrlComponents.h"
#include "settings/DataFolderOptions.h"
#include "updater/UpdateCatalogue.h"
#include "updater/UpdateSourceImporter.h"
#include "updater/UpdaterHelper.h"

namespace lodestar {
namespace {

// The macro expands to string literals, so adjacent-literal joining splices the folder option
// lines into both commands' options text.
#define LODESTAR_FOLDERS_HELP                                                     \
    "  --shared-dir DIR   the shared data folder (update.cfg and the cache)\n"    \
    "  --user-dir DIR     the user data folder\n"                                 \
    "  --hosts-dir DIR    the folder of the hosts file (decides user mode)\n"

// The usage line for sources, shared by its usage errors and its help.
const char* const kSourcesUsage =
    "sources [import FILE [--select] | export [-o FILE] | select ID... | unselect ID...] [folders]";

// Empty fields are shown as "-", so no TAB-separated column is ever blank.
std::string Field(std::string_view AText) {
    return AText.empty() ? "-" : std::string(AText);
}

// The address with its password, if any, hidden.
std::string ShownUrl(const TUpdateSource& ASource) {
    // A local source's URL is returned unchanged. For any other source the URL is rebuilt only
    // when it holds a password, which is replaced by "***"; otherwise the original text is kept as
    // it is.
    if (ASource.IsLocal()) return ASource.URL();
    const auto url = CreateUrlComponents(ASource.URL());
    std::string shown = ASource.URL();
    if (!url->Password().empty()) {
        url->SetPassword("***");
        url->GetUrl(shown);
    }
    return shown;
}

// A source belongs to the catalogue when its ID matches an entry of OfficialUpdateSources().
bool IsCatalogue(const TUpdateSource& ASource) {
    for (const auto& entry : OfficialUpdateSources())
        if (entry.ID == ASource.ID()) return true;
    return false;
}

// Joins the names of the set flags with commas, in this fixed order; a source that is selected and
// local gives "selected,local", and none gives "-".
std::string Flags(const TUpdateSource& ASource) {
    std::string flags;
    const std::pair<bool, const char*> all[] = {
        {ASource.UseUpdate(), "selected"},         {ASource.Hide(), "hidden"},
        {ASource.IsLocal(), "local"},              {IsCatalogue(ASource), "catalogue"},
        {ASource.Installed(), "installed"},        {ASource.NewRemoteUpdateExists(), "remote-update"},
        {ASource.NewCachedUpdateExists(), "cached-update"},
    };
    for (const auto& [set, name] : all) {
        if (!set) continue;
        if (!flags.empty()) flags += ',';
        flags += name;
    }
    return Field(flags);
}

// Prints one TAB-separated line per source, starting with its index, in the column order the help
// text names.
void List(const TUpdateManager& AManager, std::ostream& AOut) {
    for (int i = 0; i < AManager.Count(); ++i) {
        const TUpdateSource& source = *AManager.GetSources(i);
        AOut << i << '\t' << source.ID().ToString() << '\t' << Flags(source) << '\t' << Field(source.Name()) << '\t'
             << Field(ShownUrl(source)) << '\t' << Field(source.LastModified().Text) << '\t'
             << Field(source.CacheLastModified().Text) << '\t' << Field(source.LastUpdate().Text) << '\t'
             << Field(source.CheckETag()) << '\n';
    }
}

// Saves the changed list; the outcome as an exit code.
int Save(TUpdateManager& AManager, std::ostream& AErr) {
    // On failure the message names the user update file in user mode and the shared update file
    // otherwise.
    if (AManager.SaveConfig()) return cecSuccess;
    AErr << "lodestarctl sources: cannot write " << (AManager.UserMode() ? AManager.UserUpdateFile() : AManager.UpdateFile())
         << '\n';
    return cecInputOutput;
}

int RunSources(const TCtlCommand& ACommand, const TCtlContext& AContext, const TDataFolderOptions& folders,
               std::vector<std::string>& words) {
    // The first word is the action and is removed, so the checks below see only its arguments.
    const std::string action = words.empty() ? "" : words.front();
    if (!words.empty()) words.erase(words.begin());

    // Checks the words before anything is loaded.
    bool select = false;
    std::string file;
    // Every action's words are checked before the factory and the update manager are made, so a
    // bad command line loads nothing.
    if (action.empty()) {
        if (!words.empty()) return CtlUsageError(ACommand, "unexpected \"" + words.front() + "\"", AContext.Err);
    } else if (action == "import") {
        // --select may appear anywhere. The first other word is the file, and a second one is an
        // error.
        for (const std::string& word : words) {
            if (word == "--select") select = true;
            else if (file.empty()) file = word;
            else return CtlUsageError(ACommand, "unexpected \"" + word + "\"", AContext.Err);
        }
        if (file.empty()) return CtlUsageError(ACommand, "import needs a FILE", AContext.Err);
    } else if (action == "export") {
        // export accepts either no words or exactly "-o FILE".
        if (words.size() == 2 && words[0] == "-o") file = words[1];
        else if (!words.empty()) return CtlUsageError(ACommand, "export takes only -o FILE", AContext.Err);
    } else if (action == "select" || action == "unselect") {
        if (words.empty()) return CtlUsageError(ACommand, action + " needs at least one ID", AContext.Err);
    } else {
        return CtlUsageError(ACommand, "unknown action \"" + action + "\"", AContext.Err);
    }

    // Listing and exporting also run in user mode; the changing actions are stopped further down.
    auto factory = MakeFactoryForFolders(folders, AContext.Platform);
    TUpdateManager& manager = GetUpdateManager(*factory, {});
    if (action.empty()) {
        List(manager, AContext.Out);
        return cecSuccess;
    }
    if (action == "export") {
        std::ostringstream document;
        // A failed export gives exit code 3 and prints no message here.
        if (!manager.ExportSources(document, false, false)) return cecInputOutput;
        if (file.empty()) {
            AContext.Out << document.str();
            return cecSuccess;
        }
        std::error_code writeError;
        // With -o the document is written to the file atomically; on failure the error code's
        // message is printed.
        if (WriteFileAtomically(file, document.str(), writeError)) return cecSuccess;
        AContext.Err << "lodestarctl sources: cannot write " << file << ": " << writeError.message() << '\n';
        return cecInputOutput;
    }
    // All IDs are resolved before anything changes. One unparsable or unknown ID fails the command
    // with exit code 2, and no source is changed.
    std::vector<TUpdateSource*> chosen;
    if (action == "select" || action == "unselect") {
        for (const std::string& word : words) {
            const auto id = TGuid::Parse(word);
            TUpdateSource* source = id ? manager.FindUpdate(*id) : nullptr;
            if (!source) return CtlUsageError(ACommand, "no source with the ID \"" + word + "\"", AContext.Err);
            chosen.push_back(source);
        }
    }
    // User mode refuses import, select and unselect with exit code 3. This check comes after the
    // ID check, so an unknown ID still gives exit code 2.
    if (manager.UserMode()) {
        AContext.Err << "lodestarctl sources: the shared update sources may not be changed here (user mode)\n";
        return cecInputOutput;
    }
    if (action == "import") {
        std::ifstream stream(file, std::ios::binary);
        if (!stream) {
            AContext.Err << "lodestarctl sources: " << file << ": Import failed.\n";
            return cecInputOutput;
        }
        TUpdateSourceImporter importer(&manager, nullptr);
        // New sources are added and existing sources get updated info; with --select the new ones
        // are also selected.
        TUpdateSourceImporterOptions options{usioImportNewSources, usioUpdateExistingSourcesInfo};
        if (select) options.Include(usioSelectNewSources);
        importer.SetOptions(options);
        // A failed import stops before the save, so the stored list stays as it was.
        if (!importer.Import(stream)) {
            AContext.Err << "lodestarctl sources: " << file << ": Import interrupted. No sources found.\n";
            return cecInputOutput;
        }
    }
    // select sets UseUpdate to true and unselect to false. For import, chosen is empty, so only
    // the save runs.
    for (TUpdateSource* source : chosen) source->SetUseUpdate(action == "select");
    return Save(manager, AContext.Err);
}

int RunCheck(const TCtlCommand& ACommand, const TCtlContext& AContext, const TDataFolderOptions& folders,
             std::vector<std::string>& words) {
    // Any word other than --download is a usage error.
    bool download = false;
    for (const std::string& word : words) {
        if (word == "--download") download = true;
        else return CtlUsageError(ACommand, "unexpected \"" + word + "\"", AContext.Err);
    }

    auto factory = MakeFactoryForFolders(folders, AContext.Platform);
    // The dispatcher is driven from the loop below on this thread while the check runs.
    auto dispatcher = std::make_shared<TQueueDispatcher>();
    // Without --download the decision is to stop; with it the helper's rule, the command its answer.
    TUpdateManager& manager =
        GetUpdateManager(*factory, {.Dispatcher = dispatcher, .Prompt = std::make_shared<TCommandConfirmation>()});
    // Without --download, every updates-available decision is answered with uaaStop, so nothing is
    // downloaded.
    if (!download) manager.OnUpdatesAvailable = [](TUpdateManager&, TUpdatesAvailableAction& AAction) { AAction = uaaStop; };
    int downloadsTried = 0;
    int downloadsFailed = 0;
    auto observer = std::make_shared<TUpdateManagerObserver>();
    // A failure is printed only if the manager can still find the source by the reported ID.
    const auto reportFailure = [&](TUpdateManager& AManager, const TReportUpdateFailure& AReport) {
        if (const TUpdateSource* source = AManager.FindUpdate(AReport.UpdateSource))
            AContext.Err << "lodestarctl check: " << source->Name() << ": " << CtlUpdateFailureText(AReport) << '\n';
    };
    observer->OnCheckError = reportFailure;
    // downloadsTried and downloadsFailed are counted to decide whether every started download
    // failed.
    observer->OnDownloadStarted = [&](TUpdateManager&, TUpdateSource&) { ++downloadsTried; };
    observer->OnDownloadError = [&](TUpdateManager& AManager, const TReportUpdateFailure& AReport) {
        ++downloadsFailed;
        reportFailure(AManager, AReport);
    };
    bool checked = false;
    // checked takes the outcome of the manager's check each time a check ends.
    observer->OnCheckEnd = [&](TUpdateManager& AManager) { checked = AManager.CheckSucceeded(); };
    manager.AddObserver(observer);

    // With no source selected, the command gives exit code 3 before any check starts.
    if (manager.CountSelected() == 0) {
        AContext.Err << "lodestarctl check: no source is selected\n";
        return cecInputOutput;
    }
    bool cancelled = false;
    {
        // The stop signals are held only for this block, while the check runs.
        TCtlStopSignals signals;
        if (!manager.CheckForUpdates(kUpdateByUser, true)) return cecInputOutput;
        // The dispatcher runs in slices of up to 200 ms while UserData() is nonzero. When a stop
        // is requested and the manager is not already cancelling, Cancel is called, and the loop
        // goes on until UserData() reads zero.
        while (manager.UserData() != 0) {
            dispatcher->RunUntil([&] { return manager.UserData() == 0 || (CtlStopRequested() && !manager.Canceling()); },
                                 std::chrono::milliseconds(200));
            if (CtlStopRequested() && !manager.Canceling()) manager.Cancel();
        }
        cancelled = manager.Canceled();
    }
    // The observer captures local variables by reference, so it is removed before they go out of
    // scope.
    manager.RemoveObserver(observer);
    // The configuration is saved even after a cancel or a failed check.
    const bool saved = manager.SaveConfig();

    bool listed = false;
    // Lists each selected source that has a new update, as its ID, a TAB and its name, on out.
    for (const auto& source : manager) {
        if (!source->Selected() || !source->NewUpdateExists()) continue;
        AContext.Out << source->ID().ToString() << '\t' << source->Name() << '\n';
        listed = true;
    }
    if (cancelled) AContext.Err << "lodestarctl check: cancelled\n";
    if (!saved) AContext.Err << "lodestarctl check: cannot write " << manager.UpdateFile() << '\n';
    // Exit code 3 also when every started download failed: 2 tried and 2 failed gives 3, while 2
    // tried and 1 failed does not.
    if (!checked || cancelled || !saved || (downloadsTried > 0 && downloadsFailed == downloadsTried))
        return cecInputOutput;
    // When any source was listed, the exit code is 1, cecFindings.
    return listed ? cecFindings : cecSuccess;
}

}  // namespace

// Returns sources and then check, both wrapped so their folder options are parsed first.
std::vector<TCtlCommand> UpdaterCommands() {
    return {
        WithDataFolders(
            {"sources", kSourcesUsage,
             "list the update sources (TAB-separated: index, ID, flags, name, URL, lmod, cflm, lupd, ETag), "
             "or change them",
             "  import FILE [--select]  add the sources of an exported list (--select: select the new ones)\n"
             "  export [-o FILE]        write the sources as JSON (to standard output without -o)\n"
             "  select ID...            select sources for updates; unselect ID... the reverse\n" LODESTAR_FOLDERS_HELP
             "In user mode nothing changes (exit code 3).\n",
             {}},
            RunSources),
        WithDataFolders(
            {"check", "check [--download] [folders]",
             "check the selected sources once and list those with new updates (exit code 1 when there are any)",
             "  --download         download what changed into the cache (nothing is installed)\n" LODESTAR_FOLDERS_HELP
             "Exit code 3: nothing selected, no check succeeded, cancelled, update.cfg not saved, or every "
             "download failed.\n",
             {}},
            RunCheck),
    };
}

}  // namespace lodestar
