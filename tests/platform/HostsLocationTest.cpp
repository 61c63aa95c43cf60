/*
 * Tests where the hosts file is looked for and what its files are called. An environment variable
 * may name the folder, but only for a process that is not root; when it is unset or empty, the
 * folder falls back to /etc. The platform's location then gives the folder with exactly one
 * trailing separator, fixed lower-case file names and a line-feed line break.
 */
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/linux/LinuxPlatform.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

TEST(HostsLocation, EnvironmentNamesTheFolderOnlyForOrdinaryUsers) {
    // Root gets /etc whatever the environment says, and an empty value counts as unset.
    struct Case {
        std::optional<std::string> environment;
        bool isRoot;
        std::string folder;
    } cases[] = {
        {std::nullopt, false, "/etc"},  {"", false, "/etc"},          {"/tmp/sandbox", false, "/tmp/sandbox"},
        {"/tmp/sandbox", true, "/etc"}, {std::nullopt, true, "/etc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseHostsFolder(c.environment, c.isRoot), c.folder)
            << c.environment.value_or("(unset)") << " root " << c.isRoot;
    }
}

TEST(HostsLocation, ProcessFolderFollowsItsOwnEnvironmentAndUser) {
    TTempFolder folder;
    // Unset right after the choice is made so no other test sees the variable; root ignores it, as
    // the check below expects.
    setenv("LODESTAR_HOSTS_DIR", folder.Path().c_str(), 1);
    std::string chosen = HostsFolderOfProcess();
    unsetenv("LODESTAR_HOSTS_DIR");
    EXPECT_EQ(chosen, geteuid() == 0 ? "/etc" : folder.Path().string());
}

TEST(HostsLocation, FolderEndsInOneSeparatorAndNamesAreLowerCase) {
    // With or without a trailing slash, the folder comes back with exactly one.
    for (std::string folder : {"/tmp/hosts-here", "/tmp/hosts-here/"}) {
        auto location = MakeLinuxPlatform(folder).HostsLocation;
        EXPECT_EQ(location->HostsFolder(), "/tmp/hosts-here/");
        EXPECT_EQ(location->FileNames().Enabled, "hosts");
        EXPECT_EQ(location->LineBreak(), "\n");
        EXPECT_EQ(location->FileNames().Disabled, "hosts.elz");
        EXPECT_EQ(location->FileNames().Backup, "hosts.bak");
    }
    EXPECT_EQ("hosts" + std::string(kBackupFileSuffix), "hosts.bak");
}

}  // namespace
}  // namespace lodestar
