/*
 * Tests how the text reader classifies a file's bytes. It checks which encodings stay possible,
 * which one is preferred among several, whether a byte-order mark was found, and which paths give
 * no information at all. Each analysis case writes its bytes to a temporary file and asks a reader
 * with three-byte buffers. The expected set is always a subset of the encodings asked for.
 * IsTextFile is checked on its own, on short files, a marked file, zero bytes and a missing path.
 */
#include <gtest/gtest.h>

#include "TextTestFiles.h"
#include "lib/text/TextFileReader.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

using namespace std::string_literals;
using enum TTextEncoding;

// UTF-8 wins over every other encoding, and UTF-16BE wins over UTF-32BE and ANSI. An empty set and
// a set holding only teUnknown both give teUnknown, so the preferred value alone cannot tell them
// apart.
TEST(TextFileInformationTest, PreferredEncodingFollowsTheOrderOfPreference) {
    EXPECT_EQ(TVellTextFileInformation(kAllTextEncodings, false).GetPreferredTextEncoding(), teUTF8);
    EXPECT_EQ(TVellTextFileInformation({teANSI, teUTF32BE, teUTF16BE}, false).GetPreferredTextEncoding(),
              teUTF16BE);
    EXPECT_EQ(TVellTextFileInformation({teANSI}, false).GetPreferredTextEncoding(), teANSI);
    EXPECT_EQ(TVellTextFileInformation({}, false).GetPreferredTextEncoding(), teUnknown);
    EXPECT_EQ(TVellTextFileInformation({teUnknown}, false).GetPreferredTextEncoding(), teUnknown);
}

// Asked is the set handed to GetFileInformation, Expected the set it must report, and ContainsBOM
// whether a mark must be reported.
struct TAnalysisCase {
    const char* Name;
    std::string Bytes;
    TTextEncodings Asked;
    TTextEncodings Expected;
    bool ContainsBOM;
};

TEST(TextFileInformationTest, AnalysisKeepsTheEncodingsTheBytesAllow) {
    const TTextEncodings all = kAllTextEncodings;
    // A mark counts only when the bytes after it are valid in that encoding. FF FE followed by 00
    // D8 is a lone surrogate read little-endian, so it leaves just UTF-16BE and reports no mark. A
    // zero byte removes ANSI and UTF-8, and a set that asked only for ANSI comes back empty.
    const std::vector<TAnalysisCase> cases = {
        {"empty file", "", all, all, false},
        {"empty file, ANSI asked", "", {teANSI}, {teANSI}, false},
        {"odd length", "hello", all, {teANSI, teUTF8}, false},
        {"two bytes", "ab", all, {teANSI, teUTF8, teUTF16LE, teUTF16BE}, false},
        {"four bytes above U+10FFFF", "abcd", all, {teANSI, teUTF8, teUTF16LE, teUTF16BE}, false},
        {"UTF-16LE without a mark", "a\0b\0"s, all, {teUTF16LE, teUTF16BE}, false},
        {"UTF-32LE without a mark", "a\0\0\0"s, all, {teUTF32LE}, false},
        {"Latin-1", "caf\xE9", all, {teANSI, teUTF16LE, teUTF16BE}, false},
        {"overlong UTF-8", "\xC0\xAF", all, {teANSI, teUTF16LE, teUTF16BE}, false},
        {"a zero byte", "\0"s, all, {}, false},
        {"a zero byte, ANSI asked", "a\0"s, {teANSI}, {}, false},
        {"UTF-8 mark",
         "\xEF\xBB\xBF"
         "café",
         all,
         {teUTF8},
         true},
        {"UTF-8 mark not confirmed", "\xEF\xBB\xBF\xFF", all, {teANSI, teUTF16LE, teUTF16BE}, false},
        {"UTF-8 mark, UTF-8 not asked",
         "\xEF\xBB\xBF"
         "a",
         {teANSI},
         {teANSI},
         false},
        {"exactly FF FE", "\xFF\xFE", all, {teUTF16LE}, true},
        {"UTF-16LE mark",
         "\xFF\xFE"
         "a\0"s,
         all,
         {teUTF16LE},
         true},
        {"UTF-16BE mark", "\xFE\xFF\0a"s, all, {teUTF16BE}, true},
        {"UTF-16LE mark, lone surrogate", "\xFF\xFE\x00\xD8"s, all, {teUTF16BE}, false},
        {"UTF-32LE mark", "\xFF\xFE\0\0a\0\0\0"s, all, {teUTF32LE}, true},
        {"UTF-32BE mark", "\0\0\xFE\xFF\0\0\0a"s, all, {teUTF32BE}, true},
        {"UTF-32LE mark not confirmed", "\xFF\xFE\0\0\0\0\x11\0"s, all, {}, false},
    };
    const TTempFolder folder;
    // With three bytes, the three-byte UTF-8 mark fills exactly one buffer, and every four-byte
    // UTF-32 unit is split across two.
    const TVellTextFileReader reader(3);  // small buffers: units cross buffer ends
    for (const TAnalysisCase& testCase : cases) {
        SCOPED_TRACE(testCase.Name);
        // Each case rewrites the same file "case", so cases must run one after another, and none
        // depends on an earlier one.
        std::shared_ptr<IVellTextFileInformation> information;
        ASSERT_TRUE(
            reader.GetFileInformation(folder.Write("case", testCase.Bytes), information, testCase.Asked));
        EXPECT_EQ(information->GetTextEncodings(), testCase.Expected);
        EXPECT_EQ(information->GetContainsBOM(), testCase.ContainsBOM);
    }
}

// Neither a missing path nor a folder is readable; both calls return false and leave the
// out-parameter null.
TEST(TextFileInformationTest, UnreadableFilesGiveNoInformation) {
    const TTempFolder folder;
    std::shared_ptr<IVellTextFileInformation> information;
    EXPECT_FALSE(TVellTextFileReader().GetFileInformation(folder.Path() / "missing", information));
    EXPECT_FALSE(TVellTextFileReader().GetFileInformation(folder.Path(), information));
    EXPECT_EQ(information, nullptr);
}

// An empty file counts as text, while eight bytes of "PK" and zeros do not; a missing file gives
// false rather than an error.
TEST(TextFileInformationTest, IsTextFile) {
    const TTempFolder folder;
    EXPECT_TRUE(IsTextFile(folder.Write("three", "abc")));
    EXPECT_TRUE(IsTextFile(folder.Write("empty", "")));
    EXPECT_TRUE(IsTextFile(folder.Write("utf16",
                                        "\xFF\xFE"
                                        "a\0"s)));
    EXPECT_FALSE(IsTextFile(folder.Write("zeros", "PK\0\0\0\0\0\0"s)));
    EXPECT_FALSE(IsTextFile(folder.Path() / "missing"));
}

}  // namespace
}  // namespace lodestar
