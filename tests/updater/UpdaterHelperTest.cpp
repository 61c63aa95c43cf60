// The factory's companion of the update manager: whether found updates are installed (asking
// through the prompt where the user wants that), the record of each check, and the automatic
// check on the owner's minute timer.

#include <gtest/gtest.h>

#include "support/ClockTesting.h"
#include "updater/UpdaterHelper.h"
#include "updater/UpdaterTesting.h"

namespace lodestar {
namespace {

constexpr std::int64_t kStart = 1'700'000'000'000;
constexpr std::int64_t kMinute = 60'000;

struct TAnswers final : IUserPrompt {
    bool Answer = true;
    std::vector<std::string> Asked;
    bool Confirm(const std::string& ATitle, const std::string& AMain, const std::string& ADetail) override {
        Asked.push_back(ATitle + "|" + AMain + "|" + ADetail);
        return Answer;
    }
};

struct TNetwork final : INetworkState {
    bool Online = true;
    bool IsOnline() const override { return Online; }
};

// A factory on temporary folders whose update manager checks through a scripted worker.
class UpdaterHelperTest : public ::testing::Test {
  protected:
    void Open(bool AHostsWritable = true, bool APrompt = true) {
        for (const char* folder : {"hosts", "shared", "user"}) std::filesystem::create_directories(FFolder.File(folder));
        FFolder.Write("hosts/hosts", "127.0.0.1 localhost\n");
        TPlatform platform = MakeLinuxPlatform(FFolder.File("hosts"));
        auto access = std::make_shared<TFakeFileAccess>(platform.FileAccess);
        if (!AHostsWritable) access->Deny(FFolder.File("hosts/hosts"), TAccessCheck::acWriteFile);
        platform.FileAccess = access;
        FFactory = std::make_unique<TLodestarFactory>(
            platform,
            TDataFolders{.SharedData = FFolder.File("shared") + "/", .UserData = FFolder.File("user") + "/",
                         .DefaultBackup = FFolder.File("shared/backups") + "/", .UserAutostart = FFolder.File("autostart") + "/",
                         .MachineAutostart = FFolder.File("xdg") + "/", .MachineConfigFile = FFolder.File("keys.conf"),
                         .UserFilesOwner = std::nullopt},
            std::string(kTestMachineId));
        const TUpdaterSetup setup{FDispatcher, [this](const std::string&) { return std::make_unique<TScriptedWorker>(FScript); },
                                  APrompt ? FAnswers : nullptr, FNetwork};
        FManager = &GetUpdateManager(*FFactory, setup);
        FHelper = &GetUpdaterHelper(*FFactory, setup);
        FManager->GetSources(0)->SetUseUpdate(true);
        auto observer = std::make_shared<TUpdateManagerObserver>();
        observer->OnNotifyUpdatesAvailable = [this](TUpdateManager&, TUpdatesAvailableAction AAction) {
            FActions.push_back(AAction);
        };
        FManager->AddObserver(observer);
    }

    void RunCycle() {
        ASSERT_TRUE(FDispatcher->RunUntil([this] { return FManager->UserData() == 0; }, std::chrono::minutes(1)));
    }
    TUserSettings& User() { return FFactory->GetSettings().User(); }

    FixedClock FClock{kStart};
    TTempFolder FFolder;
    std::shared_ptr<TQueueDispatcher> FDispatcher = std::make_shared<TQueueDispatcher>();
    TScript FScript;
    std::shared_ptr<TAnswers> FAnswers = std::make_shared<TAnswers>();
    std::shared_ptr<TNetwork> FNetwork = std::make_shared<TNetwork>();
    std::unique_ptr<TLodestarFactory> FFactory;
    TUpdateManager* FManager = nullptr;
    TUpdaterHelper* FHelper = nullptr;
    std::vector<TUpdatesAvailableAction> FActions;
};

TEST_F(UpdaterHelperTest, DecidesWhetherFoundUpdatesAreInstalled) {
    struct TCase {
        const char* Name;
        std::uint32_t UserData;
        bool Confirm;       // the user setting
        bool Answer;        // the user's answer, when asked
        bool HostsWritable;
        TUpdatesAvailableAction Expected;
        bool Asked;
        bool Prompt = true;  // a prompt was given
    };
    const TCase cases[] = {
        {"the user's check, confirmed", kUpdateByUser, true, true, true, uaaContinue, true},
        {"the user's check, refused", kUpdateByUser, true, false, true, uaaUserCancel, true},
        {"no confirmation wanted", kUpdateByUser, false, false, true, uaaContinue, false},
        {"the timer's check never asks", kUpdateByTimer, true, false, true, uaaContinue, false},
        {"a hosts file that may not be written", kUpdateByUser, true, true, false, uaaStop, false},
        {"confirmation wanted, nobody to ask", kUpdateByUser, true, true, true, uaaStop, false, false},
        {"no confirmation wanted, nobody to ask", kUpdateByUser, false, true, true, uaaContinue, false, false},
        {"the timer's check, nobody to ask", kUpdateByTimer, true, true, true, uaaContinue, false, false},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        FFactory.reset();
        std::filesystem::remove_all(FFolder.File("shared"));  // the cache of the case before
        FActions.clear();
        FAnswers->Asked.clear();
        FAnswers->Answer = test.Answer;
        Open(test.HostsWritable, test.Prompt);
        User().SetConfirmUpdate(test.Confirm);
        ASSERT_TRUE(FManager->CheckForUpdates(test.UserData, true));
        RunCycle();
        EXPECT_EQ(FActions, std::vector<TUpdatesAvailableAction>{test.Expected});
        EXPECT_EQ(FAnswers->Asked, test.Asked ? std::vector<std::string>{"Lodestar|New updates available.|Do you want to "
                                                                         "continue to update hosts file?"}
                                              : std::vector<std::string>{});
        // Downloaded only when continued.
        EXPECT_EQ(FManager->GetSources(0)->CacheFileExists(), test.Expected == uaaContinue);
        // A finished check is recorded as successful, in update.cfg and the user's settings.
        EXPECT_EQ(FManager->LastCheckSuccess(), lcsSuccess);
        EXPECT_EQ(FManager->LastCheck().AsUnixMilliseconds(), kStart);
        EXPECT_TRUE(User().LastUpdateCheckSuccess());
        EXPECT_FALSE(User().LastUpdateCheck()->Undefined());
    }
}

TEST_F(UpdaterHelperTest, TheAutomaticCheck) {
    Open();
    User().SetNotifyNewUpdates(true);
    // update.cfg's old switch is kept for older readers; the user's setting rules.
    FManager->SetAutoUpdateEnabled(false);
    // Nothing in the first minute after the start.
    EXPECT_FALSE(FHelper->Tick());
    {
        FixedClock later(kStart + kMinute - 1);
        EXPECT_FALSE(FHelper->Tick());
    }
    FixedClock afterGrace(kStart + kMinute);
    User().SetNotifyNewUpdates(false);
    FManager->SetAutoUpdateEnabled(true);
    EXPECT_FALSE(FHelper->Tick());
    EXPECT_EQ(FManager->UserData(), 0u);
    User().SetNotifyNewUpdates(true);
    FManager->SetAutoUpdateEnabled(false);

    // Offline: no cycle, and the check is recorded as such, to be tried again in an hour.
    FNetwork->Online = false;
    EXPECT_FALSE(FHelper->Tick());
    EXPECT_EQ(FManager->UserData(), 0u);
    EXPECT_EQ(FManager->LastCheckSuccess(), lcsOffline);
    EXPECT_FALSE(User().LastUpdateCheckSuccess());
    EXPECT_EQ(User().LastUpdateCheck()->AsUnixMilliseconds(), kStart + kMinute);
    EXPECT_FALSE(FHelper->Tick());  // not due again for an hour
    {
        FixedClock anHourLater(kStart + 61 * kMinute);
        FManager->GetSources(0)->SetUseUpdate(false);
        FNetwork->Online = true;
        EXPECT_FALSE(FHelper->Tick());  // nothing selected
        FManager->GetSources(0)->SetUseUpdate(true);
        User().SetConfirmUpdate(true);
        ASSERT_TRUE(FHelper->Tick());
        EXPECT_EQ(FManager->UserData(), kUpdateByTimer);
        // Until the cycle completes, the check counts as failed.
        EXPECT_FALSE(User().LastUpdateCheckSuccess());
        RunCycle();
        EXPECT_TRUE(FAnswers->Asked.empty());
        EXPECT_EQ(FActions, std::vector<TUpdatesAvailableAction>{uaaContinue});
        EXPECT_TRUE(User().LastUpdateCheckSuccess());
        // The next check is a day after a successful one.
        FixedClock aDayLess(kStart + 61 * kMinute + 24 * 60 * kMinute - 1);
        EXPECT_FALSE(FHelper->Tick());
    }
    FixedClock aDayLater(kStart + 61 * kMinute + 24 * 60 * kMinute);
    EXPECT_TRUE(FHelper->Tick());
    RunCycle();
}

}  // namespace
}  // namespace lodestar
