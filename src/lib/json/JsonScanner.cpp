/*
 * Splits JSON text into tokens one line at a time. The text, decoded first when it comes from a
 * stream, is split into lines up front. TakeNextLine moves them one by one into FCurLine, and
 * FetchToken looks at the character at FCursor and hands off to a scan method that fills
 * FCurTokenString and advances FCursor. A line end is reported as whitespace, so no string, number
 * or keyword spans two lines. Errors are raised as EScannerError quoting the offending character.
 */
#include "lib/json/JsonScanner.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "lib/text/TextCodec.h"
#include "lib/base/TextUtils.h"

namespace lodestar {

namespace {

// Indexed by the numeric value of TJSONToken, so its order must follow the enumeration; the three
// keyword names are also the words ScanKeyword matches.
constexpr std::array<std::string_view, 13> kTokenNames = {
    "EOF", "Whitespace", "String", "Number", "true", "false", "null", ",", ":", "{", "}", "[", "]"};

// The keywords, in the order in which a run of letters is compared with them.
constexpr std::array<TJSONToken, 3> kKeywords = {TJSONToken::tkTrue, TJSONToken::tkFalse, TJSONToken::tkNull};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsWordCharacter(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

int HexDigitValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Reads the whole stream. A leading EF BB BF is dropped, FF FE or FE FF selects UTF-16 decoding of
// the rest, and any other bytes must pass HasUtf8Shape and are returned unchanged. The four-byte
// mark beginning FF FE is checked before the two-byte one, which would otherwise match its prefix.
std::string DecodeStream(std::istream& source) {
    const std::string bytes{std::istreambuf_iterator<char>(source), std::istreambuf_iterator<char>()};
    const std::string_view view(bytes);
    const auto invalid = [] { return EScannerError("Invalid charset."); };
    if (view.starts_with("\xEF\xBB\xBF")) return std::string(view.substr(3));
    if (view.starts_with(std::string_view("\xFF\xFE\0\0", 4))) throw invalid();
    std::string text;
    if (view.starts_with("\xFF\xFE") || view.starts_with("\xFE\xFF")) {
        const auto encoding = view[0] == '\xFF' ? TTextEncoding::teUTF16LE : TTextEncoding::teUTF16BE;
        AppendDecodedText(text, view.substr(2), encoding, {});
        return text;
    }
    if (view.starts_with(std::string_view("\0\0\xFE\xFF", 4)) || !HasUtf8Shape(view)) throw invalid();
    return bytes;
}

}  // namespace

std::string_view TokenDisplayName(TJSONToken token) {
    const auto index = static_cast<std::size_t>(token);
    return index < kTokenNames.size() ? kTokenNames[index] : std::string_view();
}

TJSONScanner::TJSONScanner(std::string_view source) : FSource(SplitTextLines(source)) {}

TJSONScanner::TJSONScanner(std::istream& source) : FSource(SplitTextLines(DecodeStream(source))) {}

int TJSONScanner::CurrentColumn() const {
    if (!FHasLine) return 0;
    // The column is the Utf16Length of the text before the cursor, not a byte offset; it is 0
    // before any line is taken.
    return static_cast<int>(Utf16Length(std::string_view(FCurLine).substr(0, FCursor)));
}

bool TJSONScanner::TakeNextLine() {
    FCursor = 0;
    FHasLine = static_cast<std::size_t>(FCurRow) < FSource.size();
    if (!FHasLine) {
        FCurLine.clear();
        return false;
    }
    // The line is moved out of FSource, so rows already scanned cannot be read again; FCurRow
    // counts the lines taken.
    FCurLine = std::move(FSource[static_cast<std::size_t>(FCurRow)]);
    ++FCurRow;
    return true;
}

TJSONToken TJSONScanner::FetchToken() {
    FCurTokenString.clear();
    if (!FHasLine && !TakeNextLine()) return FCurToken = TJSONToken::tkEOF;
    // A finished line yields a whitespace token after taking the next one, which may clear
    // FHasLine so that the following call returns EOF.
    if (FCursor == FCurLine.size()) {
        TakeNextLine();
        return FCurToken = TJSONToken::tkWhitespace;
    }
    const char c = FCurLine[FCursor];
    switch (c) {
        case ' ':
        case '\t':
            return FCurToken = SkipWhitespace();
        case '"':
            return FCurToken = ScanString();
        case ',':
            return FCurToken = ScanSingle(TJSONToken::tkComma);
        case ':':
            return FCurToken = ScanSingle(TJSONToken::tkColon);
        case '{':
            return FCurToken = ScanSingle(TJSONToken::tkCurlyBraceOpen);
        case '}':
            return FCurToken = ScanSingle(TJSONToken::tkCurlyBraceClose);
        case '[':
            return FCurToken = ScanSingle(TJSONToken::tkSquaredBraceOpen);
        case ']':
            return FCurToken = ScanSingle(TJSONToken::tkSquaredBraceClose);
        case 't':
        case 'f':
        case 'n':
            return FCurToken = ScanKeyword();
        default:
            if (c == '-' || IsDigit(c)) return FCurToken = ScanNumber();
            RaiseInvalidCharacter(FCursor);
    }
}

TJSONToken TJSONScanner::ScanSingle(TJSONToken token) {
    FCurTokenString = FCurLine[FCursor++];
    return token;
}

TJSONToken TJSONScanner::SkipWhitespace() {
    for (;;) {
        while (FCursor < FCurLine.size() && (FCurLine[FCursor] == ' ' || FCurLine[FCursor] == '\t'))
            ++FCursor;
        // Blank lines are crossed here too; the token ends at the first non-blank character or at
        // the end of the input.
        if (FCursor < FCurLine.size() || !TakeNextLine()) return TJSONToken::tkWhitespace;
    }
}

TJSONToken TJSONScanner::ScanString() {
    // A \u escape gives one UTF-16 code unit; a high surrogate waits for the low one that must
    // follow it, and a surrogate left alone becomes U+FFFD, since UTF-8 cannot hold it.
    char32_t pendingHigh = 0;
    const auto flushPending = [&] {
        if (pendingHigh != 0) AppendUtf8(FCurTokenString, 0xFFFD);
        pendingHigh = 0;
    };
    const auto endOfLine = [] { return EScannerError("string exceeds end of line"); };
    // pos starts after the opening quote; a string still open at the line's end is an error, since
    // the lines were split before scanning.
    std::size_t pos = FCursor + 1;
    for (;;) {
        if (pos >= FCurLine.size()) throw endOfLine();
        const char c = FCurLine[pos];
        if (c == '"') break;
        if (c != '\\') {
            flushPending();
            FCurTokenString += c;
            ++pos;
            continue;
        }
        if (++pos >= FCurLine.size()) throw endOfLine();
        const char escaped = FCurLine[pos++];
        if (escaped != 'u') {
            flushPending();
            // Pairs of an escape letter and the character it stands for; the search steps by two,
            // so only letters are compared. For "\n", 'n' is found at entry 10 and entry 11, a
            // line feed, is appended.
            static constexpr std::string_view kEscapes = "\"\"//\\\\b\bf\fn\nr\rt\t";
            std::size_t entry = 0;
            while (entry < kEscapes.size() && kEscapes[entry] != escaped) entry += 2;
            if (entry == kEscapes.size()) RaiseInvalidCharacter(pos - 1);
            FCurTokenString += kEscapes[entry + 1];
            continue;
        }
        char32_t unit = 0;
        for (int i = 0; i < 4; ++i, ++pos) {
            if (pos >= FCurLine.size()) throw endOfLine();
            const int digit = HexDigitValue(FCurLine[pos]);
            if (digit < 0) RaiseInvalidCharacter(pos);
            unit = unit * 16 + static_cast<char32_t>(digit);
        }
        if (pendingHigh != 0 && IsLowSurrogate(unit)) {
            AppendUtf8(FCurTokenString, 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
            pendingHigh = 0;
            continue;
        }
        flushPending();
        if (IsHighSurrogate(unit)) {
            pendingHigh = unit;
        } else {
            // A low surrogate with no high one before it is replaced as well.
            AppendUtf8(FCurTokenString, IsLowSurrogate(unit) ? 0xFFFD : unit);
        }
    }
    flushPending();
    FCursor = pos + 1;
    return TJSONToken::tkString;
}

TJSONToken TJSONScanner::ScanNumber() {
    const std::string_view line(FCurLine);
    const auto at = [&](std::size_t pos) { return pos < line.size() ? line[pos] : '\0'; };
    // FetchToken has already checked the first character, '-' or a digit. A lone "-" or "1e" still
    // becomes a token, which ParseJsonNumber then rejects.
    std::size_t pos = FCursor + 1;
    while (IsDigit(at(pos))) ++pos;
    const char next = at(pos + 1);
    // A point is taken only when a digit or exponent letter follows; in "1." it is left for the
    // next token, which FetchToken treats as an invalid character. "1.5e+3" is taken whole, and so
    // is "1.2-3", which the conversion then refuses.
    if (at(pos) == '.' && (IsDigit(next) || next == 'e' || next == 'E')) {
        // After a point the scanner takes every sign, digit and exponent letter; the number
        // conversion then decides whether they make a number.
        static constexpr std::string_view kAfterPoint = "+-0123456789Ee";
        for (++pos; pos < line.size() && kAfterPoint.find(line[pos]) != std::string_view::npos;) ++pos;
    } else if (at(pos) == 'e' || at(pos) == 'E') {
        ++pos;
        if (at(pos) == '+' || at(pos) == '-') ++pos;
        while (IsDigit(at(pos))) ++pos;
    }
    FCurTokenString = line.substr(FCursor, pos - FCursor);
    FCursor = pos;
    return TJSONToken::tkNumber;
}

TJSONToken TJSONScanner::ScanKeyword() {
    std::size_t pos = FCursor;
    while (pos < FCurLine.size() && IsWordCharacter(FCurLine[pos])) ++pos;
    const std::string_view word = std::string_view(FCurLine).substr(FCursor, pos - FCursor);
    for (const TJSONToken keyword : kKeywords) {
        if (EqualsIgnoringAsciiCase(word, TokenDisplayName(keyword))) {
            FCurTokenString = word;
            FCursor = pos;
            return keyword;
        }
    }
    RaiseInvalidCharacter(FCursor);
}

void TJSONScanner::RaiseInvalidCharacter(std::size_t pos) const {
    std::size_t end = pos;
    // The quoted text runs from pos to wherever DecodeUtf8 advances end.
    DecodeUtf8(FCurLine, end);
    throw EScannerError("Invalid character '" + FCurLine.substr(pos, end - pos) + "'");
}

}  // namespace lodestar
