/*
 * Tests that files and folders created for a user are handed to that user when running as root,
 * while a hard link or a symlink that could point at root's own file is refused and that file
 * keeps its owner.
 */
#include "platform/UserFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/TempFolder.h"

namespace lodestar {
namespace {

unsigned OwnerOf(const std::string& APath) {
    struct stat status {};
    // lstat reports the owner of a link itself, not its target; ~0u marks a path that could not be
    // read.
    return lstat(APath.c_str(), &status) == 0 ? status.st_uid : ~0u;
}

TEST(UserFiles, OwnerIsGivenOnlyToWhatWasCreatedForTheUser) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give files away";
    TTempFolder folder;
    const TFileOwner user{.Uid = 4321, .Gid = 4321};

    ASSERT_TRUE(CreateFolders(folder.File("config/autostart/"), user));
    EXPECT_EQ(OwnerOf(folder.File("config")), user.Uid);
    EXPECT_EQ(OwnerOf(folder.File("config/autostart")), user.Uid);
    // Only the folders that CreateFolders made are given away; the existing temp folder stays
    // root's.
    EXPECT_EQ(OwnerOf(folder.Path().string()), 0u);

    // A file with a second name elsewhere, or a link, could lead the change to a file of root's.
    const std::string rootFile = folder.Write("root-file", "secret");
    std::filesystem::create_hard_link(rootFile, folder.File("config/hard"));
    std::filesystem::create_symlink(rootFile, folder.File("config/soft"));
    // Both names lead to root-file, so handing them over would change root's file; both calls must
    // fail.
    EXPECT_FALSE(GiveToOwner(folder.File("config/hard"), user));
    EXPECT_FALSE(GiveToOwner(folder.File("config/soft"), user));
    EXPECT_EQ(OwnerOf(rootFile), 0u);

    EXPECT_TRUE(GiveToOwner(folder.Write("config/lz.ini", ""), user));
    EXPECT_EQ(OwnerOf(folder.File("config/lz.ini")), user.Uid);
    // With no owner given, the call succeeds and leaves the file root's.
    EXPECT_TRUE(GiveToOwner(rootFile, std::nullopt));
    EXPECT_EQ(OwnerOf(rootFile), 0u);
}

}  // namespace
}  // namespace lodestar
