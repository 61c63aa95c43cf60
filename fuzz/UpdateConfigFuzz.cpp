// "update.cfg" as an older version, another program or a damaged disk left it (the deciphered
// text is the input). What a manager reads it into, saves and reads again saves the same text:
// no source is lost or changed on the way, and no value starts a line of its own.

#include <string>

#include "UpdaterFuzzSupport.h"
#include "lib/crypto/FileCipher.h"

namespace lodestar {
namespace {

// The saved configuration without its last line, the local time of the save.
std::string SavedConfig(const TUpdateManager& AManager) {
    const std::string text =
        TFileCipher(fuzz::kUpdaterPassphrase).Decipher(fuzz::ReadScratchFile(AManager.UpdateFile()));
    const std::size_t last = text.rfind("\r\n[");
    fuzz::Require(last != std::string::npos && text.ends_with("]\r\n"), "the save ends with its time line");
    return text.substr(0, last + 2);
}

}  // namespace
}  // namespace lodestar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lodestar;
    const std::string_view input = fuzz::AsText(data, size);

    auto first = fuzz::MakeUpdateManager("first");
    std::filesystem::remove(first->UpdateFile() + ".bad");
    fuzz::ScratchFile("first/update.cfg", TFileCipher(fuzz::kUpdaterPassphrase).Encipher(input));
    fuzz::Require(first->Reload(), "the configuration read is saved");
    const std::string saved = SavedConfig(*first);
    // Every line is a key the program writes: nothing a value held became a line of its own.
    for (std::size_t start = 0; start < saved.size();) {
        const std::size_t end = saved.find("\r\n", start);
        fuzz::Require(end != std::string::npos, "lines end with CR LF");
        const std::string_view line = std::string_view(saved).substr(start, end - start);
        fuzz::Require(!HasControlCharacters(line), "no control character in a line");
        fuzz::Require(line.find('=') != std::string_view::npos, "every line is key=value");
        start = end + 2;
    }
    fuzz::Require(saved.find("\r\nsourcecount=" + std::to_string(first->Count()) + "\r\n") != std::string::npos,
                  "every source is saved");

    auto second = fuzz::MakeUpdateManager("second");
    std::filesystem::copy_file(first->UpdateFile(), second->UpdateFile(),
                               std::filesystem::copy_options::overwrite_existing);
    fuzz::Require(second->Reload(), "the saved configuration is saved again");
    fuzz::RequireEqual(SavedConfig(*second), saved, "what was saved reads back and saves the same");
    return 0;
}
