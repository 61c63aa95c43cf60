#pragma once
// The passphrases of the file cipher, one per kind of enciphered file. They are settings, not
// secrets: the defaults below are what every installation uses unless the administrator sets
// others in the optional machine-level configuration file, which Lodestar reads but never
// writes. A passphrase is never logged or shown.

#include <filesystem>
#include <string>

namespace lodestar {

enum class TCipherFileKind {
    cfkExclusionList,   // "Exclusions" and the legacy "exclusion.dat" and "exclusionv2.dat"
    cfkUpdateConfig,    // "update.cfg"
    cfkLegacySettings,  // "lz.cfg"
    cfkLegacyBackup,    // the enciphered ".lz.enc" backups of the previous generation
    cfkEncryptedHosts,  // the older encrypted hosts files the importer and the source loader accept
};

class TCipherPassphrases {
  public:
    // The built-in defaults.
    TCipherPassphrases();

    // The defaults, overridden by the "<Kind>Passphrase=value" lines of AMachineConfigFile
    // ("ExclusionListPassphrase", "UpdateConfigPassphrase", "LegacySettingsPassphrase",
    // "LegacyBackupPassphrase", "EncryptedHostsPassphrase"; keys ignore letter case; lines
    // starting with '#' or ';' are comments; empty values and unknown keys are ignored).
    // A missing or unreadable file leaves the defaults.
    static TCipherPassphrases Load(const std::filesystem::path& AMachineConfigFile);

    const std::string& Get(TCipherFileKind AKind) const;

  private:
    std::string FExclusionList;
    std::string FUpdateConfig;
    std::string FLegacySettings;
    std::string FLegacyBackup;
    std::string FEncryptedHosts;
};

}  // namespace lodestar
