/*
 * Converts between proleptic Gregorian dates and day counts from 1970-01-01 by era arithmetic, and
 * builds the millisecond conversions and validity checks on top of it.
 * SystemTimeToUnixMilliseconds validates the fields before calling DaysFromCivil.
 * UnixMillisecondsToSystemTime range-checks the day count before the inverse formula, so neither
 * formula meets a date outside years 1..9999.
 */
#include "lib/time/VellCalendar.h"

namespace lodestar {
namespace {

constexpr std::int64_t kFirstDay = -719162;  // 0001-01-01
constexpr std::int64_t kLastDay = 2932896;   // 9999-12-31

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    // Rounds toward minus infinity. C++ division truncates, so one is subtracted when a remainder
    // is left and the signs differ: FloorDiv(-1, 1000) is -1, not 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

bool TVellSystemTime::IsZero() const {
    return *this == TVellSystemTime{};
}

// The era-based day count of the civil calendar: exact for every year, with no table.
std::int64_t DaysFromCivil(int year, int month, int day) {
    // Years are counted from March, so the leap day falls last, and each 400-year era holds 146097
    // days. For 1970-01-01: y = 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 4
    // * 146097 + 135080 - 719468 = 0.
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = FloorDiv(y, 400);
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && IsLeapYear(year)) return 29;
    return kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

std::optional<std::int64_t> SystemTimeToUnixMilliseconds(const TVellSystemTime& time) {
    if (!IsValidDate(time.Year, time.Month, time.Day) || time.Hour > 23 || time.Minute > 59 ||
        time.Second > 59 || time.Milliseconds > 999) {
        return std::nullopt;
    }
    const std::int64_t timeOfDay =
        ((time.Hour * 60 + time.Minute) * 60 + time.Second) * std::int64_t{1000} + time.Milliseconds;
    return DaysFromCivil(time.Year, time.Month, time.Day) * kMillisecondsPerDay + timeOfDay;
}

std::optional<TVellSystemTime> UnixMillisecondsToSystemTime(std::int64_t milliseconds) {
    const std::int64_t days = FloorDiv(milliseconds, kMillisecondsPerDay);
    if (days < kFirstDay || days > kLastDay) return std::nullopt;
    // This is never negative, because days was rounded down.
    std::int64_t timeOfDay = milliseconds - days * kMillisecondsPerDay;

    const std::int64_t z = days + 719468;
    const std::int64_t era = FloorDiv(z, 146097);
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;

    TVellSystemTime result;
    result.Year = static_cast<std::uint16_t>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    result.Month = static_cast<std::uint16_t>(month);
    result.Day = static_cast<std::uint16_t>(dayOfYear - (153 * mp + 2) / 5 + 1);
    // % of a negative count is negative in C++; adding 11 keeps the sum positive before the second
    // %.
    result.DayOfWeek = static_cast<std::uint16_t>((days % 7 + 11) % 7);  // 1970-01-01 was a Thursday
    result.Milliseconds = static_cast<std::uint16_t>(timeOfDay % 1000);
    timeOfDay /= 1000;
    result.Second = static_cast<std::uint16_t>(timeOfDay % 60);
    timeOfDay /= 60;
    result.Minute = static_cast<std::uint16_t>(timeOfDay % 60);
    result.Hour = static_cast<std::uint16_t>(timeOfDay / 60);
    return result;
}

int ExpandTwoDigitYear(int year, int currentYear) {
    // With (94, 2025) this first gives 2094, more than 50 years ahead, so the result is 1994; (30,
    // 2025) stays 2030.
    int expanded = currentYear / 100 * 100 + year;
    if (expanded > currentYear + 50) expanded -= 100;
    if (expanded <= currentYear - 50) expanded += 100;
    return expanded;
}

}  // namespace lodestar
