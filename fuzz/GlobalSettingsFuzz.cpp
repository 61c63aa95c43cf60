// The global settings file "prefs.cfg" as an older version or a hand edit left it, and the same
// text as the enciphered legacy file it replaces. The settings loaded, saved and loaded again
// save the same text: no value changes on the way, none injects another key.

#include <string>

#include "FuzzSupport.h"
#include "lib/crypto/FileCipher.h"
#include "platform/linux/LinuxPlatform.h"
#include "settings/GlobalSettings.h"
#include "settings/GlobalSettingsFileStorage.h"

namespace lodestar {
namespace {

constexpr std::string_view kPassphrase = "fuzz passphrase";
constexpr std::string_view kMachineId = "fuzz-machine";

TGlobalSettings NewSettings() {
    return TGlobalSettings("/var/lib/lodestar/backups/");
}

// The text that saving `settings` writes; empty when the save refused.
std::string SavedText(const TGlobalSettings& settings, std::string_view name) {
    const std::string file = (fuzz::ScratchFolder() / name).string();
    std::filesystem::remove(file);
    if (!TGlobalSettingsFileStorage(file, MakeLinuxFileAccess()).Save(settings)) return {};
    return fuzz::ReadScratchFile(file);
}

void RequireStableSave(const TGlobalSettings& loaded) {
    const std::string saved = SavedText(loaded, "saved.cfg");
    if (saved.empty()) return;
    TGlobalSettings again = NewSettings();
    TGlobalSettingsFileStorage((fuzz::ScratchFolder() / "saved.cfg").string(), MakeLinuxFileAccess()).Load(again);
    fuzz::RequireEqual(SavedText(again, "again.cfg"), saved, "saved settings load and save the same text");
}

}  // namespace
}  // namespace lodestar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lodestar;
    const std::string_view input = fuzz::AsText(data, size);

    TGlobalSettings current = NewSettings();
    TGlobalSettingsFileStorage(fuzz::ScratchFile("prefs.cfg", input), MakeLinuxFileAccess()).Load(current);
    RequireStableSave(current);

    TGlobalSettings legacy = NewSettings();
    const std::string enciphered = TFileCipher(kPassphrase).Encipher(input);
    TGlobalSettingsLegacyFileStorage legacyFile(fuzz::ScratchFile("lz.cfg", enciphered), MakeLinuxFileAccess(),
                                                std::string(kPassphrase), std::string(kMachineId));
    if (legacyFile.Load(legacy)) RequireStableSave(legacy);
    return 0;
}
