/*
 * Tests making a compressed backup of the hosts file and reading it back: the archive must open in
 * the stock `unzip` tool and keep the hosts bytes unchanged. It must also carry a description
 * member with the creation time, and be reported by `RetrieveInfoFromCompressedBackup`. Injected
 * file-system faults check that a failed step leaves no listed backup. Zips made by another tool,
 * and ones with odd descriptions, must still read as backups, dated by the member time when the
 * description is of no use.
 */
#include "backup/CompressedBackup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "backup/BackupManager.h"
#include "backup/BackupRestore.h"
#include "backup/BackupTesting.h"
#include "lib/archive/ZipWriter.h"
#include "support/ClockTesting.h"

namespace lodestar {
namespace {

using backuptest::TBackupFolders;

// 2023-12-31 18:29:58 UTC, 23:59:58 in India.
constexpr std::int64_t kNow = 1704047398000;

// Runs a shell command and returns everything it wrote to standard output, read in pieces of up to
// 4096 bytes until `fread` gives 0. If the pipe cannot be opened, the result is an empty string.
std::string CommandOutput(const std::string& ACommand) {
    std::string output;
    FILE* pipe = popen(ACommand.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    for (std::size_t count; (count = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, count);
    pclose(pipe);
    return output;
}

// The fixture pins the clock at kNow and uses the Asia/Kolkata zone, so backup names carry the
// India time of kNow. `F` supplies the folders and the platform the backup code works through.
class CompressedBackup : public ::testing::Test {
  protected:
    TBackupFolders F;
    FixedClock FClock{kNow};
    TimeZone FZone{"Asia/Kolkata"};
    // Mixes CRLF and LF endings with bytes outside ASCII, so any conversion of the hosts file on
    // its way into the archive shows up in the byte comparison.
    std::string FHostsBytes = "# kept byte for byte\r\n127.0.0.1 localhost\r\n\xE9t\xE9\n0.0.0.0 ads.example\r\n";

    void SetUp() override { F.Folder.Write("hosts", FHostsBytes); }

    // Backs up `F.Hosts()` into `AFolder`, with `AExtra` added as further members. The error code
    // is dropped, so callers see only whether a path came back.
    std::optional<std::string> Create(const std::string& AFolder, std::vector<TBackupMember> AExtra = {}) {
        std::error_code error;
        return CreateCompressedBackup(F.Platform, AFolder, F.Hosts(), AExtra, {}, error);
    }
};

TEST_F(CompressedBackup, AnyZipToolReadsItAndItDescribesItself) {
    const std::string folder = F.BackupFolder() + "made/when/missing";
    const auto path = Create(folder, {{".updater_info.json", "{\"sources\": []}"}});
    ASSERT_TRUE(path);
    // kNow is 18:29:58 UTC; adding India's 5:30 gives 23:59:58 on 31 December, which is the name
    // the backup takes.
    EXPECT_EQ(*path, folder + "/hosts_31-12-2023_23-59-58.hbz");
    struct stat status {};
    ASSERT_EQ(stat(path->c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);

    // `unzip -Z1` lists one member name per line, so this pins both the members and their order:
    // description, hosts, then the extra member.
    EXPECT_EQ(CommandOutput("unzip -Z1 '" + *path + "'"), ".hosts_info.json\nHOSTS\n.updater_info.json\n");
    EXPECT_EQ(CommandOutput("unzip -p '" + *path + "' HOSTS"), FHostsBytes);
    // The description starts with a UTF-8 byte order mark, uses CRLF line ends and tab indents,
    // and gives the creation time in UTC in the HTTP date form.
    EXPECT_EQ(CommandOutput("unzip -p '" + *path + "' .hosts_info.json"),
              "\xEF\xBB\xBF{\r\n"
              "\t\"application\": \"Lodestar\",\r\n"
              "\t\"application_version\": \"4.7.105\",\r\n"
              "\t\"backup_info\": {\r\n"
              "\t\t\"creation_time\": \"Sun, 31 Dec 2023 18:29:58 GMT\"\r\n"
              "\t}\r\n"
              "}\r\n");

    TCompressedBackupInfo info;
    ASSERT_TRUE(RetrieveInfoFromCompressedBackup(*path, info, {}));
    EXPECT_EQ(info.BackupType, bakCompressed);
    EXPECT_EQ(info.Date, kNow);
    EXPECT_EQ(info.HostsFileSize, static_cast<std::int64_t>(FHostsBytes.size()));
    EXPECT_TRUE(info.ContainsUpdaterInfo);
    EXPECT_EQ(std::filesystem::path(*path).parent_path(), std::filesystem::path(folder));
    // Only the backup itself is in the folder, so no working file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST_F(CompressedBackup, NothingIsLeftWhenAStepFails) {
    ASSERT_TRUE(Create(F.BackupFolder()));
    // A second backup within the same second never replaces the first.
    std::error_code error;
    // The clock still reads kNow, so the name is the same as the first backup's. Creation fails
    // with `file_exists` rather than overwriting it.
    EXPECT_FALSE(CreateCompressedBackup(F.Platform, F.BackupFolder(), F.Hosts(), {}, {}, error));
    EXPECT_EQ(error, std::errc::file_exists);
    EXPECT_EQ(F.BackupFiles(), std::set<std::string>{"hosts_31-12-2023_23-59-58.hbz"});

    // Each of these faults (create, short write, sync, rename without replace) must leave the
    // backup folder empty.
    for (const TFileFault fault : {TFileFault::ffCreate, TFileFault::ffShortWrite, TFileFault::ffSync,
                                   TFileFault::ffRenameNoReplace}) {
        TBackupFolders other;
        other.Folder.Write("hosts", FHostsBytes);
        other.FileSystem->Inject({.Fault = fault});
        EXPECT_FALSE(CreateCompressedBackup(other.Platform, other.BackupFolder(), other.Hosts(), {}, {}, error));
        EXPECT_TRUE(other.BackupFiles().empty()) << static_cast<int>(fault);
    }
    {
        // Once the backup has its name, a folder that does not sync is no failure.
        TBackupFolders other;
        other.Folder.Write("hosts", FHostsBytes);
        other.FileSystem->Inject({.Fault = TFileFault::ffSyncFolder});
        const auto path = CreateCompressedBackup(other.Platform, other.BackupFolder(), other.Hosts(), {}, {}, error);
        ASSERT_TRUE(path);
        EXPECT_EQ(other.BackupFiles(), std::set<std::string>{std::filesystem::path(*path).filename().string()});
    }
    {
        // A whole working file left behind (as by a kill before the move) is never listed.
        TBackupFolders other;
        other.Folder.Write("hosts", FHostsBytes);
        // The rename fails and the cleanup's remove fails too, so the working file stays on disk.
        other.FileSystem->Inject({.Fault = TFileFault::ffRenameNoReplace});
        other.FileSystem->Inject({.Fault = TFileFault::ffRemove});
        EXPECT_FALSE(CreateCompressedBackup(other.Platform, other.BackupFolder(), other.Hosts(), {}, {}, error));
        ASSERT_EQ(other.BackupFiles().size(), 1u);
        TBackupManager manager(other.BackupFolder(), other.Context);
        manager.Refresh();
        EXPECT_EQ(manager.Backups().size(), 1u);  // the stock entry alone
    }
    // With the hosts file gone there is nothing to back up; creation fails and the earlier backup
    // is still the only file.
    std::filesystem::remove(F.Hosts());
    FixedClock later(kNow + 1000);
    EXPECT_FALSE(Create(F.BackupFolder()));
    EXPECT_EQ(F.BackupFiles().size(), 1u);
}

TEST_F(CompressedBackup, AZipOfAnotherToolWithALowerCaseHostsMemberIsABackup) {
    const std::string source = F.Backups.Write("hosts", "127.0.0.1 from-zip\n");
    // Builds an ordinary zip holding a lower-case `hosts` member; `-X` leaves out extra file
    // attributes.
    ASSERT_EQ(std::system(("cd '" + F.Backups.Path().string() + "' && zip -q -X any-name.zip hosts").c_str()), 0);
    std::filesystem::remove(source);
    const std::string path = F.InBackups("any-name.zip");
    TCompressedBackupInfo info;
    ASSERT_TRUE(RetrieveInfoFromCompressedBackup(path, info, {}));
    EXPECT_EQ(info.HostsFileSize, 19);
    EXPECT_FALSE(info.ContainsUpdaterInfo);
    EXPECT_TRUE(info.Date);  // the member's own time, there being no description

    const auto restore = RestoreBackupFile(path, F.Context, F.Hosts());
    ASSERT_TRUE(restore.Restored());
    EXPECT_EQ(ReadFileBytes(F.Hosts()), "127.0.0.1 from-zip\n");
    // Restoring first saves the current hosts file as a backup, so the old bytes turn up there.
    EXPECT_EQ(ReadFileBytes(F.Backup()), FHostsBytes);
}

TEST_F(CompressedBackup, AnOddDescriptionStillListsDatedByItsMember) {
    constexpr std::time_t kMemberTime = 1'600'000'000;
    const std::string valid = BackupDescription(kNow);
    // The first case is a valid description padded past 1 MiB. The others are a non-string time,
    // an unparsable time, text that is not JSON, and 1 MiB of nesting.
    const std::string cases[] = {
        valid + std::string(1 << 20, ' '),  // over 1 MiB: not read
        "{\"backup_info\": {\"creation_time\": 5}}",
        "{\"backup_info\": {\"creation_time\": \"yesterday\"}}",
        "not JSON",
        std::string(1 << 20, '['),
    };
    for (const std::string& description : cases) {
        // Upper-case member names show that the member lookup ignores case.
        const TZipMember members[] = {{".HOSTS_INFO.JSON", description, kMemberTime}, {"HOSTS", "127.0.0.1 a\n", 0}};
        const std::string path = F.Backups.Write("odd.hbz", *WriteZip(members));
        TCompressedBackupInfo info;
        ASSERT_TRUE(RetrieveInfoFromCompressedBackup(path, info, {})) << description.substr(0, 40);
        // The fallback is the member's time in milliseconds: 1,600,000,000 s becomes
        // 1,600,000,000,000 ms.
        EXPECT_EQ(info.Date, std::int64_t{kMemberTime} * 1000) << description.substr(0, 40);
    }
    // With a valid description, its creation time wins over the member time.
    const TZipMember members[] = {{".hosts_info.json", valid, kMemberTime}, {"hosts", "127.0.0.1 a\n", 0}};
    TCompressedBackupInfo info;
    ASSERT_TRUE(RetrieveInfoFromCompressedBackup(F.Backups.Write("valid.hbz", *WriteZip(members)), info, {}));
    EXPECT_EQ(info.Date, kNow);
}

}  // namespace
}  // namespace lodestar
