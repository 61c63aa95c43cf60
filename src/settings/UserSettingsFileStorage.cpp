/*
 * Loads and saves the user settings file through the INI exchange. Load cannot fail: it resets to
 * defaults and reads whatever the file holds. SaveSections reads the current file under a lock,
 * overwrites only the chosen sections, writes the whole file back and hands it to the owner.
 */
#include "settings/UserSettingsFileStorage.h"

#include "lib/ini/IniDocument.h"
#include "platform/UserFiles.h"
#include "settings/UserSettingsIni.h"

namespace lodestar {

TUserSettingsFileStorage::TUserSettingsFileStorage(std::string AFileName,
                                                   std::shared_ptr<IFileAccess> AFileAccess,
                                                   std::optional<TFileOwner> AOwner)
    : TFileStorageCustom(std::move(AFileName), std::move(AFileAccess)), FOwner(AOwner) {}

bool TUserSettingsFileStorage::Load(TUserSettings& Target) {
    Target.RevertToDefaults();
    TIniDocument ini;
    std::error_code error;
    // A missing or unreadable file leaves the document empty, so Read gives the missing-key
    // values; the error is not looked at.
    ini.LoadFromFile(FFileName, error);
    TUserSettingsIniExchange::Read(ini, Target);
    return true;
}

bool TUserSettingsFileStorage::SaveSections(const TUserSettings& Source,
                                            TUserSettingsStorageSections ASections) {
    if (ASections.Empty()) return true;
    if (!IsWritable()) return false;
    const TFileLock lock(FFileName + ".lock", FOwner);
    if (!lock.Locked()) return false;
    TIniDocument ini;
    std::error_code error;
    // Writing over a file that could not be read would lose the sections of others.
    if (!ini.LoadFromFile(FFileName, error)) return false;
    // The file is still written when some keys did not go in; that failure is what the call
    // returns.
    const bool stored = TUserSettingsIniExchange::Write(Source, ASections, ini);
    if (!ini.SaveToFile(FFileName, error)) return false;
    // Reached only after a successful write.
    GiveToOwner(FFileName, FOwner);
    return stored;
}

}  // namespace lodestar
