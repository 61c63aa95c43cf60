#pragma once
// The date texts of HTTP (RFC 1123 and the two older forms HTTP readers must accept), always with
// English day and month names, whatever the user's locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lodestar {

// "Sun, 06 Nov 1994 08:49:37 GMT" for the given UTC time (milliseconds are dropped); empty when
// the time lies outside the years 1..9999.
std::string FormatInternetTime(std::int64_t unixMilliseconds);

// Reads "Sun, 06 Nov 1994 08:49:37 GMT", the RFC 850 form "Sunday, 06-Nov-94 08:49:37 GMT" and the
// asctime form "Sun Nov  6 08:49:37 1994". Names are matched ignoring case; the week day is
// optional; a missing zone means GMT, and a numeric zone ("+0530") is taken into account.
// Two-digit years are read relative to `currentYear`. Nothing when the text is not such a date.
std::optional<std::int64_t> ParseInternetTime(std::string_view text, int currentYear);

}  // namespace lodestar
