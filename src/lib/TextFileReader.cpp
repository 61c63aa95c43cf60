/*
 * Reads a text file or stream line by line. The encoding comes from a byte order mark, else from a
 * UTF-8 well-formedness check, else ANSI; the lines are indexed first, then decoded and handed
 * over one by one. TTextReading carries one read through these steps over a buffered reader: the
 * information callback comes first, then the line count, then each line, and any of them can stop
 * the read. GetFileInformation and IsTextFile only analyse the text.
 */
#include "lib/TextFileReader.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "lib/TextByteSource.h"
#include "lib/TextCodec.h"
#include "lib/TextFileAnalysis.h"
#include "lib/TextLineIndex.h"

namespace lodestar {

namespace {

using enum TVellTextReadResult;

std::size_t ViewSizeFor(std::size_t bufferSize) {
    // A buffer size of 0 picks kDefaultTextViewSize.
    return bufferSize == 0 ? kDefaultTextViewSize : bufferSize;
}

struct TTextLayout {
    TTextEncoding Encoding;
    std::uint64_t Begin;  // the first byte after the byte order mark
};

// The encoding the byte order mark at the start of `head` names.
std::optional<TTextLayout> LayoutFromMark(std::string_view head) {
    // The first entry whose bytes start head wins, so the table's order decides when one mark is a
    // prefix of another; Begin is the mark's length, for example 3 for a three-byte mark.
    for (const TByteOrderMark& mark : kByteOrderMarks) {
        if (head.starts_with(mark.Bytes)) return TTextLayout{mark.Encoding, mark.Bytes.size()};
    }
    return std::nullopt;
}

class TTextReading {
  public:
    TTextReading(TByteSource& source, std::size_t viewSize, TVellTextFileReaderOptions options,
                 const TVellTextFileReaderReadLineProc& onReadLine,
                 const TVellTextFileReaderLineCountProc& onLineCount,
                 const TVellTextFileReaderInformationProc& onFileInformation)
        : FReader(source, viewSize),
          FOptions(options),
          FOnReadLine(onReadLine),
          FOnLineCount(onLineCount),
          FOnFileInformation(onFileInformation) {}

    TVellTextReadResult Run() {
        // An empty source completes without calling any callback, not even the information one.
        if (FReader.Size() == 0) return trrCompleted;
        std::string head;
        // At most four bytes are gathered, fewer for a shorter file: a two-byte file gathers both.
        if (!FReader.Gather(0, std::min<std::uint64_t>(4, FReader.Size()), head)) return trrReadFailed;
        if (const std::optional<TTextLayout> layout = LayoutFromMark(head)) {
            return ReadLayout(*layout, true, std::nullopt);
        }
        if (!FOptions.Contains(TVellTextFileReaderOption::tfoDisableUtf8WithoutBomSupport)) {
            // The UTF-8 scan starts again from byte 0, and a read error during it is told apart
            // from a negative answer through Failed().
            FReader.Seek(0);
            const bool utf8 = IsWellFormedUtf8(FReader);
            if (FReader.Failed()) return trrReadFailed;
            if (utf8) return ReadLayout({TTextEncoding::teUTF8, 0}, false, std::nullopt);
        }
        // The ANSI index also decides whether the bytes are text at all; it is passed on so that
        // the file is not indexed twice.
        TLineIndex index = BuildLineIndex(FReader, 0, TTextEncoding::teANSI, FOptions);
        if (FReader.Failed()) return trrReadFailed;
        if (index.NotText) {
            // Not-text still reports an unknown encoding, but the result is trrNotText whatever
            // the callback answers.
            Report({TTextEncoding::teUnknown}, false);
            return trrNotText;
        }
        return ReadLayout({TTextEncoding::teANSI, 0}, false, std::move(index));
    }

  private:
    // Reports the encoding, indexes the lines unless `index` holds them already, and delivers them.
    TVellTextReadResult ReadLayout(TTextLayout layout, bool containsBOM, std::optional<TLineIndex> index) {
        if (!Report({layout.Encoding}, containsBOM)) return trrStoppedByCallback;
        // A file holding only a mark has no lines: it completes after the report, with no line
        // count.
        if (layout.Begin == FReader.Size()) return trrCompleted;
        if (!index) {
            index = BuildLineIndex(FReader, layout.Begin, layout.Encoding, FOptions);
            if (FReader.Failed()) return trrReadFailed;
        }
        bool continueReading = true;
        // The count is delivered before any line, and the callback may stop the read there.
        if (FOnLineCount) FOnLineCount(index->Lines.size(), continueReading);
        if (!continueReading) return trrStoppedByCallback;
        // Both buffers are reused across lines instead of being rebuilt for each one.
        std::string bytes, line;
        for (const TLineInfo& info : index->Lines) {
            if (!FReader.Gather(info.Offset, info.Length, bytes)) return trrReadFailed;
            line.clear();
            AppendDecodedText(line, bytes, layout.Encoding, FOptions);
            if (FOnReadLine) FOnReadLine(line, continueReading);
            if (!continueReading) return trrStoppedByCallback;
        }
        // Every indexed line has been delivered by now; a zero character that ended the index is
        // reported only here.
        return index->StoppedAtZero ? trrStoppedAtZeroCharacter : trrCompleted;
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
    TVellTextFileReaderOptions FOptions;
    // The callbacks are held by reference, so a TTextReading must not outlive the call that made
    // it; ReadFile and ReadStream use it only as a temporary.
    const TVellTextFileReaderReadLineProc& FOnReadLine;
    const TVellTextFileReaderLineCountProc& FOnLineCount;
    const TVellTextFileReaderInformationProc& FOnFileInformation;
};

}  // namespace

TVellTextFileReader::TVellTextFileReader(std::size_t bufferSize) : FViewSize(ViewSizeFor(bufferSize)) {}

TVellTextReadResult TVellTextFileReader::ReadFile(
    const std::filesystem::path& fileName, const TVellTextFileReaderReadLineProc& onReadLine,
    TVellTextFileReaderOptions options, const TVellTextFileReaderLineCountProc& onLineCount,
    const TVellTextFileReaderInformationProc& onFileInformation) const {
    const std::unique_ptr<TByteSource> source = OpenFileByteSource(fileName);
    // A file that cannot be opened gives trrCannotOpen before any callback runs.
    if (!source) return trrCannotOpen;
    return TTextReading(*source, FViewSize, options, onReadLine, onLineCount, onFileInformation).Run();
}

bool TVellTextFileReader::GetFileInformation(const std::filesystem::path& fileName,
                                             std::shared_ptr<IVellTextFileInformation>& information,
                                             TTextEncodings encodings) const {
    const std::unique_ptr<TByteSource> source = OpenFileByteSource(fileName);
    if (!source) return false;
    TBufferedByteReader reader(*source, FViewSize);
    std::shared_ptr<IVellTextFileInformation> result = AnalyseText(reader, encodings);
    // On failure, information keeps whatever it held before.
    if (!result) return false;
    information = std::move(result);
    return true;
}

TVellTextStreamReader::TVellTextStreamReader(std::size_t bufferSize) : FViewSize(ViewSizeFor(bufferSize)) {}

TVellTextReadResult TVellTextStreamReader::ReadStream(
    std::istream& stream, const TVellTextFileReaderReadLineProc& onReadLine,
    TVellTextFileReaderOptions options, const TVellTextFileReaderLineCountProc& onLineCount,
    const TVellTextFileReaderInformationProc& onFileInformation) const {
    const std::unique_ptr<TByteSource> source = OpenStreamByteSource(stream);
    if (!source) return trrCannotOpen;
    return TTextReading(*source, FViewSize, options, onReadLine, onLineCount, onFileInformation).Run();
}

bool IsTextFile(const std::filesystem::path& fileName) {
    std::shared_ptr<IVellTextFileInformation> information;
    // A file that cannot be analysed counts as not text.
    return TVellTextFileReader().GetFileInformation(fileName, information) &&
           information->GetPreferredTextEncoding() != TTextEncoding::teUnknown;
}

}  // namespace lodestar
