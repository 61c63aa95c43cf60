#pragma once
// The settings that belong to the user: window places and sizes, tray and editor choices, the
// updater's display choices and the global hot keys. Stored in the user's "lz.ini", one INI
// section per group, so that each window can save its own group alone.

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "lib/base/EnumSet.h"
#include "lib/shortcuts/HotKeys.h"
#include "lib/time/VellDateTime.h"
#include "settings/FormDimensions.h"

namespace lodestar {

// Which editor opens the hosts file.
enum class TDefaultHostsEditor { dheBuiltIn, dheCustomEditor, dheTextEditor };

// One section of the INI file each; the set's bits are 1 << ordinal.
enum class TUserSettingsStorageSection {
    usssGeneral,              // "Main"
    usssEditor,               // "Editor"
    usssHostsUpdater,         // "Updater"
    usssHostsUpdaterManager,  // "UpdaterSourceManager"
    usssBackupManager,        // "BackupManager"
    usssDnsResolver,          // "HostnameResolver"
    usssDuplicatesReport,     // "DuplicatesReport"
    usssGlobalHotKeys,        // "HotKeys"
    usssExclusionList,        // "ExclusionList"
};
using TUserSettingsStorageSections = TEnumSet<TUserSettingsStorageSection>;

inline constexpr TUserSettingsStorageSections kAllUserSettingsSections = {
    TUserSettingsStorageSection::usssGeneral,          TUserSettingsStorageSection::usssEditor,
    TUserSettingsStorageSection::usssHostsUpdater,     TUserSettingsStorageSection::usssHostsUpdaterManager,
    TUserSettingsStorageSection::usssBackupManager,    TUserSettingsStorageSection::usssDnsResolver,
    TUserSettingsStorageSection::usssDuplicatesReport, TUserSettingsStorageSection::usssGlobalHotKeys,
    TUserSettingsStorageSection::usssExclusionList,
};

// The editor window's place and size when none is stored.
inline constexpr TFormDimensions kDefaultEditorDimensions{.Left = 10, .Top = 10, .Height = 424, .Width = 619};

class TUserSettingsIniExchange;

class TUserSettings {
  public:
    // The values a load of a missing file gives, with both hot keys at their defaults.
    TUserSettings();
    // The last check and the hot keys are objects that callers hold on to; a copy would share them.
    TUserSettings(const TUserSettings&) = delete;
    TUserSettings& operator=(const TUserSettings&) = delete;
    TUserSettings(TUserSettings&&) = default;
    TUserSettings& operator=(TUserSettings&&) = default;

    // The defaults of a reset: as after construction, except that the tray icon is off and the
    // exclusion list window keeps its place. The hot keys go back to their defaults, disabled.
    void RevertToDefaults();

    int MainWinPosX() const { return fMainX; }
    void SetMainWinPosX(int AValue) { fMainX = AValue; }
    int MainWinPosY() const { return fMainY; }
    void SetMainWinPosY(int AValue) { fMainY = AValue; }
    bool MainWinOnTop() const { return fMainOnTop; }
    void SetMainWinOnTop(bool AValue) { fMainOnTop = AValue; }

    const std::string& CustomEditorPath() const { return FCustomEditorPath; }
    // False, changing nothing, when APath is the current path or names no existing file (an
    // empty path clears it).
    bool SetCustomEditorPath(const std::string& APath);
    TDefaultHostsEditor UseCustomEditor() const { return FUseCustomEditor; }
    void SetUseCustomEditor(TDefaultHostsEditor AValue) { FUseCustomEditor = AValue; }

    bool EditorWinMaximized() const { return fEditorMax; }
    void SetEditorWinMaximized(bool AValue) { fEditorMax = AValue; }
    bool ShowTray() const { return fShowTray; }
    void SetShowTray(bool AValue) { fShowTray = AValue; }
    bool MinimizeOnCloseButtonPressed() const { return FMinimizeOnCloseButtonPressed; }
    void SetMinimizeOnCloseButtonPressed(bool AValue) { FMinimizeOnCloseButtonPressed = AValue; }
    bool TrayOpenMenuItem() const { return fTrayOpen; }
    void SetTrayOpenMenuItem(bool AValue) { fTrayOpen = AValue; }
    bool TrayResolveMenuItem() const { return fTrayResolve; }
    void SetTrayResolveMenuItem(bool AValue) { fTrayResolve = AValue; }
    bool TrayFlushMenuItem() const { return fTrayFlush; }
    void SetTrayFlushMenuItem(bool AValue) { fTrayFlush = AValue; }
    bool TrayAboutMenuItem() const { return fTrayAbout; }
    void SetTrayAboutMenuItem(bool AValue) { fTrayAbout = AValue; }
    bool EnableCountOnStart() const { return fCountOnStart; }
    void SetEnableCountOnStart(bool AValue) { fCountOnStart = AValue; }
    bool ConfirmUpdate() const { return fConfirmUpdate; }
    void SetConfirmUpdate(bool AValue) { fConfirmUpdate = AValue; }
    bool ShowDNSClientWarning() const { return FDNSClientWarning; }
    void SetShowDNSClientWarning(bool AValue) { FDNSClientWarning = AValue; }
    bool MinimizeToTray() const { return FMinimizeToTray; }
    void SetMinimizeToTray(bool AValue) { FMinimizeToTray = AValue; }

    bool EditorWarnOnEntryDisable() const { return fEditorWarnOnEntryDisable; }
    void SetEditorWarnOnEntryDisable(bool AValue) { fEditorWarnOnEntryDisable = AValue; }
    bool EditorLoadHostsOnStart() const { return fEditorLoadHostsOnStart; }
    void SetEditorLoadHostsOnStart(bool AValue) { fEditorLoadHostsOnStart = AValue; }
    const TFormDimensions& EditorDimensions() const { return FEditorDimensions; }
    void SetEditorDimensions(const TFormDimensions& AValue) { FEditorDimensions = AValue; }
    int EditorColumnIP() const { return fEditorColumnIP; }
    void SetEditorColumnIP(int AValue) { fEditorColumnIP = AValue; }
    int EditorColumnHost() const { return fEditorColumnHost; }
    void SetEditorColumnHost(int AValue) { fEditorColumnHost = AValue; }
    int EditorColumnComment() const { return fEditorColumnComment; }
    void SetEditorColumnComment(int AValue) { fEditorColumnComment = AValue; }

    bool ClearUnnecessaryCachedFilesOnly() const { return FClearUnnecessaryCachedFilesOnly; }
    void SetClearUnnecessaryCachedFilesOnly(bool AValue) { FClearUnnecessaryCachedFilesOnly = AValue; }
    bool DisplayUpdaterWindow() const { return FDisplayUpdaterWindow; }
    void SetDisplayUpdaterWindow(bool AValue) { FDisplayUpdaterWindow = AValue; }
    // The object itself: callers set the time through it.
    const std::shared_ptr<IVellDateTime>& LastUpdateCheck() const { return FLastCheckDate; }
    bool LastUpdateCheckSuccess() const { return FLastCheckSuccess; }
    void SetLastUpdateCheckSuccess(bool AValue) { FLastCheckSuccess = AValue; }
    bool NotifyNewUpdates() const { return FNotifyNewUpdates; }
    void SetNotifyNewUpdates(bool AValue) { FNotifyNewUpdates = AValue; }
    bool ShowHostsUpdaterPanel() const { return FShowHostsUpdaterPanel; }
    void SetShowHostsUpdaterPanel(bool AValue) { FShowHostsUpdaterPanel = AValue; }
    // In local time: 0 when no check is recorded; a day after a successful check, an hour after
    // a failed one.
    TDateTime NextUpdateCheck() const;

    const TFormDimensions& HostsUpdaterDimensions() const { return FHostsUpdaterDimensions; }
    void SetHostsUpdaterDimensions(const TFormDimensions& AValue) { FHostsUpdaterDimensions = AValue; }
    const TFormDimensions& BackupManagerDimensions() const { return FBackupManagerDimensions; }
    void SetBackupManagerDimensions(const TFormDimensions& AValue) { FBackupManagerDimensions = AValue; }
    bool BackupManagerMaximized() const { return FBackupManagerMaximized; }
    void SetBackupManagerMaximized(bool AValue) { FBackupManagerMaximized = AValue; }
    bool BackupManagerPreviewVisible() const { return FBackupManagerPreviewVisible; }
    void SetBackupManagerPreviewVisible(bool AValue) { FBackupManagerPreviewVisible = AValue; }
    int BackupManagerPreviewWidth() const { return FBackupManagerPreviewWidth; }
    void SetBackupManagerPreviewWidth(int AValue) { FBackupManagerPreviewWidth = AValue; }
    const TFormDimensions& SourceManagerDimensions() const { return FSourceManagerDimensions; }
    void SetSourceManagerDimensions(const TFormDimensions& AValue) { FSourceManagerDimensions = AValue; }
    const TFormDimensions& HostnameResolverDimensions() const { return FHostResolverDimensions; }
    void SetHostnameResolverDimensions(const TFormDimensions& AValue) { FHostResolverDimensions = AValue; }
    const TFormDimensions& DuplicatesReportDimensions() const { return FDuplicatesReport; }
    void SetDuplicatesReportDimensions(const TFormDimensions& AValue) { FDuplicatesReport = AValue; }
    const TFormDimensions& ExclusionListDimensions() const { return FExclusionListDimensions; }
    void SetExclusionListDimensions(const TFormDimensions& AValue) { FExclusionListDimensions = AValue; }

    // Column widths by index 0 or 1 (-1: the default width). Another index reads -1 and
    // writes nothing.
    int GetBackupManagerColumnsWidth(int AIndex) const { return ColumnWidth(FBackupManagerColumns, AIndex); }
    void SetBackupManagerColumnsWidth(int AIndex, int AWidth) {
        SetColumnWidth(FBackupManagerColumns, AIndex, AWidth);
    }
    int GetHostsUpdaterColumnsWidth(int AIndex) const { return ColumnWidth(FHostsUpdaterColumns, AIndex); }
    void SetHostsUpdaterColumnsWidth(int AIndex, int AWidth) {
        SetColumnWidth(FHostsUpdaterColumns, AIndex, AWidth);
    }
    int GetSourceManagerColumnsWidth(int AIndex) const { return ColumnWidth(FSourceManagerColumns, AIndex); }
    void SetSourceManagerColumnsWidth(int AIndex, int AWidth) {
        SetColumnWidth(FSourceManagerColumns, AIndex, AWidth);
    }

    const std::shared_ptr<IHotKeysManager>& GlobalHotKeys() const { return FGlobalHotKeys; }

  private:
    // Only the member initializers: the values a load of a missing file gives.
    struct TDefaultsTag {};
    explicit TUserSettings(TDefaultsTag) {}

    using TColumns = std::array<int, 2>;
    static int ColumnWidth(const TColumns& AColumns, int AIndex);
    static void SetColumnWidth(TColumns& AColumns, int AIndex, int AWidth);

    friend class TUserSettingsIniExchange;

    int fMainX = 10;
    int fMainY = 10;
    bool fMainOnTop = false;
    TFormDimensions FBackupManagerDimensions;
    bool FBackupManagerMaximized = false;
    bool FBackupManagerPreviewVisible = true;
    int FBackupManagerPreviewWidth = -1;
    TColumns FBackupManagerColumns{-1, -1};
    TFormDimensions FEditorDimensions = kDefaultEditorDimensions;
    bool fEditorMax = false;
    int fEditorColumnIP = 125;
    int fEditorColumnHost = 200;
    int fEditorColumnComment = 220;
    bool fEditorLoadHostsOnStart = true;
    bool fEditorWarnOnEntryDisable = true;
    TFormDimensions FHostsUpdaterDimensions;
    TColumns FHostsUpdaterColumns{-1, -1};
    TFormDimensions FSourceManagerDimensions;
    TColumns FSourceManagerColumns{-1, -1};
    TFormDimensions FHostResolverDimensions;
    TFormDimensions FDuplicatesReport;
    TFormDimensions FExclusionListDimensions;
    bool FDNSClientWarning = true;
    bool FMinimizeOnCloseButtonPressed = true;
    bool fCountOnStart = true;
    std::string FCustomEditorPath;
    bool fShowTray = true;
    bool fTrayOpen = false;
    bool fTrayResolve = false;
    bool fTrayFlush = false;
    bool fTrayAbout = true;
    TDefaultHostsEditor FUseCustomEditor = TDefaultHostsEditor::dheBuiltIn;
    bool FClearUnnecessaryCachedFilesOnly = true;
    bool fConfirmUpdate = true;
    bool FNotifyNewUpdates = false;
    std::shared_ptr<IVellDateTime> FLastCheckDate = CreateVellDateTime();
    bool FLastCheckSuccess = false;
    bool FDisplayUpdaterWindow = false;
    bool FMinimizeToTray = true;
    std::shared_ptr<IHotKeysManager> FGlobalHotKeys = CreateHotKeysManager();
    bool FShowHostsUpdaterPanel = true;
};

}  // namespace lodestar
