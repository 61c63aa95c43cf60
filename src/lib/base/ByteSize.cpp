/*
 * Formats byte counts as text in two styles. FormatByteSize picks Significant or Grouped. Both
 * build their numbers with Fixed, so the C locale never changes them, and Grouped also uses
 * GroupThousands with the caller's punctuation.
 */
#include "lib/base/ByteSize.h"

#include <charconv>
#include <iterator>

namespace lodestar {
namespace {

// AValue with ADecimals fixed decimals; to_chars, unlike printf, ignores the C locale, which a Qt
// program sets from the user's.
std::string Fixed(double AValue, int ADecimals) {
    char text[64];
    const auto end = std::to_chars(std::begin(text), std::end(text), AValue, std::chars_format::fixed, ADecimals).ptr;
    return std::string(text, end);
}

// For example, 1560 bytes is 1.5234 KB; two decimals give 152.34, which is cut to 152 and shown as
// "1.52 KB".
std::string Significant(std::uint64_t ABytes) {
    if (ABytes < 1024) return std::to_string(ABytes) + " bytes";
    static constexpr const char* kUnits[] = {" KB", " MB", " GB", " TB", " PB"};
    double value = static_cast<double>(ABytes) / 1024;
    std::size_t unit = 0;
    // Dividing at 1000 rather than 1024 keeps at most three whole digits; PB is the last unit,
    // whatever the value.
    while (value >= 1000 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    const int decimals = value < 10 ? 2 : value < 100 ? 1 : 0;
    const double scale = decimals == 2 ? 100 : decimals == 1 ? 10 : 1;
    // Truncating here means Fixed has nothing left to round up.
    value = static_cast<double>(static_cast<std::uint64_t>(value * scale)) / scale;
    return Fixed(value, decimals) + kUnits[unit];
}

// For example, 1536 is divided once to 1.5, Fixed gives "1.50", and dropping the trailing zero
// yields "1.5 KB". An input of 1024 is not divided and reads "1,024 bytes".
std::string Grouped(std::uint64_t ABytes, const TNumberPunctuation& APunctuation) {
    if (ABytes == 1) return "1 byte";
    if (ABytes < 1024) return std::to_string(ABytes) + " bytes";
    static constexpr const char* kUnits[] = {" bytes", " KB", " MB", " GB", " TB", " PB"};
    double value = static_cast<double>(ABytes);
    std::size_t divisions = 0;
    while (value > 1024 && divisions + 1 < std::size(kUnits)) {
        value /= 1024;
        ++divisions;
    }
    const std::string digits = Fixed(value, 2);
    const std::size_t point = digits.find('.');
    const std::string whole = digits.substr(0, point);
    std::string fraction = digits.substr(point + 1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    std::string text = GroupThousands(whole, APunctuation.GroupSeparator);
    if (!fraction.empty()) text += APunctuation.DecimalPoint + fraction;
    return text + kUnits[divisions];
}

}  // namespace

// The separator goes before each digit that has a multiple of three digits after it: "1234567"
// gets one after 1 and one after 4.
std::string GroupThousands(std::string_view ADigits, std::string_view ASeparator) {
    std::string text;
    for (std::size_t i = 0; i < ADigits.size(); ++i) {
        if (i > 0 && (ADigits.size() - i) % 3 == 0) text += ASeparator;
        text += ADigits[i];
    }
    return text;
}

std::string FormatByteSize(std::uint64_t ABytes, TByteSizeStyle AStyle, const TNumberPunctuation& APunctuation) {
    return AStyle == TByteSizeStyle::bssGrouped ? Grouped(ABytes, APunctuation) : Significant(ABytes);
}

}  // namespace lodestar
