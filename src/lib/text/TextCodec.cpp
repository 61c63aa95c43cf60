/*
 * Converts between a file's bytes and UTF-8 in both directions. Reading is chosen by
 * TTextEncoding, and UTF-16 and UTF-32 bytes are put together into units with the byte order the
 * encoding names. Writing is chosen by TFileEncoding: each character is decoded from UTF-8 by
 * DecodeUtf8 and emitted as UTF-16 units or as single bytes. ByteOrderMark supplies the mark a
 * writer puts first. FileEncodingFromInformation picks the write encoding from what the reader
 * reported.
 */
#include "lib/text/TextCodec.h"

#include "lib/base/TextUtils.h"
#include "lib/text/TextFileAnalysis.h"

namespace lodestar {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Builds the unit most significant byte first, and for little-endian it reads the bytes back to
// front. For the little-endian bytes 41 00, it reads 00 then 41 to give 0x0041.
char32_t ReadUnit(std::string_view bytes, std::size_t pos, std::size_t size, bool bigEndian) {
    char32_t unit = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[pos + (bigEndian ? i : size - 1 - i)]);
        unit = (unit << 8) | byte;
    }
    return unit;
}

void AppendSingleByteText(std::string& out, std::string_view bytes, bool asciiOnly) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x80 are the same in ASCII, Latin-1 and UTF-8. Higher bytes become '?' in
        // ASCII mode, or otherwise the code point equal to the byte.
        if (byte < 0x80) {
            out.push_back(c);
        } else if (asciiOnly) {
            out.push_back('?');
        } else {
            AppendUtf8(out, byte);
        }
    }
}

void AppendUtf16Text(std::string& out, std::string_view bytes, bool bigEndian) {
    std::size_t pos = 0;
    for (; pos + 2 <= bytes.size(); pos += 2) {
        const char32_t unit = ReadUnit(bytes, pos, 2, bigEndian);
        // A pair needs both units present. For D83D DE00, it computes 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600.
        if (IsHighSurrogate(unit) && pos + 4 <= bytes.size()) {
            const char32_t low = ReadUnit(bytes, pos + 2, 2, bigEndian);
            if (IsLowSurrogate(low)) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                // Together with the loop's own step, this skips both units of the pair.
                pos += 2;
                continue;
            }
        }
        // A high surrogate not followed by a low one, or a lone low surrogate, becomes U+FFFD. The
        // unit after an unpaired high surrogate is still read on its own in the next round.
        AppendUtf8(out, IsHighSurrogate(unit) || IsLowSurrogate(unit) ? kReplacementCharacter : unit);
    }
    // An odd trailing byte is one U+FFFD.
    if (pos < bytes.size()) AppendUtf8(out, kReplacementCharacter);
}

void AppendUtf32Text(std::string& out, std::string_view bytes, bool bigEndian) {
    std::size_t pos = 0;
    for (; pos + 4 <= bytes.size(); pos += 4) {
        const char32_t value = ReadUnit(bytes, pos, 4, bigEndian);
        // Values past U+10FFFF and surrogate values are not characters, so each becomes U+FFFD.
        const bool valid = value <= 0x10FFFF && !IsHighSurrogate(value) && !IsLowSurrogate(value);
        // Leftover bytes after the last whole unit, from one to three of them, give a single
        // U+FFFD below.
        AppendUtf8(out, valid ? value : kReplacementCharacter);
    }
    if (pos < bytes.size()) AppendUtf8(out, kReplacementCharacter);
}

// Splits a 16-bit unit into its two bytes and writes them in the order the encoding names.
void AppendUtf16Unit(std::string& out, char32_t unit, bool bigEndian) {
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    out.push_back(bigEndian ? high : low);
    out.push_back(bigEndian ? low : high);
}

void AppendUtf16Encoded(std::string& out, std::string_view text, bool bigEndian) {
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = DecodeUtf8(text, pos);
        if (c >= 0x10000) {
            // This reverses the decoding: for U+1F600, 0xF600 >> 10 = 0x3D gives D83D, and 0xF600
            // & 0x3FF = 0x200 gives DE00.
            AppendUtf16Unit(out, 0xD800 + ((c - 0x10000) >> 10), bigEndian);
            AppendUtf16Unit(out, 0xDC00 + ((c - 0x10000) & 0x3FF), bigEndian);
        } else {
            AppendUtf16Unit(out, c, bigEndian);
        }
    }
}

void AppendSingleByteEncoded(std::string& out, std::string_view text, char32_t highest) {
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = DecodeUtf8(text, pos);
        // The cast keeps the low eight bits, which equal c when c is at most highest. For é
        // (U+00E9), ASCII with a highest of 0x7F writes '?', while Latin-1 with 0xFF writes the
        // byte E9.
        out.push_back(c <= highest ? static_cast<char>(c) : '?');
    }
}

}  // namespace

void AppendDecodedText(std::string& out, std::string_view bytes, TTextEncoding encoding,
                       TVellTextFileReaderOptions options) {
    switch (encoding) {
        case TTextEncoding::teUTF8:
            out.append(bytes);
            break;
        case TTextEncoding::teUTF16LE:
        case TTextEncoding::teUTF16BE:
            AppendUtf16Text(out, bytes, encoding == TTextEncoding::teUTF16BE);
            break;
        case TTextEncoding::teUTF32LE:
        case TTextEncoding::teUTF32BE:
            AppendUtf32Text(out, bytes, encoding == TTextEncoding::teUTF32BE);
            break;
        case TTextEncoding::teANSI:
        case TTextEncoding::teUnknown:
            // Text of unknown encoding is decoded as single bytes, like teANSI.
            AppendSingleByteText(out, bytes, options.Contains(TVellTextFileReaderOption::tfoDefaultToAscii));
            break;
    }
}

std::string_view ByteOrderMark(TFileEncoding encoding) {
    switch (encoding) {
        case TFileEncoding::feUtf8:
            return "\xEF\xBB\xBF";
        case TFileEncoding::feUtf16LE:
            return "\xFF\xFE";
        case TFileEncoding::feUtf16BE:
            return "\xFE\xFF";
        case TFileEncoding::feAscii:
        case TFileEncoding::feUtf8NoMark:
        case TFileEncoding::feLatin1:
            // The encodings without a mark fall through to the empty view.
            break;
    }
    return {};
}

void MarkUtf8TextThatSpellsAMark(std::string& text) {
    // The text is left untouched unless FindByteOrderMark reports a mark at its start.
    if (FindByteOrderMark(text)) text.insert(0, ByteOrderMark(TFileEncoding::feUtf8));
}

void AppendEncodedText(std::string& out, std::string_view text, TFileEncoding encoding) {
    switch (encoding) {
        case TFileEncoding::feUtf8:
        // Both UTF-8 variants produce the same bytes, and only ByteOrderMark tells them apart.
        case TFileEncoding::feUtf8NoMark:
            out.append(text);
            break;
        case TFileEncoding::feUtf16LE:
        case TFileEncoding::feUtf16BE:
            AppendUtf16Encoded(out, text, encoding == TFileEncoding::feUtf16BE);
            break;
        case TFileEncoding::feAscii:
            AppendSingleByteEncoded(out, text, 0x7F);
            break;
        case TFileEncoding::feLatin1:
            AppendSingleByteEncoded(out, text, 0xFF);
            break;
    }
}

std::string EncodeText(std::string_view text, TFileEncoding encoding) {
    std::string out;
    AppendEncodedText(out, text, encoding);
    return out;
}

std::optional<TFileEncoding> FileEncodingFromInformation(const IVellTextFileInformation& information,
                                                         TVellTextFileReaderOptions options) {
    switch (information.GetPreferredTextEncoding()) {
        case TTextEncoding::teUTF8:
            // A UTF-8 file is written back with a mark only if it was read with one.
            return information.GetContainsBOM() ? TFileEncoding::feUtf8 : TFileEncoding::feUtf8NoMark;
        case TTextEncoding::teUTF16LE:
            return TFileEncoding::feUtf16LE;
        case TTextEncoding::teUTF16BE:
            return TFileEncoding::feUtf16BE;
        case TTextEncoding::teUTF32LE:
        case TTextEncoding::teUTF32BE:
            // UTF-32 input gets the marked UTF-8 variant whether or not the file had a mark.
            return TFileEncoding::feUtf8;
        case TTextEncoding::teANSI:
            return options.Contains(TVellTextFileReaderOption::tfoDefaultToAscii) ? TFileEncoding::feAscii
                                                                                  : TFileEncoding::feLatin1;
        // Unknown encodings give no value, and the caller has to decide how to write such a text.
        case TTextEncoding::teUnknown:
            break;
    }
    return std::nullopt;
}

}  // namespace lodestar
