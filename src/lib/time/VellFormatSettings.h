#pragma once
// Date and time texts in a configurable form: the user's locale form, or a fixed one that a file
// format prescribes ("dd/mm/yyyy" with "-" as separator, for example).

#include <optional>
#include <string>
#include <string_view>

#include "lib/time/VellCalendar.h"

namespace lodestar {

// Format strings use these tokens (letters in any case): "d"/"dd" day, "m"/"mm" month, "yy"/"yyyy"
// year, "h"/"hh" hour, "n"/"nn" minute, "s"/"ss" second, "ampm" (12-hour clock with the AM/PM
// texts). "/" stands for DateSeparator and ":" for TimeSeparator; any other character is literal.
struct TVellFormatSettings {
    std::string ShortDateFormat = "mm/dd/yyyy";
    char DateSeparator = '/';
    std::string LongTimeFormat = "hh:nn:ss";
    char TimeSeparator = ':';
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
};

// The user's form, from the LC_TIME locale of the environment (LC_ALL, LC_TIME, LANG); the
// defaults above when that locale is not installed.
TVellFormatSettings LocaleFormatSettings();

// The date, then a space and the time unless the time is exactly midnight.
std::string FormatDateTimeText(const TVellSystemTime& time, const TVellFormatSettings& settings);

// Reads a date in the order of ShortDateFormat (day, month and year separated by DateSeparator,
// two-digit years relative to `currentYear`), optionally followed by a time (hours, minutes and
// optional seconds separated by TimeSeparator, optionally followed by the AM or PM text).
// Surrounding white space is ignored; anything else makes the text unreadable.
std::optional<TVellSystemTime> ParseDateTimeText(std::string_view text, const TVellFormatSettings& settings,
                                                 int currentYear);

}  // namespace lodestar
