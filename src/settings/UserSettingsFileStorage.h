#pragma once
// "lz.ini", the user settings file. Windows save their own sections, so a save re-reads the file
// and changes only the sections asked for.

#include <optional>

#include "platform/DataFolders.h"
#include "settings/FileStorage.h"
#include "settings/UserSettings.h"

namespace lodestar {

class IUserSettingsSectionStorage {
  public:
    virtual ~IUserSettingsSectionStorage() = default;
    // An empty set writes nothing and succeeds. False when the file may not be written or the
    // write failed; the settings stay as they are in memory.
    virtual bool SaveSections(const TUserSettings& Source, TUserSettingsStorageSections ASections) = 0;
};

class TUserSettingsFileStorage final : public TFileStorageCustom<TUserSettings>,
                                       public IUserSettingsSectionStorage {
  public:
    // AOwner: who receives the files written, when a root process acts for a user.
    TUserSettingsFileStorage(std::string AFileName, std::shared_ptr<IFileAccess> AFileAccess,
                             std::optional<TFileOwner> AOwner = std::nullopt);

    // Resets Target to its defaults and reads the file; a missing file gives the missing-key
    // values. Always succeeds.
    bool Load(TUserSettings& Target) override;
    bool Save(const TUserSettings& Source) override { return SaveSections(Source, kAllUserSettingsSections); }
    // Under a lock beside the file ("lz.ini.lock"), the file is read again and replaced as a
    // whole, so processes saving different sections at the same time keep each other's values
    // and a crash leaves the old or the new file.
    bool SaveSections(const TUserSettings& Source, TUserSettingsStorageSections ASections) override;

  private:
    std::optional<TFileOwner> FOwner;
};

}  // namespace lodestar
