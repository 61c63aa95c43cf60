#pragma once
// Which encodings a text's bytes are consistent with: the checks behind the reader's UTF-8
// detection and behind GetFileInformation.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "lib/text/TextByteSource.h"
#include "lib/text/TextFileInformation.h"

namespace lodestar {

struct TByteOrderMark {
    std::string_view Bytes;
    TTextEncoding Encoding;
};

// In the order they are tested: a UTF-32LE mark begins with the UTF-16LE one.
inline constexpr std::array<TByteOrderMark, 5> kByteOrderMarks{{
    {std::string_view("\xFF\xFE\0\0", 4), TTextEncoding::teUTF32LE},
    {std::string_view("\0\0\xFE\xFF", 4), TTextEncoding::teUTF32BE},
    {"\xFF\xFE", TTextEncoding::teUTF16LE},
    {"\xFE\xFF", TTextEncoding::teUTF16BE},
    {"\xEF\xBB\xBF", TTextEncoding::teUTF8},
}};

// The mark that `bytes` begin with, or null.
inline const TByteOrderMark* FindByteOrderMark(std::string_view bytes) {
    for (const TByteOrderMark& mark : kByteOrderMarks) {
        if (bytes.starts_with(mark.Bytes)) return &mark;
    }
    return nullptr;
}

// Checks bytes fed one by one against one encoding. Zero characters fail every encoding.
// UTF-8 must be well formed (no overlong forms, surrogates or values above U+10FFFF), so that
// text taken as UTF-8 is written back unchanged; UTF-16 needs well-formed surrogate pairs and
// UTF-32 values below U+110000 outside the surrogates. A Unicode text must end on a whole
// character.
class TEncodingChecker {
  public:
    explicit TEncodingChecker(TTextEncoding encoding) : FEncoding(encoding) {}

    TTextEncoding Encoding() const { return FEncoding; }
    // False once the bytes fed so far cannot be in the encoding.
    bool Feed(unsigned char byte);
    bool Feed(std::string_view bytes);
    // Whether the bytes fed are a complete text in the encoding.
    bool Finish() const;

  private:
    bool FeedUtf8(unsigned char byte);
    bool FeedUnit();

    TTextEncoding FEncoding;
    bool FValid = true;
    unsigned FPending = 0;  // UTF-8 continuation bytes still due, or bytes of the current unit
    unsigned char FLowest = 0x80, FHighest = 0xBF;
    std::uint32_t FUnit = 0;
    bool FExpectLowSurrogate = false;
};

// Whether every byte from the reader's position to the end is well-formed UTF-8; the reader
// reports a failed read through Failed().
bool IsWellFormedUtf8(TBufferedByteReader& reader);

// The analysis of GetFileInformation over the encodings in `encodings`; null when the bytes
// cannot be read.
std::shared_ptr<IVellTextFileInformation> AnalyseText(TBufferedByteReader& reader, TTextEncodings encodings);

}  // namespace lodestar
