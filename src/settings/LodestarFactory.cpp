/*
 * Builds the program's objects from a platform and a set of data folders: settings and their file
 * storages, exclusion lists, backup managers and the hosts file manager. The constructor loads the
 * cipher passphrases and creates the hosts file manager. Settings and notifications are created on
 * first request and then kept. LodestarFactory creates one factory for the process on first use,
 * SetLodestarFactory can replace it, and LodestarSettings reaches the settings through it.
 */
#include "settings/LodestarFactory.h"

#include <filesystem>
#include <utility>

#include "exclusion/ExclusionListFile.h"
#include "lib/crypto/FileCipher.h"
#include "platform/linux/LinuxPlatform.h"
#include "settings/GlobalSettingsFileStorage.h"
#include "settings/LodestarSettings.h"
#include "settings/UserSettingsFileStorage.h"

namespace lodestar {
namespace {

std::shared_ptr<ILodestarFactory>& ProcessFactory() {
    // A function-local static, so it is initialized on first use whatever the order of other
    // globals.
    static std::shared_ptr<ILodestarFactory> factory;
    return factory;
}

}  // namespace

// FPassphrases reads FFolders, and CreateHostsFile reads FPlatform, so both need those members
// declared before them in the class.
TLodestarFactory::TLodestarFactory(TPlatform APlatform, TDataFolders AFolders, std::string AMachineId)
    : FPlatform(std::move(APlatform)),
      FFolders(std::move(AFolders)),
      FMachineId(std::move(AMachineId)),
      FPassphrases(TCipherPassphrases::Load(FFolders.MachineConfigFile)),
      FHostsFileManager(CreateHostsFile()) {}

TLodestarFactory::~TLodestarFactory() = default;

std::shared_ptr<void> TLodestarFactory::Companion(std::string_view AName) const {
    const auto found = FCompanions.find(AName);
    // An unknown name gives null without inserting an entry.
    return found == FCompanions.end() ? nullptr : found->second;
}

void TLodestarFactory::SetCompanion(std::string_view AName, std::shared_ptr<void> AObject) {
    // Replaces any object already stored under the name.
    FCompanions[std::string(AName)] = std::move(AObject);
}

IExclusionListPtr TLodestarFactory::CreateExclusionList(bool ALoad) {
    auto list = std::make_shared<TExclusionList>();
    // With ALoad false, the result is an empty list and no file is touched.
    if (!ALoad) return list;
    const TFileCipher cipher(FPassphrases.Get(TCipherFileKind::cfkExclusionList));
    const auto stored = ExclusionListFileName(FFolders.SharedData);
    std::error_code error;
    // When the current file exists but fails to load, the result is null rather than an empty
    // list, so callers can tell a broken file from no rules.
    if (std::filesystem::exists(stored, error)) return LoadExclusionListFile(list, stored, cipher) ? list : nullptr;
    // Migrated once: the next save of the list writes the stored file; the legacy file stays.
    const bool regExp = GetSettings().Global().ExclusionRegExpMode();
    // Which legacy file is read depends on the exclusion mode in the global settings, and
    // GetSettings creates those settings here on first use.
    const auto legacy = std::filesystem::path(FFolders.SharedData) /
                        (regExp ? kLegacyRegExpExclusionListFile : kLegacyExclusionListFile);
    // An empty legacy file never held a rule.
    const auto size = std::filesystem::file_size(legacy, error);
    // A missing legacy file sets error and gives the empty list; only a non-empty file that fails
    // to load gives null.
    if (!error && size > 0 && !LoadLegacyExclusionListFile(list, legacy, regExp, cipher)) return nullptr;
    return list;
}

std::unique_ptr<TBackupManager> TLodestarFactory::CreateBackupManager() {
    // The folder comes from the loaded global settings, which may differ from
    // FFolders.DefaultBackup.
    return std::make_unique<TBackupManager>(GetSettings().Global().BackupFolder(), BackupContext());
}

TBackupContext TLodestarFactory::BackupContext() const {
    return TBackupContext{FPlatform, FPassphrases.Get(TCipherFileKind::cfkLegacyBackup), TArchiveLimits{}};
}

std::unique_ptr<TGlobalSettings> TLodestarFactory::CreateGlobalSettings(bool ALoadSettings) {
    auto settings = std::make_unique<TGlobalSettings>(FFolders.DefaultBackup);
    if (ALoadSettings)
        LoadGlobalSettings(*settings, *CreateGlobalSettingsFileStorage(),
                           *CreateGlobalSettingsLegacyFileStorage());
    return settings;
}

std::shared_ptr<IFileStorage<TGlobalSettings>> TLodestarFactory::CreateGlobalSettingsFileStorage() {
    return std::make_shared<TGlobalSettingsFileStorage>(
        FFolders.SharedData + std::string(kGlobalSettingsFile), FPlatform.FileAccess);
}

std::shared_ptr<IFileStorage<TGlobalSettings>> TLodestarFactory::CreateGlobalSettingsLegacyFileStorage() {
    return std::make_shared<TGlobalSettingsLegacyFileStorage>(
        FFolders.SharedData + std::string(kLegacyGlobalSettingsFile), FPlatform.FileAccess,
        FPassphrases.Get(TCipherFileKind::cfkLegacySettings), FMachineId);
}

std::shared_ptr<THostsFileManager> TLodestarFactory::CreateHostsFile() {
    return std::make_shared<THostsFileManager>(FPlatform);
}

std::unique_ptr<TUserSettings> TLodestarFactory::CreateUserSettings(bool ALoadSettings) {
    auto settings = std::make_unique<TUserSettings>();
    // The result of Load is ignored, so a missing or bad file leaves the defaults.
    if (ALoadSettings) CreateUserSettingsFileStorage()->Load(*settings);
    return settings;
}

std::shared_ptr<IFileStorage<TUserSettings>> TLodestarFactory::CreateUserSettingsFileStorage() {
    return std::make_shared<TUserSettingsFileStorage>(FFolders.UserData + std::string(kUserSettingsFile),
                                                      FPlatform.FileAccess, FFolders.UserFilesOwner);
}

std::shared_ptr<IGenericNotificationsList> TLodestarFactory::GetSimpleNotifications() {
    if (!FSimpleNotifications) FSimpleNotifications = std::make_shared<TGenericNotificationsList>();
    return FSimpleNotifications;
}

ILodestarSettings& TLodestarFactory::GetSettings() {
    if (!FSettings) FSettings = std::make_unique<TLodestarSettings>(*this);
    return *FSettings;
}

void LoadGlobalSettings(TGlobalSettings& ATarget, IFileStorage<TGlobalSettings>& ACurrent,
                        IFileStorage<TGlobalSettings>& ALegacy) {
    // The legacy file is read only when the current load returns false: when the file is missing,
    // undecodable or older than version 4.
    if (!ACurrent.Load(ATarget)) ALegacy.Load(ATarget);
}

ILodestarFactory& LodestarFactory() {
    auto& factory = ProcessFactory();
    // Built from the Linux platform and this process's data folders on the first call, unless a
    // factory was installed before.
    if (!factory)
        factory = std::make_shared<TLodestarFactory>(MakeLinuxPlatform(), ChooseDataFolders(ProcessFacts()),
                                                     LegacySettingsMachineId());
    return *factory;
}

ILodestarSettings& LodestarSettings() {
    return LodestarFactory().GetSettings();
}

std::shared_ptr<ILodestarFactory> SetLodestarFactory(std::shared_ptr<ILodestarFactory> AFactory) {
    // Returns the previous factory so a caller can put it back. Installing null makes the next
    // LodestarFactory call build a fresh default.
    return std::exchange(ProcessFactory(), std::move(AFactory));
}

}  // namespace lodestar
