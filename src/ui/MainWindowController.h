#pragma once
// What the main window does, without its widgets: the hosts file's status, the host name count
// and the file size, the commands of its menus and buttons, the links of the count text, Run as
// Administrator, relayed command lines, start and exit. The window (TfrmMain) shows State()
// whenever the controller reports a change and hands every command to Execute by the control's
// name; tests drive the controller the same way without a window.
//
// All of it runs in the GUI thread, which never reads the hosts file: the count runs on a
// background task, and the status asks only for the file's existence, size and permissions.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/HostnameCounter.h"
#include "platform/Elevation.h"
#include "platform/SingleInstance.h"
#include "settings/HostsChangeFlush.h"
#include "settings/LodestarFactory.h"
#include "ui/MessagePresenter.h"
#include "ui/ProgramLauncher.h"
#include "ui/ShowDialog.h"
#include "ui/SubWindowGuard.h"
#include "ui/VellTimer.h"
#include "ui/WindowOpener.h"

namespace lodestar {

struct TControlState {
    bool Enabled = true;
    bool Visible = true;
    bool Checked = false;
};

struct TMainWindowState {
    std::string Caption = "Lodestar";
    std::string StatusText;    // lblHostsStatus
    std::string CountText;     // lnkHostnameCount: rich text, its links name actions
    std::string FileSizeText;  // lblHostsSize
    bool EnabledPicture = false;  // tbbEnable and the window icon: "LOGO", else "LOGO_RED"
    std::string EnableButtonHint;
    bool RunAsAdminVisible = false;  // pnlRunAsAdmin
    bool StayOnTop = false;
    std::optional<std::pair<int, int>> Position;  // left and top to restore
    // Menu items and buttons by name ("EnableHosts2", "tbbEnable", "btEditor", ...).
    std::map<std::string, TControlState, std::less<>> Controls;
};

// What the controller asks of its window.
class IMainWindowView {
  public:
    virtual ~IMainWindowView() = default;
    virtual void StateChanged() = 0;
    // Show Window: restored and brought to the front.
    virtual void ShowWindowFromRelay() = 0;
    // Closes the window, which ends the program.
    virtual void CloseWindow() = 0;
    virtual bool ModalWindowOpen() const = 0;
};

struct TMainWindowSeams {
    std::shared_ptr<ITaskDispatcher> Dispatcher;
    std::shared_ptr<IMessagePresenter> Messages;
    std::shared_ptr<IWindowOpener> Windows;
    std::shared_ptr<IProgramLauncher> Launcher;
    std::shared_ptr<IElevation> Elevation;
    std::shared_ptr<ISingleInstance> Instances;  // null when there is no instance check
    TVellTimerFactory CreateTimer;
    std::string ProgramPath;     // the executable Run as Administrator starts again
    bool WriteNothing = false;   // pictures of the window: no folders, settings or hosts changes
    std::ostream* Diagnostics = nullptr;  // failures without a window (unsaved settings); null: stderr
};

// The main-window links of the count text.
inline constexpr std::string_view kActionCheckForHostsUpdates = "actionCheckForHostsUpdates";
inline constexpr std::string_view kActionRefreshHostnameCount = "actionRefreshHostnameCount";
inline constexpr std::string_view kActionCreateHostsFile = "actionCreateHostsFile";

// The program's option that enables the hosts file and ends: what a user who may not write the
// file runs as administrator when Lodestar ends with the file disabled.
inline constexpr std::string_view kEnableHostsOption = "--enable-hosts";

// "<feature> is not available in this version." for the commands of windows still to come.
std::string NotAvailableText(std::string_view AFeature);

class TMainWindowController {
  public:
    // The creation steps: folders, position, command states, the count text.
    TMainWindowController(ILodestarFactory& AFactory, TMainWindowSeams ASeams);
    ~TMainWindowController();
    TMainWindowController(const TMainWindowController&) = delete;
    TMainWindowController& operator=(const TMainWindowController&) = delete;

    void SetView(IMainWindowView* AView) { FView = AView; }
    const TMainWindowState& State() const { return FState; }

    TLodestarShowDialog ShowDialog() const { return FShowDialog; }
    void SetShowDialog(TLodestarShowDialog AValue) { FShowDialog = AValue; }
    // Status, position saved, the start-up count.
    void FinalizeInit();
    // The window was shown: opens the tool window the command line asked for, once.
    void WindowShown();
    void SetWindowPosition(int ALeft, int ATop);

    // A menu item or button by its name; unknown names do nothing.
    void Execute(std::string_view AName);
    void OpenLink(std::string_view ATarget);
    void HandleInstanceMessage(const TInstanceMessage& AMessage);

    // The steps of the end: the count stopped, the position saved, the hosts file enabled
    // again when the settings ask (as administrator when the user agrees and may not write it).
    // AUserPresent: a message may still be shown (not at logout).
    // Runs once; the destructor runs it when no one did.
    void Shutdown(bool AUserPresent);

    std::int64_t HostnamesCount() const { return FHostnamesCount; }
    bool Counting() const { return FCounter && FCounter->Counting(); }
    bool Elevating() const { return FElevatedStart != nullptr; }
    // The flags of the sub-window convention.
    const TSubWindowFlags& SubWindowFlags() const { return FSubWindow; }

    // Step 1 of the status refresh and its followers: run after every command.
    void RefreshStatus();
    void CountHostnames();

  private:
    void EnableOrDisable();
    void OpenHostsForEditing();
    void OpenWithTextEditor();
    void OpenToolWindow(TToolWindow AWindow, std::string_view AFeature);
    void RunAsAdministrator();
    void WatchElevatedStart();
    void EndElevatedStart(const std::string& AReason);
    // Runs this program as root to enable the hosts file and waits; false with the reason.
    bool EnableHostsAsAdministrator(std::string& AReason);
    void CreateHostsFile();
    void HandleRelay(const std::vector<std::string>& AArguments);
    void NotAvailable(std::string_view AFeature);
    void Fail(std::string AInstruction, std::string AContent);

    void ShowCountText();
    void ShowFileSize();
    void UpdateCommandStates();
    bool UpdaterMayBeUsed() const;
    bool HostsWritable() const;
    void SaveWindowPosition();
    std::ostream& Diagnostics() const;
    void Changed();
    TControlState& Control(std::string_view AName);

    ILodestarFactory& FFactory;
    TMainWindowSeams FSeams;
    IMainWindowView* FView = nullptr;
    TMainWindowState FState;
    std::shared_ptr<IHostnameCounter> FCounter;
    std::int64_t FHostnamesCount = -1;
    TSubWindowFlags FSubWindow{.ShowingSubForm = false, .ShowTrayMenu = false};
    TLodestarShowDialog FShowDialog = lzmNone;
    std::unique_ptr<IVellTimer> FShowDialogTimer;
    std::unique_ptr<IStartedProcess> FElevatedStart;
    std::unique_ptr<IVellTimer> FElevationTimer;
    std::unique_ptr<TTask> FFlushTask;  // the flush after a switch; a later one waits for it
    bool FShutDown = false;
};

}  // namespace lodestar
