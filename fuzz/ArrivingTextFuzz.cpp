// A text read while it is still arriving, as an archive's member is read while it is extracted:
// whatever its bytes, options and pieces, the reading must end as the reading of the whole text
// does, with the same lines, encoding and first line break. Only a text that turns out to be
// none may have had the lines of its plain start delivered.
//
// Input: a byte whose bits are the reading options, a byte for the size of the pieces, then the
// text.

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FuzzSupport.h"
#include "lib/text/ArrivingBytes.h"
#include "lib/text/TextFileReader.h"

namespace {

using namespace lodestar;

struct TReading {
    TVellTextReadResult Result{};
    std::vector<std::string> Lines;
    std::vector<TTextEncodings> Encodings;
    std::string FirstBreak;

    TVellTextFileReaderReadLineProc OnLine() {
        return [this](const std::string& ALine, bool&) { Lines.push_back(ALine); };
    }
    TVellTextFileReaderInformationProc OnInformation() {
        return [this](const std::shared_ptr<IVellTextFileInformation>& AInformation, bool&) {
            Encodings.push_back(AInformation->GetTextEncodings());
        };
    }
};

TVellTextFileReaderOptions OptionsFrom(std::uint8_t ABits) {
    TVellTextFileReaderOptions options;
    for (int bit = 0; bit <= static_cast<int>(TVellTextFileReaderOption::tfoTreatNullCharsAsNewLines); ++bit)
        if (ABits & (1u << bit)) options.Include(static_cast<TVellTextFileReaderOption>(bit));
    return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const TVellTextFileReaderOptions options = OptionsFrom(data[0]);
    const std::size_t pieceSize = std::size_t{data[1]} + 1;
    const std::string_view text = fuzz::AsText(data + 2, size - 2);

    TReading whole;
    whole.Result = ReadTextBytes(text, whole.OnLine(), options, {}, whole.OnInformation(), &whole.FirstBreak);

    TArrivingBytes arriving(text.size());
    std::jthread writer([&] {
        for (std::size_t offset = 0; offset < text.size(); offset += pieceSize)
            fuzz::Require(arriving.Append(text.substr(offset, pieceSize)), "every piece fits");
        arriving.Finish(true);
    });
    TReading arrived;
    arrived.Result = ReadArrivingTextBytes(arriving, arrived.OnLine(), options, arrived.OnInformation(), &arrived.FirstBreak);
    writer.join();

    fuzz::Require(arrived.Result == whole.Result, "the same result");
    fuzz::Require(arrived.Encodings == whole.Encodings, "the same encoding");
    if (whole.Result == TVellTextReadResult::trrNotText) return 0;
    fuzz::Require(arrived.Lines == whole.Lines, "the same lines");
    fuzz::RequireEqual(arrived.FirstBreak, whole.FirstBreak, "the same first line break");
    return 0;
}
