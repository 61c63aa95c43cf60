/*
 * Gives the run its settings lazily: each storage is asked of the factory once and kept, and each
 * settings object is made with defaults and then loaded through that storage on first access.
 * Saves go through the same kept storage and call Global() or User() first, so a save before any
 * access loads the file and then writes back what it loaded.
 */
#include "settings/LodestarSettings.h"

#include "settings/UserSettingsFileStorage.h"

namespace lodestar {

std::shared_ptr<IFileStorage<TGlobalSettings>> TLodestarSettings::GetGlobalSettingsFile() {
    if (!FGlobalFile) FGlobalFile = FFactory.CreateGlobalSettingsFileStorage();
    return FGlobalFile;
}

std::shared_ptr<IFileStorage<TUserSettings>> TLodestarSettings::GetUserSettingsFile() {
    if (!FUserFile) FUserFile = FFactory.CreateUserSettingsFileStorage();
    return FUserFile;
}

TGlobalSettings& TLodestarSettings::Global() {
    if (!FGlobalSettings) {
        FGlobalSettings = FFactory.CreateGlobalSettings(false);
        // The legacy storage is made anew for this one load and is not kept, so every later save
        // goes to the current file only.
        LoadGlobalSettings(*FGlobalSettings, *GetGlobalSettingsFile(),
                           *FFactory.CreateGlobalSettingsLegacyFileStorage());
    }
    return *FGlobalSettings;
}

bool TLodestarSettings::SaveGlobalSettings() {
    return GetGlobalSettingsFile()->Save(Global());
}

bool TLodestarSettings::SaveUserSettings(TUserSettingsStorageSections ASections) {
    const auto storage = GetUserSettingsFile();
    // A storage that can write sections alone gets the set as it is; any other storage can only
    // write everything, so a non-empty set saves the whole settings and an empty set succeeds with
    // nothing written.
    if (const auto sections = std::dynamic_pointer_cast<IUserSettingsSectionStorage>(storage))
        return sections->SaveSections(User(), ASections);
    return ASections.Empty() || storage->Save(User());
}

TUserSettings& TLodestarSettings::User() {
    if (!FUserSettings) {
        FUserSettings = FFactory.CreateUserSettings(false);
        GetUserSettingsFile()->Load(*FUserSettings);
    }
    return *FUserSettings;
}

}  // namespace lodestar
