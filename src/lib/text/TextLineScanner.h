#pragma once
// The line scanner: one pass over a text that finds where every line lies. The reader scans
// once to count the lines when it must know them before the first is delivered, and once to
// deliver them, so that no index of a million lines is ever held.

#include <cstdint>
#include <functional>
#include <string_view>

#include "lib/text/TextByteSource.h"
#include "lib/text/TextFileInformation.h"
#include "lib/text/TextFileReader.h"
#include "lib/text/TextReaderOptions.h"

namespace lodestar {

// Receives each line to deliver (empty ones are left out on request); false stops the scan.
using TLineProc = std::function<bool(const TLineInfo& line)>;

struct TLineScan {
    std::string_view FirstBreak;  // "\r\n", "\r" or "\n" when the first line break is one of them
    bool StoppedAtZero = false;   // a zero character ended the text
    bool NotText = false;        // single-byte text holding a zero byte: its lines are no lines at all
};

// Scans the text from `begin` to the end of the reader in `encoding`. CR, LF, CR LF, VT and FF
// end a line; in Unicode text so do NEL, LS and PS (unless the options say otherwise for any
// but CR and LF). A failed
// read (the reader's Failed()) ends the scan without a last line.
TLineScan ScanLines(TBufferedByteReader& reader, std::uint64_t begin, TTextEncoding encoding,
                    TVellTextFileReaderOptions options, const TLineProc& onLine);

}  // namespace lodestar
