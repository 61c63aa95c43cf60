#include "backup/BackupText.h"

#include "lib/text/TextCodec.h"
#include "lib/text/TextFileAnalysis.h"
#include "lib/text/TextFileReader.h"

namespace lodestar {

namespace {

// Lines between two looks at the stop token: a look costs little, but a million need not.
constexpr std::size_t kLinesPerStopCheck = 4096;

template <class TRead>
std::optional<TTextLines> Collect(std::stop_token AStop, TRead&& ARead) {
    TTextLines text;
    std::optional<TFileEncoding> encoding;
    const TVellTextReadResult result = ARead(
        [&](const std::string& ALine, bool& AContinue) {
            text.Lines.push_back(ALine);
            if (text.Lines.size() % kLinesPerStopCheck == 0) AContinue = !AStop.stop_requested();
        },
        [&](const std::shared_ptr<IVellTextFileInformation>& AInformation, bool& AContinue) {
            encoding = FileEncodingFromInformation(*AInformation, kHostsTextReaderOptions);
            AContinue = encoding.has_value();
        });
    if (result != TVellTextReadResult::trrCompleted || AStop.stop_requested()) return std::nullopt;
    text.Encoding = encoding.value_or(TFileEncoding::feUtf8NoMark);
    return text;
}

}  // namespace

std::optional<TTextLines> ReadTextLines(const std::string& AFile, std::stop_token AStop) {
    return Collect(std::move(AStop), [&](const auto& AOnLine, const auto& AOnInformation) {
        return TVellTextFileReader().ReadFile(AFile, AOnLine, kHostsTextReaderOptions, {}, AOnInformation);
    });
}

std::optional<TTextLines> ReadTextLines(std::istream& AStream, std::stop_token AStop) {
    return Collect(std::move(AStop), [&](const auto& AOnLine, const auto& AOnInformation) {
        return TVellTextStreamReader().ReadStream(AStream, AOnLine, kHostsTextReaderOptions, {}, AOnInformation);
    });
}

std::string EncodeLines(const TTextLines& AText, std::size_t AFirst, std::string_view ALineBreak, bool AWithMark,
                        std::stop_token AStop) {
    std::string text;
    for (std::size_t i = AFirst; i < AText.Lines.size(); ++i) {
        if (i % kLinesPerStopCheck == 0 && AStop.stop_requested()) break;
        text += AText.Lines[i];
        text += ALineBreak;
    }
    std::string bytes(AWithMark ? ByteOrderMark(AText.Encoding) : std::string_view());
    AppendEncodedText(bytes, text, AText.Encoding);
    return bytes;
}

std::string SystemHostsText(std::string ABytes) {
    const TByteOrderMark* mark = FindByteOrderMark(ABytes);
    if (!mark) return ABytes;
    if (mark->Encoding == TTextEncoding::teUTF8) return ABytes.substr(mark->Bytes.size());
    std::string text;
    AppendDecodedText(text, std::string_view(ABytes).substr(mark->Bytes.size()), mark->Encoding, {});
    return text;
}

}  // namespace lodestar
