/*
 * Pins FormatByteSize in its significant and grouped styles, with 1024-based units, while the C
 * locale is set to de_DE.UTF-8 when that locale exists, and also with separators passed in.
 */
#include "lib/base/ByteSize.h"

#include <gtest/gtest.h>

#include <clocale>

namespace lodestar {
namespace {

TEST(ByteSize, BothStylesInAnyCLocale) {
    struct TCase {
        std::uint64_t Bytes;
        const char* Significant;
        const char* Grouped;
    };
    // Worked numbers: 1,024,000 bytes is 0.9766 MB, shown as 0.97 rather than 0.98; 2 to the 62
    // over 2 to the 50 gives 4096 PB. The grouped style keeps 1,024 in bytes and 1,000 KB in
    // kilobytes.
    const TCase cases[] = {
        {0, "0 bytes", "0 bytes"},
        {1, "1 bytes", "1 byte"},
        {1023, "1023 bytes", "1023 bytes"},
        {1024, "1.00 KB", "1,024 bytes"},
        {1536, "1.50 KB", "1.5 KB"},
        {1024 * 1024 + 1024 * 1024 / 3, "1.33 MB", "1.33 MB"},
        {1000 * 1024, "0.97 MB", "1,000 KB"},
        {15'900'000, "15.1 MB", "15.16 MB"},
        {std::uint64_t(1) << 62, "4096 PB", "4,096 PB"},
    };
    // A Qt program runs in the user's C locale; a comma there must not reach these texts.
    const bool commaLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    for (const TCase& test : cases) {
        EXPECT_EQ(FormatByteSize(test.Bytes), test.Significant) << test.Bytes;
        EXPECT_EQ(FormatByteSize(test.Bytes, TByteSizeStyle::bssGrouped), test.Grouped) << test.Bytes;
    }
    // The first separator is the decimal mark and the second the group mark: 1,048,576 bytes is
    // 1024 KB, written 1.024 KB.
    EXPECT_EQ(FormatByteSize(1536 * 1024 * 1024, TByteSizeStyle::bssGrouped, {",", "."}), "1,5 GB");
    EXPECT_EQ(FormatByteSize(1024 * 1024, TByteSizeStyle::bssGrouped, {",", "."}), "1.024 KB");
    // Reset to C so later tests in the process do not inherit the comma locale.
    std::setlocale(LC_ALL, "C");
    EXPECT_TRUE(commaLocale) << "de_DE.UTF-8 is missing: scripts/install-deps makes it";
}

}  // namespace
}  // namespace lodestar
