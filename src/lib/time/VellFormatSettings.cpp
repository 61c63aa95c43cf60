/*
 * Formats a TVellSystemTime through a token format string and reads date-time text back, with both
 * directions driven by one TVellFormatSettings. AppendFormatted walks the format run by run,
 * writing one field per run of a letter, quoted text as it stands and the separators from the
 * settings. FormatDateTimeText calls it for the date and, unless the time is exactly midnight,
 * again for the time. ParseDateTimeText takes only the order of day, month and year from
 * ShortDateFormat and reads plain numbers between separators, then an optional time.
 * LocaleFormatSettings fills the settings by translating the C library's locale formats into the
 * same tokens.
 */
#include "lib/time/VellFormatSettings.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdio>

#include "lib/base/TextUtils.h"

namespace lodestar {
namespace {

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

// An empty prefix never matches, so an empty AM or PM text cannot match at every position in
// ReadTime; `pos` must not exceed text.size(), or the unsigned subtraction wraps.
bool StartsWithIgnoringCase(std::string_view text, std::size_t pos, std::string_view prefix) {
    return !prefix.empty() && text.size() - pos >= prefix.size() &&
           EqualsIgnoringAsciiCase(text.substr(pos, prefix.size()), prefix);
}

// The buffer holds up to seven digits, more than any 16-bit calendar field needs; a value wider
// than `width` is written whole.
void AppendNumber(std::string& out, unsigned value, int width) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%0*u", width, value);
    out += digits;
}

// Case is ignored, so "Mm" is one run of 2; for "dd/mm/yyyy" at position 6 the run is 4.
std::size_t RunLength(std::string_view format, std::size_t pos) {
    std::size_t end = pos;
    while (end < format.size() && Lower(format[end]) == Lower(format[pos])) ++end;
    return end - pos;
}

// One "ampm" anywhere switches every hour field to the 12-hour clock, including hours written
// before it.
bool HasAmPm(std::string_view format) {
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (StartsWithIgnoringCase(format, i, "ampm")) return true;
    }
    return false;
}

void AppendFormatted(std::string& out, std::string_view format, const TVellSystemTime& time,
                     const TVellFormatSettings& settings) {
    const bool twelveHours = HasAmPm(format);
    std::size_t pos = 0;
    while (pos < format.size()) {
        const char c = format[pos];
        // Quoted text is copied without its quotes; an unclosed quote copies the rest of the
        // format and ends the loop.
        if (c == '"') {
            const std::size_t close = format.find('"', pos + 1);
            const std::size_t end = close == std::string_view::npos ? format.size() : close;
            out += format.substr(pos + 1, end - pos - 1);
            pos = end + 1;
            continue;
        }
        // Checked before RunLength, so the "m" of "ampm" is not taken as a month.
        if (StartsWithIgnoringCase(format, pos, "ampm")) {
            out += time.Hour < 12 ? settings.TimeAMString : settings.TimePMString;
            pos += 4;
            continue;
        }
        const std::size_t run = RunLength(format, pos);
        // Runs longer than two still pad to two ("mmm" gives "03"); a single letter gives no
        // padding.
        const int width = run >= 2 ? 2 : 1;
        switch (Lower(c)) {
            case 'y':
                // "y" and "yy" give the last two digits (2024 gives "24"); three or more letters
                // give four digits.
                if (run <= 2) {
                    AppendNumber(out, time.Year % 100u, 2);
                } else {
                    AppendNumber(out, time.Year, 4);
                }
                break;
            case 'm':
                AppendNumber(out, time.Month, width);
                break;
            case 'd':
                AppendNumber(out, time.Day, width);
                break;
            case 'h': {
                unsigned hour = time.Hour;
                // With the 12-hour clock, 0 shows as 12, 13 as 1 and 12 stays 12.
                if (twelveHours) hour = hour % 12 == 0 ? 12 : hour % 12;
                AppendNumber(out, hour, width);
                break;
            }
            case 'n':
                AppendNumber(out, time.Minute, width);
                break;
            case 's':
                AppendNumber(out, time.Second, width);
                break;
            case '/':
                out.append(run, settings.DateSeparator);
                break;
            case ':':
                out.append(run, settings.TimeSeparator);
                break;
            // Any other character, including a lone 'a' that does not start "ampm", is copied once
            // for each time it repeats in the run.
            default:
                out.append(run, c);
                break;
        }
        pos += run;
    }
}

// Reads 1 to `maxDigits` digits at `pos`.
std::optional<int> ReadNumber(std::string_view text, std::size_t& pos, std::size_t maxDigits,
                              std::size_t* digitCount = nullptr) {
    const std::size_t start = pos;
    int value = 0;
    while (pos < text.size() && IsDigit(text[pos]) && pos - start < maxDigits)
        value = value * 10 + (text[pos++] - '0');
    // A digit right after `maxDigits` digits fails the read, so "123" with a limit of 2 is refused
    // instead of split into 12 and 3; on failure `pos` stays advanced and callers give up.
    if (pos == start || (pos < text.size() && IsDigit(text[pos]))) return std::nullopt;
    if (digitCount) *digitCount = pos - start;
    return value;
}

bool Expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

// The order of day, month and year in a date format, as the letters 'd', 'm' and 'y'.
std::string DateOrder(std::string_view format) {
    std::string order;
    for (char c : format) {
        const char l = Lower(c);
        if ((l == 'd' || l == 'm' || l == 'y') && order.find(l) == std::string::npos) order += l;
    }
    // Only the first occurrence of each letter counts: "dd/mm/yyyy" gives "dmy", "yyyy-mm-dd"
    // gives "ymd"; a format lacking any of the three falls back to "mdy".
    return order.size() == 3 ? order : "mdy";
}

bool ReadDate(std::string_view text, std::size_t& pos, const TVellFormatSettings& settings, int currentYear,
              TVellSystemTime& result) {
    int day = 0, month = 0, year = 0;
    const std::string order = DateOrder(settings.ShortDateFormat);
    for (std::size_t i = 0; i < 3; ++i) {
        if (i > 0 && !Expect(text, pos, settings.DateSeparator)) return false;
        std::size_t digits = 0;
        const auto value = ReadNumber(text, pos, order[i] == 'y' ? 4 : 2, &digits);
        if (!value) return false;
        if (order[i] == 'd') day = *value;
        if (order[i] == 'm') month = *value;
        // The digit count, not the value, decides the expansion: "24" goes through
        // ExpandTwoDigitYear, while "0024" stays year 24.
        if (order[i] == 'y') year = digits <= 2 ? ExpandTwoDigitYear(*value, currentYear) : *value;
    }
    // Only the date fields are written, and only after IsValidDate accepts all three, so a refused
    // date leaves `result` untouched.
    if (!IsValidDate(year, month, day)) return false;
    result.Year = static_cast<std::uint16_t>(year);
    result.Month = static_cast<std::uint16_t>(month);
    result.Day = static_cast<std::uint16_t>(day);
    return true;
}

bool ReadTime(std::string_view text, std::size_t& pos, const TVellFormatSettings& settings,
              TVellSystemTime& result) {
    const auto hour = ReadNumber(text, pos, 2);
    if (!hour || !Expect(text, pos, settings.TimeSeparator)) return false;
    const auto minute = ReadNumber(text, pos, 2);
    if (!minute) return false;
    // Seconds default to 0 when no second separator follows; a separator with no digits after it
    // fails the read.
    std::optional<int> second = 0;
    if (Expect(text, pos, settings.TimeSeparator)) second = ReadNumber(text, pos, 2);
    if (!second) return false;

    int hours = *hour;
    std::size_t afterSpace = pos;
    while (afterSpace < text.size() && IsSpace(text[afterSpace])) ++afterSpace;
    // The marker may follow the time after spaces; without a marker, `pos` stays before those
    // spaces.
    for (const std::string* marker : {&settings.TimeAMString, &settings.TimePMString}) {
        if (!StartsWithIgnoringCase(text, afterSpace, *marker)) continue;
        if (hours < 1 || hours > 12) return false;
        // 12 AM gives 0, 12 PM stays 12, 3 PM gives 15; a marker after an hour of 0 or above 12
        // fails.
        hours = hours % 12 + (marker == &settings.TimePMString ? 12 : 0);
        pos = afterSpace + marker->size();
        break;
    }
    if (hours > 23 || *minute > 59 || *second > 59) return false;
    result.Hour = static_cast<std::uint16_t>(hours);
    result.Minute = static_cast<std::uint16_t>(*minute);
    result.Second = static_cast<std::uint16_t>(*second);
    return true;
}

// Turns a C library format ("%d.%m.%Y", "%r") into the tokens above; parts it cannot show
// (names of days and months, zones) are left out.
void ConvertPosixFormat(std::string_view posix, std::string& format, char& separator, bool& twelveHours) {
    bool separatorFound = false;
    for (std::size_t i = 0; i < posix.size(); ++i) {
        const char c = posix[i];
        if (c != '%') {
            const char l = Lower(c);
            if (l >= 'a' && l <= 'z') {
                format += '"';
                format += c;
                format += '"';
            } else {
                format += c;
                if (!separatorFound && !IsSpace(c)) separator = c, separatorFound = true;
            }
            continue;
        }
        // A '%' at the very end is dropped.
        if (++i >= posix.size()) break;
        // The E and O modifiers are skipped, so "%Ey" reads as "%y"; a final "%E" falls to the
        // default case and is dropped.
        if ((posix[i] == 'E' || posix[i] == 'O') && i + 1 < posix.size()) ++i;
        switch (posix[i]) {
            case 'd':
                format += "dd";
                break;
            case 'e':
                format += "d";
                break;
            case 'm':
                format += "mm";
                break;
            case 'y':
                format += "yy";
                break;
            case 'Y':
                format += "yyyy";
                break;
            case 'H':
                format += "hh";
                break;
            case 'k':
                format += "h";
                break;
            case 'I':
                format += "hh", twelveHours = true;
                break;
            case 'l':
                format += "h", twelveHours = true;
                break;
            case 'M':
                format += "nn";
                break;
            case 'S':
                format += "ss";
                break;
            case 'p':
            case 'P':
                format += "ampm";
                break;
            case 'T':
                ConvertPosixFormat("%H:%M:%S", format, separator, twelveHours);
                break;
            case 'R':
                ConvertPosixFormat("%H:%M", format, separator, twelveHours);
                break;
            case 'r':
                ConvertPosixFormat("%I:%M:%S %p", format, separator, twelveHours);
                break;
            case 'D':
                ConvertPosixFormat("%m/%d/%y", format, separator, twelveHours);
                break;
            case 'F':
                ConvertPosixFormat("%Y-%m-%d", format, separator, twelveHours);
                break;
            case '%':
                format += '%';
                break;
            default:
                break;
        }
    }
}

}  // namespace

TVellFormatSettings LocaleFormatSettings() {
    TVellFormatSettings settings;
    // The empty locale name takes LC_TIME from the environment; when that locale cannot be made,
    // the struct's defaults are returned unchanged.
    locale_t locale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (!locale) return settings;

    bool twelveHours = false;
    settings.ShortDateFormat.clear();
    // The separators are reset to the defaults so that a locale format without any separator
    // literal still leaves one for reading.
    settings.DateSeparator = '/';
    ConvertPosixFormat(nl_langinfo_l(D_FMT, locale), settings.ShortDateFormat, settings.DateSeparator,
                       twelveHours);
    // Reset so that only a 12-hour specifier in the time format adds the " ampm" token, covering
    // formats such as "%I:%M" that carry no "%p".
    twelveHours = false;
    settings.LongTimeFormat.clear();
    settings.TimeSeparator = ':';
    ConvertPosixFormat(nl_langinfo_l(T_FMT, locale), settings.LongTimeFormat, settings.TimeSeparator,
                       twelveHours);
    if (twelveHours && !HasAmPm(settings.LongTimeFormat)) settings.LongTimeFormat += " ampm";
    settings.TimeAMString = nl_langinfo_l(AM_STR, locale);
    settings.TimePMString = nl_langinfo_l(PM_STR, locale);
    // The strings from nl_langinfo_l belong to the locale object, so they are copied into the
    // settings before it is freed.
    freelocale(locale);
    return settings;
}

std::string FormatDateTimeText(const TVellSystemTime& time, const TVellFormatSettings& settings) {
    std::string text;
    AppendFormatted(text, settings.ShortDateFormat, time, settings);
    // Milliseconds count as well: 00:00:00.500 still gets a time part, although no token shows
    // milliseconds.
    if (time.Hour != 0 || time.Minute != 0 || time.Second != 0 || time.Milliseconds != 0) {
        text += ' ';
        AppendFormatted(text, settings.LongTimeFormat, time, settings);
    }
    return text;
}

std::optional<TVellSystemTime> ParseDateTimeText(std::string_view text, const TVellFormatSettings& settings,
                                                 int currentYear) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    TVellSystemTime result;
    std::size_t pos = 0;
    if (!ReadDate(text, pos, settings, currentYear, result)) return std::nullopt;
    // After the date the text must end, or white space must follow with a complete time and
    // nothing after it: "12/31/2024T10:00" is refused.
    if (pos < text.size()) {
        if (!IsSpace(text[pos])) return std::nullopt;
        while (pos < text.size() && IsSpace(text[pos])) ++pos;
        if (!ReadTime(text, pos, settings, result) || pos != text.size()) return std::nullopt;
    }
    return result;
}

}  // namespace lodestar
