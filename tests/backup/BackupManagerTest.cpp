/*
 * Tests how TBackupManager lists, classifies and deletes backups in the backup folder of a
 * TBackupFolders fixture. The Listed helper refreshes the manager and then collects file names, so
 * each check sees the folder as it is at that moment. The stock entry always comes first, has no
 * file name and is never deleted. Only regular files with backup names are listed, and only if
 * they belong to the caller. Readers check the file again when they open it, and deleting depends
 * on the folder's rights, not the file's.
 */
#include "backup/BackupManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "backup/BackupLoader.h"
#include "backup/BackupTesting.h"
#include "backup/CompressedBackup.h"
#include "backup/LegacyBackup.h"
#include "support/ClockTesting.h"

namespace lodestar {
namespace {

using backuptest::TBackupFolders;

// Each test gets fresh folders, and SetUp writes a 20-byte hosts file into them.
class BackupManager : public ::testing::Test {
  protected:
    TBackupFolders F;
    // Held for the fixture's lifetime so names are formatted and parsed as UTC: 1'265'019'630'000
    // ms becomes hosts_01-02-2010_10-20-30.
    TimeZone FZone{"UTC"};

    void SetUp() override { F.Folder.Write("hosts", "127.0.0.1 localhost\n"); }

    // Calls Refresh first, because Backups() only changes when the folder is listed again.
    std::vector<std::string> Listed(TBackupManager& AManager) {
        AManager.Refresh();
        std::vector<std::string> names;
        for (const auto& info : AManager.Backups()) names.push_back(info->FileName());
        return names;
    }
};

TEST_F(BackupManager, ListsTheStockEntryAndTheBackupsAmongRegularFiles) {
    TBackupManager manager(F.Backups.Path().string(), F.Context);
    EXPECT_EQ(manager.Path(), F.BackupFolder());
    // A folder with no backups still lists the stock entry.
    EXPECT_EQ(Listed(manager), std::vector<std::string>{""});
    EXPECT_EQ(manager.Backups()[0]->BackupType(), bakOriginal);

    {
        // Scoped so only this creation is stamped 10:20:30, which gives the .hbz name checked
        // below.
        FixedClock clock(1'265'019'630'000);  // 2010-02-01 10:20:30 UTC
        std::error_code error;
        ASSERT_TRUE(manager.CreateCompressedBackup(F.Hosts(), {}, error)) << error.message();
    }
    F.Backups.Write("hosts_01-02-2010_10-20-31.lz.bak", "127.0.0.1 text\n");
    F.Backups.Write("hosts_01-02-2010_10-20-32.lz.enc",
                    *BuildLegacyEncipheredBackup("127.0.0.1 e\n", TFileCipher(backuptest::kLegacyPassphrase)));
    // The next five entries must each be skipped: a name that is not a backup name, a hidden name,
    // a folder, a FIFO and a symbolic link that points to a valid backup.
    F.Backups.Write("readme.txt", "not a backup");
    F.Backups.Write(".hosts_01-02-2010_10-20-33.lz.bak", "hidden");
    std::filesystem::create_directory(F.InBackups("hosts_01-02-2010_10-20-34.lz.bak"));
    ASSERT_EQ(mkfifo(F.InBackups("hosts_01-02-2010_10-20-35.lz.bak").c_str(), 0600), 0);  // would block a reader
    std::filesystem::create_symlink(F.InBackups("hosts_01-02-2010_10-20-31.lz.bak"),
                                    F.InBackups("hosts_01-02-2010_10-20-36.lz.bak"));

    // Only the three regular backup files follow the stock entry.
    EXPECT_EQ(Listed(manager), (std::vector<std::string>{"", "hosts_01-02-2010_10-20-30.hbz",
                                                         "hosts_01-02-2010_10-20-31.lz.bak",
                                                         "hosts_01-02-2010_10-20-32.lz.enc"}));
    const auto& backups = manager.Backups();
    EXPECT_EQ(backups[1]->BackupType(), bakCompressed);
    // The date comes from the name in milliseconds: 10-20-31 is 1000 ms after the clock value
    // above.
    EXPECT_EQ(backups[1]->Date(), 1'265'019'630'000);
    EXPECT_EQ(backups[1]->HostsFileSize(), 20);
    EXPECT_EQ(backups[2]->BackupType(), bakTextFile);
    EXPECT_EQ(backups[2]->Date(), 1'265'019'631'000);
    EXPECT_EQ(backups[2]->HostsFileSize(), 15);
    // A .lz.enc name is reported as encrypted.
    EXPECT_TRUE(backups[3]->Encrypted());
}

TEST_F(BackupManager, RootSkipsFilesOfOtherOwners) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
    const std::string planted = F.Backups.Write("hosts_01-02-2010_10-20-31.lz.bak", "127.0.0.1 planted\n");
    TBackupManager manager(F.Backups.Path().string(), F.Context);
    // Two entries: the stock one and the planted file while root still owns it.
    EXPECT_EQ(Listed(manager).size(), 2u);
    ASSERT_EQ(chown(planted.c_str(), 4242, 4242), 0);
    // The same file given to an owner other than root drops out on the next refresh.
    EXPECT_EQ(Listed(manager), std::vector<std::string>{""});
}

// A listed file swapped afterwards for one the listing would have skipped is not read: the
// readers check the open file again.
TEST_F(BackupManager, FilesSwappedAfterTheListingAreNotRead) {
    const std::string elsewhere = F.Folder.Write("elsewhere", "127.0.0.1 elsewhere\n");
    const std::string names[] = {"hosts_01-02-2010_10-20-30.hbz", "hosts_01-02-2010_10-20-31.lz.bak",
                                 "hosts_01-02-2010_10-20-32.lz.enc"};
    F.Backups.Write(names[0], *BuildCompressedBackup("127.0.0.1 a\n", 0, 0, {}));
    F.Backups.Write(names[1], "127.0.0.1 text\n");
    F.Backups.Write(names[2], *BuildLegacyEncipheredBackup("127.0.0.1 e\n", TFileCipher(backuptest::kLegacyPassphrase)));
    TBackupManager manager(F.Backups.Path().string(), F.Context);
    ASSERT_EQ(Listed(manager).size(), 4u);
    // Reads through the info recorded at listing time, so every change made below happens after
    // the listing.
    const auto load = [&](std::size_t AIndex) {
        const auto& info = manager.Backups()[AIndex];
        return LoadBackupPreview(*info, info, F.Context, {}).Result->Reason;
    };
    // All three kinds load before anything is changed, so a later failure comes from the change
    // alone.
    for (std::size_t i = 1; i < 4; ++i) ASSERT_EQ(load(i), TBackupReadResult::brrSuccess) << names[i - 1];
    for (std::size_t i = 1; i < 4; ++i) {
        const std::string path = F.InBackups(names[i - 1]);
        // Only root can change the owner; without root, only the link case runs.
        if (geteuid() == 0) {
            ASSERT_EQ(chown(path.c_str(), 4242, 4242), 0);
            EXPECT_EQ(load(i), TBackupReadResult::brrCannotRead) << "other owner " << names[i - 1];
            // A fresh info for a file of another owner reports its size as -1.
            EXPECT_EQ(TBackupInfo(path, F.Context).HostsFileSize(), -1) << names[i - 1];
        }
        // The real file is moved away and replaced by a link to a valid hosts text; the load must
        // still refuse it.
        std::filesystem::rename(path, path + ".moved");
        std::filesystem::create_symlink(elsewhere, path);
        EXPECT_EQ(load(i), TBackupReadResult::brrCannotRead) << "link " << names[i - 1];
    }
}

TEST_F(BackupManager, DeletingIsARightOfTheFolder) {
    const std::string file = F.Backups.Write("hosts_01-02-2010_10-20-31.lz.bak", "127.0.0.1 text\n");
    // Read-only for the owner, but removing a file needs the folder's write right, so it can still
    // be deleted.
    ASSERT_EQ(chmod(file.c_str(), 0400), 0);  // a read-only file in a writable folder goes
    TBackupManager manager(F.Backups.Path().string(), F.Context);
    manager.Refresh();
    // The stock entry plus the one file.
    ASSERT_EQ(manager.Backups().size(), 2u);
    EXPECT_TRUE(manager.IsPathReadable());
    EXPECT_TRUE(manager.IsPathWritable());
    EXPECT_FALSE(manager.DeleteBackup(manager.Backups()[0]));  // the stock entry stays
    ASSERT_TRUE(manager.DeleteBackup(manager.Backups()[1]));
    EXPECT_FALSE(std::filesystem::exists(file));
    // Deleting drops the entry from Backups() without a Refresh.
    EXPECT_EQ(manager.Backups().size(), 1u);

    // The injected access checks are consulted on every call, so denying them turns both answers
    // false without touching the disk.
    F.Access->Deny(F.BackupFolder(), TAccessCheck::acCreateInFolder);
    F.Access->Deny(F.BackupFolder(), TAccessCheck::acListFolder);
    EXPECT_FALSE(manager.IsPathWritable());
    EXPECT_FALSE(manager.IsPathReadable());
}

}  // namespace
}  // namespace lodestar
