#include "platform/DataFolders.h"

#include <gtest/gtest.h>

#include <map>

namespace lodestar {
namespace {

TProcessFacts Facts(std::map<std::string, std::string> AEnvironment, bool AIsRoot) {
    return TProcessFacts{
        .Environment = [AEnvironment](std::string_view AName) -> std::optional<std::string> {
            const auto found = AEnvironment.find(std::string(AName));
            return found == AEnvironment.end() ? std::nullopt : std::optional<std::string>(found->second);
        },
        .IsRoot = AIsRoot,
        .Uid = AIsRoot ? 0u : 1000u,
        .FindUser = [](unsigned AUid) -> std::optional<TUserAccount> {
            if (AUid == 0) return TUserAccount{.Home = "/root", .Owner = {0, 0}};
            if (AUid == 1000) return TUserAccount{.Home = "/home/ann", .Owner = {1000, 1000}};
            if (AUid == 1001) return TUserAccount{.Home = "/home/bob/", .Owner = {1001, 100}};
            return std::nullopt;
        },
    };
}

TEST(DataFolders, FollowTheUserAndDistrustTheEnvironmentOfRoot) {
    struct TCase {
        const char* Name;
        std::map<std::string, std::string> Environment;
        bool IsRoot;
        std::string Shared;
        std::string User;
        std::optional<unsigned> OwnerUid;
    };
    const std::map<std::string, std::string> sandbox = {
        {"LODESTAR_SHARED_DIR", "/tmp/shared"}, {"XDG_CONFIG_HOME", "/tmp/config"}, {"HOME", "/tmp/home"}};
    const std::vector<TCase> cases = {
        {"user", {{"HOME", "/home/ann"}}, false, "/var/lib/lodestar/", "/home/ann/.config/lodestar/", {}},
        {"user in a sandbox", sandbox, false, "/tmp/shared/", "/tmp/config/lodestar/", {}},
        {"relative XDG_CONFIG_HOME",
         {{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/h"}},
         false,
         "/var/lib/lodestar/",
         "/h/.config/lodestar/",
         {}},
        {"no HOME", {}, false, "/var/lib/lodestar/", "/home/ann/.config/lodestar/", {}},
        {"root ignores the sandbox", sandbox, true, "/var/lib/lodestar/", "/root/.config/lodestar/", {}},
        {"pkexec",
         {{"PKEXEC_UID", "1001"}, {"XDG_CONFIG_HOME", "/tmp/config"}},
         true,
         "/var/lib/lodestar/",
         "/home/bob/.config/lodestar/",
         1001},
        {"sudo",
         {{"SUDO_UID", "1000"}, {"HOME", "/root"}},
         true,
         "/var/lib/lodestar/",
         "/home/ann/.config/lodestar/",
         1000},
        {"pkexec before sudo",
         {{"PKEXEC_UID", "1000"}, {"SUDO_UID", "1001"}},
         true,
         "/var/lib/lodestar/",
         "/home/ann/.config/lodestar/",
         1000},
        {"malformed uid", {{"SUDO_UID", "1000x"}}, true, "/var/lib/lodestar/", "/root/.config/lodestar/", {}},
        {"unknown user", {{"SUDO_UID", "4242"}}, true, "/var/lib/lodestar/", "/root/.config/lodestar/", {}},
        {"variables without root",
         {{"SUDO_UID", "1001"}, {"HOME", "/home/ann"}},
         false,
         "/var/lib/lodestar/",
         "/home/ann/.config/lodestar/",
         {}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        const TDataFolders folders = ChooseDataFolders(Facts(test.Environment, test.IsRoot));
        EXPECT_EQ(folders.SharedData, test.Shared);
        EXPECT_EQ(folders.DefaultBackup, test.Shared + "backups/");
        EXPECT_EQ(folders.UserData, test.User);
        EXPECT_EQ(folders.UserAutostart, test.User.substr(0, test.User.size() - 9) + "autostart/");
        EXPECT_EQ(folders.MachineAutostart, "/etc/xdg/autostart/");
        EXPECT_EQ(folders.MachineConfigFile, "/etc/lodestar/keys.conf");
        EXPECT_EQ(
            folders.UserFilesOwner ? std::optional<unsigned>(folders.UserFilesOwner->Uid) : std::nullopt,
            test.OwnerUid);
    }
}

TEST(DataFolders, ProgramPathAndMachineIdOfThisProcess) {
    EXPECT_TRUE(ProgramPathOfProcess().ends_with("lodestar_platform_tests"));
    EXPECT_EQ(LegacySettingsMachineId().size(), 8u);
}

}  // namespace
}  // namespace lodestar
