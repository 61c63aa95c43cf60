#pragma once
// How the text reader splits and decodes a text.

#include "lib/base/EnumSet.h"

namespace lodestar {

enum class TVellTextFileReaderOption {
    tfoIgnoreEmptyLines,                 // empty lines are not delivered
    tfoIgnoreLastLineIfEmpty,            // an empty text after the last line break is not a line
    tfoDefaultToAscii,                   // text without a mark that is not UTF-8 is read as US-ASCII
                                         // (bytes above 127 become '?') instead of byte for byte
    tfoDisableUtf8WithoutBomSupport,     // text without a byte order mark is never taken as UTF-8
    tfoDoNotTreatNELCharAsNewLine,       // NEL does not end a line in Unicode text
    tfoDoNotTreatLSAndPsCharsAsNewLine,  // LS and PS do not end a line in Unicode text
    tfoDoNotTreatVTAndFFCharsAsNewLine,  // VT and FF do not end a line
    tfoTreatNullCharsAsNewLines,         // a zero character ends a line instead of the reading
};
using TVellTextFileReaderOptions = TEnumSet<TVellTextFileReaderOption>;

// The options of every reader whose text may be written back: UTF-8 without a mark is taken as
// UTF-8 and any other single-byte text byte for byte, so that a save changes no byte the user
// did not edit. US-ASCII decoding (tfoDefaultToAscii) loses every byte above 127. Only CR, LF
// and CR LF end a line, as for the resolver: any other break stays a character of its line, so
// that a save writes it back where it was.
inline constexpr TVellTextFileReaderOptions kHostsTextReaderOptions{
    TVellTextFileReaderOption::tfoIgnoreLastLineIfEmpty, TVellTextFileReaderOption::tfoDoNotTreatNELCharAsNewLine,
    TVellTextFileReaderOption::tfoDoNotTreatLSAndPsCharsAsNewLine,
    TVellTextFileReaderOption::tfoDoNotTreatVTAndFFCharsAsNewLine};

}  // namespace lodestar
