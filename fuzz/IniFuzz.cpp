// The user settings INI file ("lz.ini"), as another program or an older version left it, and the
// values the program writes into it. Input: the document, then groups of section, key and value,
// the parts split by FF. A document read and saved reads back the same; a value that WriteString
// takes reads back exactly, before and after a save.

#include <string>

#include "FuzzSupport.h"
#include "lib/ini/IniDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lodestar;
    const auto parts = fuzz::Parts(fuzz::AsText(data, size));
    TIniDocument document;
    document.LoadFromText(parts[0]);
    const std::string saved = document.SaveToText();
    TIniDocument reread;
    reread.LoadFromText(saved);
    fuzz::RequireEqual(reread.SaveToText(), saved, "a saved document reads back as saved");

    for (std::size_t i = 1; i + 2 < parts.size(); i += 3) {
        const std::string_view section = parts[i];
        const std::string_view key = parts[i + 1];
        const std::string_view value = parts[i + 2];
        if (!document.WriteString(section, key, value)) continue;
        fuzz::RequireEqual(document.ReadString(section, key, "(missing)"), value, "a written value reads back");
        TIniDocument loaded;
        loaded.LoadFromText(document.SaveToText());
        fuzz::RequireEqual(loaded.ReadString(section, key, "(missing)"), value,
                           "a written value reads back from the saved text");
    }
    return 0;
}
