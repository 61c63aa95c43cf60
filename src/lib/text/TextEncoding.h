#pragma once
// The encoding a text file is written back in: the one it was read in, so that a save never
// changes a byte the user did not edit.

namespace lodestar {

enum class TFileEncoding {
    feAscii,       // US-ASCII: characters above 127 become '?'; only where a caller asks for it
    feUtf8,        // UTF-8 with a byte order mark
    feUtf8NoMark,  // UTF-8 without a byte order mark, the usual form of /etc/hosts
    feUtf16LE,     // with a byte order mark
    feUtf16BE,     // with a byte order mark
    feLatin1,      // bytes that are not UTF-8, kept byte for byte (each byte one code point)
};

}  // namespace lodestar
