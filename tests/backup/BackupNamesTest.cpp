/*
 * Tests the backup name helpers, which stamp names with the local time of the current TimeZone and
 * parse them back only when their shape and date are exact.
 */
#include "backup/BackupNames.h"

#include <gtest/gtest.h>

#include "support/ClockTesting.h"

namespace lodestar {
namespace {

// 2023-12-31 18:29:58 UTC is 23:59:58 in India (UTC+05:30, no summer time).
constexpr std::int64_t kNewYearsEveKolkata = 1704047398000;

TEST(BackupNames, NamesCarryTheLocalTimeAlwaysWithTheTime) {
    // Sets the local zone for as long as zone lives, which is the whole test.
    TimeZone zone("Asia/Kolkata");
    EXPECT_EQ(BackupBaseName(kNewYearsEveKolkata), "hosts_31-12-2023_23-59-58");
    EXPECT_EQ(FormatLocalTime(kNewYearsEveKolkata), "2023-12-31 23:59:58");
    // Local midnight keeps its time part.
    EXPECT_EQ(BackupBaseName(kNewYearsEveKolkata + 2000), "hosts_01-01-2024_00-00-00");
    // Parsing reads the name as local time, so it gives back the same epoch milliseconds it was
    // made from.
    const auto parsed = ParseBackupName("hosts_31-12-2023_23-59-58.lz.bak");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->Date, kNewYearsEveKolkata);
}

TEST(BackupNames, ParsesOnlyTheExactShapeWithAValidDate) {
    TimeZone zone("UTC");
    struct TCase {
        std::string_view Name;
        std::optional<TBackupType> Type;  // none: not a backup name
    };
    // Cases: the extension's case does not matter, but the prefix's does; the day must have two
    // digits; 31 February is rejected, while 29 February 2012 is a leap day; hour 24 is rejected;
    // the dot before the extension is required; a cut-off name fails.
    const TCase cases[] = {
        {"hosts_01-02-2010_10-20-30.lz.bak", bakTextFile},
        {"hosts_01-02-2010_10-20-30.LZ.BAK", bakTextFile},
        {"hosts_01-02-2010_10-20-30.lz.enc", bakEncrypted},
        {"hosts_01-02-2010_10-20-30.hbz", bakUnsupported},  // a ZIP is known by its content only
        {"hosts_1-02-2010_10-20-30.lz.bak", std::nullopt},
        {"HOSTS_01-02-2010_10-20-30.lz.bak", std::nullopt},
        {"hosts_31-02-2010_10-20-30.lz.bak", std::nullopt},
        {"hosts_29-02-2012_10-20-30.lz.bak", bakTextFile},
        {"hosts_01-02-2010_24-00-00.lz.bak", std::nullopt},
        {"hosts_01-02-2010_10-20-30lz.bak", std::nullopt},
        {"hosts_01-02-2010_10-20-3", std::nullopt},
    };
    for (const TCase& c : cases) {
        const auto parsed = ParseBackupName(c.Name);
        ASSERT_EQ(parsed.has_value(), c.Type.has_value()) << c.Name;
        if (parsed) {
            EXPECT_EQ(parsed->Type, *c.Type) << c.Name;
        }
    }
    // 10:20:30 UTC on 1 February 2010, in milliseconds.
    EXPECT_EQ(ParseBackupName("hosts_01-02-2010_10-20-30.lz.bak")->Date, 1265019630000);
}

}  // namespace
}  // namespace lodestar
