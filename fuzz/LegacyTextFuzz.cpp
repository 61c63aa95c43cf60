// The text of an older backup (".lz.bak", or an ".lz.enc" deciphered), which a restore hands on
// in place rather than line by line: what it restores must be exactly what the text's lines, as
// the text reader delivers them, give with the hosts line break, whatever breaks, marks and bytes
// the text holds; the check line is the first of those lines.

#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "backup/LegacyBackup.h"
#include "lib/text/TextCodec.h"
#include "lib/text/TextFileReader.h"

namespace {

// The lines as the text reader delivers them from a stream, with the encoding they are written
// back in; nothing when the text is not read to its end.
std::optional<lodestar::TTextLines> ReadTextLines(const std::string& ABytes) {
    using namespace lodestar;
    std::istringstream stream(ABytes);
    TTextLines text;
    std::optional<TFileEncoding> encoding;
    const TVellTextReadResult result = TVellTextStreamReader().ReadStream(
        stream, [&](const std::string& ALine, bool&) { text.Lines.push_back(ALine); }, kHostsTextReaderOptions, {},
        [&](const std::shared_ptr<IVellTextFileInformation>& AInformation, bool& AContinue) {
            encoding = FileEncodingFromInformation(*AInformation, kHostsTextReaderOptions);
            AContinue = encoding.has_value();
        });
    if (result != TVellTextReadResult::trrCompleted) return std::nullopt;
    text.Encoding = encoding.value_or(TFileEncoding::feUtf8NoMark);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lodestar;
    const std::string bytes(fuzz::AsText(data, size));
    const std::optional<TTextLines> lines = ReadTextLines(bytes);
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
