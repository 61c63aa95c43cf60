#pragma once
// The text side of backups: the lines of a text with the encoding it was read in, those lines
// written back, and the form in which a text becomes the system's hosts file.

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "lib/text/TextEncoding.h"
#include "platform/FileOps.h"

namespace lodestar {

// Lines between two looks at a stop token: a look costs little, but a million need not.
inline constexpr std::size_t kLinesPerStopCheck = 4096;

struct TTextLines {
    std::vector<std::string> Lines;  // UTF-8
    TFileEncoding Encoding = TFileEncoding::feUtf8NoMark;
};

// Lines [AFirst, end) each followed by ALineBreak, in AEncoding, after its byte order mark when
// AWithMark and the encoding has one. Once AStop is signalled it ends early with a part: the
// caller asks the token.
std::string EncodeLines(const TTextLines& AText, std::size_t AFirst, std::string_view ALineBreak, bool AWithMark,
                        std::stop_token AStop = {});

// The lines of AText (bytes in AEncoding, its byte order mark left out) each followed by
// ALineBreak (in the same encoding; it must outlive the pieces), in pieces of some 64 KiB: the
// text's own breaks, CR, LF and CR LF as hosts texts are split, give way to ALineBreak. The
// text is one the text reader reads to its end. Once AStop is signalled the pieces end early:
// the caller asks the token.
TFilePieces LinesWithBreak(std::string_view AText, TFileEncoding AEncoding, std::string_view ALineBreak,
                           std::stop_token AStop = {});

// Where AText's second line begins, after the first line's break (as above); AText's size for
// a text of one line.
std::size_t SecondLineOffset(std::string_view AText, TFileEncoding AEncoding);

// A text as the system's hosts file takes it: UTF-8 without a byte order mark where the text
// had a mark or was UTF-16 or UTF-32; any other text byte for byte.
std::string SystemHostsText(std::string ABytes);

}  // namespace lodestar
