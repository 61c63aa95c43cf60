#include "lib/text/TextLineScanner.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "lib/text/TextAsciiRuns.h"

namespace lodestar {

namespace {

using enum TVellTextFileReaderOption;

constexpr char32_t kNextLine = 0x85;
constexpr char32_t kLineSeparator = 0x2028;
constexpr char32_t kParagraphSeparator = 0x2029;

class TLineScanner {
  public:
    TLineScanner(TBufferedByteReader& reader, std::uint64_t begin, TTextEncoding encoding,
                 TVellTextFileReaderOptions options, const TLineProc& onLine)
        : FReader(reader),
          FOnLine(onLine),
          FEncoding(encoding),
          FOptions(options),
          FUnitSize(CodeUnitSize(encoding)),
          FBigEndian(IsBigEndianEncoding(encoding)),
          FLineStart(begin),
          FTextEnd(reader.Size()) {
        FReader.Seek(begin);
    }

    TLineScan Scan() {
        if (FUnitSize == 1) {
            ScanBytes();
        } else {
            ScanUnits();
        }
        if (FStopped || FScan.NotText || FReader.Failed()) return FScan;
        const std::uint64_t lastLength = FTextEnd - FLineStart;
        const bool keepEmptyLast =
            !FOptions.Contains(tfoIgnoreLastLineIfEmpty) && !FOptions.Contains(tfoIgnoreEmptyLines);
        if (lastLength > 0 || keepEmptyLast) FOnLine({FLineStart, lastLength});
        return FScan;
    }

  private:
    // Single-byte and UTF-8 text, a buffer at a time: most bytes are neither a line break nor
    // part of one.
    void ScanBytes() {
        const auto at = [](std::string_view chunk, std::size_t i) -> char32_t {
            return static_cast<unsigned char>(chunk[i]);
        };
        for (;;) {
            const std::uint64_t chunkStart = FReader.Position();
            const std::string_view chunk = FReader.NextChunk();
            if (chunk.empty()) return;
            // Neither a line break nor a zero byte is ASCII above CR.
            for (std::size_t i = SkipAsciiRun(chunk, 0, 0x0E); i < chunk.size();
                 i = SkipAsciiRun(chunk, i + 1, 0x0E)) {
                const char32_t byte = at(chunk, i);
                const char32_t previous = i >= 1 ? at(chunk, i - 1) : FPrevious;
                const char32_t beforePrevious = i >= 2   ? at(chunk, i - 2)
                                                : i == 1 ? FPrevious
                                                         : FBeforePrevious;
                if (!HandleUnit(byte, chunkStart + i, previous, beforePrevious)) return;
            }
            FBeforePrevious = chunk.size() >= 2 ? at(chunk, chunk.size() - 2) : FPrevious;
            FPrevious = at(chunk, chunk.size() - 1);
        }
    }

    void ScanUnits() {
        for (;;) {
            const std::uint64_t unitStart = FReader.Position();
            char32_t unit = 0;
            if (ReadUnit(unit) < FUnitSize) return;  // an incomplete last unit is text of the last line
            if (!HandleUnit(unit, unitStart, 0, 0)) return;
        }
    }

    // False when the unit ends the scan.
    bool HandleUnit(char32_t unit, std::uint64_t unitStart, char32_t previous, char32_t beforePrevious) {
        const std::uint64_t next = unitStart + FUnitSize;
        const bool afterFirstBreak = std::exchange(FJustAfterFirstBreak, false);
        if (unit == U'\n' && unitStart == FAfterCarriageReturn) {
            if (afterFirstBreak) FScan.FirstBreak = "\r\n";
            FLineStart = next;
            return true;
        }
        if (unit == 0) {
            if (FOptions.Contains(tfoTreatNullCharsAsNewLines)) return EndLine(unitStart, next);
            if (FUnitSize == 1 && FEncoding != TTextEncoding::teUTF8) {
                FScan.NotText = true;
            } else {
                FScan.StoppedAtZero = true;
                FTextEnd = unitStart;
            }
            return false;
        }
        if (unit == U'\r') FAfterCarriageReturn = next;
        const std::uint64_t breakLength = LineBreakLength(unit, previous, beforePrevious);
        if (breakLength == 0) return true;
        if (!FSeenBreak) {
            FSeenBreak = FJustAfterFirstBreak = true;
            if (unit == U'\r' || unit == U'\n') FScan.FirstBreak = unit == U'\r' ? "\r" : "\n";
        }
        return EndLine(next - breakLength, next);
    }

    // The number of bytes read; the unit is complete when that is the unit size.
    unsigned ReadUnit(char32_t& unit) {
        unsigned got = 0;
        for (; got < FUnitSize; ++got) {
            const int byte = FReader.Next();
            if (byte < 0) break;
            unit = FBigEndian ? (unit << 8) | static_cast<char32_t>(byte)
                              : unit | (static_cast<char32_t>(byte) << (8 * got));
        }
        return got;
    }

    // The bytes of the line break that `unit` completes, 0 when it completes none.
    // In UTF-8 the units are bytes, and `previous` and `beforePrevious` the two bytes before.
    std::uint64_t LineBreakLength(char32_t unit, char32_t previous, char32_t beforePrevious) const {
        const bool utf8 = FEncoding == TTextEncoding::teUTF8;
        switch (unit) {
            case U'\r':
            case U'\n':
                return FUnitSize;
            case 0x0B:
            case 0x0C:
                return FOptions.Contains(tfoDoNotTreatVTAndFFCharsAsNewLine) ? 0 : FUnitSize;
            default:
                break;
        }
        if (FUnitSize == 1 && !utf8) return 0;
        if (!FOptions.Contains(tfoDoNotTreatNELCharAsNewLine)) {
            if (utf8 && unit == 0x85 && previous == 0xC2) return 2;
            if (!utf8 && unit == kNextLine) return FUnitSize;
        }
        if (!FOptions.Contains(tfoDoNotTreatLSAndPsCharsAsNewLine)) {
            if (utf8 && (unit == 0xA8 || unit == 0xA9) && previous == 0x80 && beforePrevious == 0xE2)
                return 3;
            if (!utf8 && (unit == kLineSeparator || unit == kParagraphSeparator)) return FUnitSize;
        }
        return 0;
    }

    // False when the line's receiver stops the scan.
    bool EndLine(std::uint64_t lineEnd, std::uint64_t next) {
        const std::uint64_t length = lineEnd - FLineStart;
        if (length > 0 || !FOptions.Contains(tfoIgnoreEmptyLines)) FStopped = !FOnLine({FLineStart, length});
        FLineStart = next;
        return !FStopped;
    }

    TBufferedByteReader& FReader;
    const TLineProc& FOnLine;
    TTextEncoding FEncoding;
    TVellTextFileReaderOptions FOptions;
    unsigned FUnitSize;
    bool FBigEndian;
    std::uint64_t FLineStart;
    std::uint64_t FTextEnd;
    std::uint64_t FAfterCarriageReturn = UINT64_MAX;  // where an LF would pair with the last CR
    char32_t FPrevious = 0, FBeforePrevious = 0;      // the last two bytes of the previous buffer
    bool FStopped = false;                            // the line's receiver stopped the scan
    bool FSeenBreak = false;
    bool FJustAfterFirstBreak = false;  // the last unit handled was the first line break
    TLineScan FScan;
};

}  // namespace

TLineScan ScanLines(TBufferedByteReader& reader, std::uint64_t begin, TTextEncoding encoding,
                    TVellTextFileReaderOptions options, const TLineProc& onLine) {
    return TLineScanner(reader, begin, encoding, options, onLine).Scan();
}

}  // namespace lodestar
