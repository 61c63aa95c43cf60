#pragma once
// The settings object of a run: both kinds of settings, loaded on first use through the
// factory's storages and saved on request.

#include "settings/LodestarFactory.h"

namespace lodestar {

class TLodestarSettings final : public ILodestarSettings {
  public:
    // The factory outlives the settings object (it owns it).
    explicit TLodestarSettings(ILodestarFactory& AFactory) : FFactory(AFactory) {}

    std::shared_ptr<IFileStorage<TGlobalSettings>> GetGlobalSettingsFile() override;
    std::shared_ptr<IFileStorage<TUserSettings>> GetUserSettingsFile() override;
    TGlobalSettings& Global() override;
    bool SaveGlobalSettings() override;
    bool SaveUserSettings(TUserSettingsStorageSections ASections) override;
    TUserSettings& User() override;

  private:
    ILodestarFactory& FFactory;
    std::unique_ptr<TGlobalSettings> FGlobalSettings;
    std::shared_ptr<IFileStorage<TGlobalSettings>> FGlobalFile;
    std::unique_ptr<TUserSettings> FUserSettings;
    std::shared_ptr<IFileStorage<TUserSettings>> FUserFile;
};

}  // namespace lodestar
