#include "lib/time/VellDateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "lib/time/VellClock.h"
#include "support/ClockTesting.h"

namespace lodestar {
namespace {

constexpr std::int64_t kHttpExample = 784111777000;  // Sun, 06 Nov 1994 08:49:37 GMT

std::int64_t Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    TVellSystemTime time{static_cast<std::uint16_t>(year),
                         static_cast<std::uint16_t>(month),
                         0,
                         static_cast<std::uint16_t>(day),
                         static_cast<std::uint16_t>(hour),
                         static_cast<std::uint16_t>(minute),
                         static_cast<std::uint16_t>(second),
                         0};
    return *SystemTimeToUnixMilliseconds(time);
}

TEST(VellDateTime, InternetTimeRoundTrips) {
    struct Case {
        std::int64_t milliseconds;
        const char* text;
    } cases[] = {
        {kHttpExample, "Sun, 06 Nov 1994 08:49:37 GMT"},
        {Utc(2024, 2, 29, 12), "Thu, 29 Feb 2024 12:00:00 GMT"},
        {Utc(1970, 1, 1), "Thu, 01 Jan 1970 00:00:00 GMT"},
        {Utc(1899, 12, 30), "Sat, 30 Dec 1899 00:00:00 GMT"},
        {Utc(1, 1, 1), "Mon, 01 Jan 0001 00:00:00 GMT"},
        {Utc(9999, 12, 31, 23, 59, 59), "Fri, 31 Dec 9999 23:59:59 GMT"},
    };
    for (const auto& c : cases) {
        auto date = CreateVellDateTime();
        ASSERT_TRUE(date->SetUnixMilliseconds(c.milliseconds + 999))
            << c.text;  // milliseconds are not written
        EXPECT_EQ(date->AsInternetTime(), c.text);
        auto back = CreateVellDateTime();
        ASSERT_TRUE(back->SetInternetTime(c.text)) << c.text;
        EXPECT_EQ(back->AsUnixMilliseconds(), c.milliseconds) << c.text;
    }
}

TEST(VellDateTime, ReadsEveryHttpDateForm) {
    const FixedClock clock(Utc(2026, 12, 13));
    struct Case {
        const char* text;
        std::int64_t milliseconds;
    } cases[] = {
        {"Sunday, 06-Nov-94 08:49:37 GMT", kHttpExample},            // RFC 850, two-digit year
        {"Sun Nov  6 08:49:37 1994", kHttpExample},                  // asctime
        {"sun, 06 nov 1994 08:49:37 gmt", kHttpExample},             // any letter case
        {"  06 Nov 1994 08:49:37 UTC ", kHttpExample},               // no week day
        {"Sun, 06 Nov 1994 08:49:37", kHttpExample},                 // no zone: GMT
        {"Sun, 06 Nov 1994 14:19:37 +0530", kHttpExample},           // a zone east of GMT
        {"Sun, 06 Nov 1994 00:49:37 -0800", kHttpExample},           // and one west of it
        {"Sun, 06 Nov 1994 08:49 GMT", kHttpExample - 37000},        // no seconds
        {"Tue, 01-Jan-30 00:00:00 GMT", Utc(2030, 1, 1)},            // within 50 years ahead
        {"Wed, 01 January 2025 10:00:00 GMT", Utc(2025, 1, 1, 10)},  // a full month name
    };
    for (const auto& c : cases) {
        auto date = CreateVellDateTime();
        ASSERT_TRUE(date->SetInternetTime(c.text)) << c.text;
        EXPECT_EQ(date->AsUnixMilliseconds(), c.milliseconds) << c.text;
    }
}

TEST(VellDateTime, RefusesTextsThatAreNoHttpDate) {
    for (const char* text : {
             "", "   ", "yesterday", "Sun, 31 Nov 1994 08:49:37 GMT", "Sun, 29 Feb 2023 08:49:37 GMT",
             "Sun, 06 Foo 1994 08:49:37 GMT", "Sun, 06 Nov 1994 24:00:00 GMT",
             "Sun, 06 Nov 1994 08:60:00 GMT", "Sun, 06 Nov 1994 GMT", "Sun, 06 Nov 08:49:37 GMT",
             "Sun, 06 Nov 1994 08:49:37 GMT later", "Sun, 06 Nov 1994 08:49:37 PST",
             "Sun, 06 Nov 1994 08:49:37 +05", "Sun, 06 Nov 19945 08:49:37 GMT",
             "Sun, 06 Nov 1994 08:49:37:12 GMT", "Sun, 06 Nov 1994 08:49:37 GMT GMT",
             "Sun; 06 Nov 1994 08:49:37",
             "Fri, 31 Dec 9999 23:59:59 -0100",  // past the last representable day
         }) {
        auto date = CreateVellDateTime();
        ASSERT_TRUE(date->SetUnixMilliseconds(kHttpExample));
        EXPECT_FALSE(date->SetInternetTime(text)) << text;
        EXPECT_EQ(date->AsUnixMilliseconds(), kHttpExample) << "a failed read changed the value: " << text;
    }
}

TEST(VellDateTime, UndefinedValue) {
    const TVellFormatSettings dashes{"dd/mm/yyyy", '-', "hh:nn:ss", ':'};
    auto date = CreateVellDateTime();
    EXPECT_TRUE(date->Undefined());
    EXPECT_EQ(date->AsDateTime(), 0);
    EXPECT_EQ(date->AsLocalDateTime(), 0);
    EXPECT_EQ(date->AsInternetTime(), "");
    EXPECT_TRUE(date->AsSystemTime(TVellTimeZone::tzLocal).IsZero());
    EXPECT_FALSE(date->AsUnixMilliseconds());
    EXPECT_EQ(date->ToString(dashes, TVellTimeZone::tzUtc), "30-12-1899");

    auto zeroDate = CreateVellDateTime();
    ASSERT_TRUE(zeroDate->SetDateTime(0, TVellTimeZone::tzUtc));
    EXPECT_FALSE(zeroDate->Undefined());
    EXPECT_EQ(date->CompareDateTime(*zeroDate), 0);  // undefined counts as the zero date
    EXPECT_EQ(zeroDate->CompareDateTime(*CreateVellDateTime()), 0);

    ASSERT_TRUE(zeroDate->SetUnixMilliseconds(kHttpExample));
    EXPECT_EQ(date->CompareDateTime(*zeroDate), -1);
    EXPECT_EQ(zeroDate->CompareDateTime(*date), 1);
    zeroDate->Assign(*date);
    EXPECT_TRUE(zeroDate->Undefined());

    auto copy = CreateVellDateTime(*CreateVellDateTime());
    EXPECT_TRUE(copy->Undefined());
    ASSERT_TRUE(copy->SetUnixMilliseconds(kHttpExample));
    EXPECT_TRUE(copy->SetSystemTime(TVellSystemTime{}, TVellTimeZone::tzUtc));  // all zero: undefined again
    EXPECT_TRUE(copy->Undefined());
}

TEST(VellDateTime, DelphiStyleDayNumbers) {
    struct Case {
        TDateTime value;
        TVellSystemTime time;
    } cases[] = {
        {0, {1899, 12, 6, 30, 0, 0, 0, 0}},        {2.5, {1900, 1, 1, 1, 12, 0, 0, 0}},
        {-1.25, {1899, 12, 5, 29, 6, 0, 0, 0}},  // before the zero date the fraction still counts forward
        {45000.75, {2023, 3, 3, 15, 18, 0, 0, 0}}, {-693593, {1, 1, 1, 1, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateTimeToSystemTime(c.value), c.time) << c.value;
        EXPECT_DOUBLE_EQ(*SystemTimeToDateTime(c.time), c.value);
    }
    EXPECT_FALSE(DateTimeToSystemTime(-693594));  // the day before 0001-01-01
    EXPECT_FALSE(DateTimeToSystemTime(std::nan("")));
    EXPECT_FALSE(SystemTimeToDateTime({2023, 2, 0, 29, 0, 0, 0, 0}));

    auto date = CreateVellDateTime();
    ASSERT_TRUE(date->SetInternetTime("Wed, 15 Mar 2023 18:00:00 GMT"));
    EXPECT_DOUBLE_EQ(date->AsDateTime(), 45000.75);
    EXPECT_FALSE(date->SetDateTime(1e9, TVellTimeZone::tzUtc));
    EXPECT_DOUBLE_EQ(date->AsDateTime(), 45000.75);

    // Stamps that differ by less than a millisecond of a day number compare equal after the round trip.
    auto later = CreateVellDateTime();
    ASSERT_TRUE(later->SetDateTime(45000.75 + 1.0 / 86400, TVellTimeZone::tzUtc));
    EXPECT_EQ(later->AsUnixMilliseconds(), *date->AsUnixMilliseconds() + 1000);
}

TEST(VellDateTime, LocalTimeWithHalfHourOffsets) {
    {
        const TimeZone india("IST-5:30");
        auto date = CreateVellDateTime();
        ASSERT_TRUE(date->SetUnixMilliseconds(Utc(2024, 1, 15, 20) + 250));
        EXPECT_EQ(date->AsSystemTime(TVellTimeZone::tzLocal),
                  (TVellSystemTime{2024, 1, 2, 16, 1, 30, 0, 250}));
        EXPECT_NEAR(date->AsLocalDateTime() - date->AsDateTime(), 5.5 / 24, 1e-9);

        auto back = CreateVellDateTime();
        ASSERT_TRUE(back->SetSystemTime({2024, 1, 0, 16, 1, 30, 0, 250}, TVellTimeZone::tzLocal));
        EXPECT_EQ(back->CompareDateTime(*date), 0);
        ASSERT_TRUE(back->SetDateTime(date->AsLocalDateTime(), TVellTimeZone::tzLocal));
        EXPECT_EQ(back->AsUnixMilliseconds(), date->AsUnixMilliseconds());
    }
    {
        // Adelaide keeps daylight saving time from October to April: +10:30 in January, +9:30 in July.
        const TimeZone adelaide("ACST-9:30ACDT,M10.1.0,M4.1.0/3");
        auto date = CreateVellDateTime();
        ASSERT_TRUE(date->SetUnixMilliseconds(Utc(2024, 1, 15, 20)));
        EXPECT_EQ(date->AsSystemTime(TVellTimeZone::tzLocal), (TVellSystemTime{2024, 1, 2, 16, 6, 30, 0, 0}));
        ASSERT_TRUE(date->SetUnixMilliseconds(Utc(2024, 7, 15, 20)));
        EXPECT_EQ(date->AsSystemTime(TVellTimeZone::tzLocal), (TVellSystemTime{2024, 7, 2, 16, 5, 30, 0, 0}));

        const TVellFormatSettings dashes{"dd/mm/yyyy", '-', "hh:nn:ss", ':'};
        EXPECT_EQ(date->ToString(dashes, TVellTimeZone::tzLocal), "16-07-2024 05:30:00");
        EXPECT_EQ(date->ToString(dashes, TVellTimeZone::tzUtc), "15-07-2024 20:00:00");
        ASSERT_TRUE(date->FromString("16-01-2024 06:30:00", dashes, TVellTimeZone::tzLocal));
        EXPECT_EQ(date->AsUnixMilliseconds(), Utc(2024, 1, 15, 20));
    }
}

TEST(VellDateTime, TextsInAGivenForm) {
    const FixedClock clock(Utc(2026, 12, 13));
    const TVellFormatSettings dayFirst{"dd/mm/yyyy", '-', "hh:nn:ss", ':'};
    const TVellFormatSettings yearFirst{"yyyy/mm/dd", '-', "hh:nn:ss", ':'};
    const TVellFormatSettings american{"m/d/yy", '/', "h:nn:ss ampm", ':'};

    auto date = CreateVellDateTime();
    ASSERT_TRUE(date->SetUnixMilliseconds(Utc(2026, 3, 5)));
    EXPECT_EQ(date->ToString(dayFirst, TVellTimeZone::tzUtc), "05-03-2026");  // no time at midnight
    ASSERT_TRUE(date->SetUnixMilliseconds(Utc(2026, 3, 5, 14, 7, 9)));
    EXPECT_EQ(date->ToString(dayFirst, TVellTimeZone::tzUtc), "05-03-2026 14:07:09");
    EXPECT_EQ(date->ToString(yearFirst, TVellTimeZone::tzUtc), "2026-03-05 14:07:09");
    EXPECT_EQ(date->ToString(american, TVellTimeZone::tzUtc), "3/5/26 2:07:09 PM");

    struct Case {
        const char* text;
        const TVellFormatSettings& settings;
        std::int64_t milliseconds;
    } cases[] = {
        {"05-03-2026", dayFirst, Utc(2026, 3, 5)},
        {" 5-3-2026  14:07 ", dayFirst, Utc(2026, 3, 5, 14, 7)},
        {"2026-03-05 14:07:09", yearFirst, Utc(2026, 3, 5, 14, 7, 9)},
        {"3/5/26 2:07:09 pm", american, Utc(2026, 3, 5, 14, 7, 9)},
        {"3/5/26 12:00:00 AM", american, Utc(2026, 3, 5)},
        {"3/5/80 12:00:00 PM", american, Utc(1980, 3, 5, 12)},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(date->FromString(c.text, c.settings, TVellTimeZone::tzUtc)) << c.text;
        EXPECT_EQ(date->AsUnixMilliseconds(), c.milliseconds) << c.text;
    }
    for (const char* text : {"", "31-02-2026", "05/03/2026", "05-03-2026 24:00:00", "05-03-2026x",
                             "05-03-2026 14", "05-03-2026 1:2:3:4", "2026-03-05", "05-03-2026 13:00 PM"}) {
        EXPECT_FALSE(date->FromString(text, dayFirst, TVellTimeZone::tzUtc)) << text;
    }
    EXPECT_FALSE(date->FromString("3/5/26 13:00:00 PM", american, TVellTimeZone::tzUtc));
    EXPECT_EQ(date->AsUnixMilliseconds(), Utc(1980, 3, 5, 12));
}

TEST(VellDateTime, TheClockGivesNow) {
    const FixedClock clock(kHttpExample + 5);
    EXPECT_EQ(CreateVellDateTimeNow()->AsUnixMilliseconds(), kHttpExample + 5);
    auto date = CreateVellDateTime();
    date->SetNow();
    EXPECT_EQ(date->AsInternetTime(), "Sun, 06 Nov 1994 08:49:37 GMT");
    // Two-digit years are read around the clock's year: 94 is 1994, 30 is 2030 in 1994 as well.
    ASSERT_TRUE(date->SetInternetTime("Tue, 01-Jan-30 00:00:00 GMT"));
    EXPECT_EQ(date->AsUnixMilliseconds(), Utc(2030, 1, 1));
    ASSERT_TRUE(date->SetInternetTime("Sat, 01-Jan-50 00:00:00 GMT"));
    EXPECT_EQ(date->AsUnixMilliseconds(), Utc(1950, 1, 1));
}

TEST(VellDateTime, LocaleFormOfTheCLocale) {
    const char* previous = std::getenv("LC_ALL");
    const std::string saved = previous ? previous : "";
    setenv("LC_ALL", "C", 1);
    const TVellFormatSettings settings = LocaleFormatSettings();
    if (previous) {
        setenv("LC_ALL", saved.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
    EXPECT_EQ(settings.ShortDateFormat, "mm/dd/yy");
    EXPECT_EQ(settings.DateSeparator, '/');
    EXPECT_EQ(settings.LongTimeFormat, "hh:nn:ss");
    EXPECT_EQ(settings.TimeSeparator, ':');
}

}  // namespace
}  // namespace lodestar
