/*
 * Runs the backup, backups and restore commands of lodestarctl in this process through
 * RunLodestarCtl, against a temporary hosts folder, shared folder and user folder passed as
 * arguments. The fixture writes a starting hosts file and a prefs.cfg. Its Run appends the folder
 * options, clears both output streams and returns the exit code, and Hosts and HostsFolder read
 * back what a command left. Backup tests hold the clock with FixedClock, since backup names carry
 * the local time of the fixture's zone. Each restore is checked for the hosts text, the hosts.bak
 * copy and the updater dates it brings back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "backup/LegacyBackup.h"
#include "ctl/LodestarCtl.h"
#include "lib/crypto/CipherPassphrases.h"
#include "platform/linux/LinuxPlatform.h"
#include "settings/DataFolderOptions.h"
#include "support/ClockTesting.h"
#include "support/TempFolder.h"
#include "updater/UpdaterHelper.h"

namespace lodestar {
namespace {

// 2023-12-31 18:29:58 UTC, 23:59:58 in India.
constexpr std::int64_t kNow = 1704047398000;
// CRLF line ends, so a test can see whether a restore gives back the bytes as stored or with the
// line ends changed.
constexpr std::string_view kHostsA = "127.0.0.1 localhost\r\n0.0.0.0 ads.example tracker.example\r\n";
// A second, different text, written over the hosts file so that a restore visibly brings kHostsA
// back.
constexpr std::string_view kHostsB = "127.0.0.1 localhost\n";

class BackupCommands : public ::testing::Test {
  protected:
    // shared/backups is not created here, so the listing test starts with that folder missing.
    void SetUp() override {
        std::filesystem::create_directories(FFolder.File("hosts.d"));
        std::filesystem::create_directories(FFolder.File("shared"));
        FFolder.Write("hosts.d/hosts", kHostsA);
        // No test flushes the machine's name caches.
        FFolder.Write("shared/prefs.cfg", "app.version=4.7.105\nhosts.backup.flush_dnscache=false\n");
    }

    // Runs a command with the folders given as arguments, as a root process must.
    int Run(std::vector<std::string> AArguments) {
        // Both streams are emptied first, so each check of FOut or FErr sees only the latest
        // command's output.
        FOut.str("");
        FErr.str("");
        // The folder options go after the command's own words; tests pass only the command and its
        // operands.
        AArguments.insert(AArguments.end(), {"--hosts-dir", FFolder.File("hosts.d"), "--shared-dir",
                                             FFolder.File("shared"), "--user-dir", FFolder.File("user")});
        return RunLodestarCtl(AArguments, FOut, FErr, FPlatform);
    }
    // Raw bytes, so differences in line ends are compared exactly.
    std::string Hosts() const { return ReadFileBytes(FFolder.File("hosts.d/hosts")); }
    // Names of every entry in hosts.d, used to prove a command left no stray file such as
    // hosts.bak there.
    std::set<std::string> HostsFolder() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(FFolder.File("hosts.d")))
            names.insert(entry.path().filename().string());
        return names;
    }
    // Ends with a slash so a file name can be appended directly, giving the same paths the
    // commands print.
    std::string Backups() const { return FFolder.File("shared/backups") + "/"; }

    TTempFolder FFolder;
    // The platform's own folder is a path no test uses; the folders that matter reach the commands
    // as options in Run.
    TPlatform FPlatform = MakeLinuxPlatform(FFolder.File("unused"));
    std::ostringstream FOut;
    std::ostringstream FErr;
    // Held for the whole test so that the expected backup names and listing times below are in
    // this zone's local time rather than UTC.
    TimeZone FZone{"Asia/Kolkata"};
};

// Two backups one second apart, one compressed and one enciphered, then the listing and a restore
// of each.
TEST_F(BackupCommands, BackUpListAndRestore) {
    {
        // While clock lives, the commands see kNow, so the backup name is known in advance.
        FixedClock clock(kNow);
        ASSERT_EQ(Run({"backup"}), cecSuccess) << FErr.str();
        // The name holds day-month-year and hour-minute-second of the local time, and the command
        // prints the full path followed by a newline.
        EXPECT_EQ(FOut.str(), Backups() + "hosts_31-12-2023_23-59-58.hbz\n");
        // The same second again: refused, and nothing is left behind.
        EXPECT_EQ(Run({"backup"}), cecInputOutput);
        EXPECT_NE(FErr.str().find("exists"), std::string::npos);
        // Exactly one entry in the backups folder: the refused second backup left no partial file.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Backups()), {}), 1);
    }
    {
        FixedClock clock(kNow + 1000);
        ASSERT_EQ(Run({"backup", "--encrypt"}), cecSuccess) << FErr.str();
        // The enciphered kind is named with .lz.enc instead of .hbz.
        EXPECT_EQ(FOut.str(), Backups() + "hosts_31-12-2023_23-59-59.lz.enc\n");
    }
    // The hosts file now differs from both backups, and a file without a backup name sits among
    // them.
    FFolder.Write("hosts.d/hosts", kHostsB);
    FFolder.Write("shared/backups/readme.txt", "not a backup");
    ASSERT_EQ(Run({"backups"}), cecSuccess) << FErr.str();
    // Newest first, one tab-separated line per backup: path, local time, kind, then two numbers;
    // readme.txt is left out.
    EXPECT_EQ(FOut.str(), Backups() + "hosts_31-12-2023_23-59-59.lz.enc\t2023-12-31 23:59:59\tenciphered\t56\t3\n" +
                              Backups() + "hosts_31-12-2023_23-59-58.hbz\t2023-12-31 23:59:58\tcompressed\t58\t3\n");

    // Restoring the compressed backup puts kHostsA back byte for byte and keeps the text it
    // replaced in hosts.bak.
    ASSERT_EQ(Run({"restore", Backups() + "hosts_31-12-2023_23-59-58.hbz"}), cecSuccess) << FErr.str();
    EXPECT_EQ(Hosts(), kHostsA);
    EXPECT_EQ(ReadFileBytes(FFolder.File("hosts.d/hosts.bak")), kHostsB);
    // Nothing else is created in hosts.d.
    EXPECT_EQ(HostsFolder(), (std::set<std::string>{"hosts", "hosts.bak"}));
    ASSERT_EQ(Run({"restore", Backups() + "hosts_31-12-2023_23-59-59.lz.enc"}), cecSuccess) << FErr.str();
    // The enciphered backup gives back the same lines with LF ends instead of CRLF.
    EXPECT_EQ(Hosts(), "127.0.0.1 localhost\n0.0.0.0 ads.example tracker.example\n");
}

// Restoring a compressed backup puts update.cfg's installed dates back as they were when it was
// made, while an enciphered one clears them.
TEST_F(BackupCommands, RestoreBringsBackTheInstalledSources) {
    // The installed dates of update.cfg as a new factory (a later lodestarctl) reads them.
    const auto installed = [this](std::vector<std::pair<int, std::string>> ADates = {}) {
        auto factory = MakeFactoryForFolders({FFolder.File("shared"), FFolder.File("user"), FFolder.File("hosts.d")}, FPlatform);
        TUpdateManager& manager = GetUpdateManager(*factory, {});
        // Sets the given sources by index; the config is saved only when some were given, so a
        // call with no pairs just reads.
        for (const auto& [index, date] : ADates) manager.GetSources(index)->SetLastUpdateStr(date);
        if (!ADates.empty()) {
            EXPECT_TRUE(manager.SaveConfig());
        }
        std::vector<std::string> dates;
        // Every source's date text, empty where nothing is installed; the expectations below count
        // eight sources.
        for (const auto& source : manager) dates.push_back(source->LastUpdate().Text);
        return dates;
    };
    const std::string then = "Sun, 06 Nov 1994 08:49:37 GMT";
    const std::string later = "Mon, 01 Jan 2024 10:00:00 GMT";
    // Source 2 is marked installed at then before both backups are made.
    installed({{2, then}});
    std::string compressed;
    {
        FixedClock clock(kNow);
        ASSERT_EQ(Run({"backup"}), cecSuccess) << FErr.str();
        // The printed path without its trailing newline.
        compressed = FOut.str().substr(0, FOut.str().size() - 1);
    }
    {
        FixedClock clock(kNow + 1000);
        ASSERT_EQ(Run({"backup", "--encrypt"}), cecSuccess) << FErr.str();
    }
    // FOut still holds the enciphered backup's path, since no command ran after that block.
    const std::string enciphered = FOut.str().substr(0, FOut.str().size() - 1);
    // After the backups, sources 2 and 5 move to later, so the restore has something to undo.
    installed({{2, later}, {5, later}});

    // The compressed backup brings back only what was saved: index 2 at then, index 5 empty again.
    ASSERT_EQ(Run({"restore", compressed}), cecSuccess) << FErr.str();
    std::vector<std::string> expected(8);
    expected[2] = then;
    EXPECT_EQ(installed(), expected);
    // An older kind of backup stores no updater information: nothing counts as installed.
    installed({{2, later}});
    // Even index 2, set to later just before, ends empty.
    ASSERT_EQ(Run({"restore", enciphered}), cecSuccess) << FErr.str();
    EXPECT_EQ(installed(), std::vector<std::string>(8));
}

// Once the hosts file holds the backup's text, the restore has happened, whatever became of
// the previous text.
TEST_F(BackupCommands, ARestoreThatCannotKeepThePreviousTextStillSucceeds) {
    // Made without a fixed clock; only the printed path is needed.
    ASSERT_EQ(Run({"backup"}), cecSuccess) << FErr.str();
    const std::string backup = FOut.str().substr(0, FOut.str().size() - 1);
    FFolder.Write("hosts.d/hosts", kHostsB);
    // A file inside a directory named hosts.bak, so the previous text cannot be saved under that
    // name.
    FFolder.Write("hosts.d/hosts.bak/in-the-way", "");
    // Still a success: the command only warns on standard error.
    ASSERT_EQ(Run({"restore", backup}), cecSuccess) << FErr.str();
    EXPECT_EQ(Hosts(), kHostsA);
    EXPECT_NE(FErr.str().find("warning: " + FFolder.File("hosts.d/hosts") + ": saved, but the previous text"),
              std::string::npos)
        << FErr.str();
}

TEST_F(BackupCommands, WritesToAGivenFileButNeverOverAnother) {
    FixedClock clock(kNow);
    // A name of the same form as the enciphered backups above, placed in the temporary folder
    // rather than the backups folder.
    const std::string named = FFolder.File("hosts_01-02-2010_10-20-30.lz.enc");
    ASSERT_EQ(Run({"backup", "--encrypt", "-o", named}), cecSuccess) << FErr.str();
    EXPECT_EQ(FOut.str(), named + "\n");
    // Without --encrypt, an existing file at the -o path is refused with an I/O error rather than
    // overwritten.
    EXPECT_EQ(Run({"backup", "-o", named}), cecInputOutput);
    // With --encrypt, the name elsewhere.enc is a usage error, while the hosts_ name above was
    // accepted.
    EXPECT_EQ(Run({"backup", "--encrypt", "-o", FFolder.File("elsewhere.enc")}), cecUsage);
    // A compressed backup takes any name, here one ending in .zip.
    ASSERT_EQ(Run({"backup", "-o", FFolder.File("any.zip")}), cecSuccess) << FErr.str();
    EXPECT_EQ(Run({"backup", "--bogus"}), cecUsage);
    std::filesystem::remove(FFolder.File("hosts.d/hosts"));
    // A directory where the hosts file should be, so the backup has nothing to read.
    std::filesystem::create_directory(FFolder.File("hosts.d/hosts"));  // no file to read
    EXPECT_EQ(Run({"backup", "-o", FFolder.File("other.zip")}), cecInputOutput);
    EXPECT_FALSE(std::filesystem::exists(FFolder.File("other.zip")));
    // Every backup here went to -o, so the default backups folder was never made; the failed run
    // made neither it nor other.zip.
    EXPECT_FALSE(std::filesystem::exists(Backups()));
}

TEST_F(BackupCommands, RestoreRefusesWhatIsNoWholeBackupAndChangesNothing) {
    // A well-formed legacy enciphered backup, built with the legacy backup passphrase, then
    // damaged.
    std::string enciphered =
        *BuildLegacyEncipheredBackup("127.0.0.1 a\n", TFileCipher(TCipherPassphrases().Get(TCipherFileKind::cfkLegacyBackup)));
    // Flips the lowest bit of one byte, so the file keeps a backup's name but fails the check
    // reported as "check line".
    enciphered[3] = static_cast<char>(enciphered[3] ^ 1);
    struct TCase {
        std::string File;
        std::string_view Reason;
    };
    // Each file's name and bytes select a failure, and the expected reason text must appear on
    // standard error.
    const TCase cases[] = {
        {FFolder.Write("notes.txt", "127.0.0.1 a\n"), "not a backup"},
        {FFolder.Write("broken.hbz", "PK\x03\x04 and nothing more"), "damaged"},
        {FFolder.Write("broken.zip", "PK\x03\x04 and nothing more"), "damaged"},
        {FFolder.Write("cut.hbz", "127.0.0.1 a\n"), "damaged"},
        {FFolder.Write("hosts_01-02-2010_10-20-30.lz.enc", enciphered), "check line"},
        {FFolder.Write("hosts_01-02-2010_10-20-31.lz.bak", ""), "empty"},
        {FFolder.File("missing.hbz"), "cannot be read"},
        {FFolder.File("hosts.d"), "cannot be read"},
    };
    // Every refusal must leave the hosts file as SetUp wrote it and create no hosts.bak.
    for (const TCase& c : cases) {
        EXPECT_EQ(Run({"restore", c.File}), cecInputOutput) << c.File;
        EXPECT_NE(FErr.str().find(c.Reason), std::string::npos) << FErr.str();
        EXPECT_EQ(Hosts(), kHostsA);
        EXPECT_EQ(HostsFolder(), std::set<std::string>{"hosts"});
    }
    // restore with no file is a usage error.
    EXPECT_EQ(Run({"restore"}), cecUsage);
}

TEST_F(BackupCommands, ListingAMissingOrUnreadableFolder) {
    // With no backups folder the listing is empty and still succeeds.
    ASSERT_EQ(Run({"backups"}), cecSuccess);
    EXPECT_EQ(FOut.str(), "");
    // A regular file where the backups folder should be makes the listing fail with an I/O error.
    FFolder.Write("shared/backups", "a file in the folder's place");
    EXPECT_EQ(Run({"backups"}), cecInputOutput);
}

}  // namespace
}  // namespace lodestar
