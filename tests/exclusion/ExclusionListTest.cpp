/*
 * Checks how TExclusionList edits and matches its rules. AddExclusion appends every rule that is
 * valid, duplicates included. AddExclusionItem refuses an item whose rule equals one already held
 * in the same format, ignoring letter case. Remove works by item identity and Delete by index.
 * Match and GetItems give false or null for any index outside 0 to Count()-1.
 */
#include "exclusion/ExclusionList.h"

#include <gtest/gtest.h>

namespace lodestar {
namespace {

// Returns the item only when SetExclusion accepts the rule, so an invalid rule gives null, which
// AddExclusionItem then refuses.
IExclusionItemPtr MakeItem(std::string_view ARule, TExclusionItemFormat AFormat) {
    auto item = std::make_shared<TExclusionItem>();
    return item->SetExclusion(ARule, AFormat) ? item : nullptr;
}

// An empty rule, a wildcard with an inner star and an unbalanced expression all return null. The
// repeated "*.ads.example" is added twice, which leaves three items.
TEST(ExclusionList, AddsRulesInOrderWithoutCheckingDuplicates) {
    TExclusionList list;
    EXPECT_EQ(list.AddExclusion("", eifWildcard), nullptr);
    EXPECT_EQ(list.AddExclusion("a*b", eifWildcard), nullptr);
    EXPECT_EQ(list.AddExclusion("(", eifPcre), nullptr);
    ASSERT_NE(list.AddExclusion("*.ads.example", eifWildcard), nullptr);
    ASSERT_NE(list.AddExclusion("*.ads.example", eifWildcard), nullptr);
    ASSERT_NE(list.AddExclusion("^ad", eifPcre), nullptr);
    ASSERT_EQ(list.Count(), 3);
    std::vector<std::string> forms;
    for (const IExclusionItemPtr& item : list.GetEnumerator()) forms.push_back(item->AsString());
    EXPECT_EQ(forms, (std::vector<std::string>{"*.ads.example", "*.ads.example", "^ad"}));
    EXPECT_EQ(list.GetItems(-1), nullptr);
    EXPECT_EQ(list.GetItems(3), nullptr);
}

TEST(ExclusionList, AddExclusionItemRefusesSameRuleOfSameFormat) {
    TExclusionList list;
    EXPECT_FALSE(list.AddExclusionItem(nullptr));
    EXPECT_TRUE(list.AddExclusionItem(MakeItem("*.Ads.example", eifWildcard)));
    // Refused because it differs from the rule above only in letter case.
    EXPECT_FALSE(list.AddExclusionItem(MakeItem("*.ads.EXAMPLE", eifWildcard)));
    EXPECT_TRUE(list.AddExclusionItem(MakeItem("*.ads.example*", eifWildcard)));
    EXPECT_TRUE(list.AddExclusionItem(MakeItem("ads", eifPcre)));  // same text, other format
    EXPECT_TRUE(list.AddExclusionItem(MakeItem("ads", eifWildcard)));
    EXPECT_EQ(list.Count(), 4);
    // FindRule also ignores letter case within one format. "ADS" as PCRE finds the third item
    // added, at index 2.
    EXPECT_EQ(list.FindRule("ADS", eifPcre), list.GetItems(2));
    EXPECT_EQ(list.FindRule("*.ads.example", eifPcre), nullptr);
}

TEST(ExclusionList, DeleteAndRemoveKeepEachRuleWithItsOwnExpression) {
    TExclusionList list;
    const IExclusionItemPtr first = list.AddExclusion("^one\\.", eifPcre);
    list.AddExclusion("^two\\.", eifPcre);
    // Both rules are PCRE, so index 0 uses only the first one's expression.
    EXPECT_TRUE(list.Match(0, "one.example"));
    EXPECT_FALSE(list.Match(0, "two.example"));
    EXPECT_TRUE(list.Remove(first));
    EXPECT_FALSE(list.Remove(first));
    EXPECT_FALSE(list.Remove(MakeItem("^two\\.", eifPcre)));  // same text, other item
    EXPECT_FALSE(list.Remove(nullptr));
    // After the first item is removed, the second moves to index 0 and matches with its own
    // expression, not the removed one's.
    EXPECT_TRUE(list.Match(0, "two.example"));
    EXPECT_FALSE(list.Match(0, "one.example"));
    EXPECT_FALSE(list.Delete(1));
    EXPECT_FALSE(list.Delete(-1));
    EXPECT_TRUE(list.Delete(0));
    EXPECT_EQ(list.Count(), 0);
}

TEST(ExclusionList, MatchOutsideTheListOrOnEmptyNameIsFalse) {
    TExclusionList list;
    list.AddExclusion("*ads*", eifWildcard);
    EXPECT_TRUE(list.Match(0, "ads.example"));
    // An empty name never matches, even under "*ads*".
    EXPECT_FALSE(list.Match(0, ""));
    EXPECT_FALSE(list.Match(1, "ads.example"));
    EXPECT_FALSE(list.Match(-1, "ads.example"));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Match(0, "ads.example"));
}

}  // namespace
}  // namespace lodestar
