/*
 * Converts JSON numbers between long double and text without regard to locale. FormatJsonNumber
 * rounds through to_chars in scientific form, pulls the digits and exponent back out of that text,
 * and lays them out in fixed or E notation. ParseJsonNumber checks the literal's shape, converts
 * it with from_chars, and on an out-of-range result uses IsBelowRange to turn underflow into a
 * signed zero, while overflow gives nothing.
 */
#include "lib/json/JsonNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace lodestar {

namespace {

constexpr int kSignificantDigits = 15;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Skips a run of digits; true when there was at least one.
bool SkipDigits(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    return pos > start;
}

// True when `text` is -?digits*(.digits*)?([eE][+-]?digits+)? with a digit in the mantissa.
// from_chars alone would also take "inf", "nan" and other words.
bool IsDecimalLiteral(std::string_view text) {
    std::size_t pos = 0;
    if (pos < text.size() && text[pos] == '-') ++pos;
    // A digit on either side of the point is enough: ".5" and "5." pass, "." and "-" fail.
    bool mantissaDigits = SkipDigits(text, pos);
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        mantissaDigits = SkipDigits(text, pos) || mantissaDigits;
    }
    if (!mantissaDigits) return false;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        // An exponent mark needs at least one digit, so "1e" and "1e+" fail.
        if (!SkipDigits(text, pos)) return false;
    }
    return pos == text.size();
}

// Whether a decimal literal that lies outside the extended range lies below it: the decimal
// exponent of its first significant digit is negative.
bool IsBelowRange(std::string_view literal) {
    std::size_t pos = literal.starts_with('-') ? 1 : 0;
    // magnitude ends as the decimal exponent of the first significant digit plus one. For
    // "0.001e-5000" the integer part adds nothing, the two zeros after the point bring it to -2,
    // and the exponent takes it to -5002; for "12e-9999" it is 2 - 9999.
    long long magnitude = 0;
    bool significant = false;
    for (; pos < literal.size() && IsDigit(literal[pos]); ++pos) {
        significant = significant || literal[pos] != '0';
        if (significant) ++magnitude;
    }
    if (pos < literal.size() && literal[pos] == '.') {
        for (++pos; pos < literal.size() && IsDigit(literal[pos]) && !significant; ++pos) {
            significant = literal[pos] != '0';
            if (!significant) --magnitude;
        }
        while (pos < literal.size() && IsDigit(literal[pos])) ++pos;
    }
    // IsDecimalLiteral has passed, so what remains starts with "e" or "E" and holds at least one
    // digit, which keeps the reads below inside the literal.
    if (pos < literal.size()) {  // the exponent, saturated far beyond any range
        ++pos;
        const bool negative = literal[pos] == '-';
        if (literal[pos] == '-' || literal[pos] == '+') ++pos;
        long long exponent = 0;
        for (; pos < literal.size(); ++pos)
            exponent = std::min(exponent * 10 + (literal[pos] - '0'), 1LL << 40);
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude < 0;
}

}  // namespace

std::string FormatJsonNumber(long double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";

    // d.dddddddddddddde±x, rounded to 15 significant digits.
    char buffer[64];
    // Precision 14 means 14 digits after the point and one before it: 15 significant digits,
    // rounded, so the double sum 0.1 + 0.2 comes out as "0.3".
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                            std::chars_format::scientific, kSignificantDigits - 1);
    const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
    const bool negative = scientific.front() == '-';
    const std::size_t exponentMark = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(0, exponentMark))
        if (IsDigit(c)) digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // The exponent is read from its own range: the buffer is not NUL-terminated.
    const std::string_view exponentText = scientific.substr(exponentMark + 1);
    // from_chars takes a leading '-' but not '+', so a '+' is stepped over.
    const std::size_t exponentDigits = exponentText.starts_with('+') ? 1 : 0;
    int exponent = 0;
    std::from_chars(exponentText.data() + exponentDigits, exponentText.data() + exponentText.size(),
                    exponent);

    std::string text = negative ? "-" : "";
    const int digitCount = static_cast<int>(digits.size());
    // 1234.5 gives digits "12345" and exponent 3, more digits than exponent + 1, so it splits as
    // "1234.5"; 100 gives "1" and 2, padded to "100"; 1.5e-5 gives "0.000015". Exponents from 15
    // up or below -5 take the E form, as in "1E15".
    if (exponent >= -5 && exponent < kSignificantDigits) {
        if (exponent < 0) {
            text += "0.";
            text.append(static_cast<std::size_t>(-exponent - 1), '0');
            text += digits;
        } else if (digitCount <= exponent + 1) {
            text += digits;
            text.append(static_cast<std::size_t>(exponent + 1 - digitCount), '0');
        } else {
            text.append(digits, 0, static_cast<std::size_t>(exponent + 1));
            text += '.';
            text.append(digits, static_cast<std::size_t>(exponent + 1));
        }
    } else {
        text += digits.front();
        if (digitCount > 1) {
            text += '.';
            text.append(digits, 1);
        }
        text += 'E';
        text += std::to_string(exponent);
    }
    return text;
}

std::optional<long double> ParseJsonNumber(std::string_view text) {
    if (!IsDecimalLiteral(text)) return std::nullopt;
    long double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range with the first significant digit below the range is underflow; the literal's
    // sign is kept on the zero.
    if (error == std::errc::result_out_of_range && IsBelowRange(text))
        return text.starts_with('-') ? -0.0L : 0.0L;
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace lodestar
