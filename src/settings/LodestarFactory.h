#pragma once
// The process-wide factory of shared objects and the process-wide settings object. The factory
// keeps the hosts file manager for the whole run and makes settings, their storages and
// exclusion lists for callers that then own them; the settings object loads the user and the
// global settings on first use and saves them on request.

#include <map>
#include <memory>
#include <string>

#include "backup/BackupManager.h"
#include "core/HostsFileManager.h"
#include "exclusion/ExclusionList.h"
#include "lib/crypto/CipherPassphrases.h"
#include "lib/notifications/GenericNotifications.h"
#include "platform/DataFolders.h"
#include "platform/Platform.h"
#include "settings/FileStorage.h"
#include "settings/GlobalSettings.h"
#include "settings/UserSettings.h"

namespace lodestar {

inline constexpr std::string_view kUserSettingsFile = "lz.ini";
inline constexpr std::string_view kGlobalSettingsFile = "prefs.cfg";
inline constexpr std::string_view kLegacyGlobalSettingsFile = "lz.cfg";

class ILodestarSettings {
  public:
    virtual ~ILodestarSettings() = default;

    // The storages, made by the factory on first call and kept.
    virtual std::shared_ptr<IFileStorage<TGlobalSettings>> GetGlobalSettingsFile() = 0;
    virtual std::shared_ptr<IFileStorage<TUserSettings>> GetUserSettingsFile() = 0;
    // Loaded on first call from "prefs.cfg", or from the legacy file when "prefs.cfg" is
    // missing or too old.
    virtual TGlobalSettings& Global() = 0;
    virtual bool SaveGlobalSettings() = 0;
    virtual bool SaveUserSettings(TUserSettingsStorageSections ASections) = 0;
    // Loaded on first call from "lz.ini".
    virtual TUserSettings& User() = 0;
};

class ILodestarFactory {
  public:
    virtual ~ILodestarFactory() = default;

    // A new list; with ALoad, the stored list, or, before there is one, the legacy list it is
    // migrated from ("exclusionv2.dat" in regular-expression mode, else "exclusion.dat"). Null
    // when the file to load is there but does not load: its rules are not to be dropped unseen.
    virtual IExclusionListPtr CreateExclusionList(bool ALoad) = 0;
    // A manager of the global settings' backup folder; empty until refreshed.
    virtual std::unique_ptr<TBackupManager> CreateBackupManager() = 0;
    // What classifying and restoring backups needs: the platform, the passphrase of the older
    // enciphered backups and the size limits.
    virtual TBackupContext BackupContext() const = 0;
    virtual std::unique_ptr<TGlobalSettings> CreateGlobalSettings(bool ALoadSettings) = 0;
    virtual std::shared_ptr<IFileStorage<TGlobalSettings>> CreateGlobalSettingsFileStorage() = 0;
    virtual std::shared_ptr<IFileStorage<TGlobalSettings>> CreateGlobalSettingsLegacyFileStorage() = 0;
    virtual std::shared_ptr<THostsFileManager> CreateHostsFile() = 0;
    virtual std::unique_ptr<TUserSettings> CreateUserSettings(bool ALoadSettings) = 0;
    virtual std::shared_ptr<IFileStorage<TUserSettings>> CreateUserSettingsFileStorage() = 0;
    // The one hosts file manager of the run, through either of its interfaces.
    virtual std::shared_ptr<IHostsFile> GetHostsFile() = 0;
    virtual std::shared_ptr<IHostsFileManager> GetHostsFileManager() = 0;
    // The process's one notifications registry, made on first call.
    virtual std::shared_ptr<IGenericNotificationsList> GetSimpleNotifications() = 0;

    // The settings object of the run, made on first call; it lives as long as the factory.
    virtual ILodestarSettings& GetSettings() = 0;
    virtual const TDataFolders& Folders() const = 0;
    virtual const TPlatform& Platform() const = 0;
    virtual const TCipherPassphrases& Passphrases() const = 0;
    // The identity the legacy settings file and "update.cfg" are bound to.
    virtual const std::string& MachineId() const = 0;

    // Objects of the layers above that live as long as the factory, one per name (the update
    // manager): destroyed before anything else the factory holds.
    virtual std::shared_ptr<void> Companion(std::string_view AName) const = 0;
    virtual void SetCompanion(std::string_view AName, std::shared_ptr<void> AObject) = 0;
};

class TLodestarFactory final : public ILodestarFactory {
  public:
    // AMachineId: the identity the legacy settings file is bound to (LegacySettingsMachineId).
    // The passphrases are the defaults overridden by the machine's configuration file.
    TLodestarFactory(TPlatform APlatform, TDataFolders AFolders, std::string AMachineId);
    ~TLodestarFactory() override;

    IExclusionListPtr CreateExclusionList(bool ALoad) override;
    std::unique_ptr<TBackupManager> CreateBackupManager() override;
    TBackupContext BackupContext() const override;
    std::unique_ptr<TGlobalSettings> CreateGlobalSettings(bool ALoadSettings) override;
    std::shared_ptr<IFileStorage<TGlobalSettings>> CreateGlobalSettingsFileStorage() override;
    std::shared_ptr<IFileStorage<TGlobalSettings>> CreateGlobalSettingsLegacyFileStorage() override;
    std::shared_ptr<THostsFileManager> CreateHostsFile() override;
    std::unique_ptr<TUserSettings> CreateUserSettings(bool ALoadSettings) override;
    std::shared_ptr<IFileStorage<TUserSettings>> CreateUserSettingsFileStorage() override;
    std::shared_ptr<IHostsFile> GetHostsFile() override { return FHostsFileManager; }
    std::shared_ptr<IHostsFileManager> GetHostsFileManager() override { return FHostsFileManager; }
    std::shared_ptr<IGenericNotificationsList> GetSimpleNotifications() override;

    ILodestarSettings& GetSettings() override;
    const TDataFolders& Folders() const override { return FFolders; }
    const TPlatform& Platform() const override { return FPlatform; }
    const TCipherPassphrases& Passphrases() const override { return FPassphrases; }
    const std::string& MachineId() const override { return FMachineId; }
    std::shared_ptr<void> Companion(std::string_view AName) const override;
    void SetCompanion(std::string_view AName, std::shared_ptr<void> AObject) override;

  private:
    TPlatform FPlatform;
    TDataFolders FFolders;
    std::string FMachineId;
    TCipherPassphrases FPassphrases;
    std::shared_ptr<THostsFileManager> FHostsFileManager;
    std::unique_ptr<ILodestarSettings> FSettings;
    std::shared_ptr<IGenericNotificationsList> FSimpleNotifications;
    // Last, so that they go first: they use everything above.
    std::map<std::string, std::shared_ptr<void>, std::less<>> FCompanions;
};

// Loads ATarget from ACurrent, falling back to ALegacy when ACurrent does not load.
void LoadGlobalSettings(TGlobalSettings& ATarget, IFileStorage<TGlobalSettings>& ACurrent,
                        IFileStorage<TGlobalSettings>& ALegacy);

// The factory of this process: on first call, one for this system's platform and this
// process's folders, unless SetLodestarFactory put one in place. Used from the main thread only.
ILodestarFactory& LodestarFactory();
// LodestarFactory().GetSettings().
ILodestarSettings& LodestarSettings();
// Puts AFactory in place (nullptr: made anew on the next call) and returns the one it replaced.
std::shared_ptr<ILodestarFactory> SetLodestarFactory(std::shared_ptr<ILodestarFactory> AFactory);

}  // namespace lodestar
