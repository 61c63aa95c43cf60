#include "backup/BackupText.h"

#include "lib/text/TextCodec.h"
#include "lib/text/TextFileAnalysis.h"
#include "lib/text/TextFileReader.h"

namespace lodestar {

namespace {

template <class TRead>
std::optional<TTextLines> Collect(TRead&& ARead) {
    TTextLines text;
    std::optional<TFileEncoding> encoding;
    const TVellTextReadResult result = ARead(
        [&](const std::string& ALine, bool&) { text.Lines.push_back(ALine); },
        [&](const std::shared_ptr<IVellTextFileInformation>& AInformation, bool& AContinue) {
            encoding = FileEncodingFromInformation(*AInformation, kHostsTextReaderOptions);
            AContinue = encoding.has_value();
        });
    if (result != TVellTextReadResult::trrCompleted) return std::nullopt;
    text.Encoding = encoding.value_or(TFileEncoding::feUtf8NoMark);
    return text;
}

}  // namespace

std::optional<TTextLines> ReadTextLines(const std::string& AFile) {
    return Collect([&](const auto& AOnLine, const auto& AOnInformation) {
        return TVellTextFileReader().ReadFile(AFile, AOnLine, kHostsTextReaderOptions, {}, AOnInformation);
    });
}

std::optional<TTextLines> ReadTextLines(std::istream& AStream) {
    return Collect([&](const auto& AOnLine, const auto& AOnInformation) {
        return TVellTextStreamReader().ReadStream(AStream, AOnLine, kHostsTextReaderOptions, {}, AOnInformation);
    });
}

std::string EncodeLines(const TTextLines& AText, std::size_t AFirst, std::string_view ALineBreak, bool AWithMark) {
    std::string text;
    for (std::size_t i = AFirst; i < AText.Lines.size(); ++i) {
        text += AText.Lines[i];
        text += ALineBreak;
    }
    std::string bytes(AWithMark ? ByteOrderMark(AText.Encoding) : std::string_view());
    AppendEncodedText(bytes, text, AText.Encoding);
    return bytes;
}

std::string SystemHostsText(std::string ABytes) {
    for (const TByteOrderMark& mark : kByteOrderMarks) {
        if (!std::string_view(ABytes).starts_with(mark.Bytes)) continue;
        if (mark.Encoding == TTextEncoding::teUTF8) return ABytes.substr(mark.Bytes.size());
        std::string text;
        AppendDecodedText(text, std::string_view(ABytes).substr(mark.Bytes.size()), mark.Encoding, {});
        return text;
    }
    return ABytes;
}

}  // namespace lodestar
