#pragma once
// Numbers for the user, in the user's locale: byte counts ("1.5 KB") and host name counts
// ("1,234,567").

#include <cstdint>
#include <string>

class QLocale;

namespace lodestar {

// "0 bytes", "1 byte", "1023 bytes", "1,024 bytes" (divided only above 1024), "1.5 KB", "2 MB",
// up to "PB": the value divided by 1024 while above 1024 (at most five times), with up to two
// decimals. A negative count is 0.
std::string FormatByteSize(std::int64_t ABytes, const QLocale& ALocale);
std::string FormatByteSize(std::int64_t ABytes);

// The pattern "#,##0".
std::string FormatCount(std::int64_t ACount, const QLocale& ALocale);
std::string FormatCount(std::int64_t ACount);

}  // namespace lodestar
