/*
 * Gives each encoding's code-unit size and byte order, and picks one preferred encoding from a
 * file's set, taking the Unicode forms before ANSI.
 */
#include "lib/text/TextFileInformation.h"

namespace lodestar {

unsigned CodeUnitSize(TTextEncoding encoding) {
    switch (encoding) {
        case TTextEncoding::teUTF16LE:
        case TTextEncoding::teUTF16BE:
            return 2;
        case TTextEncoding::teUTF32LE:
        case TTextEncoding::teUTF32BE:
            return 4;
        // teUnknown, teANSI and teUTF8 are read one byte at a time.
        default:
            return 1;
    }
}

bool IsBigEndianEncoding(TTextEncoding encoding) {
    return encoding == TTextEncoding::teUTF16BE || encoding == TTextEncoding::teUTF32BE;
}

TTextEncoding TVellTextFileInformation::GetPreferredTextEncoding() const {
    // ANSI comes last because its check accepts any bytes without a zero, so a Unicode match
    // beside it is the more specific one.
    for (TTextEncoding encoding :
         {TTextEncoding::teUTF8, TTextEncoding::teUTF16LE, TTextEncoding::teUTF16BE, TTextEncoding::teUTF32LE,
          TTextEncoding::teUTF32BE, TTextEncoding::teANSI}) {
        if (FEncodings.Contains(encoding)) return encoding;
    }
    // An empty set, as left by a failed UTF-32 mark, gives teUnknown.
    return TTextEncoding::teUnknown;
}

}  // namespace lodestar
