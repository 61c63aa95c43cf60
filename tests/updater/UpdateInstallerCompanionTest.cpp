// The factory's installer takes over at the end of a real cycle: a changed local list reaches the
// hosts file, and the install counts as the user's last good check.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fake/FakeDnsCacheFlusher.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/TempFolder.h"
#include "updater/UpdateInstallerCompanion.h"

namespace lodestar {
namespace {

TEST(UpdateInstallerCompanionTest, TheCycleHandsOverToTheFactorysInstaller) {
    TTempFolder folder;
    // Separate hosts, shared and user folders, so the factory's files and the hosts file do not
    // mix.
    for (const char* name : {"hosts", "shared", "user"}) std::filesystem::create_directory(folder.File(name));
    // Existing entries that the install must keep.
    folder.Write("hosts/hosts", "127.0.0.1 localhost\n0.0.0.0 mine.example\n");
    const std::string list = folder.Write("list.txt", "0.0.0.0 local.example\n");
    TPlatform platform = MakeLinuxPlatform(folder.File("hosts"));
    const auto flusher = std::make_shared<TFakeDnsCacheFlusher>();
    platform.DnsCacheFlusher = flusher;
    TLodestarFactory factory(platform,
                             TDataFolders{.SharedData = folder.File("shared") + "/",
                                          .UserData = folder.File("user") + "/",
                                          .DefaultBackup = folder.File("backups") + "/",
                                          .UserAutostart = folder.File("autostart") + "/",
                                          .MachineAutostart = folder.File("xdg") + "/",
                                          .MachineConfigFile = folder.File("keys.conf"),
                                          .UserFilesOwner = std::nullopt},
                             "0000BEEF");
    const auto dispatcher = std::make_shared<TQueueDispatcher>();
    // The first call sets the installer up with the dispatcher and a confirmation prompt.
    THostsUpdateInstaller& installer = GetHostsUpdateInstaller(
        factory, {.Dispatcher = dispatcher, .Prompt = std::make_shared<TCommandConfirmation>()});
    // A second call without setup returns the same installer.
    EXPECT_EQ(&GetHostsUpdateInstaller(factory), &installer);
    EXPECT_EQ(installer.ExclusionList(), folder.File("shared") + "/Exclusions");
    TUpdateManager& manager = GetUpdateManager(factory, {});
    // Turns off every source already in the manager, so the local list is the only one checked.
    for (const auto& source : manager) source->SetUseUpdate(false);
    TUpdateSource* local = manager.Add(TGuid::Create(), "Local", list, "", false, "");
    local->SetUseUpdate(true);

    ASSERT_TRUE(manager.CheckForUpdates(kUpdateByUser, true));
    dispatcher->RunUntil([&] { return manager.UserData() == 0; }, std::chrono::minutes(1));
    const std::string hosts = ReadFileBytes(folder.File("hosts/hosts"));
    EXPECT_NE(hosts.find("127.0.0.1 localhost\n"), std::string::npos) << hosts;
    // The existing entries stay, and the local list's line follows right after them.
    EXPECT_NE(hosts.find("0.0.0.0 mine.example\n0.0.0.0 local.example\n"), std::string::npos) << hosts;
    EXPECT_TRUE(local->Installed());
    EXPECT_FALSE(local->NewUpdateExists());
    // The install counts as a successful check in the user's settings.
    EXPECT_TRUE(factory.GetSettings().User().LastUpdateCheckSuccess());
    EXPECT_EQ(factory.GetSettings().User().LastUpdateCheck()->AsLocalDateTime(),
              manager.LastInstalled().AsLocalDateTime());
    // Installing flushes the DNS cache once.
    EXPECT_EQ(flusher->Calls().size(), 1u);
}

}  // namespace
}  // namespace lodestar
