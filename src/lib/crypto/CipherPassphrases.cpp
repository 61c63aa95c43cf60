/*
 * Holds one passphrase per kind of enciphered file, starting from fixed defaults that a machine
 * configuration file may replace one by one. Load reads that file as key=value lines and writes
 * each recognised value through a table of name and field pointers; Get then maps a file kind to
 * its field.
 */
#include "lib/crypto/CipherPassphrases.h"

#include <fstream>
#include <string_view>

#include "lib/base/TextUtils.h"

namespace lodestar {

TCipherPassphrases::TCipherPassphrases()
    : FExclusionList("Lodestar exclusion list 3"),
      FUpdateConfig("Lodestar updater configuration 4"),
      FLegacySettings("Lodestar legacy settings 2"),
      FLegacyBackup("Lodestar legacy backup 2"),
      FEncryptedHosts("Lodestar encrypted hosts 1") {}

TCipherPassphrases TCipherPassphrases::Load(const std::filesystem::path& AMachineConfigFile) {
    TCipherPassphrases result;
    // Each key name points at the field it sets, so one loop serves every kind; a key repeated in
    // the file keeps the value of its last non-empty line.
    const std::pair<std::string_view, std::string*> keys[] = {
        {"ExclusionListPassphrase", &result.FExclusionList},
        {"UpdateConfigPassphrase", &result.FUpdateConfig},
        {"LegacySettingsPassphrase", &result.FLegacySettings},
        {"LegacyBackupPassphrase", &result.FLegacyBackup},
        {"EncryptedHostsPassphrase", &result.FEncryptedHosts},
    };
    // A file that cannot be opened fails the first getline, so the loop never runs and the
    // defaults come back unchanged.
    std::ifstream file(AMachineConfigFile, std::ios::binary);
    std::string line;
    while (std::getline(file, line)) {
        const std::string_view text = TrimControl(line);
        const std::size_t equals = text.find('=');
        if (text.empty() || text.front() == '#' || text.front() == ';' || equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = TrimControl(text.substr(0, equals));
        // The value runs from the first '=' to the end of the line, so a passphrase may itself
        // contain '='.
        const std::string_view value = TrimControl(text.substr(equals + 1));
        if (value.empty()) continue;
        for (const auto& [name, field] : keys) {
            if (EqualsIgnoringAsciiCase(key, name)) *field = value;
        }
    }
    return result;
}

const std::string& TCipherPassphrases::Get(TCipherFileKind AKind) const {
    switch (AKind) {
        case TCipherFileKind::cfkExclusionList:
            return FExclusionList;
        case TCipherFileKind::cfkUpdateConfig:
            return FUpdateConfig;
        case TCipherFileKind::cfkLegacySettings:
            return FLegacySettings;
        case TCipherFileKind::cfkLegacyBackup:
            return FLegacyBackup;
        case TCipherFileKind::cfkEncryptedHosts:
            return FEncryptedHosts;
    }
    // Reached only for a value outside the enumerators, which then gets the exclusion list
    // passphrase.
    return FExclusionList;
}

}  // namespace lodestar
