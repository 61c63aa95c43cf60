#pragma once
// Turning the bytes of a text file into UTF-8 and UTF-8 back into the bytes of the encoding the
// file was read in.

#include <optional>
#include <string>
#include <string_view>

#include "lib/text/TextEncoding.h"
#include "lib/text/TextFileInformation.h"
#include "lib/text/TextReaderOptions.h"

namespace lodestar {

// Appends `bytes`, text in `encoding` without its byte order mark, as UTF-8. Single-byte text
// (teANSI) is Latin-1, each byte the code point of the same value, or US-ASCII when `options`
// hold tfoDefaultToAscii. UTF-8 is copied as it stands, malformed bytes included, so that it
// is written back unchanged. Malformed UTF-16 and UTF-32 units and an incomplete last unit
// become U+FFFD.
void AppendDecodedText(std::string& out, std::string_view bytes, TTextEncoding encoding,
                       TVellTextFileReaderOptions options);

// The byte order mark written before a text in `encoding`; empty for encodings without one.
std::string_view ByteOrderMark(TFileEncoding encoding);

// UTF-8 text to be written without a byte order mark whose first bytes spell one (U+FEFF, or
// thorn and y with diaeresis kept byte for byte) would read back as marked, as UTF-16 at worst:
// `text` gets the UTF-8 mark then, which keeps every character.
void MarkUtf8TextThatSpellsAMark(std::string& text);

// Appends `text` (UTF-8) in `encoding`, without a byte order mark. A character the encoding
// cannot hold becomes '?'; a malformed UTF-8 byte counts as the code point of its value, so
// text read as Latin-1 is written back byte for byte.
void AppendEncodedText(std::string& out, std::string_view text, TFileEncoding encoding);
std::string EncodeText(std::string_view text, TFileEncoding encoding);

// The encoding in which a text that was read with `options` and reported as `information` is
// written back; none for a text of unknown encoding. UTF-32, which is read but not written,
// becomes UTF-8 with a mark so that no character is lost.
std::optional<TFileEncoding> FileEncodingFromInformation(const IVellTextFileInformation& information,
                                                         TVellTextFileReaderOptions options);

}  // namespace lodestar
