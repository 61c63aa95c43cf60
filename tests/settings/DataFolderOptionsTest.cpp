/*
 * Tests TakeDataFolderOptions, which pulls the folder options out of a word list and leaves the
 * remaining words in order, and MakeFactoryForFolders, which replaces only the folder-related
 * parts of a platform the caller provides.
 */
#include "settings/DataFolderOptions.h"

#include <gtest/gtest.h>

#include "platform/fake/FakeDnsCacheFlusher.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

TEST(DataFolderOptionsTest, TakesTheFolderOptionsWhereverTheyStand) {
    // The options are taken wherever they appear before "--"; the "--shared-dir" after "--" is an
    // ordinary word and stays.
    std::vector<std::string> words = {"--hosts-dir", "/h", "a", "--shared-dir", "/s", "--user-dir", "/u", "--",
                                      "--shared-dir"};
    TDataFolderOptions folders;
    std::string error;
    ASSERT_TRUE(TakeDataFolderOptions(words, folders, error)) << error;
    EXPECT_EQ(words, (std::vector<std::string>{"a", "--", "--shared-dir"}));
    EXPECT_EQ(folders.HostsDir, "/h");
    EXPECT_EQ(folders.SharedDir, "/s");
    EXPECT_EQ(folders.UserDir, "/u");

    // An option with no value, one with an empty value and a repeated option each make the call
    // fail.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--user-dir"},
                                         std::vector<std::string>{"--user-dir", ""},
                                         std::vector<std::string>{"--user-dir", "/a", "--user-dir", "/b"}}) {
        TDataFolderOptions twice;
        EXPECT_FALSE(TakeDataFolderOptions(bad, twice, error)) << bad.size();
    }
}

TEST(DataFolderOptionsTest, TheFactoryUsesTheGivenFolders) {
    TTempFolder folder;
    const std::string root = folder.Path().string();
    TPlatform platform = MakeLinuxPlatform(root + "/x");
    const auto flusher = std::make_shared<TFakeDnsCacheFlusher>();
    platform.DnsCacheFlusher = flusher;
    // The folders are given as shared, user, then hosts.
    const auto factory = MakeFactoryForFolders({root + "/shared", root + "/user", root}, platform);
    // A trailing slash is added, and the default backup folder is "backups/" under the shared
    // folder.
    EXPECT_EQ(factory->Folders().SharedData, root + "/shared/");
    EXPECT_EQ(factory->Folders().DefaultBackup, root + "/shared/backups/");
    EXPECT_EQ(factory->Folders().UserData, root + "/user/");
    // The hosts location is moved to the third folder, replacing the one MakeLinuxPlatform set up.
    EXPECT_EQ(factory->Platform().HostsLocation->HostsFolder(), root + "/");
    EXPECT_EQ(factory->Platform().DnsCacheFlusher, flusher) << "the caller's other services stay";
}

}  // namespace
}  // namespace lodestar
