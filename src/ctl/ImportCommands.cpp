/*
 * Runs the import command. It parses the words, insists on --password-stdin when any FILE is
 * password-protected, and reads that password from the first line of standard input. It then
 * builds a factory for the data folders, loads the stored exclusion list and configures a
 * THostsFileImporter from the arguments. The import runs on a queue dispatcher while
 * TCtlStopSignals turns Ctrl+C and SIGTERM into a cancel. The success or error callback leaves its
 * result behind for the report. A successful write of the active hosts file (no -o) also resets
 * the update sources after a replace and flushes the DNS caches.
 */
#include <filesystem>
#include <iostream>

#include "ctl/CtlCommand.h"
#include "ctl/CtlHostsFile.h"
#include "ctl/CtlStopSignals.h"
#include "ctl/LodestarCtl.h"
#include "import/HostsFileImportWorker.h"
#include "import/HostsFileImporter.h"
#include "lib/archive/FileType.h"
#include "settings/DataFolderOptions.h"
#include "settings/HostsChangeFlush.h"
#include "updater/UpdaterHelper.h"

namespace lodestar {
namespace {

constexpr const char* kProgram = "lodestarctl import: ";

// Filled by ParseImportArguments; each flag is off unless its word appears.
struct TImportArguments {
    std::vector<std::string> Files;
    bool Merge = false;
    bool DeleteDuplicates = false;
    bool Optimize = false;
    bool PasswordStdin = false;
    std::string Output;
    std::string TemporaryFolder;
};

// Each word is either a known flag, an option that takes the next word, an unknown dash option (an
// error), or a FILE; a lone "-" counts as a FILE. For example, "a --merge -o out b" gives Files
// {a, b}, Merge and Output "out". A second -o or --temp-dir, or one with no word after it, fails.
bool ParseImportArguments(const std::vector<std::string>& words, TImportArguments& AArguments, std::string& AError) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--merge") {
            AArguments.Merge = true;
        } else if (word == "--dedup") {
            AArguments.DeleteDuplicates = true;
        } else if (word == "--optimize") {
            AArguments.Optimize = true;
        } else if (word == "--password-stdin") {
            AArguments.PasswordStdin = true;
        } else if (word == "-o") {
            if (i + 1 >= words.size() || !AArguments.Output.empty()) {
                AError = "-o takes one file, once";
                return false;
            }
            AArguments.Output = words[++i];
        } else if (word == "--temp-dir") {
            if (i + 1 >= words.size() || !AArguments.TemporaryFolder.empty()) {
                AError = "--temp-dir takes one folder, once";
                return false;
            }
            AArguments.TemporaryFolder = words[++i];
        } else if (word.starts_with("-") && word != "-") {
            AError = "unknown option " + word;
            return false;
        } else {
            AArguments.Files.push_back(word);
        }
    }
    // Every earlier error has already returned false, so AError can only be set here, when no FILE
    // was given.
    if (AArguments.Files.empty()) AError = "give at least one FILE";
    return AError.empty();
}

// The update sources' entries went with a replace of the hosts file: they count as not installed.
void ForgetInstalledSources(ILodestarFactory& AFactory, const std::shared_ptr<ITaskDispatcher>& ADispatcher,
                            std::ostream& err) {
    // Nothing is reset when no update was ever installed or the update file does not exist. The
    // error_code form of exists keeps a filesystem failure from throwing; such a failure counts as
    // not existing.
    TUpdateManager& manager = GetUpdateManager(AFactory, {.Dispatcher = ADispatcher});
    std::error_code error;
    if (!manager.UpdatesInstalled() || !std::filesystem::exists(manager.UpdateFile(), error)) return;
    manager.ResetInstalledFlags();
    // A config that cannot be saved only brings a warning: the import itself has already
    // succeeded.
    if (!manager.SaveConfig()) err << kProgram << "warning: " << manager.UpdateFile() << ": cannot be written\n";
}

// An incorrect password is reported by its own text alone. Other prepare failures append their
// reason after a space, and every other code puts its reason in parentheses, such as "text
// (reason)".
std::string ErrorText(const THostsFileImportError& AError) {
    if (AError.Code == himPrepareFailed && AError.Reason == kImportPasswordIncorrectText) return AError.Reason;
    std::string text = ImportErrorText(AError.Code);
    if (!AError.Reason.empty()) text += (AError.Code == himPrepareFailed ? " " : " (") + AError.Reason +
                                        (AError.Code == himPrepareFailed ? "" : ")");
    return text;
}

int Import(const TCtlCommand& ACommand, const TCtlContext& AContext, const TDataFolderOptions& AFolders,
           std::vector<std::string>& AWords) {
    TImportArguments arguments;
    std::string error;
    if (!ParseImportArguments(AWords, arguments, error)) return CtlUsageError(ACommand, error, AContext.Err);
    // Checked before anything is read from standard input, so a protected FILE without
    // --password-stdin is a usage error (exit 2) and nothing is touched.
    if (!arguments.PasswordStdin) {
        for (const std::string& file : arguments.Files) {
            if (DetectFileType(std::filesystem::path(file)) == TFileType::ftLzef)
                return CtlUsageError(ACommand, file + " is password-protected: give its password with --password-stdin",
                                     AContext.Err);
        }
    }
    std::string password;
    if (arguments.PasswordStdin) {
        // Only the first line is read; a trailing carriage return from CRLF input is dropped so it
        // does not become part of the password.
        std::getline(std::cin, password);
        if (!password.empty() && password.back() == '\r') password.pop_back();
    }

    const auto factory = MakeFactoryForFolders(AFolders, AContext.Platform);
    IExclusionListPtr exclusions = factory->CreateExclusionList(true);
    if (!exclusions) {
        // The password is wiped on this early return as well.
        WipeSecret(password);
        AContext.Err << kProgram << "the stored exclusion list in " << factory->Folders().SharedData
                     << " cannot be read\n";
        return cecInputOutput;
    }
    // No rules, no stage for them.
    if (exclusions->Count() == 0) exclusions = nullptr;
    const auto dispatcher = std::make_shared<TQueueDispatcher>();
    THostsFileImporter importer(*factory, dispatcher);
    importer.Merge(arguments.Merge).Optimize(arguments.Optimize).DeleteDuplicates(arguments.DeleteDuplicates);
    importer.SetPassword(std::move(password)).SetOutputFile(arguments.Output).SetTemporaryFolder(arguments.TemporaryFolder);
    // The password was moved into the importer; this wipes whatever the moved-from string still
    // holds.
    WipeSecret(password);
    std::optional<THostsFileImportSuccess> success;
    std::optional<THostsFileImportError> failure;
    // Each callback only stores its result; the report below looks at success first, then failure,
    // and treats neither as a cancel.
    importer.OnSucess = [&](THostsFileImporter&, const THostsFileImportSuccess& ASuccess) { success = ASuccess; };
    importer.OnError = [&](THostsFileImporter&, const THostsFileImportError& AError) { failure = AError; };
    importer.OnProgress = [&](THostsFileImporter&, const THostsFileImporterProgressReport& AReport) {
        AContext.Err << kProgram << ImportProgressText(AReport.Progress) << '\n';
    };
    {
        // The handlers are installed only for this block, and are restored before the outcome is
        // reported.
        TCtlStopSignals signals;
        // The stage is given the exclusion list through this getter; after the empty-list check
        // above it yields null when there are no rules.
        importer.Import(arguments.Files, [&exclusions] { return exclusions; });
        // Once cancelled, only the task's end is awaited: the request stays set, and waiting for
        // it would never deliver the end.
        bool cancelling = false;
        while (importer.IsImporting()) {
            // The handlers cannot wake the dispatcher: a short wait keeps Ctrl+C prompt.
            dispatcher->RunUntil([&] { return !importer.IsImporting() || (!cancelling && CtlStopRequested()); },
                                 std::chrono::milliseconds(10));
            // Cancel is issued only once; later passes of the loop only wait for the task to end.
            if (!cancelling && CtlStopRequested()) {
                importer.Cancel();
                cancelling = true;
            }
        }
    }
    if (success) {
        AContext.Err << kProgram << success->HostNames << " host names written to " << success->Target << '\n';
        // The warning is given with an empty error code, since the success report carries no
        // cause.
        if (success->BackupNotKept) WarnBackupNotKept(success->Target, {}, AContext.Err);
        // Only when the active hosts file itself was written. After a replace (no --merge) the
        // sources count as not installed, and the DNS caches are flushed with their outcome
        // printed line by line.
        if (arguments.Output.empty()) {
            if (!arguments.Merge) ForgetInstalledSources(*factory, dispatcher, AContext.Err);
            if (const auto flush = FlushAfterHostsChange(*factory, THostsChange::hcImported))
                for (const std::string& line : flush->Lines()) AContext.Err << "lodestarctl: " << line << '\n';
        }
        return cecSuccess;
    }
    if (failure) {
        AContext.Err << kProgram << (failure->FileName.empty() ? "" : failure->FileName + ": ") << ErrorText(*failure)
                     << '\n';
        // The applications listed as holding the hosts file are printed one per line under the
        // error.
        if (!failure->Holders.empty()) {
            AContext.Err << "  The following applications are using the hosts file:";
            for (const std::string& holder : failure->Holders) AContext.Err << "\n  - " << holder;
            AContext.Err << '\n';
        }
    } else {
        AContext.Err << kProgram << kImportCanceledText << '\n';
    }
    // A failure and a cancel both end with cecInputOutput, which the help text gives as exit code
    // 3.
    return cecInputOutput;
}

}  // namespace

// WithDataFolders adds the --shared-dir, --user-dir and --hosts-dir handling before Import
// receives the remaining words.
std::vector<TCtlCommand> ImportCommands() {
    return {WithDataFolders(
        {"import", "import FILE... [--merge] [--dedup] [--optimize] [--password-stdin] [-o OUT] [--temp-dir DIR] [folder options]",
        "replace the active hosts file with the entries of FILEs (text, ZIP or 7z with a hosts file, "
        "password-protected .ehf), or merge them into it; the stored exclusion list and the import settings apply",
        "  --merge            keep the current entries and add the new ones (duplicates are deleted)\n"
        "  --dedup            delete duplicate host names\n"
        "  --optimize         put up to 9 host names on a line\n"
        "  --password-stdin   read the password of password-protected FILEs from the first line of\n"
        "                     standard input (never from the command line)\n"
        "  -o OUT             write the result to OUT (replaced safely, no OUT.bak) and leave the hosts\n"
        "                     file alone; otherwise the active hosts file is written, keeping hosts.bak\n"
        "  --temp-dir DIR     make the private working folder in DIR (default: TMPDIR, /tmp for root)\n"
        "  --shared-dir DIR   the shared data folder (prefs.cfg, Exclusions)\n"
        "  --user-dir DIR     the user data folder\n"
        "  --hosts-dir DIR    the folder of the hosts file\n"
        "Standard error tells each stage as it begins.\n"
        "Exit 0: imported (standard error tells how many host names were written); 2: a bad command line;\n"
        "3: the import failed or was cancelled (Ctrl+C), and nothing was changed.\n",
         {}},
        Import)};
}

}  // namespace lodestar
