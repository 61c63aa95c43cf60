/*
 * Drives the update manager through whole check, download and install cycles with a scripted
 * worker in place of the network, and checks the order of observer events and the manager's status
 * at each. TRecorder is both the observer, through Observer(), and the ready-to-install handler,
 * so one Events vector interleaves notices with the install step. Each test starts a cycle with
 * CheckForUpdates, then RunCycle pumps the fixture's dispatcher until the manager is idle again.
 * The last test swaps in the real downloader worker against a local test server.
 */
#include <gtest/gtest.h>

#include <set>

#include "support/TestHttpServer.h"
#include "updater/DownloaderWorker.h"
#include "updater/UpdaterTesting.h"

namespace lodestar {
namespace {

// Records the cycle's events, with the manager's status at each.
struct TRecorder : IUpdatesReadyHandler {
    std::vector<std::string> Events;
    // Optional hook run inside the install event, after the versions are recorded, so a test can
    // act, for example call Cancel, while the manager is installing.
    std::function<void(TUpdateManager&)> DuringInstall;

    void UpdatesReadyEvent(TUpdateManager& AManager) override {
        Events.push_back("install");
        // What the installer records: the cached versions are now the installed ones.
        for (const auto& source : AManager) source->SetLastUpdate(source->CacheLastModified());
        if (DuringInstall) DuringInstall(AManager);
    }

    TUpdateManagerObserverPtr Observer() {
        auto observer = std::make_shared<TUpdateManagerObserver>();
        // Builds one handler per name; each logs the name with the manager's numeric Status, so
        // "check-begin:1" means Status was 1 when OnCheckBegin fired.
        const auto note = [this](const char* AName) {
            return [this, AName](TUpdateManager& AManager) {
                Events.push_back(std::string(AName) + ":" + std::to_string(AManager.Status()));
            };
        };
        observer->OnBegin = note("begin");
        observer->OnCheckBegin = note("check-begin");
        observer->OnCheckEnd = note("check-end");
        observer->OnDownloadBegin = note("download-begin");
        observer->OnDownloadEnd = note("download-end");
        observer->OnCheckDone = [this](TUpdateManager&, TUpdateSource& ASource) { Events.push_back("checked " + ASource.Name()); };
        observer->OnCheckError = [this](TUpdateManager& AManager, const TReportUpdateFailure& AReport) {
            // The report carries only the source's id, so the source is looked up in the manager
            // to log its name.
            Events.push_back("check failed " + AManager.FindUpdate(AReport.UpdateSource)->Name());
        };
        observer->OnDownloadDone = [this](TUpdateManager&, TUpdateSource& ASource) { Events.push_back("downloaded " + ASource.Name()); };
        observer->OnNotifyUpdatesAvailable = [this](TUpdateManager&, TUpdatesAvailableAction AAction) {
            // The action is logged as its numeric value; the tests match "available:0",
            // "available:1" and "available:2" against it.
            Events.push_back("available:" + std::to_string(AAction));
        };
        observer->OnEnd = [this](TUpdateManager&, bool ACanceled) { Events.push_back(ACanceled ? "end:canceled" : "end"); };
        return observer;
    }
};

class UpdateCycleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // No catalogue; the worker factory ignores its argument and gives each worker a reference
        // to the fixture's Script, so failing URLs set on Script reach the worker and its commands
        // land there.
        Manager = Folders.MakeManager(false, [this](const std::string&) { return std::make_unique<TScriptedWorker>(Script); });
        for (const char* name : {"One", "Two"}) {
            TUpdateSource* source = Manager->Add(TGuid::Create(), name, std::string("http://example.org/") + name, "", false, "");
            source->SetUseUpdate(true);
        }
        Recorder = std::make_shared<TRecorder>();
        Manager->AddObserver(Recorder->Observer());
        Manager->OnUpdatesReadyToInstall = Recorder;
        // A handler that leaves the action untouched; with it the cycle goes on to download,
        // logged as "available:1".
        Manager->OnUpdatesAvailable = [](TUpdateManager&, TUpdatesAvailableAction&) {};
    }

    void RunCycle() {
        // Idle means all three at once: no worker running, status not umsLocked, and UserData
        // reset to 0; one minute bounds the wait.
        Folders.Dispatcher->RunUntil([&] { return !Manager->UpdaterIsRunning() && Manager->Status() != umsLocked && Manager->UserData() == 0; },
                                     std::chrono::minutes(1));
    }

    TUpdaterFolders Folders;
    TScript Script;
    std::unique_ptr<TUpdateManager> Manager;
    std::shared_ptr<TRecorder> Recorder;
};

TEST_F(UpdateCycleTest, ChecksDownloadsAndInstalls) {
    ASSERT_TRUE(Manager->CheckForUpdates(kUpdateByUser, true));
    EXPECT_TRUE(Manager->CheckForUpdates(kUpdateByUser, true));  // already running: nothing new
    // Lock is refused while a cycle holds the manager.
    EXPECT_FALSE(Manager->Lock());
    // UserData keeps the reason given to CheckForUpdates until the cycle ends.
    EXPECT_EQ(Manager->UserData(), kUpdateByUser);
    RunCycle();
    // Status climbs from 0 to 4 across the phases, and the install comes after download-end and
    // before end.
    EXPECT_EQ(Recorder->Events,
              (std::vector<std::string>{"begin:0", "check-begin:1", "checked One", "checked Two", "check-end:2",
                                        "available:1", "download-begin:3", "downloaded One", "downloaded Two",
                                        "download-end:4", "install", "end"}));
    // The worker gets exactly one check, one download and then the finish command.
    EXPECT_EQ(Script.Commands, (std::vector<int>{dmCheck, dmDownload, dmFinish}));
    EXPECT_EQ(Manager->Status(), umsIdle);
    EXPECT_EQ(Manager->UserData(), 0u);
    for (const auto& source : *Manager) {
        // Each source's file holds the line the scripted worker wrote, and no .new file is left
        // behind.
        EXPECT_EQ(ReadFileBytes(source->FileName()), "0.0.0.0 x.example\n");
        EXPECT_EQ(source->CacheLastModified().Text, Script.Stamp);
        EXPECT_FALSE(std::filesystem::exists(source->FileName() + ".new"));
    }
    EXPECT_TRUE(std::filesystem::exists(Folders.ConfigFile()));
    // Nothing changed since: the next cycle ends after the check.
    Recorder->Events.clear();
    // The recorder's install set each LastUpdate to the cached version, so this check finds
    // nothing newer.
    ASSERT_TRUE(Manager->CheckForUpdates(kUpdateByUser, true));
    RunCycle();
    EXPECT_EQ(Recorder->Events.back(), "end");
    EXPECT_EQ(std::count(Recorder->Events.begin(), Recorder->Events.end(), "install"), 0);
}

TEST_F(UpdateCycleTest, NothingToCheckStartsNothing) {
    for (const auto& source : *Manager) source->SetUseUpdate(false);
    // With no source selected, no cycle starts.
    EXPECT_FALSE(Manager->CheckForUpdates(kUpdateByUser, true));
    Manager->GetSources(0)->SetUseUpdate(true);
    Manager->GetSources(0)->SetHide(true);
    // A selected source that is hidden still counts as nothing to check.
    EXPECT_FALSE(Manager->CheckForUpdates(kUpdateByUser, true));
    ASSERT_TRUE(Manager->Lock());
    Manager->GetSources(1)->SetUseUpdate(true);
    // While locked, no cycle starts even with a source selected.
    EXPECT_FALSE(Manager->CheckForUpdates(kUpdateByUser, true));
    Manager->Unlock();
    EXPECT_TRUE(Recorder->Events.empty());
}

TEST_F(UpdateCycleTest, Decisions) {
    struct TCase {
        const char* Name;
        std::function<void(TUpdateManager&)> Arrange;
        const char* Notified;  // nullptr: no notice
        bool Downloads;
    };
    const TCase cases[] = {
        {"no handler stops", [](TUpdateManager& AManager) { AManager.OnUpdatesAvailable = nullptr; }, "available:0", false},
        {"the handler refuses",
         [](TUpdateManager& AManager) {
             AManager.OnUpdatesAvailable = [](TUpdateManager&, TUpdatesAvailableAction& AAction) { AAction = uaaUserCancel; };
         },
         "available:2", false},
        {"every check fails",
         [this](TUpdateManager&) { Script.FailingUrls = {"http://example.org/One", "http://example.org/Two"}; }, nullptr,
         false},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        // SetUp runs again for each case to give it a fresh manager and recorder; Script is reset
        // after it, and Arrange may then set FailingUrls.
        SetUp();
        Script = {};
        test.Arrange(*Manager);
        ASSERT_TRUE(Manager->CheckForUpdates(kUpdateByUser, true));
        RunCycle();
        const auto& events = Recorder->Events;
        // An "available" event appears exactly when the case expects a notice.
        EXPECT_EQ(std::find_if(events.begin(), events.end(), [](const auto& e) { return e.starts_with("available"); }) != events.end(),
                  test.Notified != nullptr);
        if (test.Notified) {
            EXPECT_NE(std::find(events.begin(), events.end(), test.Notified), events.end());
        }
        EXPECT_EQ(std::find(events.begin(), events.end(), "download-begin:3") != events.end(), test.Downloads);
        EXPECT_EQ(events.back(), "end");
        // The check counts as successful only when no URL was set to fail.
        EXPECT_EQ(Manager->CheckSucceeded(), Script.FailingUrls.empty());
    }
}

TEST_F(UpdateCycleTest, CancelDuringTheCheckInstallsNothing) {
    auto canceller = std::make_shared<TUpdateManagerObserver>();
    // Cancels after the first source's check; the notice is then logged as "available:2" and the
    // cycle ends canceled.
    canceller->OnCheckDone = [](TUpdateManager& AManager, TUpdateSource&) { AManager.Cancel(); };
    Manager->AddObserver(canceller);
    ASSERT_TRUE(Manager->CheckForUpdates(kUpdateByUser, true));
    RunCycle();
    const auto& events = Recorder->Events;
    EXPECT_NE(std::find(events.begin(), events.end(), "available:2"), events.end());
    EXPECT_EQ(std::find(events.begin(), events.end(), "install"), events.end());
    EXPECT_EQ(events.back(), "end:canceled");
    EXPECT_TRUE(Manager->Canceled());
    EXPECT_FALSE(Manager->CheckSucceeded());
}

TEST_F(UpdateCycleTest, CancelWhileInstallingIsIgnored) {
    // A Cancel from inside the install handler leaves the cycle uncanceled.
    Recorder->DuringInstall = [](TUpdateManager& AManager) { AManager.Cancel(); };
    ASSERT_TRUE(Manager->CheckForUpdates(kUpdateByUser, true));
    RunCycle();
    EXPECT_EQ(Recorder->Events.back(), "end");
    EXPECT_FALSE(Manager->Canceled());
}

TEST_F(UpdateCycleTest, WaitForTerminationRunsTheCycleToItsEnd) {
    // Without Cancel the worker waits for the cycle's next command, which only delivered
    // messages bring: waiting must deliver them.
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "running");
        SetUp();
        Script = {};
        ASSERT_TRUE(Manager->CheckForUpdates(kUpdateByUser, true));
        if (cancel) Manager->Cancel();
        // No RunCycle here: WaitForTermination must deliver the queued messages itself.
        Manager->WaitForTermination();
        EXPECT_FALSE(Manager->UpdaterIsRunning());
        EXPECT_EQ(Manager->Status(), umsIdle);
        EXPECT_EQ(Manager->UserData(), 0u);
        EXPECT_EQ(Recorder->Events.back(), cancel ? "end:canceled" : "end");
        // A running cycle installs once; a canceled one never does.
        EXPECT_EQ(std::count(Recorder->Events.begin(), Recorder->Events.end(), "install"), cancel ? 0 : 1);
        Manager->WaitForTermination();  // idle: returns at once
    }
}

TEST_F(UpdateCycleTest, AChangedLocalSourceNeedsNoDownload) {
    for (const auto& source : *Manager) source->SetUseUpdate(false);
    const std::string file = Folders.Folder.Write("local", "0.0.0.0 l.example\n");
    TUpdateSource* local = Manager->Add(TGuid::Create(), "Local", file, "", false, "");
    local->SetUseUpdate(true);
    // Both dates are the same, and the source is a local file path, so the worker leaves its
    // LastModified untouched.
    local->SetLastModifiedStr("Sun, 06 Nov 1994 08:49:37 GMT");
    local->SetCacheLastModifiedStr("Sun, 06 Nov 1994 08:49:37 GMT");
    ASSERT_TRUE(Manager->CheckForUpdates(kUpdateByUser, true));
    RunCycle();
    // The download phase ends at status 2 with no download-begin, yet the install still runs.
    EXPECT_EQ(Recorder->Events, (std::vector<std::string>{"begin:0", "check-begin:1", "checked Local", "check-end:2",
                                                          "available:1", "download-end:2", "install", "end"}));
    // Only check and finish reach the worker; no download command is sent.
    EXPECT_EQ(Script.Commands, (std::vector<int>{dmCheck, dmFinish}));
}

TEST_F(UpdateCycleTest, ARealCycleFillsTheCache) {
    TTestHttpServer server;
    server.Route("/hosts", {200, {{"Last-Modified", TestHttpDate()}}, "0.0.0.0 real.example\n"});
    // The real worker, trusting the server's CA file and capped at the default list size.
    auto manager = Folders.MakeManager(false, MakeDownloaderWorkerFactory({{server.CaFile()}, kDefaultMaxListSize}));
    TUpdateSource* source = manager->Add(TGuid::Create(), "Real", server.Url("/hosts", true), "", false, "");
    source->SetUseUpdate(true);
    manager->OnUpdatesAvailable = [](TUpdateManager&, TUpdatesAvailableAction&) {};
    ASSERT_TRUE(manager->CheckForUpdates(kUpdateByUser, true));
    // No install handler is set, so the cycle fills the cache and stops short of installing, which
    // the next checks confirm.
    Folders.Dispatcher->RunUntil([&] { return manager->UserData() == 0; }, std::chrono::minutes(1));
    EXPECT_EQ(ReadFileBytes(source->FileName()), "0.0.0.0 real.example\n");
    EXPECT_EQ(source->CacheLastModified().Text, TestHttpDate());
    EXPECT_TRUE(source->NewCachedUpdateExists());
    EXPECT_TRUE(manager->UpdatesReadyToInstall());
    // Exactly two requests reach the server over the whole cycle.
    EXPECT_EQ(server.Requests().size(), 2u);
}

}  // namespace
}  // namespace lodestar
