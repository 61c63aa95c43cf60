/*
 * Checks TGuid: Parse accepts the braced and the bare form in either case, output is upper case
 * with or without braces, and Create makes distinct version-four identifiers that parse back.
 */
#include "lib/base/Guid.h"

#include <gtest/gtest.h>

#include <set>

namespace lodestar {
namespace {

TEST(GuidTest, ReadsBothFormsAndWritesUpperCase) {
    const auto braced = TGuid::Parse("{9c7c5670-36cf-11e1-b86c-0800200c9a66}");
    const auto bare = TGuid::Parse("9C7C5670-36CF-11E1-B86C-0800200C9A66");
    ASSERT_TRUE(braced && bare);
    EXPECT_EQ(*braced, *bare);
    EXPECT_EQ(braced->ToString(), "{9C7C5670-36CF-11E1-B86C-0800200C9A66}");
    EXPECT_EQ(braced->ToBareString(), "9C7C5670-36CF-11E1-B86C-0800200C9A66");
    EXPECT_FALSE(braced->IsNull());
    EXPECT_TRUE(TGuid::Parse("{00000000-0000-0000-0000-000000000000}")->IsNull());
}

TEST(GuidTest, RefusesOtherTexts) {
    // Refused in turn: empty, no closing brace, one digit short, a wrong separator, a non-hex
    // digit, parentheses, and a leading blank.
    for (const char* text : {"", "{9C7C5670-36CF-11E1-B86C-0800200C9A66", "9C7C5670-36CF-11E1-B86C-0800200C9A6",
                             "9C7C5670+36CF-11E1-B86C-0800200C9A66", "9C7C5670-36CF-11E1-B86C-0800200C9A6G",
                             "(9C7C5670-36CF-11E1-B86C-0800200C9A66)", " 9C7C5670-36CF-11E1-B86C-0800200C9A66"})
        EXPECT_FALSE(TGuid::Parse(text)) << text;
}

TEST(GuidTest, CreatesDistinctVersionFourIdentifiers) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string text = TGuid::Create().ToBareString();
        // Position 14 is the first character of the third group (8 + 1 + 4 + 1), which holds the
        // version.
        EXPECT_EQ(text[14], '4');
        // insert returns false in .second for a repeat, so a duplicate identifier fails here.
        EXPECT_TRUE(seen.insert(text).second);
        EXPECT_EQ(TGuid::Parse(text)->ToBareString(), text);
    }
}

}  // namespace
}  // namespace lodestar
