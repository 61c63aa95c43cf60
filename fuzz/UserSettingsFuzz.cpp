// The user settings file "lz.ini" as another version or a hand edit left it. Settings loaded
// from it and saved back into it (which keeps everything the program does not know) load again
// as the same settings: what a fresh file receives from both is the same text.

#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "platform/linux/LinuxPlatform.h"
#include "settings/UserSettings.h"
#include "settings/UserSettingsFileStorage.h"

namespace lodestar {
namespace {

TUserSettingsFileStorage Storage(const std::string& file) {
    return TUserSettingsFileStorage(file, MakeLinuxFileAccess());
}

// The text that saving `settings` into a new file writes.
std::string SavedText(const TUserSettings& settings, std::string_view name) {
    const std::string file = (fuzz::ScratchFolder() / name).string();
    std::filesystem::remove(file);
    fuzz::Require(Storage(file).Save(settings), "settings save into a new file");
    return fuzz::ReadScratchFile(file);
}

}  // namespace
}  // namespace lodestar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lodestar;
    const std::string file = fuzz::ScratchFile("lz.ini", fuzz::AsText(data, size));
    TUserSettings loaded;
    Storage(file).Load(loaded);
    if (!Storage(file).Save(loaded)) return 0;  // a value the file cannot hold was refused
    TUserSettings again;
    Storage(file).Load(again);
    fuzz::RequireEqual(SavedText(again, "again.ini"), SavedText(loaded, "loaded.ini"),
                       "settings saved into the file load again as the same settings");
    return 0;
}
