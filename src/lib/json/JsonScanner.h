#pragma once
// The tokenizer of the JSON documents. It reads its input as lines, so that a token never
// spans a line break, and knows the line and column of every token for the parser's messages.

#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lodestar {

enum class TJSONToken {
    tkEOF,
    tkWhitespace,
    tkString,
    tkNumber,
    tkTrue,
    tkFalse,
    tkNull,
    tkComma,
    tkColon,
    tkCurlyBraceOpen,
    tkCurlyBraceClose,
    tkSquaredBraceOpen,
    tkSquaredBraceClose,
    tkUnknown,  // never produced: the scanner raises EScannerError instead
};

// "EOF", "Whitespace", "String", ..., "]": the name shown for a token in messages.
std::string_view TokenDisplayName(TJSONToken token);

class EScannerError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TJSONScanner {
  public:
    // Text (UTF-8), split into lines at CR LF, CR or LF.
    explicit TJSONScanner(std::string_view source);
    // Bytes: UTF-8 with or without a byte order mark, or UTF-16 with one. Raises
    // EScannerError "Invalid charset." for UTF-32 and for unmarked bytes that are not UTF-8.
    explicit TJSONScanner(std::istream& source);

    // Takes, records and returns the next token. Raises EScannerError for a character that
    // starts no token, an unknown keyword, a bad escape and a string not closed on its line.
    TJSONToken FetchToken();

    const std::string& CurrentLineString() const { return FCurLine; }
    // 1-based number of the line being scanned; after the last line, the number of lines.
    int CurrentLine() const { return FCurRow; }
    // UTF-16 code units of the current line before the cursor; 0 when no line is current.
    int CurrentColumn() const;
    TJSONToken CurrentToken() const { return FCurToken; }
    // A string token's unescaped content, a number's characters, a keyword's letters.
    const std::string& CurrentTokenString() const { return FCurTokenString; }

  private:
    bool TakeNextLine();
    TJSONToken SkipWhitespace();
    TJSONToken ScanString();
    TJSONToken ScanNumber();
    TJSONToken ScanKeyword();
    TJSONToken ScanSingle(TJSONToken token);
    [[noreturn]] void RaiseInvalidCharacter(std::size_t pos) const;

    std::vector<std::string> FSource;
    int FCurRow = 0;
    TJSONToken FCurToken = TJSONToken::tkEOF;
    std::string FCurTokenString;
    std::string FCurLine;
    bool FHasLine = false;  // whether the cursor stands in FCurLine
    std::size_t FCursor = 0;
};

}  // namespace lodestar
