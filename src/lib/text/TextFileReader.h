#pragma once
// The text reader: detects a text's encoding, splits it into lines and hands them one by one,
// as UTF-8, to a callback, without holding the whole text in memory.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "lib/text/TextFileInformation.h"
#include "lib/text/TextReaderOptions.h"

namespace lodestar {

// Where a line's bytes lie, its line break excluded.
struct TLineInfo {
    std::uint64_t Offset;
    std::uint64_t Length;
};

// How a reading ended. Only trrCompleted means that the caller has seen the whole text; a
// caller that writes the text back must not do so after any other result.
enum class TVellTextReadResult {
    trrCompleted,               // every line was delivered (an empty text has none)
    trrStoppedByCallback,       // a callback cleared its "continue" flag
    trrStoppedAtZeroCharacter,  // a zero character ended the reading; the lines before it were delivered
    trrNotText,                 // single-byte text holding a zero byte: reported as teUnknown, no lines
    trrCannotOpen,              // the file or stream could not be opened
    trrReadFailed,              // reading failed midway, for instance because the file shrank
};

// Why a reading that did not complete gives no text, for a person at a terminal.
const char* TextReadFailureText(TVellTextReadResult AResult);

// Each callback may stop the reading by setting `continueReading` to false.
using TVellTextFileReaderReadLineProc = std::function<void(const std::string& line, bool& continueReading)>;
using TVellTextFileReaderLineCountProc = std::function<void(std::uint64_t count, bool& continueReading)>;
using TVellTextFileReaderInformationProc =
    std::function<void(const std::shared_ptr<IVellTextFileInformation>& information, bool& continueReading)>;

// The buffer size through which a text is read when 0 is given.
inline constexpr std::size_t kDefaultTextViewSize = 64 * 1024;

// Reading order: the encoding is reported to `onFileInformation`, the number of lines to
// `onLineCount`, then each line to `onReadLine`. An empty file calls none of them; a file
// holding only a byte order mark only reports its encoding. `firstLineBreak`, when given,
// receives the break that ended the first line: "\r\n", "\r" or "\n", or nothing when no line
// was delivered with one of these.
class TVellTextFileReader {
  public:
    explicit TVellTextFileReader(std::size_t bufferSize = 0);

    std::size_t GetViewSize() const { return FViewSize; }

    TVellTextReadResult ReadFile(const std::filesystem::path& fileName,
                                 const TVellTextFileReaderReadLineProc& onReadLine,
                                 TVellTextFileReaderOptions options = {},
                                 const TVellTextFileReaderLineCountProc& onLineCount = {},
                                 const TVellTextFileReaderInformationProc& onFileInformation = {},
                                 std::string* firstLineBreak = nullptr) const;

    // Which of `encodings` the file's text may be in; false when the file cannot be read.
    bool GetFileInformation(const std::filesystem::path& fileName,
                            std::shared_ptr<IVellTextFileInformation>& information,
                            TTextEncodings encodings = kAllTextEncodings) const;

  private:
    std::size_t FViewSize;
};

// The same rules over the bytes of a stream, from its current position to its end. The
// stream must be able to seek.
class TVellTextStreamReader {
  public:
    explicit TVellTextStreamReader(std::size_t bufferSize = 0);

    TVellTextReadResult ReadStream(std::istream& stream, const TVellTextFileReaderReadLineProc& onReadLine,
                                   TVellTextFileReaderOptions options = {},
                                   const TVellTextFileReaderLineCountProc& onLineCount = {},
                                   const TVellTextFileReaderInformationProc& onFileInformation = {},
                                   std::string* firstLineBreak = nullptr) const;

  private:
    std::size_t FViewSize;
};

// The same rules over bytes in memory, read in place: a text held whole is not copied again.
TVellTextReadResult ReadTextBytes(std::string_view bytes, const TVellTextFileReaderReadLineProc& onReadLine,
                                  TVellTextFileReaderOptions options = {},
                                  const TVellTextFileReaderLineCountProc& onLineCount = {},
                                  const TVellTextFileReaderInformationProc& onFileInformation = {},
                                  std::string* firstLineBreak = nullptr);

class TArrivingBytes;

// The same rules over bytes that are still arriving. While the text's start is plain ASCII,
// which reads alike in every encoding the whole may turn out to be in, its lines are delivered
// as they arrive; from the first other byte on the reading waits for the whole text. So the
// encoding is reported after the plain start's lines, and those lines may have been delivered
// even when the result is trrNotText. Bytes that end without being whole give trrReadFailed.
TVellTextReadResult ReadArrivingTextBytes(const TArrivingBytes& bytes, const TVellTextFileReaderReadLineProc& onReadLine,
                                          TVellTextFileReaderOptions options = {},
                                          const TVellTextFileReaderInformationProc& onFileInformation = {},
                                          std::string* firstLineBreak = nullptr);

// True when the file can be read and its analysis over every encoding has a preferred
// encoding other than teUnknown.
bool IsTextFile(const std::filesystem::path& fileName);

}  // namespace lodestar
