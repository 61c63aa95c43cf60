#pragma once
// The number texts of the JSON documents: read and written with '.' as the decimal point
// whatever the user's locale, so that a document reads back the same on every machine.

#include <optional>
#include <string>
#include <string_view>

namespace lodestar {

// The general format with up to 15 significant digits: no trailing zeros, a point only when
// needed, fixed notation from 0.00001 up to 15 digits before the point, otherwise the digits,
// "E" and the exponent ("1E20", "1.5E-7"). Not-a-number and the infinities give "NAN", "INF"
// and "-INF".
std::string FormatJsonNumber(long double value);

// An optional '-' and decimal digits, or a decimal literal with '.' as the point and an optional
// exponent ('E' or 'e', optional sign, digits), taken whole. Nothing for any other text and for
// a magnitude too large for the extended range; a magnitude too small for it gives 0.
std::optional<long double> ParseJsonNumber(std::string_view text);

}  // namespace lodestar
