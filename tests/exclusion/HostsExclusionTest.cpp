/*
 * Checks the step that strips excluded host names from a THostsItemList. ProcessExclusionList
 * tests every name of every entry against a list and returns how many names it removed.
 * ApplyExclusionList first loads the stored, enciphered list from a folder, then does the same.
 * One test compares the one-pass result with bench::ProcessExclusionListRuleByRule on generated
 * hosts lists.
 */
#include "exclusion/HostsExclusion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RuleByRuleExclusion.h"
#include "exclusion/ExclusionListFile.h"
#include "exclusion/RuleGenerator.h"
#include "lib/crypto/FileCipher.h"
#include "support/HostsListTesting.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

TEST(HostsExclusion, RemovesNamedHostsFromEveryEntry) {
    THostsItemList hosts;
    Fill(hosts, {"0.0.0.0 ads.example keep.example", "#0.0.0.0 ads.example", "# ads.example",
                 "0.0.0.0 tracker.ads.example", "127.0.0.1 localhost"});
    TExclusionList list;
    list.AddExclusion("ads.example", eifWildcard);
    list.AddExclusion("*.ads.example", eifWildcard);
    // Three names go: ads.example from the first entry, the one in the disabled entry, and
    // tracker.ads.example. An entry left with no names disappears, while the comment "#
    // ads.example" stays.
    EXPECT_EQ(ProcessExclusionList(hosts, &list), 3);
    EXPECT_EQ(Lines(hosts),
              (std::vector<std::string>{"0.0.0.0 keep.example", "# ads.example", "127.0.0.1 localhost"}));
    // A null list removes nothing and returns 0.
    EXPECT_EQ(ProcessExclusionList(hosts, nullptr), 0);
}

// One pass over the names gives exactly the list that applying the rules one after another gives.
TEST(HostsExclusion, OnePassEqualsRuleByRule) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        TGenerator generator(seed);
        TExclusionList list;
        // Odd seeds use 8 wildcard rules and even seeds 120, so both small and large rule sets are
        // compared.
        for (int i = 0; i < (seed % 2 ? 8 : 120); ++i)
            list.AddExclusion(generator.WildcardRule(), eifWildcard);
        list.AddExclusion("^a\\.", eifPcre);
        list.AddExclusion("b1$", eifPcre);
        THostsItemList fast;
        THostsItemList reference;
        for (int n = 0; n < 2'000; ++n) {
            // Every seventh entry is disabled, and each entry holds one to three generated names.
            std::string line = (n % 7 == 0 ? "#0.0.0.0 " : "0.0.0.0 ") + generator.Name();
            for (int extra = generator.Between(0, 2); extra > 0; --extra) line += " " + generator.Name();
            fast.AddItem(line);
            reference.AddItem(line);
        }
        const int removed = ProcessExclusionList(fast, &list);
        EXPECT_EQ(removed, bench::ProcessExclusionListRuleByRule(reference, list));
        EXPECT_GT(removed, 0);
        EXPECT_EQ(Lines(fast), Lines(reference));
    }
}

TEST(HostsExclusion, StoredList) {
    const TTempFolder temporary;
    const std::filesystem::path& folder = temporary.Path();
    const TFileCipher cipher("test passphrase");
    THostsItemList hosts;
    hosts.AddItem("0.0.0.0 ads.example other.example");

    // A null hosts list gives -1. A folder with no stored list gives 0, while the overload given a
    // missing file path gives -1.
    EXPECT_EQ(ApplyExclusionList(nullptr, folder, cipher), -1);
    EXPECT_EQ(ApplyExclusionList(&hosts, folder, cipher), 0);  // no stored list yet
    EXPECT_EQ(ProcessExclusionList(hosts, folder / "missing", cipher), -1);

    auto list = std::make_shared<TExclusionList>();
    list->AddExclusion("ads.*", eifWildcard);
    ASSERT_TRUE(SaveExclusionListFile(list, ExclusionListFileName(folder), cipher));
    EXPECT_EQ(ApplyExclusionList(&hosts, folder, cipher), 1);
    EXPECT_EQ(Lines(hosts), (std::vector<std::string>{"0.0.0.0 other.example"}));

    // Plain bytes that are not enciphered make the load fail, and the call returns -1.
    std::ofstream(ExclusionListFileName(folder), std::ios::binary) << "not enciphered XML";
    EXPECT_EQ(ApplyExclusionList(&hosts, folder, cipher), -1);
}

}  // namespace
}  // namespace lodestar
