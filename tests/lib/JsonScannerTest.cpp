#include "lib/json/JsonScanner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

#include "lib/base/TextUtils.h"

namespace lodestar {
namespace {

using enum TJSONToken;

// The tokens other than white space, with their texts, up to the end.
std::vector<std::pair<TJSONToken, std::string>> Tokens(std::string_view text) {
    TJSONScanner scanner(text);
    std::vector<std::pair<TJSONToken, std::string>> tokens;
    for (TJSONToken token = scanner.FetchToken(); token != tkEOF; token = scanner.FetchToken())
        if (token != tkWhitespace) tokens.emplace_back(token, scanner.CurrentTokenString());
    return tokens;
}

// The text of the first token, which must be a string or a number.
std::string FirstTokenText(std::string_view text) {
    TJSONScanner scanner(text);
    scanner.FetchToken();
    return scanner.CurrentTokenString();
}

std::string ScannerError(std::string_view text) {
    try {
        Tokens(text);
    } catch (const EScannerError& error) {
        return error.what();
    }
    return "no error";
}

TEST(JsonScanner, SplitsTokens) {
    using TTokens = std::vector<std::pair<TJSONToken, std::string>>;
    EXPECT_EQ(Tokens("{\"a\": [1, -2.5e3, true]}"), (TTokens{{tkCurlyBraceOpen, "{"},
                                                             {tkString, "a"},
                                                             {tkColon, ":"},
                                                             {tkSquaredBraceOpen, "["},
                                                             {tkNumber, "1"},
                                                             {tkComma, ","},
                                                             {tkNumber, "-2.5e3"},
                                                             {tkComma, ","},
                                                             {tkTrue, "true"},
                                                             {tkSquaredBraceClose, "]"},
                                                             {tkCurlyBraceClose, "}"}}));
    // Keywords: any case after a lowercase first letter.
    EXPECT_EQ(Tokens("tRUE fAlSe nULL"), (TTokens{{tkTrue, "tRUE"}, {tkFalse, "fAlSe"}, {tkNull, "nULL"}}));
    EXPECT_EQ(Tokens(""), TTokens{});
    EXPECT_EQ(TokenDisplayName(tkEOF), "EOF");
    EXPECT_EQ(TokenDisplayName(tkSquaredBraceClose), "]");
}

TEST(JsonScanner, TakesNumbersByTheDialectsRules) {
    const std::pair<const char*, const char*> cases[] = {
        {"12,", "12"},
        {"-", "-"},
        {"1.5e+3x", "1.5e+3"},
        {"1.e5", "1.e5"},          // a point followed by an exponent letter is taken
        {"1.2e3-4+", "1.2e3-4+"},  // after a point every sign, digit and exponent letter is taken
        {"1.2.3", "1.2"},
        {"1e5.5", "1e5"},  // an exponent ends the number
        {"1E-7]", "1E-7"},
        {"1e", "1e"},
        {"12abc", "12"},
        {"1. ", "1"},  // the point is left for the next token
    };
    for (const auto& [text, token] : cases) EXPECT_EQ(FirstTokenText(text), token) << text;
}

TEST(JsonScanner, UnescapesStrings) {
    const std::pair<const char*, const char*> cases[] = {
        {R"("plain")", "plain"},
        {"\"tab\there\"", "tab\there"},  // control characters are taken as they stand
        {R"("\"\/\\\b\f\n\r\t")", "\"/\\\b\f\n\r\t"},
        {R"("\u0041\u00e9\u00E9")", "A\xC3\xA9\xC3\xA9"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},  // a surrogate pair becomes one character
        {R"("\ud83dx")", "\xEF\xBF\xBDx"},          // a lone surrogate becomes U+FFFD
        {R"("\ude00\ud83d")", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {R"("\ud83d\u0041")",
         "\xEF\xBF\xBD"
         "A"},
        {R"("")", ""},
    };
    for (const auto& [text, content] : cases) EXPECT_EQ(FirstTokenText(text), content) << text;
    EXPECT_EQ(FirstTokenText(R"("\u0000")"), std::string(1, '\0'));
}

TEST(JsonScanner, RaisesForWhatStartsNoToken) {
    const std::pair<const char*, const char*> cases[] = {
        {"TRUE", "Invalid character 'T'"},
        {"nul", "Invalid character 'n'"},
        {"true_1", "Invalid character 't'"},  // the whole run of word characters must be a keyword
        {"/* */", "Invalid character '/'"},
        {"'a'", "Invalid character '''"},
        {"\f", "Invalid character '\f'"},
        {"\xC3\xA9", "Invalid character '\xC3\xA9'"},
        {R"("\x")", "Invalid character 'x'"},
        {R"("\u00G1")", "Invalid character 'G'"},
        {"\"open\n\"", "string exceeds end of line"},
        {R"("ends in \)", "string exceeds end of line"},
        {R"("\u00)", "string exceeds end of line"},
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(ScannerError(text), message) << text;
}

TEST(JsonScanner, CountsLinesAndUtf16Columns) {
    // Lines end at CR LF, CR or LF; columns count UTF-16 code units before the cursor.
    TJSONScanner scanner("[1,\r\"\xC3\xA9\xF0\x9F\x98\x80\",\n  2\r\n]");
    const struct {
        TJSONToken Token;
        int Line;
        int Column;
    } expected[] = {
        {tkSquaredBraceOpen, 1, 1}, {tkNumber, 1, 2}, {tkComma, 1, 3},      {tkWhitespace, 2, 0},
        {tkString, 2, 5},           {tkComma, 2, 6},  {tkWhitespace, 3, 0},  // a line end takes the next line
        {tkWhitespace, 3, 2},       {tkNumber, 3, 3}, {tkWhitespace, 4, 0}, {tkSquaredBraceClose, 4, 1},
        {tkWhitespace, 4, 0},       {tkEOF, 4, 0},
    };
    for (const auto& [token, line, column] : expected) {
        EXPECT_EQ(scanner.FetchToken(), token);
        EXPECT_EQ(scanner.CurrentLine(), line);
        EXPECT_EQ(scanner.CurrentColumn(), column);
    }
    // Blanks run on across line ends.
    TJSONScanner blanks(" \n\t\n  x");
    EXPECT_EQ(blanks.FetchToken(), tkWhitespace);
    EXPECT_EQ(blanks.CurrentLine(), 3);
    EXPECT_EQ(blanks.CurrentColumn(), 2);
}

TEST(JsonScanner, DecodesStreamsByTheirMark) {
    using namespace std::string_literals;
    const std::pair<std::string, std::string> cases[] = {
        {"\xEF\xBB\xBF\"\xC3\xA9\""s, "\xC3\xA9"},
        {"\"\xC3\xA9\""s, "\xC3\xA9"},
        {"\xFF\xFE\"\0\xE9\0\"\0"s, "\xC3\xA9"},  // UTF-16LE
        {"\xFE\xFF\0\"\0\xE9\0\""s, "\xC3\xA9"},  // UTF-16BE
        {"\"\xC3"s, "error"},                     // a sequence cut off at the end passes the check
    };
    for (const auto& [bytes, content] : cases) {
        std::istringstream stream(bytes);
        std::string text;
        try {
            TJSONScanner scanner(stream);
            scanner.FetchToken();
            text = scanner.CurrentTokenString();
        } catch (const EScannerError& error) {
            text = error.what() == std::string("string exceeds end of line") ? "error" : error.what();
        }
        EXPECT_EQ(text, content);
    }
    for (const std::string& bytes : {"\xFF\xFE\0\0\"\0\0\0"s, "\0\0\xFE\xFF"s, "\"\x80\""s, "\"\xC3x\""s,
                                     "1\0"s, "\"\xF8\x80\x80\x80\x80\""s}) {
        std::istringstream stream(bytes);
        try {
            TJSONScanner scanner(stream);
            ADD_FAILURE() << "accepted " << bytes;
        } catch (const EScannerError& error) {
            EXPECT_STREQ(error.what(), "Invalid charset.");
        }
    }
    std::istringstream empty;
    EXPECT_EQ(TJSONScanner(empty).FetchToken(), tkEOF);
}

TEST(JsonScanner, SplitsTextLines) {
    using TLines = std::vector<std::string>;
    EXPECT_EQ(SplitTextLines(""), TLines{});
    EXPECT_EQ(SplitTextLines("a"), TLines{"a"});
    EXPECT_EQ(SplitTextLines("a\r\nb\rc\nd\n"), (TLines{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitTextLines("\n\r\n\r"), (TLines{"", "", ""}));
    EXPECT_EQ(SplitTextLines("a\n\rb"), (TLines{"a", "", "b"}));
}

}  // namespace
}  // namespace lodestar
