/*
 * Tests the conversion between long double and JSON number text in both directions.
 * FormatJsonNumber must give at most 15 significant digits, rounded, in fixed notation for
 * magnitudes from 0.00001 up to below 1E15 and otherwise as a mantissa with an E exponent and no
 * plus sign. It prints negative zero as 0 and writes NaN and the infinities as NAN, INF and -INF.
 * ParseJsonNumber accepts only decimal literals, and both directions are checked again under a
 * decimal-comma locale.
 */
#include "lib/json/JsonNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "JsonTestSupport.h"

namespace lodestar {
namespace {

struct TNumberText {
    long double Value;
    const char* Text;
};

// Shared by the plain test and the locale test. A longer value is cut to fifteen significant
// digits before its form is chosen: 1234567890123456 becomes 1.23456789012346 with exponent 15.
const TNumberText kNumberTexts[] = {
    {0, "0"},
    {-0.0L, "0"},
    {1, "1"},
    {5, "5"},
    {100, "100"},
    {-5, "-5"},
    {0.5L, "0.5"},
    {-0.25L, "-0.25"},
    {0.1L, "0.1"},
    {12345.678L, "12345.678"},
    {1.0L / 3, "0.333333333333333"},  // 15 significant digits
    {2.0L / 3, "0.666666666666667"},  // rounded, not cut
    {2147483648.0L, "2147483648"},
    {123456789012345.0L, "123456789012345"},  // 15 digits before the point: still fixed
    {999999999999999.0L, "999999999999999"},
    {999999999999999.9L, "1E15"},  // rounds up to 16 digits
    {1e15L, "1E15"},
    {1234567890123456.0L, "1.23456789012346E15"},
    {1e20L, "1E20"},
    {-1.5e300L, "-1.5E300"},
    {0.00001L, "0.00001"},  // the smallest magnitude in fixed notation
    {0.000012L, "0.000012"},
    {0.000001L, "1E-6"},
    {1.5e-7L, "1.5E-7"},
    {1e-300L, "1E-300"},
    {1e4000L, "1E4000"},  // beyond double, within extended
    {std::numeric_limits<long double>::quiet_NaN(), "NAN"},
    {std::numeric_limits<long double>::infinity(), "INF"},
    {-std::numeric_limits<long double>::infinity(), "-INF"},
};

TEST(JsonNumber, FormatsTheGeneralFormWithFifteenDigits) {
    for (const auto& [value, text] : kNumberTexts) EXPECT_EQ(FormatJsonNumber(value), text) << text;
}

// Besides the strict form, the reader takes a leading point, a trailing point, leading zeros and
// an uppercase E with a plus sign.
TEST(JsonNumber, ReadsDecimalLiteralsOnly) {
    const struct {
        const char* Text;
        long double Value;
    } accepted[] = {
        {"0", 0},       {"-12", -12},      {"2147483648", 2147483648.0L},
        {"1.5", 1.5L},  {"-0.25", -0.25L}, {"1.5e3", 1500},
        {"1E+2", 100},  {"25e-1", 2.5L},   {".5", 0.5L},
        {"1.", 1},      {"007", 7},        {"1e4000", 1e4000L},
        {"1e-5000", 0},  // below the extended range
    };
    for (const auto& [text, value] : accepted) {
        const auto number = ParseJsonNumber(text);
        ASSERT_TRUE(number.has_value()) << text;
        EXPECT_EQ(*number, value) << text;
    }
    // Equality above cannot see the sign of zero, since -0 equals 0, so signbit checks that an
    // underflowing negative literal keeps its sign.
    EXPECT_TRUE(std::signbit(*ParseJsonNumber("-1e-5000")));

    // Underflow gives zero, but overflow past the extended range, as in 1e5000, is refused. Signs
    // other than a leading minus, surrounding spaces, hex and the words inf and nan are refused as
    // well.
    for (const char* text : {"", "-", ".", "+1", "1e", "1e+", "e5", "1.5e3-2", " 1", "1 ", "1,5", "0x10",
                             "inf", "nan", "-infinity", "1e5000", "-1e5000", "1..2", "1.2.3"})
        EXPECT_FALSE(ParseJsonNumber(text).has_value()) << text;
}

TEST(JsonNumber, IgnoresADecimalCommaLocale) {
    const TDecimalCommaLocale locale;
    if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    // Neither direction follows the locale: the table output is unchanged, and a comma is still
    // refused as a decimal point.
    for (const auto& [value, text] : kNumberTexts) EXPECT_EQ(FormatJsonNumber(value), text) << text;
    EXPECT_EQ(ParseJsonNumber("1.5"), 1.5L);
    EXPECT_FALSE(ParseJsonNumber("1,5").has_value());
}

}  // namespace
}  // namespace lodestar
