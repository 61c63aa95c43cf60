#include "lib/base/ByteSize.h"

#include <cstdio>

namespace lodestar {

std::string FormatByteSize(std::uint64_t ABytes) {
    if (ABytes < 1024) return std::to_string(ABytes) + " bytes";
    static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(ABytes) / 1024;
    std::size_t unit = 0;
    while (value >= 1000 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    // Truncated, not rounded, so that a size never reads larger than it is.
    const int decimals = value < 10 ? 2 : value < 100 ? 1 : 0;
    const double scale = decimals == 2 ? 100 : decimals == 1 ? 10 : 1;
    value = static_cast<double>(static_cast<std::uint64_t>(value * scale)) / scale;
    char text[32];
    std::snprintf(text, sizeof(text), "%.*f %s", decimals, value, kUnits[unit]);
    return text;
}

}  // namespace lodestar
