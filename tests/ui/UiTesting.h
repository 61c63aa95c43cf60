#pragma once
// What the window tests share: a Lodestar on temporary folders (the real hosts file manager on
// a hosts folder of its own), the windows' seams as scripted fakes, and the controller over them.

#include <QString>
#include <deque>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/fake/FakeDnsCacheFlusher.h"
#include "platform/fake/FakeElevation.h"
#include "platform/fake/FakeFileAccess.h"
#include "platform/fake/FakeSingleInstance.h"
#include "settings/LodestarFactory.h"
#include "support/TempFolder.h"
#include "ui/MainWindowController.h"

namespace lodestar {

// Records every message and answers from a script (OK, or Yes for questions, when it runs out).
class TScriptedPresenter final : public IMessagePresenter {
  public:
    TTaskMessageResult ShowTaskMessage(const TTaskMessageText& AMessage) override;
    std::vector<TTaskMessageText> Shown;
    std::deque<TTaskMessageResult> Answers;
    std::function<void()> WhileShown;  // runs while the message is "open"
};

class TFakeWindowOpener final : public IWindowOpener {
  public:
    TToolWindowResult Open(TToolWindow AWindow, const std::string& AFileName) override;
    std::vector<TToolWindow> Opened;
    TToolWindowResult Result = TToolWindowResult::twrNotAvailable;
};

class TFakeLauncher final : public IProgramLauncher {
  public:
    bool Start(const std::vector<std::string>& AArguments, std::string& AError) override;
    bool OpenWithDesktop(const std::string& AFile, std::string& AError) override;
    std::vector<std::vector<std::string>> Started;
    std::vector<std::string> Opened;
    std::string Failure;  // set: every start fails with it
};

// A timer that ticks when the test says so.
class TFakeTimer final : public IVellTimer {
  public:
    IVellTimer& SetEnabled(bool AValue) override;
    IVellTimer& SetInterval(int AMilliseconds) override;
    IVellTimer& SetToleranceDelay(int) override { return *this; }
    IVellTimer& OnTimer(std::function<void()> AHandler) override;
    bool Enabled() const override { return FEnabled; }
    int Interval() const override { return FInterval; }
    // Ticks once if the timer runs; false when it does not.
    bool Tick();

  private:
    std::function<void()> FHandler;
    int FInterval = 1000;
    bool FEnabled = false;
};

class TRecordingView final : public IMainWindowView {
  public:
    void StateChanged() override { ++Changes; }
    void ShowWindowFromRelay() override { ++Restores; }
    void CloseWindow() override { ++Closes; }
    bool ModalWindowOpen() const override { return Modal; }
    int Changes = 0;
    int Restores = 0;
    int Closes = 0;
    bool Modal = false;
};

// A Lodestar on temporary folders, its seams scripted.
class TUiHarness {
  public:
    // AHostsText: the hosts file written before the factory starts (the manager writes the
    // default file when there is none).
    explicit TUiHarness(const std::string& AHostsText = "127.0.0.1 localhost\n0.0.0.0 a.example b.example\n");
    ~TUiHarness();

    std::string HostsFolder() const { return Temp.File("hosts") + "/"; }
    std::string EnabledFile() const { return Temp.File("hosts") + "/hosts"; }
    std::string DisabledFile() const { return Temp.File("hosts") + "/hosts.elz"; }
    // Makes the hosts file one this process may not write (the tests run as root).
    void DenyWriting();

    TMainWindowController& CreateController(bool AWriteNothing = false);
    // Runs the GUI thread's queued work until the count has ended.
    bool WaitForCount();

    TTempFolder Temp;
    std::shared_ptr<TFakeFileAccess> Access;
    std::shared_ptr<TFakeDnsCacheFlusher> Flusher = std::make_shared<TFakeDnsCacheFlusher>();
    std::shared_ptr<TLodestarFactory> Factory;
    std::shared_ptr<TScriptedPresenter> Messages = std::make_shared<TScriptedPresenter>();
    std::shared_ptr<TFakeWindowOpener> Windows = std::make_shared<TFakeWindowOpener>();
    std::shared_ptr<TFakeLauncher> Launcher = std::make_shared<TFakeLauncher>();
    std::shared_ptr<TFakeElevation> Elevation = std::make_shared<TFakeElevation>();
    std::shared_ptr<TFakeSingleInstance> Instances = std::make_shared<TFakeSingleInstance>();
    std::vector<TFakeTimer*> Timers;  // every timer the controller made, in order
    std::ostringstream Diagnostics;
    TRecordingView View;
    std::unique_ptr<TMainWindowController> Controller;
};

QString Q(const std::string& AText);

}  // namespace lodestar
