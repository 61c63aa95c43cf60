/*
 * Turns the hosts file's condition and the user settings into the TMainWindowState that the window
 * draws, and runs the window's commands against the factory's hosts file, settings and folders.
 * The constructor creates an entry for every menu item and button, then each command ends in
 * RefreshStatus, which recomputes the control states through UpdateCommandStates and reports to
 * the view through Changed. Counting goes through an IHostnameCounter whose callbacks write the
 * count text, and Run as Administrator starts a process that a polling timer watches. Shutdown
 * runs once: it stops the counter and timers and unregisters the change delegate before it saves
 * settings and may enable the hosts file again.
 */
#include "ui/MainWindowController.h"

#include <filesystem>
#include <iostream>
#include <utility>

#include "lib/base/TextUtils.h"
#include "lib/cmdline/VellCommandLine.h"
#include "platform/UserFiles.h"
#include "ui/BusyCursor.h"
#include "ui/ByteSize.h"
#include "ui/MainMenu.h"

namespace lodestar {
namespace {

using namespace std::chrono_literals;

// The method name under which the change delegate is registered; Shutdown removes it by owner, not
// by this name.
constexpr std::string_view kDelegateName = "HostsFileChanged";
// Joined to SharedData by plain concatenation in UpdaterMayBeUsed, so that folder string must
// already end with a separator for the check to reach the file inside it.
constexpr std::string_view kUpdateConfigFile = "update.cfg";
// How often WatchElevatedStart looks at the elevated process and the instance check, as handed to
// the timer's SetInterval.
constexpr int kElevationPollInterval = 250;
// pkexec's own exit codes: the user dismissed the password dialog, or polkit refused.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorized = 127;

// Every task message carries the program's title; without further arguments it is an information
// message with only an OK button.
TTaskMessageText Message(std::string instruction, std::string content = {},
                         TTaskMessageIcon icon = TTaskMessageIcon::tmiInformation,
                         TTaskMessageButtons buttons = TTaskMessageButtons::tmbOk) {
    return {.Title = "Lodestar", .Instruction = std::move(instruction), .Content = std::move(content), .Icon = icon,
            .Buttons = buttons};
}

// Neither part is escaped, so callers pass only action names and plain captions without quotes or
// angle brackets.
std::string Link(std::string_view target, std::string_view text) {
    return "<a href=\"" + std::string(target) + "\">" + std::string(text) + "</a>";
}

// The commands of windows and tools still to come, with the feature each one names.
constexpr std::pair<std::string_view, std::string_view> kNotAvailable[] = {
    {"ExportHosts1", "Export Hosts"},
    {"ScanHostsfile1", "Scan Hosts file"},
    {"FindDuplicates1", "Find Duplicates"},
    {"DeleteComments1", "Delete Comments"},
    {"N0to127", "Replace IP"},
    {"N127to0", "Replace IP"},
    {"Custom1", "Replace IP"},
    {"Optimize1", "Rearrange Hosts"},
    {"ExclusionList1", "Exclusion List"},
    {"ExcludeItemsFromHostsFile1", "Exclude Items Now"},
    {"CheckforUpdates1", "Check for Updates"},
    {"ManageSites1", "Manage Update Sources"},
    {"ImportHosts1", "Import Hosts"},
    {"FlushDNSCache1", "Flush DNS Cache"},
    {"DNSClientService1", "DNS Client Service"},
    {"AdditionalInformation1", "Troubleshooting Information"},
    {"ReportBug1", "Report Bug"},
    {"About2", "About Lodestar"},
    {"FileProperties1", "Properties"},
    {"InWindowsExplorer1", "Open Hosts Folder"},
    {"InCommandPrompt1", "Open Hosts Folder"},
    {"ResolveHostName2", "Resolve Hostname"},
    {"VisitWebsite1", "Visit Website"},
};

// Shown once their Parts exist.
constexpr std::string_view kHidden[] = {"Parapet1", "HelpTopics1", "WhatsNew1", "InPowershell1", "InTotalCommander1"};

// The controls that only a writable hosts file allows.
constexpr std::string_view kNeedWritable[] = {"ScanHostsfile1", "FindDuplicates1", "DeleteComments1",
                                              "Optimize1",      "ReplaceIP1",      "N0to127",
                                              "N127to0",        "Custom1",         "ExcludeItemsFromHostsFile1"};

// The buttons beside the menu items.
constexpr std::string_view kButtons[] = {"tbbEnable", "btEditor", "btBackupManager", "btOptions", "btRunAsAdmin"};

// The feature name for the not-available message when a tool window cannot be opened; a value
// outside the three cases gives an empty name.
std::string FeatureOfTool(TToolWindow window) {
    switch (window) {
        case TToolWindow::twEditor: return "Lodestar Editor";
        case TToolWindow::twBackupManager: return "Backup Manager";
        case TToolWindow::twPreferences: return "Preferences";
    }
    return {};
}

}  // namespace

// For example "Report Bug" gives "Report Bug is not available in this version.".
std::string NotAvailableText(std::string_view AFeature) {
    return std::string(AFeature) + " is not available in this version.";
}

// No view is attached yet, so the state built here is read by the window only once it calls
// State() after SetView.
TMainWindowController::TMainWindowController(ILodestarFactory& AFactory, TMainWindowSeams ASeams)
    : FFactory(AFactory), FSeams(std::move(ASeams)) {
    // operator[] default-constructs each entry, so every menu item and button exists in Controls
    // (enabled, visible, unchecked) before any command touches it.
    for (const auto& item : MainMenuItems()) FState.Controls[std::string(item.Name)];
    for (const auto name : kButtons) FState.Controls[std::string(name)];
    for (const auto name : kHidden) Control(name).Visible = false;

    auto& settings = FFactory.GetSettings();
    // WriteNothing skips every folder creation; only the user data folder is given an owner.
    if (!FSeams.WriteNothing) {
        const auto& folders = FFactory.Folders();
        CreateFolders(folders.SharedData, std::nullopt);
        CreateFolders(folders.UserData, folders.UserFilesOwner);
        CreateFolders(settings.Global().BackupFolder(), std::nullopt);
    }
    const auto& user = settings.User();
    // Either coordinate being non-negative restores both: (-1, 40) becomes a position, while (-1,
    // -1) leaves Position empty.
    if (user.MainWinPosX() >= 0 || user.MainWinPosY() >= 0)
        FState.Position = std::make_pair(user.MainWinPosX(), user.MainWinPosY());
    FState.StayOnTop = user.MainWinOnTop();

    // The delegate captures this, so it must be removed before the controller dies; Shutdown does
    // so and the destructor calls Shutdown. Each change refreshes the status and, when the
    // count-on-start setting is on, counts again.
    FFactory.GetHostsFileManager()->RegisterOnHostsFileChangeDelegate(
        {.Owner = this, .Method = std::string(kDelegateName), .Delegate = [this](IHostsFileManager&) {
             RefreshStatus();
             if (FFactory.GetSettings().User().EnableCountOnStart()) CountHostnames();
         }});
    // Changed does nothing here because FView is still null.
    UpdateCommandStates();
    ShowCountText();
}

// With no user assumed present, this run of Shutdown reports only to Diagnostics; it does nothing
// when Shutdown has already run.
TMainWindowController::~TMainWindowController() {
    Shutdown(false);
}

// Without a view, a state change is only seen at the next read of State().
void TMainWindowController::Changed() {
    if (FView) FView->StateChanged();
}

// The transparent std::less<> lets a string_view search the map without a temporary string; an
// unknown name is added with default state, so a misspelt name yields a new entry instead of an
// error.
TControlState& TMainWindowController::Control(std::string_view AName) {
    auto found = FState.Controls.find(AName);
    if (found == FState.Controls.end()) found = FState.Controls.emplace(std::string(AName), TControlState{}).first;
    return found->second;
}

bool TMainWindowController::HostsWritable() const {
    return FFactory.GetHostsFile()->GetFilePermissions().Contains(fpAllowWrite);
}

// Two stages, both required. When the enabled hosts file exists it must be readable and writable,
// otherwise its folder must be listable and allow creation; then update.cfg must be readable and
// writable, or, when absent, creatable in the shared folder. A failing exists() call counts as
// absent.
bool TMainWindowController::UpdaterMayBeUsed() const {
    const auto& access = *FFactory.Platform().FileAccess;
    const auto hostsFile = FFactory.GetHostsFile();
    const std::string enabled = hostsFile->EnabledHostsFilePath();
    std::error_code error;
    const bool hostsUsable = std::filesystem::exists(enabled, error)
                                 ? access.IsAllowed(enabled, TAccessCheck::acReadFile) &&
                                       access.IsAllowed(enabled, TAccessCheck::acWriteFile)
                                 : access.IsAllowed(hostsFile->GetHostsPath(), TAccessCheck::acListFolder) &&
                                       access.IsAllowed(hostsFile->GetHostsPath(), TAccessCheck::acCreateInFolder);
    if (!hostsUsable) return false;
    const std::string shared = FFactory.Folders().SharedData;
    const std::string config = shared + std::string(kUpdateConfigFile);
    if (!std::filesystem::exists(config, error)) return access.IsAllowed(shared, TAccessCheck::acCreateInFolder);
    return access.IsAllowed(config, TAccessCheck::acReadFile) && access.IsAllowed(config, TAccessCheck::acWriteFile);
}

// The hidden items are never made visible here; only RunasAdministrator1 has its visibility
// recomputed.
void TMainWindowController::UpdateCommandStates() {
    const auto hostsFile = FFactory.GetHostsFile();
    const bool writable = HostsWritable();
    const bool exists = hostsFile->GetHostsFileExists();
    for (const auto name : kNeedWritable) Control(name).Enabled = writable;
    const bool updater = UpdaterMayBeUsed();
    Control("CheckforUpdates1").Enabled = updater;
    // Importing needs both a writable hosts file and a usable updater.
    Control("ImportHosts1").Enabled = writable && updater;
    // The switch works whenever there is a file to switch and we may write it, also after a
    // time in which we could not.
    Control("tbbEnable").Enabled = writable && exists;
    Control("EnableHosts2").Enabled = writable && exists;
    Control("ExportHosts1").Enabled = exists;
    // Re-enabled by the counter's result and error callbacks.
    Control("CountHostnames1").Enabled = !Counting();
    // Elevation is offered only when the file cannot be written and this process is not already
    // elevated.
    const bool offerElevation = !writable && !FSeams.Elevation->IsElevated();
    Control("RunasAdministrator1").Visible = offerElevation;
    FState.RunAsAdminVisible = offerElevation;
    // While an elevated start is pending, these three stay disabled; EndElevatedStart re-enables
    // them after clearing FElevatedStart.
    for (const auto name : {"RunasAdministrator1", "btRunAsAdmin", "ManageSites1"})
        Control(name).Enabled = !Elevating();
}

// Command states come first so that every branch reports them. The missing-file branch also
// rewrites the count text and reports through ShowCountText; the other branch keeps the count text
// and reports itself.
void TMainWindowController::RefreshStatus() {
    const auto hostsFile = FFactory.GetHostsFile();
    UpdateCommandStates();
    if (!hostsFile->GetHostsFileExists()) {
        Control("EnableHosts2").Checked = false;
        FState.StatusText = "Hosts file not present.";
        FState.EnabledPicture = false;
        FState.EnableButtonHint = "Enable Hosts (Ctrl+H)";
        ShowCountText();
        return;
    }
    const bool enabled = hostsFile->GetEnabled();
    FState.EnabledPicture = enabled;
    FState.EnableButtonHint = enabled ? "Disable Hosts (Ctrl+H)" : "Enable Hosts (Ctrl+H)";
    FState.StatusText = enabled ? "Hosts file is enabled." : "Hosts file is disabled.";
    Control("EnableHosts2").Checked = enabled;
    Changed();
}

// FHostnamesCount below zero means no count is known: with the file present that reads as a load
// error with a retry link, without it as a link that creates the file. A count of 1234 is shown as
// FormatCount(1234).
void TMainWindowController::ShowCountText() {
    const bool exists = FFactory.GetHostsFile()->GetHostsFileExists();
    if (Counting()) {
        FState.CountText = "Counting...";
    } else if (FHostnamesCount < 0 && exists) {
        FState.CountText = "Unknown error loading hosts file (" + Link(kActionRefreshHostnameCount, "try again") + ")";
    } else if (FHostnamesCount < 0) {
        FState.CountText = Link(kActionCreateHostsFile, "Create hosts file");
    } else {
        FState.CountText = FormatCount(FHostnamesCount);
    }
    // The link to check for updates joins these texts once the updater is part of the window.
    Changed();
}

void TMainWindowController::ShowFileSize() {
    FState.FileSizeText =
        LocalByteSize(static_cast<std::int64_t>(FFactory.GetHostsFile()->GetFileSize()));
    Changed();
}

// Status first, then the user settings are saved, then either a count or "-" with the size alone;
// the tray menu is allowed only at the end.
void TMainWindowController::FinalizeInit() {
    RefreshStatus();
    SaveWindowPosition();
    if (FFactory.GetSettings().User().EnableCountOnStart()) {
        CountHostnames();
    } else {
        FState.CountText = "-";
        ShowFileSize();
    }
    FSubWindow.ShowTrayMenu = true;
}

void TMainWindowController::WindowShown() {
    // Does nothing when no dialog was asked for or a timer already exists.
    if (FShowDialog == lzmNone || FShowDialogTimer) return;
    FShowDialogTimer = FSeams.CreateTimer();
    FShowDialogTimer->SetInterval(1).OnTimer([this] {
        // Taking the request with exchange and disabling the timer makes it fire once; the tool
        // window opens from the timer callback, after WindowShown has returned, and only when its
        // button is enabled.
        const TLodestarShowDialog dialog = std::exchange(FShowDialog, lzmNone);
        FShowDialogTimer->SetEnabled(false);
        if (dialog == lzmBackupManager && Control("btBackupManager").Enabled)
            OpenToolWindow(TToolWindow::twBackupManager, {});
        else if (dialog == lzmLodestarEditor && Control("btEditor").Enabled)
            OpenToolWindow(TToolWindow::twEditor, {});
    });
    FShowDialogTimer->SetEnabled(true);
}

// Only stores the position in the settings; SaveWindowPosition writes it out.
void TMainWindowController::SetWindowPosition(int ALeft, int ATop) {
    auto& user = FFactory.GetSettings().User();
    user.SetMainWinPosX(ALeft);
    user.SetMainWinPosY(ATop);
}

std::ostream& TMainWindowController::Diagnostics() const {
    return FSeams.Diagnostics ? *FSeams.Diagnostics : std::cerr;
}

// Saves the whole general section of the user settings; a failure is only written to Diagnostics.
void TMainWindowController::SaveWindowPosition() {
    if (FSeams.WriteNothing) return;
    if (!FFactory.GetSettings().SaveUserSettings({TUserSettingsStorageSection::usssGeneral}))
        Diagnostics() << "lodestar: the user settings could not be saved in " << FFactory.Folders().UserData
                            << "\n";
}

// Several controls share one command, such as the menu item and the button that both switch the
// file. A name found neither here nor in kNotAvailable is ignored.
void TMainWindowController::Execute(std::string_view AName) {
    if (AName == "EnableHosts2" || AName == "tbbEnable") return EnableOrDisable();
    if (AName == "OpenHosts2" || AName == "btEditor") return OpenHostsForEditing();
    if (AName == "OpenHostswithTextEditor1") return OpenWithTextEditor();
    if (AName == "CountHostnames1") return CountHostnames();
    if (AName == "RunasAdministrator1" || AName == "btRunAsAdmin") return RunAsAdministrator();
    if (AName == "LodestarEditor1") return OpenToolWindow(TToolWindow::twEditor, {});
    if (AName == "ManageBackups1" || AName == "btBackupManager") return OpenToolWindow(TToolWindow::twBackupManager, {});
    if (AName == "Options1" || AName == "btOptions") return OpenToolWindow(TToolWindow::twPreferences, {});
    if (AName == "Exit1") {
        if (FView) FView->CloseWindow();
        return;
    }
    for (const auto& [name, feature] : kNotAvailable)
        if (name == AName) return NotAvailable(feature);
}

void TMainWindowController::NotAvailable(std::string_view AFeature) {
    // The guard on FSubWindow is held for as long as the message is shown.
    const TSubWindowGuard guard(FSubWindow, nullptr);
    FSeams.Messages->ShowTaskMessage(Message(NotAvailableText(AFeature)));
}

void TMainWindowController::Fail(std::string AInstruction, std::string AContent) {
    FSeams.Messages->ShowTaskMessage(Message(std::move(AInstruction), std::move(AContent), TTaskMessageIcon::tmiError));
}

// The inner scope ends the guard before NotAvailable takes its own. The status is refreshed
// afterwards whatever the result, as the tool window may have changed the file.
void TMainWindowController::OpenToolWindow(TToolWindow AWindow, std::string_view AFileName) {
    TToolWindowResult result;
    {
        const TSubWindowGuard guard(FSubWindow, nullptr);
        result = FSeams.Windows->Open(AWindow, std::string(AFileName));
    }
    if (result == TToolWindowResult::twrNotAvailable) NotAvailable(FeatureOfTool(AWindow));
    RefreshStatus();
}

void TMainWindowController::EnableOrDisable() {
    // The file may have become unwritable since the last refresh: the menu item, which toggled its
    // own check mark, and the buttons are brought back in step.
    if (!HostsWritable()) return RefreshStatus();
    const auto hostsFile = FFactory.GetHostsFile();
    std::error_code error;
    bool switched;
    {
        const TBusyCursor busy;
        // Any state other than hfsEnabled is switched to enabled.
        const THostsFileState target = hostsFile->GetState() == hfsEnabled ? hfsDisabled : hfsEnabled;
        switched = hostsFile->SetState(target, error, 3, 500ms);
    }
    if (switched) {
        // Replaces any earlier flush task held in FFlushTask.
        FFlushTask = StartFlushAfterHostsChange(FFactory, THostsChange::hcSwitched, FSeams.Dispatcher);
        return RefreshStatus();
    }
    // The content is empty when SetState set no error code.
    Fail("Operation failed.", error ? "Error message: " + error.message() : std::string());
    RefreshStatus();
}

// The built-in editor opens without enabling the file; the external editors first need an enabled
// file, and that takes the user's Yes.
void TMainWindowController::OpenHostsForEditing() {
    const auto& user = FFactory.GetSettings().User();
    if (user.UseCustomEditor() == TDefaultHostsEditor::dheBuiltIn)
        return OpenToolWindow(TToolWindow::twEditor, {});
    const auto hostsFile = FFactory.GetHostsFile();
    if (!hostsFile->GetEnabled()) {
        const auto answer = FSeams.Messages->ShowTaskMessage(
            Message("Lodestar is going to enable hosts file before launching the editor.\n\nContinue?", {},
                    TTaskMessageIcon::tmiQuestion, TTaskMessageButtons::tmbYesNo));
        if (answer != TTaskMessageResult::tmrYes) return;
        EnableOrDisable();
        // EnableOrDisable has already reported a failure, so here it only stops.
        if (!hostsFile->GetEnabled()) return;
    }
    if (user.UseCustomEditor() == TDefaultHostsEditor::dheTextEditor) return OpenWithTextEditor();
    const std::string file = hostsFile->HostsFile();
    std::string error;
    // The custom editor gets the hosts file as its single argument.
    if (!FSeams.Launcher->Start({user.CustomEditorPath(), file}, error))
        Fail("The editor could not be started.",
             "Editor: " + user.CustomEditorPath() + "\nFile: " + file + "\nReason: " + error);
}

void TMainWindowController::OpenWithTextEditor() {
    const std::string file = FFactory.GetHostsFile()->HostsFile();
    std::string error;
    if (!FSeams.Launcher->OpenWithDesktop(file, error))
        Fail("The text editor could not be started.", "File: " + file + "\nReason: " + error);
}

// The file size is refreshed on every call, even when a count is already running and the call goes
// no further.
void TMainWindowController::CountHostnames() {
    ShowFileSize();
    if (Counting()) return;
    // Reset before the start, so a missing file shows the create link and a failed count keeps -1.
    FHostnamesCount = -1;
    const auto hostsFile = FFactory.GetHostsFile();
    if (!hostsFile->GetHostsFileExists()) return ShowCountText();
    // The counter and its callbacks are made once and reused; the callbacks capture this and rely
    // on Shutdown to cancel and drop the counter.
    if (!FCounter) {
        FCounter = CreateHostnameCounter(FSeams.Dispatcher, FFactory.Platform().FileAccess);
        FCounter->SetOnResult([this](IHostnameCounter&, std::int64_t ACount) {
            Control("CountHostnames1").Enabled = true;
            // A negative result keeps -1, which ShowCountText turns into the error or create text.
            if (ACount >= 0) FHostnamesCount = ACount;
            ShowCountText();
        });
        FCounter->SetOnError([this](IHostnameCounter&, THostnameCounterError AError) {
            Control("CountHostnames1").Enabled = true;
            const std::string again = Link(kActionRefreshHostnameCount, "try again");
            switch (AError) {
                case hceCanceled: FState.CountText = "Cancelled (" + Link(kActionRefreshHostnameCount, "count") + ")"; break;
                case hceFileNotFound: FState.CountText = "File not found (" + again + ")"; break;
                case hceAccessDenied: FState.CountText = "Access denied (" + again + ")"; break;
                case hceGenericError: FState.CountText = "Unknown error loading hosts file (" + again + ")"; break;
            }
            Changed();
        });
    }
    if (FCounter->Count(hostsFile->HostsFile())) {
        Control("CountHostnames1").Enabled = false;
        FState.CountText = "Counting...";
        Changed();
    }
}

// Targets compare without ASCII case; an unknown target does nothing.
void TMainWindowController::OpenLink(std::string_view ATarget) {
    if (EqualsIgnoringAsciiCase(ATarget, kActionCheckForHostsUpdates)) return NotAvailable("Check for Updates");
    if (EqualsIgnoringAsciiCase(ATarget, kActionRefreshHostnameCount)) return CountHostnames();
    if (EqualsIgnoringAsciiCase(ATarget, kActionCreateHostsFile)) return CreateHostsFile();
}

void TMainWindowController::CreateHostsFile() {
    const auto hostsFile = FFactory.GetHostsFile();
    // Notifying the change also runs this controller's own delegate, which refreshes the status
    // and may start a count.
    if (FFactory.GetHostsFileManager()->RestoreOriginalHosts()) {
        FFlushTask = StartFlushAfterHostsChange(FFactory, THostsChange::hcSaved, FSeams.Dispatcher);
        FFactory.GetHostsFileManager()->NotifyHostsFileChange();
        return RefreshStatus();
    }
    // The reason depends on whether the hosts folder is read-only or the file write itself failed.
    Fail("Operation failed.", hostsFile->GetPathReadOnly()
                                  ? "Reason: Lodestar may not create files in " + hostsFile->GetHostsPath() + "."
                                  : "Reason: " + hostsFile->EnabledHostsFilePath() + " could not be written.");
    RefreshStatus();
}

void TMainWindowController::RunAsAdministrator() {
    // Elevating() also blocks a second start while the first is watched.
    if (Elevating()) return;
    std::string error;
    {
        const TBusyCursor busy;
        FElevatedStart = FSeams.Elevation->RunElevated({FSeams.ProgramPath}, error);
    }
    // A null process means the start failed; EndElevatedStart reports the error and re-enables the
    // controls.
    if (!FElevatedStart) return EndElevatedStart(error);
    UpdateCommandStates();
    Changed();
    // Neither pkexec nor the new instance may hold up the window: both are watched by a timer.
    FElevationTimer = FSeams.CreateTimer();
    FElevationTimer->SetInterval(kElevationPollInterval).OnTimer([this] { WatchElevatedStart(); }).SetEnabled(true);
}

// An answering administrator instance closes this window. The check is made again after the
// process has ended, so an instance that answers just as pkexec ends still closes it. Exit code
// 126 or 127 reads as refused authorisation, 1 as "exit code 1".
void TMainWindowController::WatchElevatedStart() {
    if (FSeams.Instances && FSeams.Instances->AdminInstanceAnswers()) {
        FElevationTimer->SetEnabled(false);
        if (FView) FView->CloseWindow();
        return;
    }
    int code = 0;
    if (!FElevatedStart->Ended(code)) return;
    FElevationTimer->SetEnabled(false);
    if (FSeams.Instances && FSeams.Instances->AdminInstanceAnswers()) {
        if (FView) FView->CloseWindow();
        return;
    }
    EndElevatedStart(code == kPkexecDismissed || code == kPkexecNotAuthorized
                         ? "The administrator's authorisation was not given."
                         : "Lodestar as administrator ended (exit code " + std::to_string(code) + ").");
}

void TMainWindowController::EndElevatedStart(const std::string& AReason) {
    // Cleared before the states are updated so that Elevating() is false and the elevation
    // controls come back enabled.
    FElevatedStart.reset();
    UpdateCommandStates();
    Changed();
    Fail("Lodestar could not be started as administrator.", AReason);
}

void TMainWindowController::HandleInstanceMessage(const TInstanceMessage& AMessage) {
    // A restore request only brings the window forward; its arguments are not read.
    if (AMessage.Restore) {
        if (FView) FView->ShowWindowFromRelay();
        return;
    }
    HandleRelay(AMessage.Arguments);
}

void TMainWindowController::HandleRelay(const std::vector<std::string>& AArguments) {
    // Relayed requests are dropped while a sub-window or modal window is open.
    if (FSubWindow.ShowingSubForm || (FView && FView->ModalWindowOpen())) return;
    std::string text;
    // Arguments are joined with single spaces without quoting: {"-d", "x"} becomes "-d x".
    for (const auto& argument : AArguments) text += (text.empty() ? "" : " ") + argument;
    const TShowRequest request = ParseRelayedShowRequest(text, FSeams.ProgramPath);
    if (request.Mode == lzmBackupManager) {
        if (Control("btBackupManager").Enabled) OpenToolWindow(TToolWindow::twBackupManager, {});
        return;
    }
    if (request.Mode == lzmLodestarEditor) {
        if (Control("btEditor").Enabled) OpenToolWindow(TToolWindow::twEditor, {});
        return;
    }
    TVellCommandLine commandLine("-", ":=");
    commandLine.SetCommandLine(FSeams.ProgramPath.empty() ? "lodestar" : FSeams.ProgramPath, text,
                               {TVellCommandLineOption::cloExcludeExeNameFromArgs});
    // Both switches may be given, and then both messages are shown in turn.
    if (commandLine.FindSwitch("d")) NotAvailable("Removing duplicates from the command line");
    if (commandLine.FindSwitch("b")) NotAvailable("Creating a backup from the command line");
}

void TMainWindowController::Shutdown(bool AUserPresent) {
    // exchange makes every later call return at once.
    if (std::exchange(FShutDown, true)) return;
    if (FCounter) FCounter->Cancel(true);
    FCounter.reset();
    FElevationTimer.reset();
    FShowDialogTimer.reset();
    // The timers, the counter and the delegate are removed first; even with WriteNothing set they
    // must not call into this object any more.
    FFactory.GetHostsFileManager()->UnregisterDelegates(this);
    if (FSeams.WriteNothing) return;
    SaveWindowPosition();
    const auto hostsFile = FFactory.GetHostsFile();
    // Nothing more is done when the setting is off, the file is missing, or it is already enabled.
    if (!FFactory.GetSettings().Global().EnableHostsOnExit() || !hostsFile->GetHostsFileExists() ||
        hostsFile->GetEnabled())
        return;
    // The flush is waited for here; its result is not checked.
    if (HostsWritable()) {
        std::error_code error;
        // The program ends: the flush is waited for here rather than left to the destructor.
        if (hostsFile->SetState(hfsEnabled, error)) FlushAfterHostsChange(FFactory, THostsChange::hcSwitched);
        return;
    }
    // Without the right to write it, the user may still enable it as administrator; else the
    // file stays off, and that is said rather than left silently.
    std::string reason = "Lodestar may not write " + hostsFile->GetHostsPath() +
                         "; run Lodestar as Administrator to enable the hosts file.";
    // Without a user the reason only goes to Diagnostics.
    if (!AUserPresent) {
        Diagnostics() << "lodestar: the hosts file stays disabled. " << reason << "\n";
        return;
    }
    // An elevated process that still cannot write is given no offer, only the warning.
    if (!FSeams.Elevation->IsElevated()) {
        const auto answer = FSeams.Messages->ShowTaskMessage(
            Message("The hosts file is disabled.",
                    "Lodestar may not write " + hostsFile->GetHostsPath() + ". Enable it as administrator?",
                    TTaskMessageIcon::tmiQuestion, TTaskMessageButtons::tmbYesNo));
        // A No ends quietly; a failed elevation falls through to the warning with its reason.
        if (answer != TTaskMessageResult::tmrYes || EnableHostsAsAdministrator(reason)) return;
    }
    FSeams.Messages->ShowTaskMessage(Message("The hosts file stays disabled.", reason, TTaskMessageIcon::tmiWarning));
}

// Blocks until the elevated run ends. Only exit code 0 counts as success; otherwise AReason gets
// the start error, the authorisation message for 126 or 127, or the exit code.
bool TMainWindowController::EnableHostsAsAdministrator(std::string& AReason) {
    std::string error;
    // Root takes no folder from the environment: this instance's folders go as words.
    const auto& folders = FFactory.Folders();
    // The hosts, shared and user folders are passed as arguments together with kEnableHostsOption.
    const auto process = FSeams.Elevation->RunElevated(
        {FSeams.ProgramPath, std::string(kEnableHostsOption), "--hosts-dir", FFactory.GetHostsFile()->GetHostsPath(),
         "--shared-dir", folders.SharedData, "--user-dir", folders.UserData},
        error);
    if (!process) {
        AReason = error;
        return false;
    }
    // The program ends: waiting for the password dialog holds up nothing else.
    const int code = process->Wait();
    if (code == 0) return true;
    AReason = code == kPkexecDismissed || code == kPkexecNotAuthorized
                  ? "The administrator's authorisation was not given."
                  : "Lodestar as administrator could not enable it (exit code " + std::to_string(code) + ").";
    return false;
}

}  // namespace lodestar
