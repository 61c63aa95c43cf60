/*
 * Implements the date-time value, which holds one UTC instant as Unix milliseconds plus a defined
 * flag. TDateTime values (days since 1899-12-30, with the time as a fraction) and calendar fields
 * meet through field milliseconds: the fields read as if they were UTC and converted by the
 * calendar functions. Local time goes through localtime_r and mktime, so it follows the process
 * time zone. Only SetUnixMilliseconds makes the value defined, after its range check.
 */
#include "lib/time/VellDateTime.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>

#include "lib/time/InternetTime.h"
#include "lib/time/VellClock.h"

namespace lodestar {
namespace {

// 1899-12-30, the zero date, in days since 1970-01-01.
constexpr std::int64_t kZeroDateDays = -25569;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// A TDateTime as the milliseconds of its calendar fields read as UTC.
std::optional<std::int64_t> DateTimeToFieldMilliseconds(TDateTime value) {
    // The bound keeps the cast and the multiplication within int64; the exact years 1..9999 are
    // checked afterwards. The fraction counts forward from its day even for negative values: -1.25
    // is day -1 plus 6 hours, which is 1899-12-29 06:00.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6) return std::nullopt;
    const double days = std::trunc(value);
    const auto timeOfDay = std::llround(std::fabs(value - days) * static_cast<double>(kMillisecondsPerDay));
    const std::int64_t milliseconds =
        (kZeroDateDays + static_cast<std::int64_t>(days)) * kMillisecondsPerDay + timeOfDay;
    if (!UnixMillisecondsToSystemTime(milliseconds)) return std::nullopt;
    return milliseconds;
}

TDateTime FieldMillisecondsToDateTime(std::int64_t milliseconds) {
    const std::int64_t days = FloorDiv(milliseconds, kMillisecondsPerDay);
    const double fraction = static_cast<double>(milliseconds - days * kMillisecondsPerDay) /
                            static_cast<double>(kMillisecondsPerDay);
    const auto dayCount = static_cast<double>(days - kZeroDateDays);
    // The inverse keeps that rule: 1899-12-29 06:00 has dayCount -1 and fraction 0.25, which gives
    // -1.25.
    return dayCount >= 0 ? dayCount + fraction : dayCount - fraction;
}

std::optional<TVellSystemTime> UtcToLocal(std::int64_t milliseconds) {
    // Rounding down keeps the millisecond part between 0 and 999 for times before 1970.
    const std::int64_t seconds = FloorDiv(milliseconds, 1000);
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&time, &local)) return std::nullopt;
    // A leap second (tm_sec 60) is held at 59.
    const TVellSystemTime fields{static_cast<std::uint16_t>(local.tm_year + 1900),
                                 static_cast<std::uint16_t>(local.tm_mon + 1),
                                 static_cast<std::uint16_t>(local.tm_wday),
                                 static_cast<std::uint16_t>(local.tm_mday),
                                 static_cast<std::uint16_t>(local.tm_hour),
                                 static_cast<std::uint16_t>(local.tm_min),
                                 static_cast<std::uint16_t>(std::min(local.tm_sec, 59)),
                                 static_cast<std::uint16_t>(milliseconds - seconds * 1000)};
    // A year outside 1..9999 is refused here rather than wrapped by the 16-bit cast.
    if (local.tm_year + 1900 < 1 || local.tm_year + 1900 > 9999) return std::nullopt;
    return fields;
}

std::optional<std::int64_t> LocalToUtc(const TVellSystemTime& fields) {
    if (!SystemTimeToUnixMilliseconds(fields)) return std::nullopt;
    std::tm local{};
    local.tm_year = fields.Year - 1900;
    local.tm_mon = fields.Month - 1;
    local.tm_mday = fields.Day;
    local.tm_hour = fields.Hour;
    local.tm_min = fields.Minute;
    local.tm_sec = fields.Second;
    local.tm_isdst = -1;  // let the zone rules decide
    errno = 0;
    const std::time_t time = std::mktime(&local);
    // mktime also returns -1 for one second before 1970, so only errno marks a failure.
    if (time == static_cast<std::time_t>(-1) && errno != 0) return std::nullopt;
    // The milliseconds are added after mktime, which works in whole seconds.
    return static_cast<std::int64_t>(time) * 1000 + fields.Milliseconds;
}

int CurrentUtcYear() {
    const auto now = UnixMillisecondsToSystemTime(VellClock()->NowUnixMilliseconds());
    // This year is used to expand two-digit years; it is 2000 when the clock reading lies outside
    // years 1..9999.
    return now ? now->Year : 2000;
}

class TVellDateTime final : public IVellDateTime {
  public:
    bool Undefined() const override { return !FDefined; }
    void SetUndefined() override {
        FDefined = false;
        FMilliseconds = 0;
    }

    TDateTime AsDateTime() const override {
        return FDefined ? FieldMillisecondsToDateTime(FMilliseconds) : 0;
    }

    TDateTime AsLocalDateTime() const override {
        if (!FDefined) return 0;
        const auto local = UtcToLocal(FMilliseconds);
        // The local fields are read back as UTC field milliseconds, so the TDateTime shows local
        // wall time.
        return local ? FieldMillisecondsToDateTime(*SystemTimeToUnixMilliseconds(*local)) : 0;
    }

    bool SetDateTime(TDateTime value, TVellTimeZone zone) override {
        const auto fields = DateTimeToFieldMilliseconds(value);
        if (!fields) return false;
        if (zone == TVellTimeZone::tzUtc) return SetUnixMilliseconds(*fields);
        // The field milliseconds already passed the range check in DateTimeToFieldMilliseconds, so
        // this conversion yields fields, which are then read as local time.
        return SetSystemTime(*UnixMillisecondsToSystemTime(*fields), zone);
    }

    TVellSystemTime AsSystemTime(TVellTimeZone zone) const override {
        if (!FDefined) return {};
        const auto fields = zone == TVellTimeZone::tzUtc ? UnixMillisecondsToSystemTime(FMilliseconds)
                                                         : UtcToLocal(FMilliseconds);
        return fields.value_or(TVellSystemTime{});
    }

    bool SetSystemTime(const TVellSystemTime& time, TVellTimeZone zone) override {
        // All-zero fields mean no time: the value becomes undefined and the call succeeds.
        if (time.IsZero()) {
            SetUndefined();
            return true;
        }
        const auto milliseconds =
            zone == TVellTimeZone::tzUtc ? SystemTimeToUnixMilliseconds(time) : LocalToUtc(time);
        return milliseconds && SetUnixMilliseconds(*milliseconds);
    }

    std::optional<std::int64_t> AsUnixMilliseconds() const override {
        return FDefined ? std::optional(FMilliseconds) : std::nullopt;
    }

    bool SetUnixMilliseconds(std::int64_t milliseconds) override {
        // An out-of-range time is refused and leaves the value as it was.
        if (!UnixMillisecondsToSystemTime(milliseconds)) return false;
        FMilliseconds = milliseconds;
        FDefined = true;
        return true;
    }

    void SetNow() override { SetUnixMilliseconds(VellClock()->NowUnixMilliseconds()); }

    std::string AsInternetTime() const override { return FDefined ? FormatInternetTime(FMilliseconds) : ""; }

    bool SetInternetTime(std::string_view text) override {
        const auto milliseconds = ParseInternetTime(text, CurrentUtcYear());
        return milliseconds && SetUnixMilliseconds(*milliseconds);
    }

    std::string ToString(const TVellFormatSettings& settings, TVellTimeZone zone) const override {
        // An undefined value prints as the zero date 1899-12-30, a Saturday (DayOfWeek 6).
        const TVellSystemTime zeroDate{1899, 12, 6, 30, 0, 0, 0, 0};
        return FormatDateTimeText(FDefined ? AsSystemTime(zone) : zeroDate, settings);
    }

    bool FromString(std::string_view text, const TVellFormatSettings& settings, TVellTimeZone zone) override {
        // Two-digit years are read relative to the current UTC year.
        const auto fields = ParseDateTimeText(text, settings, CurrentUtcYear());
        return fields && SetSystemTime(*fields, zone);
    }

    void Assign(const IVellDateTime& source) override {
        const auto milliseconds = source.AsUnixMilliseconds();
        // An undefined source makes this value undefined too.
        if (milliseconds) {
            SetUnixMilliseconds(*milliseconds);
        } else {
            SetUndefined();
        }
    }

    int CompareDateTime(const IVellDateTime& other) const override {
        // An undefined value on either side compares as 1899-12-30 00:00 UTC, so it equals a value
        // set to that instant.
        constexpr std::int64_t kZeroDate = kZeroDateDays * kMillisecondsPerDay;
        const std::int64_t mine = FDefined ? FMilliseconds : kZeroDate;
        const std::int64_t theirs = other.AsUnixMilliseconds().value_or(kZeroDate);
        return mine < theirs ? -1 : (mine > theirs ? 1 : 0);
    }

  private:
    // This is meaningful only while FDefined is set; SetUndefined resets it to 0.
    std::int64_t FMilliseconds = 0;
    bool FDefined = false;
};

}  // namespace

// A new value starts undefined.
std::shared_ptr<IVellDateTime> CreateVellDateTime() {
    return std::make_shared<TVellDateTime>();
}

std::shared_ptr<IVellDateTime> CreateVellDateTime(const IVellDateTime& source) {
    auto result = CreateVellDateTime();
    result->Assign(source);
    return result;
}

std::shared_ptr<IVellDateTime> CreateVellDateTimeNow() {
    auto result = CreateVellDateTime();
    result->SetNow();
    return result;
}

// These two convert between TDateTime and fields without any time zone; both give nothing outside
// years 1..9999.
std::optional<TVellSystemTime> DateTimeToSystemTime(TDateTime value) {
    const auto milliseconds = DateTimeToFieldMilliseconds(value);
    return milliseconds ? UnixMillisecondsToSystemTime(*milliseconds) : std::nullopt;
}

std::optional<TDateTime> SystemTimeToDateTime(const TVellSystemTime& time) {
    const auto milliseconds = SystemTimeToUnixMilliseconds(time);
    return milliseconds ? std::optional(FieldMillisecondsToDateTime(*milliseconds)) : std::nullopt;
}

}  // namespace lodestar
