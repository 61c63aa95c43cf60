#include "lib/base/TextUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lodestar {
namespace {

TEST(TextUtils, WhitespaceSet) {
    for (char32_t c : {U' ', U'\t', U'\n', U'\v', U'\f', U'\r', U'\u0085', U'\u00A0', U'\u1680', U'\u2000',
                       U'\u200A', U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'}) {
        EXPECT_TRUE(IsUnicodeWhitespace(c)) << static_cast<unsigned>(c);
    }
    for (char32_t c : {U'a', U'\0', U'\x1F', U'\u200B', U'\uFEFF', U'\u00AD', U'#'}) {
        EXPECT_FALSE(IsUnicodeWhitespace(c)) << static_cast<unsigned>(c);
    }
}

// International names hold bytes A0 and 85 inside their characters (à is C3 A0, х is D1 85); a
// token ends only at a whole white-space character, never inside another character, and a byte
// outside any well-formed sequence is no white space either.
TEST(TextUtils, TokensSplitAtWholeWhitespaceCharacters) {
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"voil\xC3\xA0.example \xC3\x85re.example\t\xC5\xA0koda.example",
         {"voil\xC3\xA0.example", "\xC3\x85re.example", "\xC5\xA0koda.example"}},
        {"\xD1\x85.example\xE2\x80\x83\xD0\xA0.example", {"\xD1\x85.example", "\xD0\xA0.example"}},
        {"a\xC2\xA0" "b\xC2\x85" "c", {"a", "b", "c"}},  // U+00A0 and U+0085 themselves
        {"lone\xA0" "byte and\x85" "this", {"lone\xA0" "byte", "and\x85" "this"}},
        {" \xE2\x80\xA8 ", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> tokens;
        TWhitespaceTokens splitter(c.text);
        for (std::string_view token; splitter.Next(token);) tokens.emplace_back(token);
        EXPECT_EQ(tokens, c.tokens) << c.text;
    }
    EXPECT_EQ(WhitespaceLengthAt("\xA0", 0), 0u);
    EXPECT_EQ(WhitespaceLengthAt("\xC2\xA0", 0), 2u);
}

TEST(TextUtils, Utf16LengthCountsCodeUnits) {
    struct Case {
        std::string text;
        std::size_t units;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"m\xC3\xBCnchen", 7},
        {"\xE2\x82\xAC", 1},
        {"\xF0\x9F\x98\x80", 2},  // outside the basic plane: a surrogate pair
        {"\xFF\xC3", 2},          // malformed bytes count one each
    };
    for (const auto& c : cases) EXPECT_EQ(Utf16Length(c.text), c.units) << c.text;
}

TEST(TextUtils, DecodeRejectsOverlongAndSurrogates) {
    for (std::string bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
        std::size_t pos = 0;
        EXPECT_EQ(DecodeUtf8(bad, pos), static_cast<unsigned char>(bad[0]));
        EXPECT_EQ(pos, 1u);
    }
    std::string round;
    for (char32_t c : {U'a', U'\u00E9', U'\u20AC', U'\U0001F600'}) AppendUtf8(round, c);
    std::size_t pos = 0;
    for (char32_t c : {U'a', U'\u00E9', U'\u20AC', U'\U0001F600'}) EXPECT_EQ(DecodeUtf8(round, pos), c);
    EXPECT_EQ(pos, round.size());
}

TEST(TextUtils, Utf8ShapeIsLoose) {
    using namespace std::string_view_literals;
    for (std::string_view shaped : {""sv, "plain"sv, "m\xC3\xBCnchen"sv, "\xF0\x9F\x98\x80"sv,
                                    "\xC0\xAF"sv,  // overlong, yet of the right shape
                                    "cut \xE2\x82"sv}) {
        EXPECT_TRUE(HasUtf8Shape(shaped)) << shaped;
    }
    for (std::string_view unshaped :
         {"a\0b"sv, "\xF8\x80"sv, "\xFF"sv, "\x80"sv, "\xC3x"sv, "\xE2\x82\xAC\x80"sv}) {
        EXPECT_FALSE(HasUtf8Shape(unshaped)) << unshaped;
    }
}

TEST(TextUtils, TrimAndCase) {
    EXPECT_EQ(TrimControl("\t\x01 a b \r\n"), "a b");
    EXPECT_EQ(TrimControl("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");  // only codes up to 32 are trimmed
    EXPECT_TRUE(IsBlank(" \t\x1F"));
    EXPECT_EQ(AsciiLower("ABC.Example-\xC3\x9C"), "abc.example-\xC3\x9C");
    EXPECT_TRUE(EqualsIgnoringAsciiCase("AbC", "aBc"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("abc", "abd"));
    EXPECT_TRUE(EndsWithIgnoringAsciiCase("hosts.HBZ", ".hbz"));
    EXPECT_TRUE(EndsWithIgnoringAsciiCase("x", ""));
    EXPECT_FALSE(EndsWithIgnoringAsciiCase("hbz", ".hbz"));
}

}  // namespace
}  // namespace lodestar

namespace lodestar {
namespace {

TEST(TextUtils, StrictUtf8) {
    for (std::string good : std::initializer_list<std::string>{"", "plain", "m\xC3\xBCnchen", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF",
                             std::string("a\0b", 3)})
        EXPECT_TRUE(IsValidUtf8(good)) << good;
    // Overlong, surrogate, above U+10FFFF, cut off, stray continuation, invalid lead bytes.
    for (std::string bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80",
                            "a\xBF", "\xFF", "\xF8\x88\x80\x80\x80"})
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
}

TEST(TextUtils, StrayBytesAreMadeLatin1Characters) {
    for (std::string good : {"", "plain", "m\xC3\xBCnchen", "\xF0\x9F\x98\x80"}) EXPECT_EQ(WellFormedUtf8(good), good);
    const std::pair<std::string, std::string> cases[] = {
        {"caf\xE9", "caf\xC3\xA9"},
        {"a\xBF\xC3\xBC", "a\xC2\xBF\xC3\xBC"},  // a stray continuation before a well-formed pair
        {"\xE2\x82", "\xC3\xA2\xC2\x82"},          // cut off
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},  // a surrogate
    };
    for (const auto& [stray, expected] : cases) EXPECT_EQ(WellFormedUtf8(stray), expected) << stray;
}

}  // namespace
}  // namespace lodestar
