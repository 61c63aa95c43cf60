/*
 * Tests the text codec through round trips. A file is read with the hosts reader options, the
 * reader's report is mapped to a TFileEncoding by FileEncodingFromInformation, and the lines are
 * written back after ByteOrderMark with AppendEncodedText or EncodeText. Table cases cover UTF-8
 * with and without a mark, malformed UTF-8, Latin-1 and UTF-16 in both byte orders. Other tests
 * pin down ASCII output, the marks themselves, the mapping from reader reports, and real
 * downloaded lists, where only the line breaks may change.
 */
#include "lib/text/TextCodec.h"

#include <gtest/gtest.h>

#include "TextTestFiles.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

using namespace std::string_literals;
using enum TFileEncoding;
using enum TTextEncoding;
using texttest::ReadTextFile;

// Reads `bytes` as the hosts readers do and writes the lines back in the recorded encoding,
// each followed by `lineBreak`.
std::string ReadAndWriteBack(const TTempFolder& folder, const std::string& bytes,
                             const std::string& lineBreak, std::optional<TFileEncoding>& recorded,
                             TVellTextFileReaderOptions options = kHostsTextReaderOptions) {
    // A read that does not complete fails the test, but the function still goes on and returns
    // empty text if no report came back.
    const auto outcome = ReadTextFile(folder.Write("text", bytes), options);
    EXPECT_EQ(outcome.Result, TVellTextReadResult::trrCompleted);
    if (!outcome.Information) return {};
    // The options take part in the mapping: with tfoDefaultToAscii an ANSI report becomes feAscii
    // rather than feLatin1.
    recorded = FileEncodingFromInformation(*outcome.Information, options);
    if (!recorded) return {};
    // The mark, if the encoding has one, comes before any line.
    std::string written(ByteOrderMark(*recorded));
    for (const std::string& line : outcome.Lines) {
        AppendEncodedText(written, line, *recorded);
        // Every line gets a break, the last one included, so each input must end with a break for
        // the bytes to match.
        AppendEncodedText(written, lineBreak, *recorded);
    }
    return written;
}

// Each byte from 0x80 to 0xFF once, 128 bytes in all.
std::string AllHighBytes() {
    std::string bytes;
    for (int byte = 0x80; byte <= 0xFF; ++byte) bytes.push_back(static_cast<char>(byte));
    return bytes;
}

TEST(TextCodecTest, WritingBackReproducesEveryByte) {
    struct TCase {
        const char* Name;
        std::string Bytes;
        std::string LineBreak;
        TFileEncoding Recorded;
    };
    // Each case gives the line break its input uses, so the written bytes can equal the bytes
    // read.
    const std::vector<TCase> cases = {
        {"UTF-8 without a mark", "# café ü 日本 😀\n127.0.0.1 localhost # ñ\n", "\n", feUtf8NoMark},
        {"UTF-8 with a mark", "\xEF\xBB\xBF# café\r\n::1 localhost\r\n", "\r\n", feUtf8},
        {"malformed UTF-8 after a mark", "\xEF\xBB\xBF\xFF\xC0\xAF\n", "\n", feUtf8},
        {"Latin-1 bytes 0x80-0xFF", "# " + AllHighBytes() + "\n0.0.0.0 x\xE9.example\n", "\n", feLatin1},
        {"UTF-16LE",
         "\xFF\xFE"
         "#\0\xE9\0=\xD8\0\xDE\r\0\n\0a\0\r\0\n\0"s,
         "\r\n", feUtf16LE},
        {"UTF-16BE", "\xFE\xFF\0#\0\xE9\xD8=\xDE\0\0\r\0\n\0a\0\r\0\n"s, "\r\n", feUtf16BE},
    };
    const TTempFolder folder;
    for (const TCase& testCase : cases) {
        SCOPED_TRACE(testCase.Name);
        std::optional<TFileEncoding> recorded;
        // The written bytes must equal the input exactly, mark and breaks included.
        EXPECT_EQ(ReadAndWriteBack(folder, testCase.Bytes, testCase.LineBreak, recorded), testCase.Bytes);
        EXPECT_EQ(recorded, testCase.Recorded);
    }
}

TEST(TextCodecTest, UsAsciiOnlyWhereTheCallerAsksForIt) {
    const TTempFolder folder;
    std::optional<TFileEncoding> recorded;
    const TVellTextFileReaderOptions ascii{TVellTextFileReaderOption::tfoDefaultToAscii,
                                           TVellTextFileReaderOption::tfoIgnoreLastLineIfEmpty};
    // With ASCII as the default, a byte outside ASCII comes back as ?; é is byte 0xE9 in Latin-1.
    EXPECT_EQ(ReadAndWriteBack(folder, "caf\xE9\n", "\n", recorded, ascii), "caf?\n");
    EXPECT_EQ(recorded, feAscii);
    EXPECT_EQ(EncodeText("café 日本", feAscii), "caf? ??");
    EXPECT_EQ(EncodeText("café 日本", feLatin1), "caf\xE9 ??");
}

TEST(TextCodecTest, ByteOrderMarks) {
    EXPECT_EQ(ByteOrderMark(feUtf8), "\xEF\xBB\xBF");
    EXPECT_EQ(ByteOrderMark(feUtf16LE), "\xFF\xFE");
    EXPECT_EQ(ByteOrderMark(feUtf16BE), "\xFE\xFF");
    EXPECT_EQ(ByteOrderMark(feUtf8NoMark), "");
    EXPECT_EQ(ByteOrderMark(feLatin1), "");
    EXPECT_EQ(ByteOrderMark(feAscii), "");
}

TEST(TextCodecTest, RecordedEncodingFromTheReport) {
    const TVellTextFileReaderOptions none;
    // Builds a report from just one encoding and a mark flag.
    const auto record = [&](TTextEncoding encoding, bool mark, TVellTextFileReaderOptions options = {}) {
        return FileEncodingFromInformation(TVellTextFileInformation({encoding}, mark), options);
    };
    EXPECT_EQ(record(teUTF8, true), feUtf8);
    EXPECT_EQ(record(teUTF8, false), feUtf8NoMark);
    EXPECT_EQ(record(teANSI, false), feLatin1);
    EXPECT_EQ(record(teANSI, false, {TVellTextFileReaderOption::tfoDefaultToAscii}), feAscii);
    EXPECT_EQ(record(teUTF16LE, true), feUtf16LE);
    EXPECT_EQ(record(teUTF16BE, true), feUtf16BE);
    // UTF-32 input is recorded as UTF-8 with a mark, so it is written back as UTF-8.
    EXPECT_EQ(record(teUTF32LE, true), feUtf8);
    EXPECT_EQ(record(teUTF32BE, true), feUtf8);
    EXPECT_EQ(record(teUnknown, false), std::nullopt);
    // A report with no encoding maps to nothing.
    EXPECT_EQ(FileEncodingFromInformation(TVellTextFileInformation({}, false), none), std::nullopt);
}

// Real downloaded lists: reading and writing back changes nothing but the line-break form.
TEST(TextCodecTest, RealHostsListsRoundTrip) {
    const std::filesystem::path lists = std::filesystem::path(LODESTAR_TESTDATA_DIR) / "hostslists";
    ASSERT_TRUE(std::filesystem::is_directory(lists)) << lists;
    int filesRead = 0;
    for (const auto& entry : std::filesystem::directory_iterator(lists)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::string original = ReadFileBytes(entry.path());
        std::string expected;
        // Builds the expected output: each CRLF and each lone CR become LF, so a\r\nb\rc gives
        // a\nb\nc.
        for (std::size_t i = 0; i < original.size(); ++i) {
            if (original[i] != '\r') {
                expected.push_back(original[i]);
            } else if (i + 1 == original.size() || original[i + 1] != '\n') {
                expected.push_back('\n');
            }
        }
        // The writer ends every line with a break, so a file without a final break gains one; an
        // empty file stays empty.
        if (!expected.empty() && expected.back() != '\n') expected.push_back('\n');

        const auto outcome = ReadTextFile(entry.path(), kHostsTextReaderOptions);
        ASSERT_EQ(outcome.Result, TVellTextReadResult::trrCompleted);
        ASSERT_TRUE(outcome.Information);
        const std::optional<TFileEncoding> recorded =
            FileEncodingFromInformation(*outcome.Information, kHostsTextReaderOptions);
        ASSERT_TRUE(recorded);
        std::string written(ByteOrderMark(*recorded));
        // Writes with LF breaks only, matching the expected form.
        for (const std::string& line : outcome.Lines) written += EncodeText(line + "\n", *recorded);
        // The size check reports a mismatch in short; the full comparison through EXPECT_TRUE
        // prints no contents.
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected);
        EXPECT_EQ(outcome.LineCount, outcome.Lines.size());
        ++filesRead;
    }
    // At least nine list files must have been read.
    EXPECT_GE(filesRead, 9);
}

}  // namespace
}  // namespace lodestar
