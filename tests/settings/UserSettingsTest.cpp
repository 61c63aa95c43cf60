/*
 * Tests TUserSettings and its INI file storage. A table of rows gives each integer-readable
 * setting its value for a missing key and after RevertToDefaults. ChangeEverything and
 * ExpectSameSettings drive round trips through TUserSettingsFileStorage over a temporary lz.ini.
 * Other tests cover malformed values, section-only saves that keep the rest of the file, two
 * processes saving different sections, and writes denied through TFakeFileAccess. Further tests
 * cover file ownership when run as root, and the next update check computed in local time.
 */
#include "settings/UserSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdlib.h>
#include <time.h>

#include <functional>
#include <optional>
#include <vector>

#include "lib/ini/IniDocument.h"
#include "settings/SettingsTestFiles.h"
#include "settings/UserSettingsFileStorage.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

using enum TUserSettingsStorageSection;

// One value of the user settings, read as an integer, with the value a missing key gives and the
// value a reset gives (none: a reset keeps it).
struct TSettingRow {
    // Rows built by DimensionRows share one name for their four values.
    const char* Name;
    // Member-function pointers to bool or int getters convert to this through the int return type.
    std::function<int(const TUserSettings&)> Get;
    int Missing;
    // A null value means a reset keeps whatever value the setting had before.
    std::optional<int> Revert;
};

// Makes four rows for a form's Left, Top, Width and Height, read through the given getter.
// AKeptByReset leaves every Revert empty.
std::vector<TSettingRow> DimensionRows(const char* AName,
                                       const TFormDimensions& (TUserSettings::*AGet)() const,
                                       TFormDimensions AMissing, bool AKeptByReset = false) {
    const auto revert = [&](int AValue) { return AKeptByReset ? std::nullopt : std::optional<int>(AValue); };
    return {
        {AName, [AGet](const TUserSettings& s) { return (s.*AGet)().Left; }, AMissing.Left,
         revert(AMissing.Left)},
        {AName, [AGet](const TUserSettings& s) { return (s.*AGet)().Top; }, AMissing.Top,
         revert(AMissing.Top)},
        {AName, [AGet](const TUserSettings& s) { return (s.*AGet)().Width; }, AMissing.Width,
         revert(AMissing.Width)},
        {AName, [AGet](const TUserSettings& s) { return (s.*AGet)().Height; }, AMissing.Height,
         revert(AMissing.Height)},
    };
}

// Built anew on each call, so callers can loop over it freely. Missing and Revert differ for only
// one row: ShowTray reads 1 when its key is missing but 0 after a reset.
std::vector<TSettingRow> SettingsTable() {
    using S = TUserSettings;
    std::vector<TSettingRow> rows = {
        {"MainWinPosX", &S::MainWinPosX, 10, 10},
        {"MainWinPosY", &S::MainWinPosY, 10, 10},
        {"MainWinOnTop", &S::MainWinOnTop, 0, 0},
        {"UseCustomEditor", [](const S& s) { return static_cast<int>(s.UseCustomEditor()); }, 0, 0},
        {"EditorWinMaximized", &S::EditorWinMaximized, 0, 0},
        {"ShowTray", &S::ShowTray, 1, 0},
        {"MinimizeOnCloseButtonPressed", &S::MinimizeOnCloseButtonPressed, 1, 1},
        {"TrayOpenMenuItem", &S::TrayOpenMenuItem, 0, 0},
        {"TrayResolveMenuItem", &S::TrayResolveMenuItem, 0, 0},
        {"TrayFlushMenuItem", &S::TrayFlushMenuItem, 0, 0},
        {"TrayAboutMenuItem", &S::TrayAboutMenuItem, 1, 1},
        {"EnableCountOnStart", &S::EnableCountOnStart, 1, 1},
        {"ConfirmUpdate", &S::ConfirmUpdate, 1, 1},
        {"ShowDNSClientWarning", &S::ShowDNSClientWarning, 1, 1},
        {"MinimizeToTray", &S::MinimizeToTray, 1, 1},
        {"EditorWarnOnEntryDisable", &S::EditorWarnOnEntryDisable, 1, 1},
        {"EditorLoadHostsOnStart", &S::EditorLoadHostsOnStart, 1, 1},
        {"EditorColumnIP", &S::EditorColumnIP, 125, 125},
        {"EditorColumnHost", &S::EditorColumnHost, 200, 200},
        {"EditorColumnComment", &S::EditorColumnComment, 220, 220},
        {"ClearUnnecessaryCachedFilesOnly", &S::ClearUnnecessaryCachedFilesOnly, 1, 1},
        {"DisplayUpdaterWindow", &S::DisplayUpdaterWindow, 0, 0},
        {"LastUpdateCheckSuccess", &S::LastUpdateCheckSuccess, 0, 0},
        {"NotifyNewUpdates", &S::NotifyNewUpdates, 0, 0},
        {"ShowHostsUpdaterPanel", &S::ShowHostsUpdaterPanel, 1, 1},
        {"HostsUpdaterColumn0", [](const S& s) { return s.GetHostsUpdaterColumnsWidth(0); }, -1, -1},
        {"HostsUpdaterColumn1", [](const S& s) { return s.GetHostsUpdaterColumnsWidth(1); }, -1, -1},
        {"BackupManagerMaximized", &S::BackupManagerMaximized, 0, 0},
        {"BackupManagerPreviewVisible", &S::BackupManagerPreviewVisible, 1, 1},
        {"BackupManagerPreviewWidth", &S::BackupManagerPreviewWidth, -1, -1},
        {"BackupManagerColumn0", [](const S& s) { return s.GetBackupManagerColumnsWidth(0); }, -1, -1},
        {"BackupManagerColumn1", [](const S& s) { return s.GetBackupManagerColumnsWidth(1); }, -1, -1},
        {"SourceManagerColumn0", [](const S& s) { return s.GetSourceManagerColumnsWidth(0); }, -1, -1},
        {"SourceManagerColumn1", [](const S& s) { return s.GetSourceManagerColumnsWidth(1); }, -1, -1},
    };
    // Appends the dimension groups after the plain rows. Only ExclusionListDimensions survives a
    // reset.
    for (auto&& group : {
             // The editor form alone has real default dimensions; every other form defaults to
             // kNoFormDimensions.
             DimensionRows("EditorDimensions", &S::EditorDimensions, {10, 10, 424, 619}),
             DimensionRows("HostsUpdaterDimensions", &S::HostsUpdaterDimensions, kNoFormDimensions),
             DimensionRows("BackupManagerDimensions", &S::BackupManagerDimensions, kNoFormDimensions),
             DimensionRows("SourceManagerDimensions", &S::SourceManagerDimensions, kNoFormDimensions),
             DimensionRows("HostnameResolverDimensions", &S::HostnameResolverDimensions, kNoFormDimensions),
             DimensionRows("DuplicatesReportDimensions", &S::DuplicatesReportDimensions, kNoFormDimensions),
             DimensionRows("ExclusionListDimensions", &S::ExclusionListDimensions, kNoFormDimensions, true),
         })
        rows.insert(rows.end(), group.begin(), group.end());
    return rows;
}

// A value other than the default for every setting.
void ChangeEverything(TUserSettings& s, const std::string& AEditorPath) {
    s.SetMainWinPosX(-300);
    s.SetMainWinPosY(40);
    s.SetMainWinOnTop(true);
    // Set before the editor choice, which then points at a path that is already accepted.
    ASSERT_TRUE(s.SetCustomEditorPath(AEditorPath));
    s.SetUseCustomEditor(TDefaultHostsEditor::dheTextEditor);
    s.SetEditorWinMaximized(true);
    s.SetShowTray(false);
    s.SetMinimizeOnCloseButtonPressed(false);
    s.SetTrayOpenMenuItem(true);
    s.SetTrayResolveMenuItem(true);
    s.SetTrayFlushMenuItem(true);
    s.SetTrayAboutMenuItem(false);
    s.SetEnableCountOnStart(false);
    s.SetConfirmUpdate(false);
    s.SetShowDNSClientWarning(false);
    s.SetMinimizeToTray(false);
    s.SetEditorWarnOnEntryDisable(false);
    s.SetEditorLoadHostsOnStart(false);
    s.SetEditorDimensions({1, 2, 3, 4});
    s.SetEditorColumnIP(11);
    s.SetEditorColumnHost(12);
    s.SetEditorColumnComment(13);
    s.SetClearUnnecessaryCachedFilesOnly(false);
    s.SetDisplayUpdaterWindow(true);
    // Read back with AsInternetTime, so the same string must come out of a load.
    s.LastUpdateCheck()->SetInternetTime("Sun, 06 Nov 1994 08:49:37 GMT");
    s.SetLastUpdateCheckSuccess(true);
    s.SetNotifyNewUpdates(true);
    s.SetShowHostsUpdaterPanel(false);
    s.SetHostsUpdaterColumnsWidth(0, 21);
    s.SetHostsUpdaterColumnsWidth(1, 22);
    s.SetBackupManagerMaximized(true);
    s.SetBackupManagerPreviewVisible(false);
    s.SetBackupManagerPreviewWidth(300);
    s.SetBackupManagerColumnsWidth(0, 31);
    s.SetBackupManagerColumnsWidth(1, 32);
    s.SetSourceManagerColumnsWidth(0, 41);
    s.SetSourceManagerColumnsWidth(1, 42);
    s.SetHostsUpdaterDimensions({5, 6, 7, 8});
    s.SetBackupManagerDimensions({9, 10, 11, 12});
    s.SetSourceManagerDimensions({13, 14, 15, 16});
    s.SetHostnameResolverDimensions({17, 18, 19, 20});
    s.SetDuplicatesReportDimensions({21, 22, 23, 24});
    s.SetExclusionListDimensions({25, 26, 27, 28});
    // Only these two hotkey changes are made: a new shortcut for one action, and enabling the
    // other.
    s.GlobalHotKeys()->GetHotKey(kHotKeyShowMainWindow)->GetShortCut()->FromString("Shift+F12");
    s.GlobalHotKeys()->GetHotKey(kHotKeyToggleHostsFile)->SetEnabled(true);
}

// Compares every table row, then the values outside the table. For each action in kHotKeyActions,
// ASSERT_TRUE leaves the function before a missing hotkey is dereferenced.
void ExpectSameSettings(const TUserSettings& AExpected, const TUserSettings& AActual) {
    for (const TSettingRow& row : SettingsTable())
        EXPECT_EQ(row.Get(AExpected), row.Get(AActual)) << row.Name;
    EXPECT_EQ(AExpected.CustomEditorPath(), AActual.CustomEditorPath());
    EXPECT_EQ(AExpected.LastUpdateCheck()->AsInternetTime(), AActual.LastUpdateCheck()->AsInternetTime());
    for (const THotKeyAction& action : kHotKeyActions) {
        const auto expected = AExpected.GlobalHotKeys()->GetHotKey(action.ID);
        const auto actual = AActual.GlobalHotKeys()->GetHotKey(action.ID);
        ASSERT_TRUE(actual);
        EXPECT_EQ(expected->GetShortCut()->GetShortCut(), actual->GetShortCut()->GetShortCut())
            << action.SettingsKey;
        EXPECT_EQ(expected->IsEnabled(), actual->IsEnabled()) << action.SettingsKey;
    }
}

class UserSettingsTest : public ::testing::Test {
  protected:
    std::string IniFile() const { return FFolder.File("lz.ini"); }
    // A new storage over the same file on each call, so every load reads the file as it is now.
    TUserSettingsFileStorage Storage() const { return TUserSettingsFileStorage(IniFile(), FAccess); }
    TUserSettings Loaded() const {
        TUserSettings settings;
        Storage().Load(settings);
        return settings;
    }

    TTempFolder FFolder;
    // The real access checks, with no denials.
    std::shared_ptr<TFakeFileAccess> FAccess = MakeFakeFileAccess();
};

TEST_F(UserSettingsTest, MissingKeysAndResetFollowTheTable) {
    // No lz.ini exists yet, so every key is missing.
    const TUserSettings missing = Loaded();
    TUserSettings reset;
    TUserSettings changed;
    // Both get the same changes, so changed holds the values a reset must keep.
    for (TUserSettings* settings : {&reset, &changed})
        ChangeEverything(*settings, FFolder.Write("editor", ""));
    reset.RevertToDefaults();
    for (const TSettingRow& row : SettingsTable()) {
        EXPECT_EQ(row.Get(missing), row.Missing) << row.Name;
        // For rows kept by a reset, the expected value is the changed one.
        EXPECT_EQ(row.Get(reset), row.Revert.value_or(row.Get(changed))) << row.Name;
    }
    for (const TUserSettings* settings : std::initializer_list<const TUserSettings*>{&missing, &reset}) {
        EXPECT_EQ(settings->CustomEditorPath(), "");
        EXPECT_TRUE(settings->LastUpdateCheck()->Undefined());
        EXPECT_EQ(settings->NextUpdateCheck(), 0);
        // The defaults hold exactly two hotkeys, with the toggle disabled.
        ASSERT_EQ(settings->GlobalHotKeys()->Count(), 2);
        EXPECT_EQ(settings->GlobalHotKeys()->GetHotKey(kHotKeyShowMainWindow)->GetShortCut()->ToString(),
                  "Ctrl+Win+M");
        EXPECT_EQ(settings->GlobalHotKeys()->GetHotKey(kHotKeyToggleHostsFile)->GetShortCut()->ToString(),
                  "Ctrl+Win+H");
        EXPECT_FALSE(settings->GlobalHotKeys()->GetHotKey(kHotKeyToggleHostsFile)->IsEnabled());
    }
    // Index 2 is past the two backup manager columns and reads -1.
    EXPECT_EQ(missing.GetBackupManagerColumnsWidth(2), -1);
}

TEST_F(UserSettingsTest, SavedSettingsLoadBack) {
    TUserSettings saved;
    ChangeEverything(saved, FFolder.Write("my editor", ""));
    // Loaded reads through a new storage, so the values truly come from the file.
    ASSERT_TRUE(Storage().Save(saved));
    ExpectSameSettings(saved, Loaded());

    const std::string text = ReadFileBytes(IniFile());
    // Keys are written in this order within [Main], with booleans as 1 and 0.
    EXPECT_NE(text.find("[Main]\nx=-300\ny=40\nOnTop=1\nCEPath="), std::string::npos) << text;
    EXPECT_NE(text.find("LastCheck=Sun, 06 Nov 1994 08:49:37 GMT\nLastCheckStatus=1\n"), std::string::npos);
    // ShowMainWindow was never enabled, so its Enabled key is 0, while the shortcut is still
    // written.
    EXPECT_NE(text.find("ShowMainWindow=Shift+F12\nShowMainWindowEnabled=0\n"), std::string::npos);
}

TEST_F(UserSettingsTest, MalformedValuesGiveTheirDefaults) {
    // Each bad value falls back on its own: x=left gives 10, CE=7 gives the built-in editor, and a
    // path to a missing file gives "". LastCheck=yesterday leaves the time undefined, and both
    // broken shortcuts give their defaults. The valid Tray=0 and ToggleHostsFileEnabled=1 are
    // still read.
    FFolder.Write(
        "lz.ini",
        "[Main]\nx=left\nCE=7\nCEPath=" + FFolder.File("deleted.exe") +
            "\nTray=0\n[Updater]\nLastCheck=yesterday\nLastCheckStatus=1\n"
            "[HotKeys]\nShowMainWindow=Ctrl+\nToggleHostsFile=Ctrl+NoSuchKey\nToggleHostsFileEnabled=1\n");
    const TUserSettings settings = Loaded();
    EXPECT_EQ(settings.MainWinPosX(), 10);
    EXPECT_EQ(settings.UseCustomEditor(), TDefaultHostsEditor::dheBuiltIn);
    EXPECT_EQ(settings.CustomEditorPath(), "");
    EXPECT_FALSE(settings.ShowTray());
    EXPECT_TRUE(settings.LastUpdateCheck()->Undefined());
    EXPECT_EQ(settings.GlobalHotKeys()->GetHotKey(kHotKeyShowMainWindow)->GetShortCut()->ToString(),
              "Ctrl+Win+M");
    EXPECT_EQ(settings.GlobalHotKeys()->GetHotKey(kHotKeyToggleHostsFile)->GetShortCut()->ToString(),
              "Ctrl+Win+H");
    EXPECT_TRUE(settings.GlobalHotKeys()->GetHotKey(kHotKeyToggleHostsFile)->IsEnabled());
}

TEST_F(UserSettingsTest, CustomEditorPathTakesOnlyExistingFilesAndChanges) {
    TUserSettings settings;
    const std::string editor = FFolder.Write("Editor", "");
    EXPECT_FALSE(settings.SetCustomEditorPath(FFolder.File("missing")));
    // A folder exists, yet it is rejected.
    EXPECT_FALSE(settings.SetCustomEditorPath(FFolder.Path().string()));  // a folder is no editor
    EXPECT_TRUE(settings.SetCustomEditorPath(editor));
    // The result reports a change, so setting the same path again gives false.
    EXPECT_FALSE(settings.SetCustomEditorPath(editor));
    // An empty path is accepted and clears the setting.
    EXPECT_TRUE(settings.SetCustomEditorPath(""));
    EXPECT_EQ(settings.CustomEditorPath(), "");
}

TEST_F(UserSettingsTest, SectionSaveKeepsTheRestOfTheFile) {
    const std::string before =
        "; kept\n[Main]\nx=77\nTray=0\n[Other]\nkey=value\n[BackupManager]\nMaximized=0\n";
    FFolder.Write("lz.ini", before);
    TUserSettings settings = Loaded();
    settings.SetMainWinPosX(5);
    settings.SetBackupManagerMaximized(true);
    // With no sections named, nothing is written, even though two values changed.
    EXPECT_TRUE(Storage().SaveSections(settings, {}));
    EXPECT_EQ(ReadFileBytes(IniFile()), before);

    // Only [BackupManager] is rewritten. [Main] keeps x=77 despite the change to 5, the comment
    // and the unknown [Other] section stay, and no [Editor] section is added.
    ASSERT_TRUE(Storage().SaveSections(settings, {usssBackupManager}));
    const std::string after = ReadFileBytes(IniFile());
    EXPECT_TRUE(
        after.starts_with("; kept\n[Main]\nx=77\nTray=0\n[Other]\nkey=value\n[BackupManager]\nMaximized=1\n"))
        << after;
    EXPECT_EQ(after.find("[Editor]"), std::string::npos);
}

// Parent and forked child each save one section forty times over the same file. Both final values
// survive only if every save keeps the other process's latest section rather than writing from a
// stale copy.
TEST_F(UserSettingsTest, ProcessesSavingDifferentSectionsKeepEachOthersValues) {
    constexpr int kRounds = 40;
    const auto saveRounds = [this](TUserSettingsStorageSection ASection,
                                   void (TUserSettings::*ASetter)(int)) {
        TUserSettings settings;
        for (int round = 1; round <= kRounds; ++round) {
            (settings.*ASetter)(round);
            // A new storage in each round, so every save starts from the file on disk.
            if (!Storage().SaveSections(settings, {ASection})) return false;
        }
        return true;
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(saveRounds(usssBackupManager, &TUserSettings::SetBackupManagerPreviewWidth) ? 0 : 1);
    const bool saved = saveRounds(usssEditor, &TUserSettings::SetEditorColumnIP);
    int status = 0;
    // The child is reaped before any assertion can end the test.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const TUserSettings settings = Loaded();
    EXPECT_EQ(settings.EditorColumnIP(), kRounds);
    EXPECT_EQ(settings.BackupManagerPreviewWidth(), kRounds);
}

TEST_F(UserSettingsTest, DeniedWritesReportFailureAndKeepTheFile) {
    FFolder.Write("lz.ini", "[Main]\nx=1\n");
    TUserSettings settings;
    auto folderDenied = MakeFakeFileAccess();
    // Denying creation in the folder and denying writes to the file must each make the storage
    // unwritable.
    folderDenied->Deny(FFolder.Path().string() + "/", TAccessCheck::acCreateInFolder);
    auto fileDenied = MakeFakeFileAccess();
    fileDenied->Deny(IniFile(), TAccessCheck::acWriteFile);
    for (const auto& access : {folderDenied, fileDenied}) {
        TUserSettingsFileStorage storage(IniFile(), access);
        EXPECT_FALSE(storage.IsWritable());
        EXPECT_FALSE(storage.Save(settings));
    }
    // Neither denied save touched the file.
    EXPECT_EQ(ReadFileBytes(IniFile()), "[Main]\nx=1\n");
    // A save into a folder that does not exist fails.
    EXPECT_FALSE(TUserSettingsFileStorage(FFolder.File("missing/lz.ini"), FAccess).Save(settings));
}

TEST_F(UserSettingsTest, RootActingForAUserLeavesItsFilesToTheUser) {
    // Changing a file's owner needs root, so other users skip the test.
    if (geteuid() != 0) GTEST_SKIP() << "only root can give files away";
    const TFileOwner user{.Uid = 4321, .Gid = 4322};
    ASSERT_TRUE(TUserSettingsFileStorage(IniFile(), FAccess, user).Save(TUserSettings()));
    // The storage also creates a lock file beside the INI, and both must belong to the user.
    for (const std::string& file : {IniFile(), IniFile() + ".lock"}) {
        struct stat status {};
        ASSERT_EQ(stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, user.Uid) << file;
        EXPECT_EQ(status.st_gid, user.Gid) << file;
    }
}

// A half-hour offset shows whether the local time is taken from the zone, not rounded to hours.
TEST(UserSettingsNextUpdateCheck, FollowsTheLastCheckInLocalTime) {
    // setenv may invalidate the pointer getenv returned, so the old value is copied first.
    const char* previous = getenv("TZ");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    setenv("TZ", "IST-5:30", 1);
    tzset();

    TUserSettings settings;
    // 20:00 GMT in a +5:30 zone is 01:30 local time on the next day.
    ASSERT_TRUE(settings.LastUpdateCheck()->SetInternetTime("Thu, 01 Jan 2026 20:00:00 GMT"));
    settings.SetLastUpdateCheckSuccess(true);
    // After a success, the next check is one day later at 01:30 local time.
    const auto dayLater = SystemTimeToDateTime({.Year = 2026, .Month = 1, .Day = 3, .Hour = 1, .Minute = 30});
    // The values are floating-point date-times, so they are compared within a small tolerance.
    EXPECT_NEAR(settings.NextUpdateCheck(), *dayLater, 1e-9);
    settings.SetLastUpdateCheckSuccess(false);
    // After a failure, the next check is one hour later, at 02:30 local time.
    const auto hourLater =
        SystemTimeToDateTime({.Year = 2026, .Month = 1, .Day = 2, .Hour = 2, .Minute = 30});
    EXPECT_NEAR(settings.NextUpdateCheck(), *hourLater, 1e-9);

    // Puts back the caller's TZ, or removes it if there was none, then reloads the zone.
    if (saved) {
        setenv("TZ", saved->c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace
}  // namespace lodestar
