#pragma once
// The program's date-time value: a UTC calendar time to the millisecond that may be undefined
// (the initial state). Every updater time stamp, backup time and settings date is one of these.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/time/VellCalendar.h"
#include "lib/time/VellFormatSettings.h"

namespace lodestar {

// Days since 1899-12-30 00:00 with the time of day as the fraction (before that day the fraction
// still counts forward from midnight: -1.25 is 1899-12-29 06:00). The zero date is 1899-12-30.
using TDateTime = double;

// Which clock a calendar time or a TDateTime is read on.
enum class TVellTimeZone { tzUtc, tzLocal };

class IVellDateTime {
  public:
    virtual ~IVellDateTime() = default;

    virtual bool Undefined() const = 0;
    virtual void SetUndefined() = 0;

    // The time as a TDateTime in UTC or in local time; 0 when undefined.
    virtual TDateTime AsDateTime() const = 0;
    virtual TDateTime AsLocalDateTime() const = 0;
    // False, leaving the value unchanged, when `value` lies outside the years 1..9999.
    virtual bool SetDateTime(TDateTime value, TVellTimeZone zone) = 0;

    // The calendar fields in UTC or local time; all zero when undefined.
    virtual TVellSystemTime AsSystemTime(TVellTimeZone zone) const = 0;
    // All-zero fields make the value undefined. False, leaving the value unchanged, for fields
    // out of range (or a local time the system cannot convert).
    virtual bool SetSystemTime(const TVellSystemTime& time, TVellTimeZone zone) = 0;

    // Milliseconds since 1970-01-01 UTC, the form of file times and the clock; nothing when undefined.
    virtual std::optional<std::int64_t> AsUnixMilliseconds() const = 0;
    virtual bool SetUnixMilliseconds(std::int64_t milliseconds) = 0;

    // The current time of VellClock().
    virtual void SetNow() = 0;

    // "Sun, 06 Nov 1994 08:49:37 GMT"; empty when undefined.
    virtual std::string AsInternetTime() const = 0;
    // Reads the HTTP date forms (see InternetTime.h); false, leaving the value unchanged, on failure.
    virtual bool SetInternetTime(std::string_view text) = 0;

    // The time shown in `zone` in the form of `settings` (no time part at exactly midnight); the
    // zero date when undefined.
    virtual std::string ToString(const TVellFormatSettings& settings, TVellTimeZone zone) const = 0;
    // Reads a text in the form of `settings` as a time in `zone`; false, leaving the value
    // unchanged, when it does not read.
    virtual bool FromString(std::string_view text, const TVellFormatSettings& settings,
                            TVellTimeZone zone) = 0;

    virtual void Assign(const IVellDateTime& source) = 0;
    // -1, 0 or 1 as this time is earlier than, equal to or later than `other`, to the
    // millisecond; an undefined value counts as the zero date.
    virtual int CompareDateTime(const IVellDateTime& other) const = 0;
};

std::shared_ptr<IVellDateTime> CreateVellDateTime();  // undefined
std::shared_ptr<IVellDateTime> CreateVellDateTime(const IVellDateTime& source);
std::shared_ptr<IVellDateTime> CreateVellDateTimeNow();

// The calendar fields of a TDateTime (which carries no zone), and the reverse; nothing outside
// the years 1..9999.
std::optional<TVellSystemTime> DateTimeToSystemTime(TDateTime value);
std::optional<TDateTime> SystemTimeToDateTime(const TVellSystemTime& time);

}  // namespace lodestar
