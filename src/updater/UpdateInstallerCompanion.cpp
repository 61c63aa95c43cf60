/*
 * Builds the factory's single hosts update installer on the first call and hands back the same one
 * afterwards. The first call creates the installer and attaches an observer that records
 * successful installs. It then makes the installer the manager's OnUpdatesReadyToInstall and
 * stores both in the factory under one companion name.
 */
#include "updater/UpdateInstallerCompanion.h"

#include "exclusion/ExclusionListFile.h"

namespace lodestar {
namespace {

constexpr std::string_view kCompanionName = "installer";

// Kept by the factory. The manager shares the installer, so either may go first.
struct TInstallerCompanion {
    std::shared_ptr<THostsUpdateInstaller> Installer;
    TUpdateInstallerObserverPtr Observer;
};

}  // namespace

THostsUpdateInstaller& GetHostsUpdateInstaller(ILodestarFactory& AFactory, const TUpdaterSetup& ASetup) {
    // The stored companion is taken to be a TInstallerCompanion, the type this function stores
    // under kCompanionName.
    if (auto existing = AFactory.Companion(kCompanionName))
        return *static_cast<TInstallerCompanion*>(existing.get())->Installer;
    TUpdateManager& manager = GetUpdateManager(AFactory, ASetup);
    ILodestarSettings& settings = AFactory.GetSettings();
    auto companion = std::make_shared<TInstallerCompanion>();
    companion->Installer = std::make_shared<THostsUpdateInstaller>(
        AFactory.GetHostsFile(), AFactory.GetHostsFileManager(), settings.Global(),
        THostsUpdateInstallerServices{AFactory.Platform(), AFactory.Passphrases().Get(TCipherFileKind::cfkExclusionList)});
    companion->Installer->SetExclusionList(ExclusionListFileName(AFactory.Folders().SharedData).string());
    companion->Installer->SetRecordFolder(AFactory.Folders().SharedData);
    // The next automatic check comes a day after an install.
    companion->Observer = std::make_shared<TUpdateInstallerObserver>(companion.get());
    companion->Observer->OnInstallUpdateActionSuccess = [&manager, &settings](THostsUpdateInstaller&,
                                                                                THostsUpdateInstallerAction AAction) {
        // Only saving to disk counts: the manager's last install time becomes the user's last
        // successful check, saved to the updater section.
        if (AAction != uiaSaveToDisk) return;
        settings.User().LastUpdateCheck()->Assign(manager.LastInstalled());
        settings.User().SetLastUpdateCheckSuccess(true);
        settings.SaveUserSettings({TUserSettingsStorageSection::usssHostsUpdater});
    };
    companion->Installer->AddObserver(companion->Observer);
    manager.OnUpdatesReadyToInstall = companion->Installer;
    AFactory.SetCompanion(kCompanionName, companion);
    return *companion->Installer;
}

}  // namespace lodestar
