#pragma once
// A byte count as people read it, in the style of the place that shows it.

#include <cstdint>
#include <string>
#include <string_view>

namespace lodestar {

enum class TByteSizeStyle {
    // "512 bytes", "1.52 KB", "15.2 MB", "152 GB": three significant digits, truncated so that a
    // size never reads larger than it is; reports and lodestarctl.
    bssSignificant,
    // The windows': "0 bytes", "1 byte", "1023 bytes", "1,024 bytes" (divided only above 1024),
    // "1.5 KB", "2 MB", up to "PB": divided while above 1024, with at most two decimals, only
    // those that are not zero, and the thousands grouped.
    bssGrouped,
};

// The locale's punctuation, for bssGrouped; bssSignificant always writes a point.
struct TNumberPunctuation {
    std::string DecimalPoint = ".";
    std::string GroupSeparator = ",";
};

// ADigits (a whole number's) with ASeparator between each group of three: "1,234,567".
std::string GroupThousands(std::string_view ADigits, std::string_view ASeparator = ",");

// Units of 1024. The text never depends on the process's C locale.
std::string FormatByteSize(std::uint64_t ABytes, TByteSizeStyle AStyle = TByteSizeStyle::bssSignificant,
                           const TNumberPunctuation& APunctuation = {});

}  // namespace lodestar
