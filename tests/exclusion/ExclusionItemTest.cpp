#include "exclusion/ExclusionItem.h"

#include <gtest/gtest.h>

#include <string>

namespace lodestar {
namespace {

struct TParseCase {
    std::string FValue;
    TExclusionItemFormat FFormat;
    bool FValid;
    TExclusionType FType;
    std::string FText;
};

TEST(ExclusionItem, ParsesRulesAndRefusesInvalidOnes) {
    const TParseCase cases[] = {
        {"ads.example", eifWildcard, true, etWildcardNone, "ads.example"},
        {"*.ads.example", eifWildcard, true, etWildcardBegin, ".ads.example"},
        {"ads.*", eifWildcard, true, etWildcardEnd, "ads."},
        {"*ads*", eifWildcard, true, etWildcardBeginEnd, "ads"},
        {"a*", eifWildcard, true, etWildcardEnd, "a"},
        {"Ad_Server-1.Example", eifWildcard, true, etWildcardNone, "Ad_Server-1.Example"},
        {"", eifWildcard, false, etWildcardNone, ""},
        {"*", eifWildcard, false, etWildcardNone, ""},
        {"**", eifWildcard, false, etWildcardNone, ""},
        {"***", eifWildcard, false, etWildcardNone, ""},
        {"a*b", eifWildcard, false, etWildcardNone, ""},
        {" ads.example", eifWildcard, false, etWildcardNone, ""},
        {"ads example", eifWildcard, false, etWildcardNone, ""},
        {"ads.exämple", eifWildcard, false, etWildcardNone, ""},
        {"ads/example", eifWildcard, false, etWildcardNone, ""},
        {"^ads\\.", eifPcre, true, etPcre, "^ads\\."},
        {" \t^ads\\. \r\n", eifPcre, true, etPcre, "^ads\\."},
        {"   ", eifPcre, false, etWildcardNone, ""},
        {"", eifPcre, false, etWildcardNone, ""},
        {"(unclosed", eifPcre, false, etWildcardNone, ""},
        {"a\\C", eifPcre, false, etWildcardNone, ""},  // \C could split a character
        // The stored form cannot hold these two unchanged; an expression names them by escapes.
        {std::string("^tracker\0$", 10), eifPcre, false, etWildcardNone, ""},
        {"^a\rb$", eifPcre, false, etWildcardNone, ""},
        {"^a\\x00\\rb$", eifPcre, true, etPcre, "^a\\x00\\rb$"},
    };
    for (const TParseCase& c : cases) {
        TExclusionItem item;
        EXPECT_EQ(item.SetExclusion(c.FValue, c.FFormat), c.FValid) << c.FValue;
        EXPECT_EQ(item.GetItemType(), c.FType) << c.FValue;
        EXPECT_EQ(item.GetExclusion(), c.FText) << c.FValue;
        EXPECT_EQ(item.GetItemFormat(), c.FType == etPcre ? eifPcre : eifWildcard) << c.FValue;
        if (c.FValid && c.FFormat == eifWildcard) {
            EXPECT_EQ(item.AsString(), c.FValue);
        }
    }
}

TEST(ExclusionItem, FailedSetKeepsPreviousRule) {
    TExclusionItem item;
    ASSERT_TRUE(item.SetExclusion("*ads*", eifWildcard));
    EXPECT_FALSE(item.SetExclusion("a*b", eifWildcard));
    EXPECT_FALSE(item.SetExclusion("(", eifPcre));
    EXPECT_EQ(item.AsString(), "*ads*");
    EXPECT_TRUE(item.Matches("bads.example"));
}

struct TMatchCase {
    std::string FRule;
    TExclusionItemFormat FFormat;
    std::string FHost;
    bool FMatch;
};

TEST(ExclusionItem, MatchesHostNames) {
    const TMatchCase cases[] = {
        {"ads.example", eifWildcard, "ads.example", true},
        {"ads.example", eifWildcard, "ADS.example", true},
        {"ads.example", eifWildcard, "host.ads.example", false},
        {"ads.example", eifWildcard, "ads.example.org", false},
        {"*.ads.example", eifWildcard, "x.ads.example", true},
        {"*.ads.example", eifWildcard, "a.b.ads.example", true},
        {"*.ads.example", eifWildcard, "ads.example", true},
        {"*.ads.example", eifWildcard, "xads.example", false},
        {"*.ads.example", eifWildcard, "badads.example", false},
        {"*ads.example", eifWildcard, "badads.example", true},
        {"*ads.example", eifWildcard, "ads.example", true},
        {"ads.*", eifWildcard, "ads.example", true},
        {"ads.*", eifWildcard, "bads.example", false},
        {"ads.*", eifWildcard, "ads", false},
        {"*ads*", eifWildcard, "bads.example", true},
        {"*ads*", eifWildcard, "ads", true},
        {"*ads*", eifWildcard, "example.org", false},
        {"*.ads.*", eifWildcard, "host.ads.example", true},
        {"*.ads.*", eifWildcard, "ads.example", true},
        {"*.ads.*", eifWildcard, "leads.example", false},
        {"*.*", eifWildcard, "localhost", true},  // "*.X*" also names "X*"; with X empty that is every name
        {"*.", eifWildcard, "example.", true},
        {"*.", eifWildcard, "example", false},
        // Rules typed or loaded with capitals still match the lower-case names of a hosts file.
        {"*.Ads.Example", eifWildcard, "x.ads.example", true},
        {"*.Ads.Example", eifWildcard, "ads.example", true},
        {"ADS.*", eifWildcard, "ads.example", true},
        {"*ADS*", eifWildcard, "bads.example", true},
        {"*.ADS.*", eifWildcard, "ads.example", true},
        {"^ads\\.", eifPcre, "ADS.example", true},
        {"^ads\\.", eifPcre, "host.ads.example", false},
        {"ads", eifPcre, "host.ads.example", true},
        {"^(ad|track)[0-9]+\\.", eifPcre, "track12.example", true},
        {"^(ad|track)[0-9]+\\.", eifPcre, "tracker.example", false},
        // Runaway expressions are stopped by the match limit (short names) or the JIT stack (long ones).
        {"(a+)+$", eifPcre, std::string(40, 'a') + "!", false},
        {"(a+)+$", eifPcre, std::string(5'000, 'a') + "!", false},
        {"(a|aa)+$", eifPcre, std::string(5'000, 'a') + "!", false},
        {"ä", eifPcre, "xÄx", true},
        {"x", eifPcre, "bad\xFFutf8.x", true},
        {"ads.example", eifWildcard, "", false},
        {"ads", eifPcre, "", false},
    };
    for (const TMatchCase& c : cases) {
        TExclusionItem item;
        ASSERT_TRUE(item.SetExclusion(c.FRule, c.FFormat)) << c.FRule;
        EXPECT_EQ(item.Matches(c.FHost), c.FMatch) << c.FRule << " on " << c.FHost.substr(0, 40);
    }
}

TEST(ExclusionItem, NewItemMatchesNothing) {
    EXPECT_FALSE(TExclusionItem().Matches("example"));
    EXPECT_EQ(TExclusionItem().AsString(), "");
}

}  // namespace
}  // namespace lodestar
