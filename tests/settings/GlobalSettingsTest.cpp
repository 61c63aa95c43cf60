/*
 * Tests saving and loading the global settings file and reading the older enciphered file. Save
 * writes a byte-order mark and CRLF lines, and refuses values that would break a line. Load
 * applies only well-formed values; in these cases it returns true only when an app.version of 4 or
 * later is read, and it changes nothing when the file cannot be decoded. The legacy storage
 * applies only a file for this machine's id, enciphered with its passphrase.
 */
#include "settings/GlobalSettings.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include "lib/crypto/FileCipher.h"
#include "settings/GlobalSettingsFileStorage.h"
#include "settings/SettingsTestFiles.h"
#include "support/TempFolder.h"
#include "support/TestTexts.h"

namespace lodestar {
namespace {

constexpr std::string_view kDefaultBackup = "/var/lib/lodestar/backups/";
constexpr std::string_view kMachineId = "1A2B3C4D";
constexpr std::string_view kPassphrase = "legacy test passphrase";

class GlobalSettingsTest : public ::testing::Test {
  protected:
    std::string PrefsFile() const { return FFolder.File("prefs.cfg"); }
    // A new storage object is made for every call, over the same file and the same fake access
    // checks.
    TGlobalSettingsFileStorage Storage() const { return TGlobalSettingsFileStorage(PrefsFile(), FAccess); }
    TGlobalSettingsLegacyFileStorage LegacyStorage() const {
        return TGlobalSettingsLegacyFileStorage(FFolder.File("lz.cfg"), FAccess, std::string(kPassphrase),
                                                std::string(kMachineId));
    }
    // The legacy file is written enciphered, so the legacy storage must decipher it with the
    // matching passphrase.
    void WriteLegacy(std::string_view APlain, std::string_view APassphrase = kPassphrase) const {
        FFolder.Write("lz.cfg", TFileCipher(APassphrase).Encipher(APlain));
    }

    TTempFolder FFolder;
    std::shared_ptr<TFakeFileAccess> FAccess = MakeFakeFileAccess();
    // The default backup folder is the value an empty or missing folder falls back to.
    TGlobalSettings FSettings{std::string(kDefaultBackup)};
};

TEST_F(GlobalSettingsTest, SavedFileHasItsLinesInOrderAndLoadsBack) {
    FSettings.SetBackupFolder("/srv/backups");
    FSettings.SetEnableHostsOnExit(false);
    FSettings.SetImportComments(true);
    FSettings.SetReplaceIPOld("127.0.0.1");
    FSettings.SetReplaceIPNew("::");
    FSettings.SetOptimize(true);
    FSettings.SetOptimizeHostnamesPerLine(3);
    // 5 << 30 is 5368709120, which needs 64 bits and is written in full.
    FSettings.SetMaxListSize(std::int64_t{5} << 30);
    ASSERT_TRUE(Storage().Save(FSettings));
    EXPECT_EQ(ReadFileBytes(PrefsFile()),
              "\xEF\xBB\xBF"
              "app.version=4.7.105\r\n"
              "hosts.backup.folder=/srv/backups\r\n"
              "hosts.backup.flush_dnscache=true\r\n"
              "hosts.enable_on_exit=false\r\n"
              "hosts.import.comments=true\r\n"
              "hosts.import.disable_possible_hijacks=true\r\n"
              "hosts.import.possible_hijacks=false\r\n"
              "hosts.import.replace_ip.enabled=false\r\n"
              "hosts.import.replace_ip.target=127.0.0.1|::\r\n"
              "hosts.optimizer.enabled=true\r\n"
              "hosts.optimizer.hostnames_per_line=3\r\n"
              "updater.max_list_size=5368709120\r\n");

    // A different default shows that the loaded folder comes from the file.
    TGlobalSettings loaded{"/elsewhere"};
    ASSERT_TRUE(Storage().Load(loaded));
    EXPECT_EQ(loaded.BackupFolder(), "/srv/backups");
    EXPECT_FALSE(loaded.EnableHostsOnExit());
    EXPECT_TRUE(loaded.ImportComments());
    EXPECT_EQ(loaded.ReplaceIPOld(), "127.0.0.1");
    EXPECT_EQ(loaded.ReplaceIPNew(), "::");
    EXPECT_TRUE(loaded.Optimize());
    EXPECT_EQ(loaded.OptimizeHostnamesPerLine(), 3);
    EXPECT_EQ(loaded.MaxListSize(), std::int64_t{5} << 30);
}

TEST_F(GlobalSettingsTest, LoadAppliesWellFormedValuesOnly) {
    setenv("LODESTAR_TEST_BACKUPS", "/data/copies", 1);
    struct TCase {
        std::string Text;
        bool Result;
        std::function<void(const TGlobalSettings&)> Check;
    };
    const std::vector<TCase> cases = {
        {"app.version=3.9\nhosts.enable_on_exit=false\n", false,
         [](const TGlobalSettings& s) { EXPECT_FALSE(s.EnableHostsOnExit()); }},
        {"APP.Version=4\nhosts.enable_on_exit=maybe\nhosts.optimizer.enabled=TRUE\nhosts.import.comments=2\n",
         true,
         [](const TGlobalSettings& s) {
             EXPECT_TRUE(s.EnableHostsOnExit());
             EXPECT_TRUE(s.Optimize());
             EXPECT_TRUE(s.ImportComments());
         }},
        {"app.version=4.x\nhosts.optimizer.hostnames_per_line=12\n", false,
         [](const TGlobalSettings& s) { EXPECT_EQ(s.OptimizeHostnamesPerLine(), 9); }},
        {"hosts.optimizer.hostnames_per_line=0\n", false,
         [](const TGlobalSettings& s) { EXPECT_EQ(s.OptimizeHostnamesPerLine(), 9); }},
        {"app.version=5.0\r\nhosts.optimizer.hostnames_per_line=5\r\nhosts.optimizer.hostnames_per_line="
         "6\r\n",
         true, [](const TGlobalSettings& s) { EXPECT_EQ(s.OptimizeHostnamesPerLine(), 5); }},
        {"hosts.import.replace_ip.target=not an address|10.0.0.1\n", false,
         [](const TGlobalSettings& s) {
             EXPECT_EQ(s.ReplaceIPOld(), "0.0.0.0");
             EXPECT_EQ(s.ReplaceIPNew(), "10.0.0.1");
         }},
        {"hosts.import.replace_ip.target=10.0.0.1\n", false,
         [](const TGlobalSettings& s) { EXPECT_EQ(s.ReplaceIPOld(), "0.0.0.0"); }},
        {"hosts.backup.folder=${LODESTAR_TEST_BACKUPS}/$LODESTAR_TEST_BACKUPS-x/$NO_SUCH_VARIABLE_HERE\n",
         false,
         [](const TGlobalSettings& s) {
             EXPECT_EQ(s.BackupFolder(), "/data/copies//data/copies-x/$NO_SUCH_VARIABLE_HERE");
         }},
        {"hosts.backup.folder=\n", false,
         [](const TGlobalSettings& s) { EXPECT_EQ(s.BackupFolder(), kDefaultBackup); }},
        {"hosts.backup.folder=relative\n", false,
         [](const TGlobalSettings& s) {
             EXPECT_EQ(s.BackupFolder(), std::filesystem::absolute("relative"));
         }},
        {Utf16LEWithMark("a=4\r\nhosts.enable_on_exit=false"), false,
         [](const TGlobalSettings& s) { EXPECT_FALSE(s.EnableHostsOnExit()); }},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Text);
        FFolder.Write("prefs.cfg", test.Text);
        TGlobalSettings settings{std::string(kDefaultBackup)};
        EXPECT_EQ(Storage().Load(settings), test.Result);
        test.Check(settings);
    }
    // The variable is removed so that later tests do not see it.
    unsetenv("LODESTAR_TEST_BACKUPS");
}

TEST_F(GlobalSettingsTest, UnreadableFilesChangeNothing) {
    FSettings.SetOptimizeHostnamesPerLine(4);
    // Neither file can be decoded, so even the well-formed first line of the first one is not
    // applied.
    for (const std::string_view bytes : {std::string_view("hosts.optimizer.hostnames_per_line=5\n\xC0\xC0"),
                                         std::string_view("\xFF\xFE\0\0h\0\0\0", 8)}) {
        FFolder.Write("prefs.cfg", bytes);
        EXPECT_FALSE(Storage().Load(FSettings));
    }
    std::filesystem::remove(PrefsFile());
    EXPECT_FALSE(Storage().Load(FSettings));
    // None of the three failed loads changed the value set earlier.
    EXPECT_EQ(FSettings.OptimizeHostnamesPerLine(), 4);
}

TEST_F(GlobalSettingsTest, SettersKeepValidValues) {
    FSettings.SetReplaceIPOld("300.1.1.1");
    FSettings.SetReplaceIPNew("");
    EXPECT_EQ(FSettings.ReplaceIPOld(), "0.0.0.0");
    EXPECT_EQ(FSettings.ReplaceIPNew(), "127.0.0.1");
    FSettings.SetBackupFolder("");
    EXPECT_EQ(FSettings.BackupFolder(), kDefaultBackup);
    EXPECT_EQ(FSettings.HttpClientBufferSize(), 1024);
}

TEST_F(GlobalSettingsTest, DeniedSaveWritesNothing) {
    // Refusing file creation in the folder makes the storage unwritable, and Save then creates
    // nothing.
    FAccess->Deny(FFolder.Path().string() + "/", TAccessCheck::acCreateInFolder);
    EXPECT_FALSE(Storage().IsWritable());
    EXPECT_FALSE(Storage().Save(FSettings));
    EXPECT_FALSE(std::filesystem::exists(PrefsFile()));
}

TEST_F(GlobalSettingsTest, ValueThatWouldBreakItsLineIsRefused) {
    ASSERT_TRUE(Storage().Save(FSettings));
    const std::string saved = ReadFileBytes(PrefsFile());
    // CR, LF or NUL in a value could begin another line, so each one makes Save fail and leaves
    // the earlier file unchanged byte for byte.
    for (const std::string_view folder : {std::string_view("/tmp/a\r\nhosts.enable_on_exit=false"),
                                          std::string_view("/tmp/a\nhosts.enable_on_exit=false"),
                                          std::string_view("/tmp/a\r"), std::string_view("/tmp/a\0b", 8)}) {
        TGlobalSettings settings{std::string(kDefaultBackup)};
        settings.SetBackupFolder(std::string(folder));
        EXPECT_FALSE(Storage().Save(settings));
        EXPECT_EQ(ReadFileBytes(PrefsFile()), saved);
    }
    TGlobalSettings loaded{std::string(kDefaultBackup)};
    ASSERT_TRUE(Storage().Load(loaded));
    // The injected enable_on_exit=false never reached the file.
    EXPECT_TRUE(loaded.EnableHostsOnExit());
}

TEST_F(GlobalSettingsTest, LegacyFileOfThisMachineIsApplied) {
    // The id matches kMachineId and the file is enciphered with kPassphrase, so its values are
    // applied.
    WriteLegacy(
        "id=1A2B3C4D\r\nver=30100049\r\nenableonexit=false\r\nimp_phijacks=true\r\nreplaceip=1\r\nip0\r\n"
        "ip_replacewith=10.1.1.1\r\noptimizehosts=true\r\nbakfolder=/old/backups\r\nexclusionformat=PCRE\r\n"
        "importcomments=true\r\n");
    ASSERT_TRUE(LegacyStorage().Load(FSettings));
    EXPECT_FALSE(FSettings.EnableHostsOnExit());
    EXPECT_TRUE(FSettings.ImportPossibleHijacks());
    EXPECT_TRUE(FSettings.ReplaceIPOnImport());
    EXPECT_EQ(FSettings.ReplaceIPOld(), "127.0.0.1");
    EXPECT_EQ(FSettings.ReplaceIPNew(), "10.1.1.1");
    EXPECT_TRUE(FSettings.Optimize());
    EXPECT_EQ(FSettings.BackupFolder(), "/old/backups");
    EXPECT_TRUE(FSettings.ExclusionRegExpMode());
    EXPECT_TRUE(FSettings.ImportComments());
    // The legacy storage is only read, so saving through it fails.
    EXPECT_FALSE(LegacyStorage().Save(FSettings));

    // With this ver the importcomments=false line is not applied, though Load still succeeds.
    WriteLegacy("id=1A2B3C4D\nver=30100050\nimportcomments=false\n");
    ASSERT_TRUE(LegacyStorage().Load(FSettings));
    EXPECT_TRUE(FSettings.ImportComments());
}

TEST_F(GlobalSettingsTest, ForeignOrMalformedLegacyFilesAreIgnored) {
    // A foreign id, the wrong passphrase, one malformed boolean or an empty file each reject the
    // whole file.
    for (const auto& [plain, passphrase] : std::vector<std::pair<std::string_view, std::string_view>>{
             {"id=FFFF0000\nenableonexit=false\n", kPassphrase},       // another machine
             {"id=1A2B3C4D\nenableonexit=false\n", "someone else's"},  // another program's cipher
             {"id=1A2B3C4D\nenableonexit=false\noptimizehosts=yes\n", kPassphrase},
             {"", kPassphrase},
         }) {
        WriteLegacy(plain, passphrase);
        EXPECT_FALSE(LegacyStorage().Load(FSettings)) << plain;
        // Nothing was applied from a rejected file, including enableonexit=false.
        EXPECT_TRUE(FSettings.EnableHostsOnExit()) << plain;
    }
}

}  // namespace
}  // namespace lodestar
