/*
 * Checks DetectFileType, which takes either the first bytes of a file with the file's full size or
 * a path, and decides between zip, 7zip, LZEF, text and unknown. Both forms are run on every case
 * and must agree. Error is the answer for empty content, a folder and a missing path.
 */
#include "lib/archive/FileType.h"

#include <gtest/gtest.h>

#include "support/TempFolder.h"
#include "support/TestTexts.h"

namespace lodestar {
namespace {

TEST(FileType, DetectsTheTypeFromTheFirstBytes) {
    using namespace std::string_literals;
    // A zero byte within the head marks the data as not text.
    std::string zeroAt500(1000, 'a');
    zeroAt500[500] = '\0';
    // This zero lies past the head handed to the check, so it is not seen and the data stays text.
    std::string zeroAfter1024(1200, 'a');
    zeroAfter1024[1100] = '\0';
    struct TCase {
        std::string Bytes;
        TFileType Expected;
    };
    const TCase cases[] = {
        {"", TFileType::ftError},
        {"abc", TFileType::ftText},
        {"PK\x03\x04\0\0\0\0\0\0"s, TFileType::ftZip},
        {"PK\x03\x04"s, TFileType::ftText},  // no longer than its signature: only the text check
        {"7z\xBC\xAF\x27\x1C\0\x04\0"s, TFileType::ft7zip},
        {"7z\xBC\xAF\x27\x1C\0\x04"s, TFileType::ftUnknown},  // 8 bytes: text with a zero
        {"LZEF\x01\x01\x01\0\x01"s, TFileType::ftLzef},
        {"LZEF\x01\x01\x02\0\x01"s, TFileType::ftUnknown},
        {zeroAt500, TFileType::ftUnknown},
        {zeroAfter1024, TFileType::ftText},
        {"\xEF\xBB\xBF" "127.0.0.1 a"s, TFileType::ftText},
        {"\xEF\xBB\xBF" "a\0"s, TFileType::ftUnknown},
        {Utf16LEWithMark("127.0.0.1 a"), TFileType::ftText},
        {"\xFF\xFE" "a\0\0\0b\0"s, TFileType::ftUnknown},
        {"\xFF\xFE\0\0" "a\0\0\0\0\0\0\0"s, TFileType::ftText},
    };
    TTempFolder folder;
    for (const TCase& c : cases) {
        // The string form is given only the head but also the full size, which is how a signature
        // with nothing after it can be told apart from a real archive.
        EXPECT_EQ(DetectFileType(c.Bytes.substr(0, kFileTypeHeadSize), c.Bytes.size()), c.Expected) << c.Bytes;
        EXPECT_EQ(DetectFileType(std::filesystem::path(folder.Write("f", c.Bytes))), c.Expected) << c.Bytes;
    }
    EXPECT_EQ(DetectFileType(folder.Path()), TFileType::ftError);
    EXPECT_EQ(DetectFileType(folder.Path() / "missing"), TFileType::ftError);
}

}  // namespace
}  // namespace lodestar
