#pragma once
// Numbers for the user, in the user's locale: byte counts ("1.5 KB") and host name counts
// ("1,234,567").

#include <cstdint>
#include <string>

class QLocale;

namespace lodestar {

// FormatByteSize's grouped style in the punctuation of ALocale (by default the user's); a
// negative count is 0.
std::string LocalByteSize(std::int64_t ABytes, const QLocale& ALocale);
std::string LocalByteSize(std::int64_t ABytes);

// The pattern "#,##0".
std::string FormatCount(std::int64_t ACount, const QLocale& ALocale);
std::string FormatCount(std::int64_t ACount);

}  // namespace lodestar
