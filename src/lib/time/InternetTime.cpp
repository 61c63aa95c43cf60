/*
 * Formats and parses the HTTP date texts. Parsing has two stages: Tokenize cuts the text into
 * words, signed offsets and runs of digits and colons. Each token in turn then goes to TakeWord or
 * TakeNumber, which fill one TParsedParts and refuse a token whose slot is taken or whose place is
 * wrong. ParseInternetTime then needs the day, month, year and time, expands a two-digit year and
 * subtracts any zone offset to reach Unix milliseconds. Formatting runs the other way through
 * UnixMillisecondsToSystemTime and the same name tables.
 */
#include "lib/time/InternetTime.h"

#include <array>
#include <cstdio>
#include <vector>

#include "lib/base/TextUtils.h"
#include "lib/time/VellCalendar.h"

namespace lodestar {
namespace {

// Index 0 is Sunday, matching TVellSystemTime::DayOfWeek.
constexpr std::array<std::string_view, 7> kDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths = {"January",   "February", "March",    "April",
                                                      "May",       "June",     "July",     "August",
                                                      "September", "October",  "November", "December"};

// The index of the name that `word` spells in full or by its first three letters, or -1.
template <std::size_t N>
int FindName(const std::array<std::string_view, N>& names, std::string_view word) {
    for (std::size_t i = 0; i < N; ++i) {
        // The word must equal the full name or its first three letters, ignoring case: "nov"
        // matches, while "Novem" matches nothing.
        if (EqualsIgnoringAsciiCase(word, names[i]) || EqualsIgnoringAsciiCase(word, names[i].substr(0, 3))) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == ',';
}

std::optional<int> ReadNumber(std::string_view digits) {
    // Four digits at most keep the value within 9999.
    if (digits.empty() || digits.size() > 4) return std::nullopt;
    int value = 0;
    for (char c : digits) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Splits the text into words, numbers (a sign only where a token starts after a separator: a zone
// offset), and times (digits and colons). A dash between tokens separates them, as in "06-Nov-94".
std::optional<std::vector<std::string_view>> Tokenize(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (IsSeparator(c)) {
            ++pos;
            continue;
        }
        // A dash straight after a token only separates, as in "06-Nov-94"; after a space, tab or
        // comma, or at the start, it may open an offset.
        const bool afterSeparator = pos == 0 || IsSeparator(text[pos - 1]);
        if (c == '-' && !afterSeparator) {
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        // The sign joins the token only before a digit; a lone sign, like any character that is
        // neither a letter nor a digit, fails the whole text.
        if ((c == '+' || c == '-') && pos + 1 < text.size() && IsDigit(text[pos + 1])) {
            ++pos;
        }
        if (pos < text.size() && IsLetter(text[pos])) {
            while (pos < text.size() && IsLetter(text[pos])) ++pos;
        } else if (pos < text.size() && IsDigit(text[pos])) {
            while (pos < text.size() && (IsDigit(text[pos]) || text[pos] == ':')) ++pos;
        } else {
            return std::nullopt;
        }
        tokens.push_back(text.substr(start, pos - start));
    }
    return tokens;
}

struct TParsedParts {
    std::optional<int> day, month, year, offsetMinutes;
    std::optional<std::int64_t> timeOfDay;
    bool weekDay = false;
    bool twoDigitYear = false;
};

// "08:49:37" gives ((8 * 60 + 49) * 60 + 37) * 1000 = 31777000 ms since midnight, and "8:49" means
// zero seconds. An empty piece, as in "08:", fails, and the count check refuses a fourth piece
// before it is stored.
std::optional<std::int64_t> ReadTimeOfDay(std::string_view token) {
    int parts[3] = {0, 0, 0};
    int count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = token.find(':', start);
        const std::string_view piece =
            token.substr(start, colon == std::string_view::npos ? colon : colon - start);
        const auto value = piece.size() <= 2 ? ReadNumber(piece) : std::nullopt;
        if (!value || count == 3) return std::nullopt;
        parts[count++] = *value;
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (count < 2 || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
    return ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * std::int64_t{1000};
}

bool TakeWord(std::string_view word, TParsedParts& parts) {
    // A week-day name counts once, and only before the day and month; a repeated one falls through
    // to refusal.
    if (!parts.weekDay && !parts.day && !parts.month && FindName(kDays, word) >= 0) {
        parts.weekDay = true;
        return true;
    }
    if (!parts.month && word.size() >= 3) {
        const int month = FindName(kMonths, word);
        if (month >= 0) {
            parts.month = month + 1;
            return true;
        }
    }
    const bool isZone = EqualsIgnoringAsciiCase(word, "GMT") || EqualsIgnoringAsciiCase(word, "UTC") ||
                        EqualsIgnoringAsciiCase(word, "UT") || EqualsIgnoringAsciiCase(word, "Z");
    // Zone names count only after the time and before any numeric offset.
    if (isZone && parts.timeOfDay && !parts.offsetMinutes) {
        parts.offsetMinutes = 0;
        return true;
    }
    return false;
}

bool TakeNumber(std::string_view token, TParsedParts& parts) {
    if (token.front() == '+' || token.front() == '-') {
        // The token must be exactly a sign and four digits, and must come after the time: "+0530"
        // reads as 530, so 5 * 60 + 30 = 330 minutes.
        const auto value = token.size() == 5 ? ReadNumber(token.substr(1)) : std::nullopt;
        if (!value || !parts.timeOfDay || parts.offsetMinutes || *value % 100 > 59) return false;
        const int minutes = *value / 100 * 60 + *value % 100;
        parts.offsetMinutes = token.front() == '-' ? -minutes : minutes;
        return true;
    }
    if (token.find(':') != std::string_view::npos) {
        if (parts.timeOfDay) return false;
        parts.timeOfDay = ReadTimeOfDay(token);
        return parts.timeOfDay.has_value();
    }
    const auto value = ReadNumber(token);
    if (!value) return false;
    // Plain numbers fill the day first (one or two digits), then the year (two or four digits). In
    // the asctime form, 6 is the day and 1994 the year; a three-digit number or a third number is
    // refused.
    if (!parts.day && token.size() <= 2) {
        parts.day = *value;
        return true;
    }
    if (!parts.year && (token.size() == 4 || token.size() == 2)) {
        parts.year = *value;
        parts.twoDigitYear = token.size() == 2;
        return true;
    }
    return false;
}

}  // namespace

std::string FormatInternetTime(std::int64_t unixMilliseconds) {
    const auto time = UnixMillisecondsToSystemTime(unixMilliseconds);
    if (!time) return {};
    char text[64];
    // %.3s cuts the names to three letters.
    std::snprintf(text, sizeof text, "%.3s, %02u %.3s %04u %02u:%02u:%02u GMT", kDays[time->DayOfWeek].data(),
                  unsigned{time->Day}, kMonths[time->Month - 1].data(), unsigned{time->Year},
                  unsigned{time->Hour}, unsigned{time->Minute}, unsigned{time->Second});
    return text;
}

std::optional<std::int64_t> ParseInternetTime(std::string_view text, int currentYear) {
    const auto tokens = Tokenize(text);
    if (!tokens) return std::nullopt;
    TParsedParts parts;
    for (std::string_view token : *tokens) {
        const bool taken = IsLetter(token.front()) ? TakeWord(token, parts) : TakeNumber(token, parts);
        if (!taken) return std::nullopt;
    }
    if (!parts.day || !parts.month || !parts.year || !parts.timeOfDay) return std::nullopt;
    // With currentYear 2025, 94 becomes 1994 and 30 becomes 2030.
    const int year = parts.twoDigitYear ? ExpandTwoDigitYear(*parts.year, currentYear) : *parts.year;
    if (!IsValidDate(year, *parts.month, *parts.day)) return std::nullopt;
    const std::int64_t local =
        DaysFromCivil(year, *parts.month, *parts.day) * kMillisecondsPerDay + *parts.timeOfDay;
    // 08:49:37 +0530 becomes 03:19:37 UTC.
    const std::int64_t utc = local - std::int64_t{parts.offsetMinutes.value_or(0)} * 60'000;
    // This is checked again because the offset can push a time that lay just inside the range out
    // of it.
    if (!UnixMillisecondsToSystemTime(utc)) return std::nullopt;
    return utc;
}

}  // namespace lodestar
