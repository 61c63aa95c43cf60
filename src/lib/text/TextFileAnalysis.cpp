/*
 * Decides which encodings a text's bytes fit, using one TEncodingChecker per candidate fed a
 * buffer at a time. AnalyseText first looks for a byte order mark in the first four bytes and, if
 * the mark names a candidate, checks the rest against that encoding alone. If there is no such
 * mark, or the check fails, ScanCandidates runs every remaining candidate from byte 0. A checker
 * keeps its partial-character state between Feed calls, so a character may span two chunks, and
 * only Finish says whether the bytes make a complete text. After each pass, read failures show up
 * through the reader's Failed().
 */
#include "lib/text/TextFileAnalysis.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "lib/text/TextAsciiRuns.h"

namespace lodestar {

namespace {

std::shared_ptr<IVellTextFileInformation> MakeInformation(TTextEncodings encodings, bool containsBOM) {
    return std::make_shared<TVellTextFileInformation>(encodings, containsBOM);
}

// Feeds the rest of the reader to `checker`; whether it is a complete text in its encoding.
bool ConfirmRest(TBufferedByteReader& reader, TEncodingChecker checker) {
    // Stops at the first empty chunk, the end of the reader; the checker is a copy, so its state
    // lasts only for this call.
    for (std::string_view chunk = reader.NextChunk(); !chunk.empty(); chunk = reader.NextChunk()) {
        if (!checker.Feed(chunk)) return false;
    }
    return checker.Finish();
}

TTextEncodings ScanCandidates(TBufferedByteReader& reader, TTextEncodings candidates) {
    std::vector<TEncodingChecker> checkers;
    for (TTextEncoding encoding :
         {TTextEncoding::teANSI, TTextEncoding::teUTF8, TTextEncoding::teUTF16LE, TTextEncoding::teUTF16BE,
          TTextEncoding::teUTF32LE, TTextEncoding::teUTF32BE}) {
        if (candidates.Contains(encoding)) checkers.emplace_back(encoding);
    }
    reader.Seek(0);
    for (std::string_view chunk = reader.NextChunk(); !chunk.empty() && !checkers.empty();
         chunk = reader.NextChunk()) {
        // A checker that rejects a chunk is dropped and never fed again; once none is left, the
        // loop ends without reading further.
        std::erase_if(checkers, [&](TEncodingChecker& checker) { return !checker.Feed(chunk); });
    }
    TTextEncodings remaining;
    for (const TEncodingChecker& checker : checkers) {
        if (checker.Finish()) remaining.Include(checker.Encoding());
    }
    return remaining;
}

}  // namespace

bool TEncodingChecker::Feed(unsigned char byte) {
    if (!FValid) return false;
    switch (FEncoding) {
        case TTextEncoding::teANSI:
            FValid = byte != 0;
            break;
        case TTextEncoding::teUTF8:
            FValid = FeedUtf8(byte);
            break;
        case TTextEncoding::teUnknown:
            FValid = false;
            break;
        default:
            // Builds the code unit from its bytes: for UTF-16BE, 0xD8 0x3D gives 0xD83D, and for
            // UTF-16LE, 0x3D 0xD8 gives the same.
            FUnit = IsBigEndianEncoding(FEncoding) ? (FUnit << 8) | byte
                                                   : FUnit | (std::uint32_t{byte} << (8 * FPending));
            if (++FPending == CodeUnitSize(FEncoding)) FValid = FeedUnit();
            break;
    }
    return FValid;
}

bool TEncodingChecker::Feed(std::string_view bytes) {
    const bool singleByteUnits = FEncoding == TTextEncoding::teANSI || FEncoding == TTextEncoding::teUTF8;
    for (std::size_t i = 0; i < bytes.size();) {
        // A run may be skipped only at a character boundary; a byte inside a UTF-8 sequence must
        // reach FeedUtf8.
        if (singleByteUnits && FPending == 0) {
            i = SkipAsciiRun(bytes, i, 0x01);  // every byte but zero there is a whole character
            if (i == bytes.size()) break;
        }
        if (!Feed(static_cast<unsigned char>(bytes[i++]))) return false;
    }
    return FValid;
}

bool TEncodingChecker::FeedUtf8(unsigned char byte) {
    if (FPending > 0) {
        // FLowest and FHighest narrow only the first continuation byte: after E0 it must lie in
        // A0..BF, and every later one must lie in 80..BF.
        if (byte < FLowest || byte > FHighest) return false;
        --FPending, FLowest = 0x80, FHighest = 0xBF;
        return true;
    }
    // Zero, stray continuation bytes 80..BF, C0, C1 and F5..FF fall through to the final else and
    // fail.
    if (byte >= 0x01 && byte <= 0x7F) return true;
    if (byte >= 0xC2 && byte <= 0xDF) {
        FPending = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        FPending = 2;
        if (byte == 0xE0) FLowest = 0xA0;   // overlong
        if (byte == 0xED) FHighest = 0x9F;  // surrogates
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        FPending = 3;
        if (byte == 0xF0) FLowest = 0x90;   // overlong
        if (byte == 0xF4) FHighest = 0x8F;  // above U+10FFFF
    } else {
        return false;
    }
    return true;
}

bool TEncodingChecker::FeedUnit() {
    const std::uint32_t unit = FUnit;
    FUnit = 0, FPending = 0;
    if (unit == 0) return false;
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (CodeUnitSize(FEncoding) == 4) return unit <= 0x10FFFF && !high && !low;
    // A low surrogate is accepted only right after a high one, and a high one must be followed by
    // a low one: D83D DE00 passes, but a lone DE00 or D83D D83D fails.
    if (FExpectLowSurrogate != low) return false;
    FExpectLowSurrogate = high;
    return true;
}

bool TEncodingChecker::Finish() const {
    // A partial UTF-8 sequence, an incomplete code unit or an unpaired high surrogate at the end
    // makes the text incomplete.
    return FValid && FPending == 0 && !FExpectLowSurrogate;
}

bool IsWellFormedUtf8(TBufferedByteReader& reader) {
    return ConfirmRest(reader, TEncodingChecker(TTextEncoding::teUTF8));
}

std::shared_ptr<IVellTextFileInformation> AnalyseText(TBufferedByteReader& reader, TTextEncodings encodings) {
    TTextEncodings candidates = encodings;
    candidates.Exclude(TTextEncoding::teUnknown);
    if (reader.Size() == 0) return MakeInformation(candidates, false);

    std::string head;
    // A file shorter than four bytes gives a shorter head, which the longer marks cannot match.
    if (!reader.Gather(0, std::min<std::uint64_t>(4, reader.Size()), head)) return nullptr;
    // UTF-32LE is tested before UTF-16LE, so FF FE 00 00 is taken as the longer mark; only the
    // first matching candidate mark is tried.
    for (const TByteOrderMark& mark : kByteOrderMarks) {
        if (!candidates.Contains(mark.Encoding) || !head.starts_with(mark.Bytes)) continue;
        reader.Seek(mark.Bytes.size());
        const bool confirmed = ConfirmRest(reader, TEncodingChecker(mark.Encoding));
        if (reader.Failed()) return nullptr;
        if (confirmed) return MakeInformation({mark.Encoding}, true);
        // A failed UTF-32 mark leaves no encoding: its zero bytes fail ANSI, UTF-8 and each UTF-16
        // unit, and read in the other UTF-32 byte order it exceeds U+10FFFF.
        if (CodeUnitSize(mark.Encoding) == 4) return MakeInformation({}, false);
        candidates.Exclude(mark.Encoding);
        break;
    }
    // The scan restarts at byte 0, so the rejected mark's bytes are checked as ordinary text by
    // the other candidates.
    const TTextEncodings remaining = ScanCandidates(reader, candidates);
    if (reader.Failed()) return nullptr;
    return MakeInformation(remaining, false);
}

}  // namespace lodestar
