// The text of an older backup (".lz.bak", or an ".lz.enc" deciphered), which a restore hands on
// in place rather than line by line: what it restores must be exactly what the text's lines, as
// the text reader delivers them, give with the hosts line break, whatever breaks, marks and bytes
// the text holds; the check line is the first of those lines.

#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "backup/LegacyBackup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lodestar;
    const std::string bytes(fuzz::AsText(data, size));
    std::istringstream stream(bytes);
    const std::optional<TTextLines> lines = ReadTextLines(stream);
    for (const bool withCheckLine : {false, true}) {
        TLegacyText text;
        std::string checkLine;
        const TBackupReadResult result = TakeLegacyText(bytes, {}, text, withCheckLine ? &checkLine : nullptr);
        const bool expected = lines && (!withCheckLine || !lines->Lines.empty());
        fuzz::Require((result == TBackupReadResult::brrSuccess) == expected, "taken exactly when it reads as lines");
        if (!expected) continue;
        if (withCheckLine) fuzz::RequireEqual(checkLine, lines->Lines.front(), "the check line is the first line");
        const std::string restored = JoinPieces(LegacyHostsPieces(text, "\n"));
        fuzz::RequireEqual(SystemHostsText(restored),
                           SystemHostsText(EncodeLines(*lines, withCheckLine ? 1 : 0, "\n", true)),
                           "the restored text");
    }
    return 0;
}
