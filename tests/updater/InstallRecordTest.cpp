// The record's sorted names: the order of bytes whatever the names share, repeats dropped, the
// file's text read back, and the diff of two installs; the history keeps the last installs.

#include "updater/InstallRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "lib/json/Json.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

// Copies each name out by index, so a TSortedNames can be compared with a plain vector through
// EXPECT_EQ.
std::vector<std::string> Listed(const TSortedNames& ANames) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < ANames.size(); ++i) names.emplace_back(ANames[i]);
    return names;
}

TEST(InstallRecord, SortedNamesKeepTheOrderOfBytes) {
    // Names that agree in their first eight bytes, shorter ones, bytes above 0x7F, repeats.
    std::vector<std::string> names = {"abcdefgh.example", "abcdefgh.a", "abcdefgh", "abc", "ab", "b", "abcdefgh.a",
                                      "xn--bcher-kva.example", "\xC3\xBC" "ber.example", "Zed", "a-b", "a.b", ""};
    std::mt19937 random(5);
    for (int i = 0; i < 200; ++i) names.push_back("n" + std::to_string(random() % 50) + ".example");
    const TSortedNames sorted({names.begin(), names.end()});
    // std::string compares its chars as unsigned char, so this plain sort is the byte order: ""
    // comes first and the name starting with byte 0xC3 comes after every ASCII name.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    EXPECT_EQ(Listed(sorted), names);
    // The record's text form must read back through FromText to the same list.
    EXPECT_EQ(Listed(TSortedNames::FromText(std::string(sorted.Text()))), names);
    for (const std::string& name : names) EXPECT_TRUE(sorted.Contains(name)) << name;
    for (const char* absent : {"abcdefg", "abcdefgh.b", "zz", "n50.example"}) EXPECT_FALSE(sorted.Contains(absent));
}

TEST(InstallRecord, DiffCountsWhatCameAndWent) {
    const TSortedNames before({"a.example", "b.example", "c.example"});
    // From {a,b,c} to {b,c,d,e}: Names is the new count 4, Added is d and e (2), Removed is a (1);
    // the input order does not matter.
    const TSortedNames after({"c.example", "d.example", "b.example", "e.example"});
    const TSourceInstallDiff diff = DiffNames(before, after);
    EXPECT_EQ((std::vector<std::size_t>{diff.Names, diff.Added, diff.Removed}), (std::vector<std::size_t>{4, 2, 1}));
    EXPECT_EQ(DiffNames({}, after).Added, 4u);
    // A last line without a trailing newline still counts as a name.
    EXPECT_EQ(TSortedNames::FromText("a\nb").size(), 2u);
}

TEST(InstallRecord, TheHistoryKeepsTheLastInstalls) {
    TTempFolder folder;
    const TInstallRecord record(folder.Path().string() + "/");
    const std::int64_t lastModified = 1'700'000'000'123'456'789;  // more digits than a double holds
    // Two more installs than the history holds, so hosts0 and hosts1 are dropped and entry 0, the
    // oldest kept, is hosts2.
    const std::size_t installs = kInstallHistoryLength + 2;
    for (std::size_t i = 0; i < installs; ++i)
        ASSERT_TRUE(record.AppendHistory("merge", "hosts" + std::to_string(i), {i, lastModified + static_cast<int>(i)}, {}));
    const IVellJsonValuePtr history = TVellJson::ParseFromFile(record.HistoryFile());
    ASSERT_EQ(static_cast<std::size_t>(history->Count()), kInstallHistoryLength);
    EXPECT_EQ(history->GetByIndex(0)->GetValues("hosts")->GetValues("file")->AsString(""), "hosts2");
    // The last append's file name, with the size and time it was given.
    const auto last = record.LastInstalledFile();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->first, "hosts" + std::to_string(installs - 1));
    EXPECT_EQ(last->second.Size, installs - 1);
    EXPECT_EQ(last->second.ModifiedNs, lastModified + static_cast<int>(installs - 1));
}

}  // namespace
}  // namespace lodestar
