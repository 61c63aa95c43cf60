#pragma once
// The line index: one pass over a text that finds where every line lies, so that the number of
// lines is known before the first line is decoded.

#include <cstdint>
#include <vector>

#include "lib/TextByteSource.h"
#include "lib/TextFileInformation.h"
#include "lib/TextFileReader.h"
#include "lib/TextReaderOptions.h"

namespace lodestar {

struct TLineIndex {
    std::vector<TLineInfo> Lines;  // only the lines to deliver (empty ones are left out on request)
    bool StoppedAtZero = false;    // a zero character ended the text
    bool NotText = false;          // single-byte text holding a zero byte: no lines at all
};

// Indexes the text from `begin` to the end of the reader in `encoding`. CR, LF, CR LF, VT and
// FF end a line; in Unicode text so do NEL, LS and PS (unless the options say otherwise).
TLineIndex BuildLineIndex(TBufferedByteReader& reader, std::uint64_t begin, TTextEncoding encoding,
                          TVellTextFileReaderOptions options);

}  // namespace lodestar
