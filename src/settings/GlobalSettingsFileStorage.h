#pragma once
// "prefs.cfg", the global settings file, and the enciphered "lz.cfg" of the previous format that
// is read when "prefs.cfg" is missing or too old.

#include "settings/FileStorage.h"
#include "settings/GlobalSettings.h"

namespace lodestar {

class TGlobalSettingsFileStorage final : public TFileStorageCustom<TGlobalSettings> {
  public:
    using TFileStorageCustom::TFileStorageCustom;

    // Applies every key it finds; true when the file was written by version 4 or later. A file
    // that cannot be read, or is neither UTF-8 nor UTF-16 with a byte order mark, changes
    // nothing and gives false.
    bool Load(TGlobalSettings& Target) override;
    // UTF-8 with a byte order mark and CR LF line ends, written through a temporary file so a
    // crash leaves the old or the new file. False when the file may not be written, or when a
    // value holds a line break or a zero byte (the file is then left as it was).
    bool Save(const TGlobalSettings& Source) override;
};

class TGlobalSettingsLegacyFileStorage final : public TFileStorageCustom<TGlobalSettings> {
  public:
    // The file is bound to the machine it was written on: its first line names AMachineId.
    TGlobalSettingsLegacyFileStorage(std::string AFileName, std::shared_ptr<IFileAccess> AFileAccess,
                                     std::string APassphrase, std::string AMachineId);

    // True when the file deciphers to the settings of this machine and applied them all; else
    // Target is unchanged.
    bool Load(TGlobalSettings& Target) override;
    // The old format is never written; its values reach "prefs.cfg" with the next save.
    bool Save(const TGlobalSettings&) override { return false; }

  private:
    std::string FPassphrase;
    std::string FMachineId;
};

}  // namespace lodestar
