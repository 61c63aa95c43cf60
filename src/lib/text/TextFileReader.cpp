#include "lib/text/TextFileReader.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "lib/text/ArrivingBytes.h"
#include "lib/text/TextAsciiRuns.h"
#include "lib/text/TextByteSource.h"
#include "lib/text/TextCodec.h"
#include "lib/text/TextFileAnalysis.h"
#include "lib/text/TextLineScanner.h"

namespace lodestar {

const char* TextReadFailureText(TVellTextReadResult AResult) {
    switch (AResult) {
        case TVellTextReadResult::trrNotText:
            return "not a text file (it holds a zero byte)";
        case TVellTextReadResult::trrStoppedAtZeroCharacter:
            return "not a text file (a zero character ends the text early)";
        case TVellTextReadResult::trrReadFailed:
            return "reading failed (did the file change while it was read?)";
        default:
            return "cannot be read";
    }
}


namespace {

using enum TVellTextReadResult;

std::size_t ViewSizeFor(std::size_t bufferSize) {
    return bufferSize == 0 ? kDefaultTextViewSize : bufferSize;
}

struct TTextLayout {
    TTextEncoding Encoding;
    std::uint64_t Begin;  // the first byte after the byte order mark
};

// The encoding the byte order mark at the start of `head` names.
std::optional<TTextLayout> LayoutFromMark(std::string_view head) {
    const TByteOrderMark* mark = FindByteOrderMark(head);
    if (!mark) return std::nullopt;
    return TTextLayout{mark->Encoding, mark->Bytes.size()};
}

class TTextReading {
  public:
    // `reader` and `lineReader` read the same bytes.
    TTextReading(TBufferedByteReader reader, TBufferedByteReader lineReader, TVellTextFileReaderOptions options,
                 const TVellTextFileReaderReadLineProc& onReadLine,
                 const TVellTextFileReaderLineCountProc& onLineCount,
                 const TVellTextFileReaderInformationProc& onFileInformation)
        : FReader(std::move(reader)),
          FLineReader(std::move(lineReader)),
          FOptions(options),
          FOnReadLine(onReadLine),
          FOnLineCount(onLineCount),
          FOnFileInformation(onFileInformation) {}

    // The break that ended the first line delivered, as TLineScan::FirstBreak.
    std::string_view FirstLineBreak() const { return FFirstLineBreak; }

    // `plainStart` bytes at the text's start are plain ASCII up to a line break, and their lines
    // were delivered already: the encoding is decided as over the whole text (a plain start holds
    // no byte order mark and reads alike in every encoding), and the lines after it delivered.
    TVellTextReadResult Run(std::uint64_t plainStart = 0) {
        if (FReader.Size() == 0) return trrCompleted;
        std::string head;
        if (!FReader.Gather(0, std::min<std::uint64_t>(4, FReader.Size()), head)) return trrReadFailed;
        if (const std::optional<TTextLayout> layout = LayoutFromMark(head)) {
            return ReadLayout(*layout, true, std::nullopt);
        }
        if (!FOptions.Contains(TVellTextFileReaderOption::tfoDisableUtf8WithoutBomSupport)) {
            FReader.Seek(plainStart);
            const bool utf8 = IsWellFormedUtf8(FReader);
            if (FReader.Failed()) return trrReadFailed;
            if (utf8) return ReadLayout({TTextEncoding::teUTF8, plainStart}, false, std::nullopt);
        }
        // Single-byte text is no text at all when a zero byte comes anywhere: it is counted
        // through before any line is delivered.
        std::uint64_t lineCount = 0;
        const TLineScan scan = CountLines(plainStart, TTextEncoding::teANSI, lineCount);
        if (FReader.Failed()) return trrReadFailed;
        if (scan.NotText) {
            Report({TTextEncoding::teUnknown}, false);
            return trrNotText;
        }
        return ReadLayout({TTextEncoding::teANSI, plainStart}, false, lineCount);
    }

    // Delivers the lines of plain ASCII text from `begin` on, without a word on its encoding.
    TVellTextReadResult DeliverPlainLines(std::uint64_t begin) { return Deliver({TTextEncoding::teUTF8, begin}); }

  private:
    TLineScan CountLines(std::uint64_t begin, TTextEncoding encoding, std::uint64_t& count) {
        return ScanLines(FReader, begin, encoding, FOptions, [&count](const TLineInfo&) {
            ++count;
            return true;
        });
    }

    // Reports the encoding, counts the lines unless `lineCount` holds them already or nobody
    // asks for them, and delivers them.
    TVellTextReadResult ReadLayout(TTextLayout layout, bool containsBOM,
                                   std::optional<std::uint64_t> lineCount) {
        if (!Report({layout.Encoding}, containsBOM)) return trrStoppedByCallback;
        if (layout.Begin == FReader.Size()) return trrCompleted;
        if (FOnLineCount) {
            if (!lineCount) {
                CountLines(layout.Begin, layout.Encoding, lineCount.emplace());
                if (FReader.Failed()) return trrReadFailed;
            }
            bool continueReading = true;
            FOnLineCount(*lineCount, continueReading);
            if (!continueReading) return trrStoppedByCallback;
        }
        return Deliver(layout);
    }

    TVellTextReadResult Deliver(TTextLayout layout) {
        // The lines are gathered through a reader of their own so that the scan's buffer stays.
        // UTF-8 is gathered straight into the line, other encodings decoded from their bytes.
        const bool utf8 = layout.Encoding == TTextEncoding::teUTF8;
        bool continueReading = true;
        bool gatherFailed = false;
        std::string bytes, line;
        const TLineScan scan =
            ScanLines(FReader, layout.Begin, layout.Encoding, FOptions, [&](const TLineInfo& info) {
                gatherFailed = !FLineReader.Gather(info.Offset, info.Length, utf8 ? line : bytes);
                if (gatherFailed) return false;
                if (!utf8) {
                    line.clear();
                    AppendDecodedText(line, bytes, layout.Encoding, FOptions);
                }
                if (FOnReadLine) FOnReadLine(line, continueReading);
                return continueReading;
            });
        FFirstLineBreak = scan.FirstBreak;
        if (!continueReading) return trrStoppedByCallback;
        if (gatherFailed || FReader.Failed()) return trrReadFailed;
        return scan.StoppedAtZero ? trrStoppedAtZeroCharacter : trrCompleted;
    }

    // False when the callback stops the reading.
    bool Report(TTextEncodings encodings, bool containsBOM) {
        bool continueReading = true;
        if (FOnFileInformation) {
            FOnFileInformation(std::make_shared<TVellTextFileInformation>(encodings, containsBOM),
                               continueReading);
        }
        return continueReading;
    }

    TBufferedByteReader FReader;
    TBufferedByteReader FLineReader;
    TVellTextFileReaderOptions FOptions;
    const TVellTextFileReaderReadLineProc& FOnReadLine;
    const TVellTextFileReaderLineCountProc& FOnLineCount;
    const TVellTextFileReaderInformationProc& FOnFileInformation;
    std::string_view FFirstLineBreak;
};

TVellTextReadResult RunReading(TBufferedByteReader reader, TBufferedByteReader lineReader,
                               TVellTextFileReaderOptions options, const TVellTextFileReaderReadLineProc& onReadLine,
                               const TVellTextFileReaderLineCountProc& onLineCount,
                               const TVellTextFileReaderInformationProc& onFileInformation,
                               std::string* firstLineBreak) {
    TTextReading reading(std::move(reader), std::move(lineReader), options, onReadLine, onLineCount,
                         onFileInformation);
    const TVellTextReadResult result = reading.Run();
    if (firstLineBreak) *firstLineBreak = reading.FirstLineBreak();
    return result;
}

}  // namespace

TVellTextFileReader::TVellTextFileReader(std::size_t bufferSize) : FViewSize(ViewSizeFor(bufferSize)) {}

TVellTextReadResult TVellTextFileReader::ReadFile(
    const std::filesystem::path& fileName, const TVellTextFileReaderReadLineProc& onReadLine,
    TVellTextFileReaderOptions options, const TVellTextFileReaderLineCountProc& onLineCount,
    const TVellTextFileReaderInformationProc& onFileInformation, std::string* firstLineBreak) const {
    if (firstLineBreak) firstLineBreak->clear();
    const std::unique_ptr<TByteSource> source = OpenFileByteSource(fileName);
    if (!source) return trrCannotOpen;
    return RunReading(TBufferedByteReader(*source, FViewSize), TBufferedByteReader(*source, FViewSize), options,
                      onReadLine, onLineCount, onFileInformation, firstLineBreak);
}

bool TVellTextFileReader::GetFileInformation(const std::filesystem::path& fileName,
                                             std::shared_ptr<IVellTextFileInformation>& information,
                                             TTextEncodings encodings) const {
    const std::unique_ptr<TByteSource> source = OpenFileByteSource(fileName);
    if (!source) return false;
    TBufferedByteReader reader(*source, FViewSize);
    std::shared_ptr<IVellTextFileInformation> result = AnalyseText(reader, encodings);
    if (!result) return false;
    information = std::move(result);
    return true;
}

TVellTextStreamReader::TVellTextStreamReader(std::size_t bufferSize) : FViewSize(ViewSizeFor(bufferSize)) {}

TVellTextReadResult TVellTextStreamReader::ReadStream(
    std::istream& stream, const TVellTextFileReaderReadLineProc& onReadLine,
    TVellTextFileReaderOptions options, const TVellTextFileReaderLineCountProc& onLineCount,
    const TVellTextFileReaderInformationProc& onFileInformation, std::string* firstLineBreak) const {
    if (firstLineBreak) firstLineBreak->clear();
    const std::unique_ptr<TByteSource> source = OpenStreamByteSource(stream);
    if (!source) return trrCannotOpen;
    return RunReading(TBufferedByteReader(*source, FViewSize), TBufferedByteReader(*source, FViewSize), options,
                      onReadLine, onLineCount, onFileInformation, firstLineBreak);
}

TVellTextReadResult ReadTextBytes(std::string_view bytes, const TVellTextFileReaderReadLineProc& onReadLine,
                                  TVellTextFileReaderOptions options,
                                  const TVellTextFileReaderLineCountProc& onLineCount,
                                  const TVellTextFileReaderInformationProc& onFileInformation,
                                  std::string* firstLineBreak) {
    if (firstLineBreak) firstLineBreak->clear();
    return RunReading(TBufferedByteReader(bytes), TBufferedByteReader(bytes), options, onReadLine, onLineCount,
                      onFileInformation, firstLineBreak);
}

TVellTextReadResult ReadArrivingTextBytes(const TArrivingBytes& bytes, const TVellTextFileReaderReadLineProc& onReadLine,
                                          TVellTextFileReaderOptions options,
                                          const TVellTextFileReaderInformationProc& onFileInformation,
                                          std::string* firstLineBreak) {
    const TVellTextFileReaderLineCountProc noLineCount;
    // The lines of the plain start, each piece of it up to its last line feed. Without that
    // option an empty text after a text's last line break is a line, and a piece would end in one.
    std::uint64_t delivered = 0;
    std::optional<std::string_view> firstBreak;
    if (options.Contains(TVellTextFileReaderOption::tfoIgnoreLastLineIfEmpty)) {
        for (std::size_t scanned = 0;;) {
            const TArrivingBytes::TArrived arrived = bytes.WaitForMoreThan(scanned);
            if (arrived.Finished) break;
            const std::size_t plainEnd = SkipAsciiRun(arrived.Bytes, scanned, 1);
            // Only the new bytes: the line feeds before them were dealt with.
            const std::size_t lastFeed = arrived.Bytes.substr(scanned, plainEnd - scanned).rfind('\n');
            if (lastFeed != std::string_view::npos) {
                const std::size_t lineEnd = scanned + lastFeed;
                const std::string_view piece = arrived.Bytes.substr(0, lineEnd + 1);
                TTextReading reading{TBufferedByteReader(piece), TBufferedByteReader(piece), options, onReadLine,
                                     noLineCount, onFileInformation};
                const TVellTextReadResult result = reading.DeliverPlainLines(delivered);
                // Every piece holds a line break, so the first piece's first break is the text's.
                if (!firstBreak) firstBreak = reading.FirstLineBreak();
                if (result != trrCompleted) {
                    if (firstLineBreak) *firstLineBreak = *firstBreak;
                    return result;
                }
                delivered = lineEnd + 1;
            }
            if (plainEnd < arrived.Bytes.size()) break;
            scanned = arrived.Bytes.size();
        }
    }
    const TArrivingBytes::TArrived whole = bytes.WaitForEnd();
    if (firstLineBreak) *firstLineBreak = firstBreak.value_or(std::string_view());
    if (!whole.Whole) return trrReadFailed;
    TTextReading reading(TBufferedByteReader(whole.Bytes), TBufferedByteReader(whole.Bytes), options, onReadLine,
                         noLineCount, onFileInformation);
    const TVellTextReadResult result = reading.Run(delivered);
    if (firstLineBreak && !firstBreak) *firstLineBreak = reading.FirstLineBreak();
    return result;
}

bool IsTextFile(const std::filesystem::path& fileName) {
    std::shared_ptr<IVellTextFileInformation> information;
    return TVellTextFileReader().GetFileInformation(fileName, information) &&
           information->GetPreferredTextEncoding() != TTextEncoding::teUnknown;
}

}  // namespace lodestar
