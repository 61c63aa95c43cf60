/*
 * Tests the line reader end to end over files, streams, in-memory bytes and bytes arriving from
 * another thread. One table of byte cases fixes, for each input and set of options, the result,
 * the lines, the single encoding reported and whether a mark was seen. ExpectOutcome checks every
 * reading against that table, so all sources must agree. Small view sizes push lines, units and CR
 * LF pairs across buffer ends. Further tests cover lines longer than a buffer, callbacks that stop
 * the reading, unreadable or shrinking files, and the default view size.
 */
#include "lib/text/TextFileReader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "TextTestFiles.h"
#include "lib/text/ArrivingBytes.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

using namespace std::string_literals;
using enum TVellTextFileReaderOption;
using enum TVellTextReadResult;
using texttest::ReadTextFile;
using texttest::TReadOutcome;

// Writes each code unit as sizeof(Char) bytes, lowest byte first unless bigEndian. For example,
// u'é' (0x00E9) gives E9 00 little-endian and 00 E9 big-endian. No mark is added, so cases prepend
// one where they need it.
template <typename Char>
std::string UnitBytes(std::basic_string_view<Char> text, bool bigEndian) {
    std::string bytes;
    for (const Char unit : text) {
        for (std::size_t i = 0; i < sizeof(Char); ++i) {
            const std::size_t shift = 8 * (bigEndian ? sizeof(Char) - 1 - i : i);
            bytes.push_back(static_cast<char>((static_cast<std::uint32_t>(unit) >> shift) & 0xFF));
        }
    }
    return bytes;
}
std::string Utf16LE(std::u16string_view text) {
    return UnitBytes(text, false);
}
std::string Utf16BE(std::u16string_view text) {
    return UnitBytes(text, true);
}
std::string Utf32LE(std::u32string_view text) {
    return UnitBytes(text, false);
}
std::string Utf32BE(std::u32string_view text) {
    return UnitBytes(text, true);
}

const std::string kUtf16LEMark = "\xFF\xFE";
const std::string kUtf16BEMark = "\xFE\xFF";
// The s suffix is required: without it the literal would end at the first zero byte and equal the
// UTF-16LE mark.
const std::string kUtf32LEMark = "\xFF\xFE\0\0"s;
const std::string kUtf8Mark = "\xEF\xBB\xBF";

// Lines doubles as the expected line count whenever a count is reported.
struct TByteCase {
    const char* Name;
    std::string Bytes;
    TVellTextFileReaderOptions Options;
    TVellTextReadResult Result;
    std::vector<std::string> Lines;
    std::optional<TTextEncoding> Encoding;  // none: no information reported
    // Defaults to false, so only marked cases set it.
    bool ContainsBOM = false;
};

// As the cases show, these options drop a final empty line, end lines only at CR and LF, and stop
// at a zero byte.
const TVellTextFileReaderOptions kHosts = kHostsTextReaderOptions;
// Each separator between the letters is a candidate break: LS, an ellipsis that never breaks, CR
// LF, NEL, PS, VT and FF. With no options this gives a, b…c, d, e, f, g, h.
const std::u16string kUnicodeBreaks = u"a\u2028b\u2026c\r\nd\u0085e\u2029f\vg\fh";

// Lines always come back as UTF-8, so single-byte text is widened as Latin-1: E9 becomes C3 A9,
// and tfoDefaultToAscii turns each non-ASCII byte into '?'. A mark counts only at the very start;
// after plain lines it stays text. A zero byte stops a marked text with trrStoppedAtZeroCharacter
// after the lines before it. In unmarked single-byte text it gives trrNotText with no lines and
// teUnknown.
const std::vector<TByteCase> kByteCases = {
    {"empty file", "", kHosts, trrCompleted, {}, std::nullopt},
    {"one line without a break",
     "127.0.0.1 localhost",
     kHosts,
     trrCompleted,
     {"127.0.0.1 localhost"},
     TTextEncoding::teUTF8},
    {"two bytes", "ab", {}, trrCompleted, {"ab"}, TTextEncoding::teUTF8},
    {"final CR LF ignored on request",
     "127.0.0.1 localhost\r\n",
     kHosts,
     trrCompleted,
     {"127.0.0.1 localhost"},
     TTextEncoding::teUTF8},
    {"final CR LF gives an empty last line", "a\r\n", {}, trrCompleted, {"a", ""}, TTextEncoding::teUTF8},
    {"empty middle line", "a\r\n\r\nb", kHosts, trrCompleted, {"a", "", "b"}, TTextEncoding::teUTF8},
    {"CR LF VT FF mix",
     "a\rb\nc\vd\fe\r\n\nf",
     {},
     trrCompleted,
     {"a", "b", "c", "d", "e", "", "f"},
     TTextEncoding::teUTF8},
    {"LF CR is two breaks", "a\n\rb", {}, trrCompleted, {"a", "", "b"}, TTextEncoding::teUTF8},
    {"empty lines ignored",
     "\na\n\n\r\nb\n\n",
     {tfoIgnoreEmptyLines},
     trrCompleted,
     {"a", "b"},
     TTextEncoding::teUTF8},
    {"NEL LS PS end UTF-8 lines",
     "a\xC2\x85"
     "b\xE2\x80\xA8"
     "c\xE2\x80\xA9"
     "d",
     {},
     trrCompleted,
     {"a", "b", "c", "d"},
     TTextEncoding::teUTF8},
    {"NEL LS PS kept in UTF-8 on request",
     "a\xC2\x85"
     "b\xE2\x80\xA8"
     "c\xE2\x80\xA9"
     "d",
     {tfoDoNotTreatNELCharAsNewLine, tfoDoNotTreatLSAndPsCharsAsNewLine},
     trrCompleted,
     {"a\xC2\x85"
      "b\xE2\x80\xA8"
      "c\xE2\x80\xA9"
      "d"},
     TTextEncoding::teUTF8},
    {"ellipsis is text in UTF-8", "a…b", {}, trrCompleted, {"a…b"}, TTextEncoding::teUTF8},
    {"UTF-8 without a mark",
     "# café ü 日本\n",
     kHosts,
     trrCompleted,
     {"# café ü 日本"},
     TTextEncoding::teUTF8},
    {"UTF-8 without a mark disabled",
     "# café\n",
     {tfoDisableUtf8WithoutBomSupport, tfoIgnoreLastLineIfEmpty},
     trrCompleted,
     {"# cafÃ©"},
     TTextEncoding::teANSI},
    {"byte 0x85 is text in single-byte text",
     "a\x85"
     "b\xE9\n",
     kHosts,
     trrCompleted,
     {"a\xC2\x85"
      "bé"},
     TTextEncoding::teANSI},
    {"US-ASCII on request",
     "a\x85"
     "b\xE9\n",
     {tfoDefaultToAscii, tfoIgnoreLastLineIfEmpty},
     trrCompleted,
     {"a?b?"},
     TTextEncoding::teANSI},
    {"plain lines before single-byte text",
     "a\r\nb\nc\xE9\n",
     kHosts,
     trrCompleted,
     {"a", "b", "c\xC3\xA9"},
     TTextEncoding::teANSI},
    {"plain lines before UTF-8", "a\nb\n# caf\xC3\xA9\n", kHosts, trrCompleted, {"a", "b", "# caf\xC3\xA9"},
     TTextEncoding::teUTF8},
    {"a UTF-8 mark after plain lines is text",
     "a\n" + kUtf8Mark + "b\n",
     kHosts,
     trrCompleted,
     {"a", kUtf8Mark + "b"},
     TTextEncoding::teUTF8},
    {"overlong UTF-8 is single-byte text", "\xC0\xAF", kHosts, trrCompleted, {"À¯"}, TTextEncoding::teANSI},
    {"cut-off UTF-8 is single-byte text", "a\xC3", kHosts, trrCompleted, {"aÃ"}, TTextEncoding::teANSI},
    {"UTF-8 with a mark", kUtf8Mark + "a\nb", kHosts, trrCompleted, {"a", "b"}, TTextEncoding::teUTF8, true},
    {"exactly a UTF-8 mark", kUtf8Mark, {}, trrCompleted, {}, TTextEncoding::teUTF8, true},
    {"malformed UTF-8 after a mark is kept",
     kUtf8Mark + "\xFF"
                 "a",
     kHosts,
     trrCompleted,
     {"\xFF"
      "a"},
     TTextEncoding::teUTF8,
     true},
    {"zero byte in UTF-8 with a mark",
     kUtf8Mark + "a\nb\0c"s,
     kHosts,
     trrStoppedAtZeroCharacter,
     {"a", "b"},
     TTextEncoding::teUTF8,
     true},
    {"exactly FF FE", kUtf16LEMark, {}, trrCompleted, {}, TTextEncoding::teUTF16LE, true},
    {"FF FE and half a unit",
     kUtf16LEMark + "A",
     {},
     trrCompleted,
     {"\uFFFD"},
     TTextEncoding::teUTF16LE,
     true},
    {"exactly FF FE 00 00", kUtf32LEMark, {}, trrCompleted, {}, TTextEncoding::teUTF32LE, true},
    {"UTF-16LE breaks",
     kUtf16LEMark + Utf16LE(kUnicodeBreaks),
     {tfoIgnoreLastLineIfEmpty},
     trrCompleted,
     {"a", "b…c", "d", "e", "f", "g", "h"},
     TTextEncoding::teUTF16LE,
     true},
    {"UTF-16BE breaks",
     kUtf16BEMark + Utf16BE(kUnicodeBreaks),
     {tfoIgnoreLastLineIfEmpty},
     trrCompleted,
     {"a", "b…c", "d", "e", "f", "g", "h"},
     TTextEncoding::teUTF16BE,
     true},
    {"hosts text ends lines at CR and LF only",
     kUtf16LEMark + Utf16LE(kUnicodeBreaks),
     kHosts,
     trrCompleted,
     {"a\u2028b…c", "d\u0085e\u2029f\vg\fh"},
     TTextEncoding::teUTF16LE,
     true},
    {"UTF-16 NEL LS PS kept on request",
     kUtf16LEMark + Utf16LE(kUnicodeBreaks),
     {tfoDoNotTreatNELCharAsNewLine, tfoDoNotTreatLSAndPsCharsAsNewLine},
     trrCompleted,
     {"a\u2028b…c", "d\u0085e\u2029f", "g", "h"},
     TTextEncoding::teUTF16LE,
     true},
    {"UTF-16 surrogate pair and lone surrogate",
     kUtf16LEMark + Utf16LE(u"x😀y\n") +
         "\x00\xD8"
         "b\0"s,
     kHosts,
     trrCompleted,
     {"x😀y", "\uFFFDb"},
     TTextEncoding::teUTF16LE,
     true},
    {"zero unit in UTF-16",
     kUtf16LEMark + Utf16LE(u"a\nb") + "\0\0"s + Utf16LE(u"c\n"),
     kHosts,
     trrStoppedAtZeroCharacter,
     {"a", "b"},
     TTextEncoding::teUTF16LE,
     true},
    {"zero unit in UTF-16 as a break on request",
     kUtf16LEMark + Utf16LE(u"a\nb") + "\0\0"s + Utf16LE(u"c\n"),
     {tfoTreatNullCharsAsNewLines, tfoIgnoreLastLineIfEmpty},
     trrCompleted,
     {"a", "b", "c"},
     TTextEncoding::teUTF16LE,
     true},
    {"zero byte in single-byte text", "a\nb\0c"s, kHosts, trrNotText, {}, TTextEncoding::teUnknown},
    {"a lone zero byte", "\0"s, kHosts, trrNotText, {}, TTextEncoding::teUnknown},
    {"zero byte as a break on request",
     "a\nb\0c"s,
     {tfoTreatNullCharsAsNewLines},
     trrCompleted,
     {"a", "b", "c"},
     TTextEncoding::teANSI},
    {"UTF-32LE",
     kUtf32LEMark + Utf32LE(U"a\n😀\u2028b") + "\0\0\x11\0"s,
     {},
     trrCompleted,
     {"a", "😀", "b\uFFFD"},
     TTextEncoding::teUTF32LE,
     true},
    {"UTF-32BE",
     "\0\0\xFE\xFF"s + Utf32BE(U"a\r\nb"),
     {},
     trrCompleted,
     {"a", "b"},
     TTextEncoding::teUTF32BE,
     true},
};

// Information must be reported exactly once when an encoding is expected, and never otherwise. The
// count is compared only when one was reported, but an empty expectation demands that none was. An
// empty file or a bare mark therefore yields neither lines nor a count.
void ExpectOutcome(const TByteCase& expected, const TReadOutcome& outcome) {
    EXPECT_EQ(outcome.Result, expected.Result);
    EXPECT_EQ(outcome.Lines, expected.Lines);
    if (!expected.Encoding) {
        EXPECT_EQ(outcome.InformationReports, 0);
    } else {
        ASSERT_EQ(outcome.InformationReports, 1);
        EXPECT_EQ(outcome.Information->GetTextEncodings(), TTextEncodings{*expected.Encoding});
        EXPECT_EQ(outcome.Information->GetPreferredTextEncoding(), *expected.Encoding);
        EXPECT_EQ(outcome.Information->GetContainsBOM(), expected.ContainsBOM);
    }
    if (outcome.LineCount) {
        EXPECT_EQ(*outcome.LineCount, expected.Lines.size());
    }
    if (expected.Lines.empty()) {
        EXPECT_FALSE(outcome.LineCount.has_value());
    }
}

// Tiny buffers make every line, unit and CR LF pair cross buffer ends somewhere.
TEST(TextFileReaderTest, ByteCasesFromFilesStreamsAndMemory) {
    const TTempFolder folder;
    for (const TByteCase& testCase : kByteCases) {
        const auto file = folder.Write("case", testCase.Bytes);
        // Zero is the size ReadTextFile passes by default; the others split every case at many
        // different offsets.
        for (const std::size_t viewSize : {1, 2, 3, 7, 0}) {
            SCOPED_TRACE(::testing::Message() << testCase.Name << ", view size " << viewSize);
            ExpectOutcome(testCase, ReadTextFile(file, testCase.Options, viewSize));

            // Six bytes that belong to no case come first, and the stream is positioned past them.
            // The reader must therefore start at the current position; otherwise "PREFIX" would
            // appear in the first line or sway the encoding.
            std::istringstream stream("PREFIX" + testCase.Bytes);
            stream.seekg(6);
            TReadOutcome fromStream;
            fromStream.Result = TVellTextStreamReader(viewSize).ReadStream(
                stream, [&](const std::string& line, bool&) { fromStream.Lines.push_back(line); },
                testCase.Options, [&](std::uint64_t count, bool&) { fromStream.LineCount = count; },
                [&](const std::shared_ptr<IVellTextFileInformation>& information, bool&) {
                    fromStream.Information = information;
                    ++fromStream.InformationReports;
                });
            ExpectOutcome(testCase, fromStream);
        }
        // The in-memory reading takes no view size, so it runs once per case after the sized
        // readings.
        SCOPED_TRACE(std::string(testCase.Name) + ", in memory");
        TReadOutcome fromBytes;
        fromBytes.Result = ReadTextBytes(
            testCase.Bytes, [&](const std::string& line, bool&) { fromBytes.Lines.push_back(line); },
            testCase.Options, [&](std::uint64_t count, bool&) { fromBytes.LineCount = count; },
            [&](const std::shared_ptr<IVellTextFileInformation>& information, bool&) {
                fromBytes.Information = information;
                ++fromBytes.InformationReports;
            });
        ExpectOutcome(testCase, fromBytes);
    }
}

// The bytes handed over in pieces by another thread, as an extraction hands them over.
TReadOutcome ReadArriving(const std::string& bytes, TVellTextFileReaderOptions options, std::size_t pieceSize) {
    // Sized to the total byte count. Finish(true) marks the bytes complete, while Finish(false)
    // makes the reading fail, as the cut case below shows.
    TArrivingBytes arriving(bytes.size());
    // std::jthread joins when it leaves scope, so the writer finishes before the function returns
    // and its captured references stay valid.
    std::jthread writer([&] {
        for (std::size_t offset = 0; offset < bytes.size(); offset += pieceSize)
            arriving.Append(std::string_view(bytes).substr(offset, pieceSize));
        arriving.Finish(true);
    });
    TReadOutcome outcome;
    // No count callback is passed here, so LineCount stays empty and ExpectOutcome compares only
    // result, lines and information.
    outcome.Result = ReadArrivingTextBytes(
        arriving, [&](const std::string& line, bool&) { outcome.Lines.push_back(line); }, options,
        [&](const std::shared_ptr<IVellTextFileInformation>& information, bool&) {
            outcome.Information = information;
            ++outcome.InformationReports;
        });
    return outcome;
}

// Read as they arrive, the bytes give what they give when read whole, whatever the pieces and
// however the threads take turns; only a text that turns out to be none may have had the lines
// of its plain start delivered.
TEST(TextFileReaderTest, ByteCasesArrivingInPieces) {
    for (const TByteCase& testCase : kByteCases) {
        for (const std::size_t pieceSize : {1, 2, 5, 1000}) {
            SCOPED_TRACE(::testing::Message() << testCase.Name << ", pieces of " << pieceSize);
            TReadOutcome outcome = ReadArriving(testCase.Bytes, testCase.Options, pieceSize);
            // Take "a\nb\0c" with kHosts: line "a" may already have been delivered before the zero
            // byte arrived, depending on timing. Those lines are dropped so the case still meets
            // its empty expectation.
            if (testCase.Result == trrNotText) outcome.Lines.clear();
            ExpectOutcome(testCase, outcome);
        }
    }
}

// The plain start is appended first, and the main thread waits until two lines are out before
// appending the rest. The reader must therefore deliver lines before the encoding is settled,
// while holding back "c", which has no break yet. The E9 that follows makes the text single-byte,
// and "c" comes back with it widened.
TEST(TextFileReaderTest, ThePlainStartOfArrivingBytesIsReadBeforeTheRestArrives) {
    TArrivingBytes arriving(64);
    ASSERT_TRUE(arriving.Append("a\r\nb\nc"));
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;
    std::string firstBreak;
    TVellTextReadResult result{};
    std::jthread reader([&] {
        result = ReadArrivingTextBytes(
            arriving,
            [&](const std::string& line, bool&) {
                const std::lock_guard lock(mutex);
                lines.push_back(line);
                changed.notify_all();
            },
            kHostsTextReaderOptions, {}, &firstBreak);
    });
    {
        std::unique_lock lock(mutex);
        // The 30-second limit keeps the test from hanging if the reader never delivers the first
        // two lines.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return lines.size() == 2; }));
    }
    EXPECT_TRUE(arriving.Append("\xE9\n"));
    // Eight of the 64 bytes are already in, so 64 more do not fit and are refused without
    // disturbing the eight.
    EXPECT_FALSE(arriving.Append(std::string(64, 'x'))) << "more than the room";
    arriving.Finish(true);
    reader.join();
    EXPECT_EQ(result, trrCompleted);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c\xC3\xA9"}));
    EXPECT_EQ(firstBreak, "\r\n");

    // Bytes that stop short fail the reading, and a callback stops it before the rest arrives.
    TArrivingBytes cut(64);
    cut.Append("a\nb\n");
    // Finish(false) fails the reading with trrReadFailed, even though two whole lines had arrived.
    cut.Finish(false);
    EXPECT_EQ(ReadArrivingTextBytes(cut, {}, kHostsTextReaderOptions), trrReadFailed);
    TArrivingBytes waiting(64);
    waiting.Append("1\n2\n");
    const auto stop = [](const std::string&, bool& continueReading) { continueReading = false; };
    // The waiting bytes are never finished, yet the reading returns, because the callback stops it
    // at the first line instead of it waiting for more.
    EXPECT_EQ(ReadArrivingTextBytes(waiting, stop, kHostsTextReaderOptions), trrStoppedByCallback);
}

TEST(TextFileReaderTest, LinesLongerThanTheBufferAreReadInFull) {
    const TTempFolder folder;
    // The second line alone is exactly 64 KiB and the fourth is over three times that, so neither
    // fits one buffer of the default size.
    const std::vector<std::string> lines = {std::string(65535, 'a'), std::string(65536, 'b'), "",
                                            std::string(200000, 'c'), "short"};
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";  // the first CR LF straddles 64 KiB
    const auto utf8 = ReadTextFile(folder.Write("long", bytes), kHostsTextReaderOptions);
    EXPECT_EQ(utf8.Result, trrCompleted);
    EXPECT_EQ(utf8.Lines, lines);
    EXPECT_EQ(utf8.LineCount, lines.size());

    // Each é is one UTF-16 unit but two UTF-8 bytes, so each line must come back as 200000 bytes.
    const std::u16string wide(100000, u'é');
    const auto utf16 = ReadTextFile(folder.Write("wide", kUtf16BEMark + Utf16BE(wide + u"\n" + wide)), {});
    ASSERT_EQ(utf16.Lines.size(), 2u);
    EXPECT_EQ(utf16.Lines[0], utf16.Lines[1]);
    EXPECT_EQ(utf16.Lines[0].size(), 2 * wide.size());
}

TEST(TextFileReaderTest, CallbacksStopTheReading) {
    const TTempFolder folder;
    const auto file = folder.Write("lines", "1\n2\n3\n4\n");
    const TVellTextFileReader reader;
    std::vector<std::string> lines;
    const auto collect = [&](const std::string& line, bool& continueReading) {
        lines.push_back(line);
        // Stops after "2": the reading returns trrStoppedByCallback, and "3" and "4" are never
        // delivered.
        continueReading = line != "2";
    };
    EXPECT_EQ(reader.ReadFile(file, collect, kHostsTextReaderOptions), trrStoppedByCallback);
    EXPECT_EQ(lines, (std::vector<std::string>{"1", "2"}));

    lines.clear();
    const auto stop = [](auto&&, bool& continueReading) { continueReading = false; };
    // Stopping from the count callback or from the information callback delivers no line at all.
    // Both callbacks therefore run before the first line is handed over.
    EXPECT_EQ(reader.ReadFile(file, collect, {}, stop), trrStoppedByCallback);
    EXPECT_EQ(reader.ReadFile(file, collect, {}, {}, stop), trrStoppedByCallback);
    EXPECT_TRUE(lines.empty());
}

TEST(TextFileReaderTest, FilesThatCannotBeReadAreFailures) {
    const TTempFolder folder;
    const auto ignore = [](const std::string&, bool&) {};
    const TVellTextFileReader reader;
    EXPECT_EQ(reader.ReadFile(folder.Path() / "missing", ignore), trrCannotOpen);
    // A missing file and a folder both give trrCannotOpen rather than trrReadFailed.
    EXPECT_EQ(reader.ReadFile(folder.Path(), ignore), trrCannotOpen);

    // Another program truncates the file after the encoding was reported: the reading must not
    // look complete, and must not crash as a mapped file would.
    const auto file = folder.Write("shrinking", std::string(300000, 'x') + "\n");
    std::vector<std::string> lines;
    const auto result = reader.ReadFile(
        file, [&](const std::string& line, bool&) { lines.push_back(line); }, {}, {},
        [&](const std::shared_ptr<IVellTextFileInformation>&, bool&) {
            // Cuts the file to ten bytes without a break. The reader must report the shortfall
            // instead of delivering those bytes as a line.
            std::filesystem::resize_file(file, 10);
        });
    EXPECT_EQ(result, trrReadFailed);
    EXPECT_TRUE(lines.empty());
}

TEST(TextFileReaderTest, ViewSizeDefaultsTo64KiB) {
    // The default is 64 * 1024 = 65536 bytes; a size given to the constructor is kept as given.
    EXPECT_EQ(TVellTextFileReader().GetViewSize(), 64u * 1024);
    EXPECT_EQ(TVellTextFileReader(4096).GetViewSize(), 4096u);
}

}  // namespace
}  // namespace lodestar
