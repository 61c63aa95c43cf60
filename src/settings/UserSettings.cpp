/*
 * Keeps the user's defaults in one place, the member initializers reached through the tag
 * constructor, and lets RevertToDefaults rebuild the object from them while keeping the last-check
 * and hot-key objects that callers already hold. Also checks a new custom editor path, works out
 * when the next update check is due, and guards the two-entry column arrays.
 */
#include "settings/UserSettings.h"

#include <filesystem>

namespace lodestar {
namespace {

constexpr TDateTime kOneHour = 1.0 / 24;

}  // namespace

TUserSettings::TUserSettings() {
    RevertToDefaults();
    // RevertToDefaults turns the tray off for a reset; a new object wants it on, so it is set back
    // afterwards.
    fShowTray = true;
}

void TUserSettings::RevertToDefaults() {
    const TFormDimensions keptExclusionListDimensions = FExclusionListDimensions;
    const std::shared_ptr<IVellDateTime> lastCheck = FLastCheckDate;
    const std::shared_ptr<IHotKeysManager> hotKeys = FGlobalHotKeys;
    *this = TUserSettings(TDefaultsTag{});
    fShowTray = false;
    FExclusionListDimensions = keptExclusionListDimensions;
    // Callers hold these objects; they keep them and see the defaults in them.
    lastCheck->SetUndefined();
    FLastCheckDate = lastCheck;
    hotKeys->Clear();
    for (const THotKeyAction& action : kHotKeyActions) {
        auto hotKey = CreateHotKey();
        hotKey->GetShortCut()->FromString(action.DefaultShortCut);
        hotKeys->AddHotKey(action.ID, hotKey);
    }
    FGlobalHotKeys = hotKeys;
}

bool TUserSettings::SetCustomEditorPath(const std::string& APath) {
    // Paths differ in letter case on this system, so only the very same text is no change.
    if (APath == FCustomEditorPath) return false;
    std::error_code error;
    // The error-code overload keeps a failed check from throwing; any error, or a path that is not
    // a regular file, counts as no file.
    if (!APath.empty() && !std::filesystem::is_regular_file(APath, error)) return false;
    FCustomEditorPath = APath;
    return true;
}

TDateTime TUserSettings::NextUpdateCheck() const {
    if (FLastCheckDate->Undefined()) return 0;
    // Example: a successful check at 10:00 gives 10:00 the next day; a failed one gives 11:00 the
    // same day.
    return FLastCheckDate->AsLocalDateTime() + (FLastCheckSuccess ? 24 * kOneHour : kOneHour);
}

int TUserSettings::ColumnWidth(const TColumns& AColumns, int AIndex) {
    return AIndex == 0 || AIndex == 1 ? AColumns[static_cast<std::size_t>(AIndex)] : -1;
}

void TUserSettings::SetColumnWidth(TColumns& AColumns, int AIndex, int AWidth) {
    if (AIndex == 0 || AIndex == 1) AColumns[static_cast<std::size_t>(AIndex)] = AWidth;
}

}  // namespace lodestar
