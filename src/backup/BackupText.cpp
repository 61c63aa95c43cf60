/*
 * Splits texts held as raw bytes in a file encoding into lines, and writes lines back. TCodeUnits
 * finds CR, LF and CR LF breaks in one-byte or two-byte code units. TLinePieces walks a text with
 * it, puts a given line break in place of each break it finds, and hands out the result in
 * buffered pieces. SecondLineOffset uses the same search to find the first break. EncodeLines
 * joins UTF-8 lines and encodes them in one call, and SystemHostsText turns marked or
 * UTF-16/UTF-32 texts into unmarked UTF-8.
 */
#include "backup/BackupText.h"

#include <algorithm>
#include <cstring>

#include "lib/text/TextCodec.h"
#include "lib/text/TextFileAnalysis.h"

namespace lodestar {

namespace {

// A line break in a text's code units: CR LF, CR or LF.
struct TLineBreak {
    std::size_t At = std::string_view::npos;  // npos when none follows
    std::size_t Length = 0;
};

class TCodeUnits {
  public:
    // The width is two only for the two UTF-16 orders and one for every other encoding; byte order
    // matters only in the big-endian UTF-16 case.
    explicit TCodeUnits(TFileEncoding AEncoding)
        : FWidth(AEncoding == TFileEncoding::feUtf16LE || AEncoding == TFileEncoding::feUtf16BE ? 2 : 1),
          FBigEndian(AEncoding == TFileEncoding::feUtf16BE) {}

    // The first break at or after AFrom. A single-byte or UTF-8 text has CR and LF bytes only
    // where it has those characters.
    TLineBreak NextBreak(std::string_view AText, std::size_t AFrom) const {
        if (AFrom >= AText.size()) return {};
        if (FWidth == 1) {
            const char* begin = AText.data();
            // The LF is found first so that the CR search can stop at it, since a CR before the
            // first LF is the earlier break. For "a\r\nb" the LF is at 2 and the CR at 1, giving
            // {1, 2}. For "a\rb\n" the CR at 1 is not right before the LF, giving {1, 1}.
            const auto* lf = static_cast<const char*>(std::memchr(begin + AFrom, '\n', AText.size() - AFrom));
            const std::size_t lfAt = lf ? static_cast<std::size_t>(lf - begin) : AText.size();
            if (const auto* cr = static_cast<const char*>(std::memchr(begin + AFrom, '\r', lfAt - AFrom))) {
                const auto at = static_cast<std::size_t>(cr - begin);
                return {at, lf && at + 1 == lfAt ? 2u : 1u};
            }
            if (!lf) return {};
            return {lfAt, 1};
        }
        // Steps in whole units from AFrom, so a break is recognised only on a unit boundary. A CR
        // is paired only when a full LF unit follows it inside the text.
        for (std::size_t at = AFrom; at + FWidth <= AText.size(); at += FWidth) {
            const unsigned unit = Unit(AText, at);
            if (unit == '\n') return {at, FWidth};
            if (unit == '\r') {
                const bool pair = at + 2 * FWidth <= AText.size() && Unit(AText, at + FWidth) == '\n';
                return {at, pair ? 2 * FWidth : FWidth};
            }
        }
        return {};
    }

  private:
    unsigned Unit(std::string_view AText, std::size_t AAt) const {
        const auto first = static_cast<unsigned char>(AText[AAt]), second = static_cast<unsigned char>(AText[AAt + 1]);
        // Example: LF in UTF-16LE is the bytes 0A 00, read as 0x000A; in UTF-16BE it is 00 0A,
        // also read as 0x000A.
        return FBigEndian ? first << 8 | second : second << 8 | first;
    }

    std::size_t FWidth;
    bool FBigEndian;
};

// The pieces of LinesWithBreak: whole lines gathered into one buffer, so that a million short
// lines make some hundreds of writes rather than millions.
class TLinePieces {
  public:
    TLinePieces(std::string_view AText, TFileEncoding AEncoding, std::string_view ALineBreak, std::stop_token AStop)
        : FText(AText), FUnits(AEncoding), FLineBreak(ALineBreak), FStop(std::move(AStop)) {}

    // Each call clears the buffer and appends whole lines until it holds 64 KiB or the text ends,
    // so a piece may pass 64 KiB by its last line. The returned view points into FPiece and holds
    // only until the next call. It is empty once the text is used up or a stop is seen.
    std::string_view operator()() {
        constexpr std::size_t kPieceBytes = 64 * 1024;
        FPiece.clear();
        for (std::size_t lines = 0; FPosition < FText.size() && FPiece.size() < kPieceBytes; ++lines) {
            if (lines % kLinesPerStopCheck == 0 && FStop.stop_requested()) return {};
            const TLineBreak next = FUnits.NextBreak(FText, FPosition);
            // With no break left, the line runs to the end of the text and still gets ALineBreak,
            // so a text without a final break gains one.
            const std::size_t end = std::min(next.At, FText.size());
            FPiece.append(FText.substr(FPosition, end - FPosition));
            FPiece.append(FLineBreak);
            // Skipping the break's own length passes over CR LF as a single break. At the end
            // FPosition equals the size, which makes later calls return an empty piece.
            FPosition = end == FText.size() ? end : end + next.Length;
        }
        return FPiece;
    }

  private:
    std::string_view FText;
    TCodeUnits FUnits;
    std::string_view FLineBreak;
    std::stop_token FStop;
    std::size_t FPosition = 0;
    std::string FPiece;
};

}  // namespace

std::string EncodeLines(const TTextLines& AText, std::size_t AFirst, std::string_view ALineBreak, bool AWithMark,
                        std::stop_token AStop) {
    std::string text;
    // The stop is looked at when the line index is a multiple of kLinesPerStopCheck, counted from
    // zero rather than from AFirst.
    for (std::size_t i = AFirst; i < AText.Lines.size(); ++i) {
        if (i % kLinesPerStopCheck == 0 && AStop.stop_requested()) break;
        text += AText.Lines[i];
        text += ALineBreak;
    }
    // The mark goes first, then the whole joined text is encoded in one call.
    std::string bytes(AWithMark ? ByteOrderMark(AText.Encoding) : std::string_view());
    AppendEncodedText(bytes, text, AText.Encoding);
    return bytes;
}

TFilePieces LinesWithBreak(std::string_view AText, TFileEncoding AEncoding, std::string_view ALineBreak,
                           std::stop_token AStop) {
    return TLinePieces(AText, AEncoding, ALineBreak, std::move(AStop));
}

std::size_t SecondLineOffset(std::string_view AText, TFileEncoding AEncoding) {
    const TLineBreak first = TCodeUnits(AEncoding).NextBreak(AText, 0);
    // Example: "a\r\nb" has its first break at 1 with length 2, giving 3.
    return first.At == std::string_view::npos ? AText.size() : first.At + first.Length;
}

std::string SystemHostsText(std::string ABytes) {
    const TByteOrderMark* mark = FindByteOrderMark(ABytes);
    // Without a mark the bytes come back unchanged, whatever their encoding. A UTF-8 mark is only
    // cut off; any other mark names the encoding the rest is decoded from into UTF-8.
    if (!mark) return ABytes;
    if (mark->Encoding == TTextEncoding::teUTF8) return ABytes.substr(mark->Bytes.size());
    std::string text;
    AppendDecodedText(text, std::string_view(ABytes).substr(mark->Bytes.size()), mark->Encoding, {});
    return text;
}

}  // namespace lodestar
