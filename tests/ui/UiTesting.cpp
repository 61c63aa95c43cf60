/*
 * Provides fakes that record each call and answer from fields a test sets, and a harness that
 * builds a Lodestar over temporary folders. The harness writes the hosts file first, then builds a
 * Linux platform on that folder, with its file access wrapped by the fake file access and its DNS
 * flusher swapped, and hands it to the factory. CreateController then wires the fakes into a
 * controller and attaches the recording view. WaitForCount depends on a controller already being
 * created.
 */
#include "UiTesting.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include "platform/linux/LinuxPlatform.h"
#include "ui/UiDispatcher.h"

namespace lodestar {

TTaskMessageResult TScriptedPresenter::ShowTaskMessage(const TTaskMessageText& AMessage) {
    Shown.push_back(AMessage);
    // WhileShown runs before an answer is chosen, so it sees the message as open.
    if (WhileShown) WhileShown();
    if (!Answers.empty()) {
        const auto answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    // When the script is empty, a tmbYesNo message gets tmrYes and any other button set gets
    // tmrOk.
    return AMessage.Buttons == TTaskMessageButtons::tmbYesNo ? TTaskMessageResult::tmrYes : TTaskMessageResult::tmrOk;
}

TToolWindowResult TFakeWindowOpener::Open(TToolWindow AWindow, const std::string&) {
    Opened.push_back(AWindow);
    // Result defaults to twrNotAvailable, so every tool window reports not available unless a test
    // changes it.
    return Result;
}

bool TFakeLauncher::Start(const std::vector<std::string>& AArguments, std::string& AError) {
    Started.push_back(AArguments);
    // With Failure empty, the error is cleared and the start succeeds; with Failure set, each call
    // fails with that text.
    AError = Failure;
    return Failure.empty();
}

bool TFakeLauncher::OpenWithDesktop(const std::string& AFile, std::string& AError) {
    Opened.push_back(AFile);
    AError = Failure;
    return Failure.empty();
}

IVellTimer& TFakeTimer::SetEnabled(bool AValue) {
    FEnabled = AValue;
    // Each setter returns the timer itself so calls can be chained.
    return *this;
}

IVellTimer& TFakeTimer::SetInterval(int AMilliseconds) {
    FInterval = AMilliseconds;
    return *this;
}

IVellTimer& TFakeTimer::OnTimer(std::function<void()> AHandler) {
    FHandler = std::move(AHandler);
    return *this;
}

bool TFakeTimer::Tick() {
    // A fresh timer is disabled with a 1000 ms interval, so Tick does nothing until the controller
    // enables it and sets a handler.
    if (!FEnabled || FInterval <= 0 || !FHandler) return false;
    FHandler();
    return true;
}

TUiHarness::TUiHarness(const std::string& AHostsText) {
    std::filesystem::create_directories(Temp.Path() / "hosts");
    // The hosts file exists before the factory is built, so the manager finds it instead of
    // writing its default file.
    Temp.Write("hosts/hosts", AHostsText);
    TPlatform platform = MakeLinuxPlatform(HostsFolder());
    // The fake is built from the platform's own file access and takes its place, so DenyWriting
    // can later refuse access checks through it.
    Access = std::make_shared<TFakeFileAccess>(platform.FileAccess);
    platform.FileAccess = Access;
    platform.DnsCacheFlusher = Flusher;
    // Folder paths end in a slash; the config file path does not.
    TDataFolders folders{.SharedData = Temp.File("shared") + "/",
                         .UserData = Temp.File("user") + "/",
                         .DefaultBackup = Temp.File("shared") + "/backups/",
                         .UserAutostart = Temp.File("autostart") + "/",
                         .MachineAutostart = Temp.File("machine-autostart") + "/",
                         .MachineConfigFile = Temp.File("keys.conf"),
                         .UserFilesOwner = std::nullopt};
    Factory = std::make_shared<TLodestarFactory>(std::move(platform), std::move(folders), "00000000");
}

TUiHarness::~TUiHarness() {
    // The controller goes first, while the view, fakes and folders it was given are all still
    // alive.
    Controller.reset();
}

void TUiHarness::DenyWriting() {
    Access->Deny(EnabledFile(), TAccessCheck::acWriteFile);
    // Both the write and the create are denied, so the hosts file can neither be rewritten nor
    // replaced with a new file.
    Access->Deny(HostsFolder(), TAccessCheck::acCreateInFolder);
}

TMainWindowController& TUiHarness::CreateController(bool AWriteNothing) {
    // Each call builds a new dispatcher and replaces any earlier controller.
    TMainWindowSeams seams{.Dispatcher = std::make_shared<TUiDispatcher>(),
                           .Messages = Messages,
                           .Windows = Windows,
                           .Launcher = Launcher,
                           .Elevation = Elevation,
                           .Instances = Instances,
                           .CreateTimer =
                               [this] {
                                   auto timer = std::make_unique<TFakeTimer>();
                                   // The controller owns each timer; Timers keeps only raw
                                   // pointers, in creation order, valid while that controller
                                   // lives.
                                   Timers.push_back(timer.get());
                                   return timer;
                               },
                           .ProgramPath = "/usr/bin/lodestar",
                           .WriteNothing = AWriteNothing,
                           .Diagnostics = &Diagnostics};
    Controller = std::make_unique<TMainWindowController>(*Factory, std::move(seams));
    Controller->SetView(&View);
    return *Controller;
}

bool TUiHarness::WaitForCount() {
    // Runs events for up to 20000 ms and returns false if counting has not ended by then.
    return QTest::qWaitFor([this] { return !Controller->Counting(); }, 20000);
}

QString Q(const std::string& AText) {
    // fromStdString reads the bytes as UTF-8.
    return QString::fromStdString(AText);
}

}  // namespace lodestar
