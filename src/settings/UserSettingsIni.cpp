/*
 * One template, Exchange, lists every key of the user settings file once, and two visitors give it
 * a direction: TIniReader fills the settings from a document, TIniWriter copies them into a
 * document for the chosen sections only. Both take the same calls, Section first and then the keys
 * of that section, so the order of calls in Exchange decides which section each key belongs to.
 * Read and Write only pick the visitor; Write reports whether every key of the chosen sections was
 * stored.
 */
#include "settings/UserSettingsIni.h"

#include <string>

namespace lodestar {
namespace {

using enum TUserSettingsStorageSection;

constexpr std::string_view kLastCheckKey = "LastCheck";
constexpr std::string_view kLastCheckStatusKey = "LastCheckStatus";
constexpr std::string_view kEnabledSuffix = "Enabled";

// Reads every key of every section.
class TIniReader {
  public:
    explicit TIniReader(const TIniDocument& AIni) : FIni(AIni) {}

    // The reader reads every section, so the section id is ignored and only the name is kept for
    // the keys that follow.
    void Section(TUserSettingsStorageSection, std::string_view AName) { FSection = AName; }

    void Bool(std::string_view AKey, bool& AValue, bool AMissing) {
        AValue = FIni.ReadBool(FSection, AKey, AMissing);
    }
    void Int(std::string_view AKey, int& AValue, int AMissing) {
        AValue = FIni.ReadInteger(FSection, AKey, AMissing);
    }
    // Each field falls back on its own, so a section holding only x keeps the missing values of y,
    // width and height.
    void Dimensions(TFormDimensions& AValue, const TFormDimensions& AMissing) {
        Int("x", AValue.Left, AMissing.Left);
        Int("y", AValue.Top, AMissing.Top);
        Int("width", AValue.Width, AMissing.Width);
        Int("height", AValue.Height, AMissing.Height);
    }
    void CustomEditorPath(std::string_view AKey, TUserSettings& ASettings) {
        // Through the setter, so that a path whose file is gone is dropped.
        ASettings.SetCustomEditorPath(FIni.ReadString(FSection, AKey, ""));
    }
    void DefaultEditor(std::string_view AKey, TDefaultHostsEditor& AValue) {
        const int value = FIni.ReadInteger(FSection, AKey, 0);
        // A stored number outside 0 to 2 names no editor and reads as the built-in one; for
        // example 3 or -1 give dheBuiltIn.
        AValue = value >= 0 && value <= 2 ? static_cast<TDefaultHostsEditor>(value)
                                          : TDefaultHostsEditor::dheBuiltIn;
    }
    void LastCheck(IVellDateTime& ADate, bool& ASuccess) {
        // Cleared first, so the time held before does not carry over when the stored text sets
        // none.
        ADate.SetUndefined();
        ADate.SetInternetTime(FIni.ReadString(FSection, kLastCheckKey, ""));
        Bool(kLastCheckStatusKey, ASuccess, false);
    }
    void HotKeys(IHotKeysManager& AHotKeys) {
        for (const THotKeyAction& action : kHotKeyActions) {
            auto hotKey = AHotKeys.GetHotKey(action.ID);
            // An action the manager has no hot key for gets one added, so after a read every
            // action of kHotKeyActions has a hot key.
            if (!hotKey) {
                hotKey = CreateHotKey();
                AHotKeys.AddHotKey(action.ID, hotKey);
            }
            const auto shortCut = CreateVellShortCut();
            // A stored shortcut that does not parse falls back to the action's default, just as a
            // missing key does.
            if (!shortCut->FromString(FIni.ReadString(FSection, action.SettingsKey, action.DefaultShortCut)))
                shortCut->FromString(action.DefaultShortCut);
            hotKey->SetShortCut(*shortCut);
            bool enabled = false;
            // The enabled flag sits under the action's key with "Enabled" appended, so key X is
            // followed by XEnabled; a missing flag reads as disabled.
            Bool(std::string(action.SettingsKey) + std::string(kEnabledSuffix), enabled, false);
            hotKey->SetEnabled(enabled);
        }
    }

  private:
    const TIniDocument& FIni;
    std::string_view FSection;
};

// Writes the keys of the chosen sections, in the order they are listed.
class TIniWriter {
  public:
    TIniWriter(TIniDocument& AIni, TUserSettingsStorageSections ASections)
        : FIni(AIni), FSections(ASections) {}

    bool Succeeded() const { return FSucceeded; }

    void Section(TUserSettingsStorageSection ASection, std::string_view AName) {
        // Keys of a section outside the set are still walked, because Exchange always calls every
        // key in order, but they write nothing.
        FActive = FSections.Contains(ASection);
        FSection = AName;
    }

    void Bool(std::string_view AKey, bool AValue, bool) {
        // With the section inactive the write is never attempted, and Keep ignores the false it
        // gets.
        Keep(FActive && FIni.WriteBool(FSection, AKey, AValue));
    }
    void Int(std::string_view AKey, int AValue, int) {
        Keep(FActive && FIni.WriteInteger(FSection, AKey, AValue));
    }
    void String(std::string_view AKey, std::string_view AValue) {
        Keep(FActive && FIni.WriteString(FSection, AKey, AValue));
    }
    // The missing values are needed only for reading, so they are ignored here.
    void Dimensions(const TFormDimensions& AValue, const TFormDimensions&) {
        Int("x", AValue.Left, 0);
        Int("y", AValue.Top, 0);
        Int("width", AValue.Width, 0);
        Int("height", AValue.Height, 0);
    }
    void CustomEditorPath(std::string_view AKey, const TUserSettings& ASettings) {
        String(AKey, ASettings.CustomEditorPath());
    }
    void DefaultEditor(std::string_view AKey, TDefaultHostsEditor AValue) {
        Int(AKey, static_cast<int>(AValue), 0);
    }
    void LastCheck(const IVellDateTime& ADate, bool ASuccess) {
        // With no check recorded neither the time nor its status is written, so whatever the file
        // already holds for them stays.
        if (ADate.Undefined()) return;
        String(kLastCheckKey, ADate.AsInternetTime());
        Bool(kLastCheckStatusKey, ASuccess, false);
    }
    void HotKeys(const IHotKeysManager& AHotKeys) {
        for (const THotKeyAction& action : kHotKeyActions) {
            const auto hotKey = AHotKeys.GetHotKey(action.ID);
            // An action without a hot key writes nothing, leaving its keys in the file as they
            // were.
            if (!hotKey) continue;
            String(action.SettingsKey, hotKey->GetShortCut()->ToString());
            Bool(std::string(action.SettingsKey) + std::string(kEnabledSuffix), hotKey->IsEnabled(), false);
        }
    }

  private:
    void Keep(bool AWritten) {
        // Only a failed write inside a chosen section clears success, and once cleared it stays
        // false for the rest of the walk.
        if (FActive && !AWritten) FSucceeded = false;
    }

    TIniDocument& FIni;
    TUserSettingsStorageSections FSections;
    std::string_view FSection;
    bool FActive = false;
    bool FSucceeded = true;
};

}  // namespace

// Each key once, with its missing-key value; sections in file order, keys in the order written.
template <class TIo, class TSettings>
void TUserSettingsIniExchange::Exchange(TIo& AIo, TSettings& ASettings) {
    AIo.Section(usssGeneral, "Main");
    AIo.Int("x", ASettings.fMainX, 10);
    AIo.Int("y", ASettings.fMainY, 10);
    AIo.Bool("OnTop", ASettings.fMainOnTop, false);
    AIo.CustomEditorPath("CEPath", ASettings);
    AIo.DefaultEditor("CE", ASettings.FUseCustomEditor);
    AIo.Bool("EdMax", ASettings.fEditorMax, false);
    AIo.Bool("Tray", ASettings.fShowTray, true);
    AIo.Bool("MinimizeToTray", ASettings.FMinimizeToTray, true);
    AIo.Bool("CloseMinimize", ASettings.FMinimizeOnCloseButtonPressed, true);
    AIo.Bool("TrayItem1", ASettings.fTrayOpen, false);
    AIo.Bool("TrayItem2", ASettings.fTrayResolve, false);
    AIo.Bool("TrayItem3", ASettings.fTrayFlush, false);
    AIo.Bool("TrayItem4", ASettings.fTrayAbout, true);
    AIo.Bool("CountOnStart", ASettings.fCountOnStart, true);
    AIo.Bool("ConfirmUpdate", ASettings.fConfirmUpdate, true);
    AIo.Bool("ShowDnsClientWarning", ASettings.FDNSClientWarning, true);

    AIo.Section(usssEditor, "Editor");
    AIo.Bool("WarnEditorDisable", ASettings.fEditorWarnOnEntryDisable, true);
    AIo.Bool("OpenHostsOnStart", ASettings.fEditorLoadHostsOnStart, true);
    // Unlike the other windows, the editor falls back to kDefaultEditorDimensions, so an editor
    // section without x reads Left 10.
    AIo.Dimensions(ASettings.FEditorDimensions, kDefaultEditorDimensions);
    AIo.Int("columnip", ASettings.fEditorColumnIP, 125);
    AIo.Int("columnhost", ASettings.fEditorColumnHost, 200);
    AIo.Int("columncomment", ASettings.fEditorColumnComment, 220);

    AIo.Section(usssHostsUpdater, "Updater");
    AIo.Bool("ClearUnnecessaryCachedFilesOnly", ASettings.FClearUnnecessaryCachedFilesOnly, true);
    AIo.Bool("DisplayUpdaterWindow", ASettings.FDisplayUpdaterWindow, false);
    // Reads into the shared date object itself, so callers holding it see the loaded time without
    // fetching it again.
    AIo.LastCheck(*ASettings.FLastCheckDate, ASettings.FLastCheckSuccess);
    AIo.Bool("NotifyWhenUpdatesAvailable", ASettings.FNotifyNewUpdates, false);
    AIo.Bool("HostsUpdaterPanelVisible", ASettings.FShowHostsUpdaterPanel, true);
    AIo.Dimensions(ASettings.FHostsUpdaterDimensions, kNoFormDimensions);
    AIo.Int("SourceColumnWidth", ASettings.FHostsUpdaterColumns[0], -1);
    AIo.Int("InstalledColumnWidth", ASettings.FHostsUpdaterColumns[1], -1);

    AIo.Section(usssHostsUpdaterManager, "UpdaterSourceManager");
    AIo.Dimensions(ASettings.FSourceManagerDimensions, kNoFormDimensions);
    // The same key names are used under Updater; only the section keeps the two windows' widths
    // apart.
    AIo.Int("SourceColumnWidth", ASettings.FSourceManagerColumns[0], -1);
    AIo.Int("InstalledColumnWidth", ASettings.FSourceManagerColumns[1], -1);

    AIo.Section(usssBackupManager, "BackupManager");
    AIo.Dimensions(ASettings.FBackupManagerDimensions, kNoFormDimensions);
    AIo.Bool("Maximized", ASettings.FBackupManagerMaximized, false);
    AIo.Bool("Preview", ASettings.FBackupManagerPreviewVisible, true);
    AIo.Int("PreviewWidth", ASettings.FBackupManagerPreviewWidth, -1);
    AIo.Int("FileColumnWidth", ASettings.FBackupManagerColumns[0], -1);
    AIo.Int("SizeColumnWidth", ASettings.FBackupManagerColumns[1], -1);

    AIo.Section(usssDnsResolver, "HostnameResolver");
    AIo.Dimensions(ASettings.FHostResolverDimensions, kNoFormDimensions);

    AIo.Section(usssDuplicatesReport, "DuplicatesReport");
    AIo.Dimensions(ASettings.FDuplicatesReport, kNoFormDimensions);

    AIo.Section(usssGlobalHotKeys, "HotKeys");
    // The manager is filled in place rather than replaced, so callers already holding it see the
    // loaded keys.
    AIo.HotKeys(*ASettings.FGlobalHotKeys);

    AIo.Section(usssExclusionList, "ExclusionList");
    AIo.Dimensions(ASettings.FExclusionListDimensions, kNoFormDimensions);
}

void TUserSettingsIniExchange::Read(const TIniDocument& AIni, TUserSettings& ASettings) {
    TIniReader reader(AIni);
    Exchange(reader, ASettings);
}

bool TUserSettingsIniExchange::Write(const TUserSettings& ASettings, TUserSettingsStorageSections ASections,
                                     TIniDocument& AIni) {
    TIniWriter writer(AIni, ASections);
    Exchange(writer, ASettings);
    // True only when every key of every chosen section was stored; an empty set writes nothing and
    // gives true.
    return writer.Succeeded();
}

}  // namespace lodestar
