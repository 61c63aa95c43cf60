#pragma once
// Calendar arithmetic of the proleptic Gregorian calendar, years 1 to 9999, without any time
// zone: the ground on which the date-time value, its texts and its local-time conversions stand.

#include <cstdint>
#include <optional>

namespace lodestar {

// A calendar time broken into its fields, laid out like the Windows SYSTEMTIME record.
// All fields zero stands for "no time".
struct TVellSystemTime {
    std::uint16_t Year = 0;
    std::uint16_t Month = 0;      // 1..12
    std::uint16_t DayOfWeek = 0;  // 0 = Sunday; ignored on input
    std::uint16_t Day = 0;        // 1..31
    std::uint16_t Hour = 0;
    std::uint16_t Minute = 0;
    std::uint16_t Second = 0;
    std::uint16_t Milliseconds = 0;

    bool IsZero() const;
    bool operator==(const TVellSystemTime&) const = default;
};

inline constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

// Days from 1970-01-01 to the given date (negative before it). The date must be valid.
std::int64_t DaysFromCivil(int year, int month, int day);

int DaysInMonth(int year, int month);
bool IsValidDate(int year, int month, int day);

// The fields read as a UTC time, in milliseconds since 1970-01-01; nothing when a field is out of
// range (year 1..9999, the day within its month, hour < 24, minute < 60, second < 60, ms < 1000).
std::optional<std::int64_t> SystemTimeToUnixMilliseconds(const TVellSystemTime& time);

// The inverse; nothing when the result falls outside the years 1..9999.
std::optional<TVellSystemTime> UnixMillisecondsToSystemTime(std::int64_t milliseconds);

// Two-digit years as people mean them: the year within 50 years of `currentYear`
// (the most recent past year when the plain century reading lies more than 50 years ahead).
int ExpandTwoDigitYear(int year, int currentYear);

}  // namespace lodestar
