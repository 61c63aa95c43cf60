/*
 * Splits settings text into lines and scans them in order on each lookup. The number and boolean
 * readers are the strict parsers the settings loaders use.
 */
#include "settings/KeyValueText.h"

#include <charconv>

#include "lib/base/TextUtils.h"

namespace lodestar {

TKeyValueText::TKeyValueText(std::string_view AText) : FLines(SplitTextLines(AText)) {}

std::optional<std::string> TKeyValueText::Value(std::string_view AName) const {
    for (const std::string& line : FLines) {
        const std::size_t equals = line.find('=');
        // Lines without '=' are skipped, and the first matching line wins even when its value is
        // empty. For example, "Ver=2" answers Value("ver") with "2".
        if (equals != std::string::npos &&
            EqualsIgnoringAsciiCase(std::string_view(line).substr(0, equals), AName))
            return line.substr(equals + 1);
    }
    return std::nullopt;
}

bool TKeyValueText::HasLine(std::string_view ALine) const {
    for (const std::string& line : FLines)
        if (line == ALine) return true;
    return false;
}

std::optional<int> ReadInteger(std::string_view AText) {
    // Accepts a leading '+', which from_chars does not take, but refuses "+-5".
    if (AText.starts_with('+')) {
        AText.remove_prefix(1);
        if (AText.starts_with('-')) return std::nullopt;
    }
    int value = 0;
    const char* end = AText.data() + AText.size();
    const auto [ptr, error] = std::from_chars(AText.data(), end, value);
    // Empty text, overflow beyond int, or trailing characters such as in "12a" give no value.
    if (AText.empty() || error != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::optional<bool> ReadStrictBool(std::string_view AText) {
    if (EqualsIgnoringAsciiCase(AText, "true")) return true;
    if (EqualsIgnoringAsciiCase(AText, "false")) return false;
    const auto number = ReadInteger(AText);
    if (!number) return std::nullopt;
    return *number != 0;
}

}  // namespace lodestar
