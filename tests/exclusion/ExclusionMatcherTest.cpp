#include "exclusion/ExclusionMatcher.h"

#include <gtest/gtest.h>

#include "exclusion/RuleGenerator.h"
#include "exclusion/SubstringSet.h"

namespace lodestar {
namespace {

TEST(ExclusionMatcher, AnswersAsTheRulesOneByOne) {
    const char* expressions[] = {"^a\\.", "b$", "^(a|b)1", "-_", "(a+)+$", "\\.[a-b]{3}\\."};
    int matched = 0;
    int total = 0;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        TGenerator generator(seed);
        TExclusionList list;
        // Few rules use the plain search for "*text*" rules, many the automaton.
        const int wildcards = seed % 2 == 0 ? 6 : 150;
        for (int i = 0; i < wildcards; ++i) list.AddExclusion(generator.WildcardRule(), eifWildcard);
        list.AddExclusion(expressions[seed - 1], eifPcre);
        list.AddExclusion(expressions[seed % 6], eifPcre);
        // A back reference keeps its expression out of the shared alternation.
        list.AddExclusion("(b)\\1", eifPcre);
        for (const char* dotRule : {"*.", "*.*"}) {
            if (seed == 5) list.AddExclusion(dotRule, eifWildcard);
        }
        const TExclusionMatcher matcher(list);
        for (int n = 0; n < 1'500; ++n) {
            const std::string name = generator.Name();
            bool expected = false;
            for (int i = 0; i < list.Count() && !expected; ++i) expected = list.Match(i, name);
            ASSERT_EQ(matcher.Matches(name), expected) << "seed " << seed << ", name " << name;
            matched += expected ? 1 : 0;
            ++total;
        }
        EXPECT_FALSE(matcher.Matches(""));
    }
    // The input must exercise both answers.
    EXPECT_GT(matched, total / 10);
    EXPECT_LT(matched, total - total / 10);
}

// A rule that runs out of steps alone counts as no match; inside the shared alternation the
// same name can reach a match before the limit. The answer must still be the rules' own.
TEST(ExclusionMatcher, ARuleThatHitsItsLimitAloneAnswersAsAlone) {
    TExclusionList list;
    list.AddExclusion("(a+)+$", eifPcre);
    list.AddExclusion("(.*a){8}", eifPcre);
    const TExclusionMatcher matcher(list);
    const std::string name = "aaaaa\x9F\x9E\x9E\x9E\x9E\x9E\x9E\xA3" "aaaaaaaaaa\xE1" "aaaaaaaa\x06";
    const bool byRules = list.Match(0, name) || list.Match(1, name);
    EXPECT_EQ(matcher.Matches(name), byRules);
}

TEST(ExclusionMatcher, EmptyListMatchesNothing) {
    EXPECT_FALSE(TExclusionMatcher(TExclusionList()).Matches("ads.example"));
}

TEST(ExclusionMatcher, IsASnapshotOfTheList) {
    TExclusionList list;
    list.AddExclusion("*.ads.example", eifWildcard);
    const TExclusionMatcher matcher(list);
    list.Clear();
    EXPECT_TRUE(matcher.Matches("x.ads.example"));
    EXPECT_TRUE(matcher.Matches("ads.example"));
}

TEST(SubstringSet, FindsOverlappingPartsThroughTheAutomaton) {
    const TSubstringSet parts({"he", "she", "his", "hers", "usher", "abcd", "bcx", "cde", "xyz", "ZZ"});
    const std::pair<const char*, bool> cases[] = {
        {"ushers", true}, {"abcx", true}, {"abcde", true},    {"abcd", true}, {"abce", false},
        {"h", false},     {"sh", false},  {"hi", false},      {"zz", true},   {"HIS", true},
        {"xy", false},    {"", false},    {"a.b-c_d", false},
    };
    for (const auto& [text, found] : cases) EXPECT_EQ(parts.FoundIn(text), found) << text;
}

}  // namespace
}  // namespace lodestar
