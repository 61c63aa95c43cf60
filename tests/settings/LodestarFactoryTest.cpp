/*
 * Checks that TLodestarFactory, built over a temporary tree with hosts, shared and user folders
 * and a keys.conf of passphrases, serves its objects from those folders. Each test writes files
 * first, sometimes builds a second factory, then reads settings, exclusion lists, backup managers
 * or the hosts file manager back. Legacy enciphered files act as fallbacks when newer files are
 * old or absent. Get methods hand out one kept object each, while Create methods build a new one
 * on every call. The fixture's ciphers use the keys.conf passphrases, so files the tests encipher
 * are readable by the factory.
 */
#include "settings/LodestarFactory.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "exclusion/ExclusionListFile.h"
#include "lib/crypto/FileCipher.h"
#include "settings/SettingsTestFiles.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

constexpr std::string_view kMachineId = "0000BEEF";

class LodestarFactoryTest : public ::testing::Test {
  protected:
    // The folders and keys.conf must exist before the factory is built. Rewriting keys.conf later
    // has an effect only through a new factory.
    void SetUp() override {
        for (const char* folder : {"hosts", "shared", "user"})
            std::filesystem::create_directory(FFolder.File(folder));
        FFolder.Write("keys.conf",
                      "LegacySettingsPassphrase=legacy words\nExclusionListPassphrase=rule words\n");
        FFactory = std::make_shared<TLodestarFactory>(MakeLinuxPlatform(FFolder.File("hosts")), Folders(),
                                                      std::string(kMachineId));
    }

    // Every folder ends in "/" because tests compare Path() results with these strings exactly.
    // The autostart and xdg folders are never created here.
    TDataFolders Folders() const {
        return TDataFolders{
            .SharedData = FFolder.File("shared") + "/",
            .UserData = FFolder.File("user") + "/",
            .DefaultBackup = FFolder.File("shared/backups") + "/",
            .UserAutostart = FFolder.File("autostart") + "/",
            .MachineAutostart = FFolder.File("xdg") + "/",
            .MachineConfigFile = FFolder.File("keys.conf"),
            .UserFilesOwner = std::nullopt,
        };
    }
    void WriteShared(std::string_view AName, std::string_view ABytes) const {
        FFolder.Write("shared/" + std::string(AName), ABytes);
    }

    TTempFolder FFolder;
    std::shared_ptr<TLodestarFactory> FFactory;
    // The same passphrases as keys.conf, so anything enciphered with these deciphers with the
    // factory's keys.
    const TFileCipher FLegacyCipher{"legacy words"};
    const TFileCipher FRuleCipher{"rule words"};
};

TEST_F(LodestarFactoryTest, SettingsStartFromDefaultsAndSaveToTheirFolders) {
    ILodestarSettings& settings = FFactory->GetSettings();
    EXPECT_TRUE(settings.User().ShowTray());
    EXPECT_EQ(settings.Global().BackupFolder(), Folders().DefaultBackup);
    // Same address on a second call: GetSettings hands back one kept settings object.
    EXPECT_EQ(&settings.User(), &FFactory->GetSettings().User());

    settings.User().SetMainWinPosX(99);
    ASSERT_TRUE(settings.SaveUserSettings({TUserSettingsStorageSection::usssGeneral}));
    ASSERT_TRUE(settings.SaveGlobalSettings());
    // A freshly created object shows 99, so the save reached the file. With false, the Create
    // methods ignore the files, as the later tests show.
    EXPECT_EQ(FFactory->CreateUserSettings(true)->MainWinPosX(), 99);
    EXPECT_TRUE(std::filesystem::exists(FFolder.File("shared/prefs.cfg")));
    EXPECT_EQ(settings.GetUserSettingsFile()->Path(), Folders().UserData);
}

TEST_F(LodestarFactoryTest, OldGlobalSettingsFileFallsBackToTheLegacyFile) {
    // prefs.cfg claims an old version. enable_on_exit=false still comes from it, while
    // optimizehosts=true can come only from lz.cfg, whose id matches kMachineId.
    WriteShared("prefs.cfg", "app.version=3.9\nhosts.enable_on_exit=false\n");
    WriteShared("lz.cfg", FLegacyCipher.Encipher("id=0000BEEF\noptimizehosts=true\n"));
    const auto created = FFactory->CreateGlobalSettings(true);
    // Both the kept settings object and a freshly created one must show the merged values.
    for (const TGlobalSettings* global : {&FFactory->GetSettings().Global(), created.get()}) {
        EXPECT_FALSE(global->EnableHostsOnExit());
        EXPECT_TRUE(global->Optimize());
    }
    EXPECT_FALSE(FFactory->CreateGlobalSettings(false)->Optimize());
}

TEST_F(LodestarFactoryTest, ExclusionListComesFromTheStoredFileOrTheLegacyOne) {
    // With no exclusion files at all, the result is an empty list, not null.
    EXPECT_EQ(FFactory->CreateExclusionList(true)->Count(), 0);
    WriteShared("exclusion.dat", FRuleCipher.Encipher("id=4\r\n*.ads.example\r\ntrack.*\r\n"));
    WriteShared("exclusionv2.dat", FRuleCipher.Encipher("#$format=pcre\n#$version=2.0\n^ads\\.\n"));
    // Two rules means the two wildcard lines of exclusion.dat were read, not the single pcre rule
    // of exclusionv2.dat.
    EXPECT_EQ(FFactory->CreateExclusionList(true)->Count(), 2);
    EXPECT_EQ(FFactory->CreateExclusionList(false)->Count(), 0);

    WriteShared("lz.cfg", FLegacyCipher.Encipher("id=0000BEEF\nexclusionformat=pcre\n"));
    // Built after lz.cfg is written, with exclusionformat=pcre. This factory then picks the
    // one-rule pcre file instead.
    auto regExpFactory = std::make_shared<TLodestarFactory>(MakeLinuxPlatform(FFolder.File("hosts")),
                                                            Folders(), std::string(kMachineId));
    const auto migrated = regExpFactory->CreateExclusionList(true);
    ASSERT_EQ(migrated->Count(), 1);
    EXPECT_TRUE(migrated->Match(0, "ads.example"));

    auto stored = std::make_shared<TExclusionList>();
    stored->AddExclusion("*.stored.example", eifWildcard);
    // Once the stored list file exists, it wins over both legacy files.
    ASSERT_TRUE(SaveExclusionListFile(stored, ExclusionListFileName(Folders().SharedData), FRuleCipher));
    const auto loaded = regExpFactory->CreateExclusionList(true);
    ASSERT_EQ(loaded->Count(), 1);
    EXPECT_EQ(loaded->GetItems(0)->AsString(), "*.stored.example");

    // A damaged file is no empty list: the caller must not go on as if the user had no rules.
    WriteShared("Exclusions", "not an enciphered list");
    EXPECT_EQ(regExpFactory->CreateExclusionList(true), nullptr);
    // Without loading, a list is still returned despite the damaged file.
    EXPECT_NE(regExpFactory->CreateExclusionList(false), nullptr);
}

TEST_F(LodestarFactoryTest, BackupManagersWorkOnTheConfiguredFolder) {
    // keys.conf now holds only a backup passphrase, and a new factory is built so that it is read.
    FFolder.Write("keys.conf", "LegacyBackupPassphrase=backup words\n");
    FFactory = std::make_shared<TLodestarFactory>(MakeLinuxPlatform(FFolder.File("hosts")), Folders(),
                                                  std::string(kMachineId));
    EXPECT_EQ(FFactory->CreateBackupManager()->Path(), Folders().DefaultBackup);
    EXPECT_EQ(FFactory->BackupContext().LegacyPassphrase, "backup words");
    FFactory->GetSettings().Global().SetBackupFolder(FFolder.File("elsewhere"));
    // The folder is set without a trailing slash, and the manager's path gains one. A manager
    // created after the change sees the new folder.
    EXPECT_EQ(FFactory->CreateBackupManager()->Path(), FFolder.File("elsewhere") + "/");
}

TEST_F(LodestarFactoryTest, KeepsOneHostsFileManagerAndServesTheProcess) {
    EXPECT_EQ(FFactory->GetHostsFile()->GetHostsPath(), FFolder.File("hosts") + "/");
    // GetHostsFile and GetHostsFileManager share one object, while CreateHostsFile makes a
    // separate one.
    EXPECT_EQ(std::dynamic_pointer_cast<THostsFileManager>(FFactory->GetHostsFile()),
              std::dynamic_pointer_cast<THostsFileManager>(FFactory->GetHostsFileManager()));
    EXPECT_NE(FFactory->CreateHostsFile(), FFactory->GetHostsFile());
    EXPECT_NE(FFactory->GetSimpleNotifications(), nullptr);
    EXPECT_EQ(FFactory->GetSimpleNotifications(), FFactory->GetSimpleNotifications());

    // SetLodestarFactory returns the factory it replaces. It is put back at the end so later tests
    // see the process-wide factory unchanged; EXPECT failures do not skip that step.
    const auto previous = SetLodestarFactory(FFactory);
    EXPECT_EQ(&LodestarFactory(), FFactory.get());
    EXPECT_EQ(&LodestarSettings(), &FFactory->GetSettings());
    SetLodestarFactory(previous);
}

}  // namespace
}  // namespace lodestar
