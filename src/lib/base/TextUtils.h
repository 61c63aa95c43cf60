#pragma once
// Small text helpers shared by the model: Unicode white space, UTF-16 lengths, the trimming
// and ASCII case rules that hosts lines follow. All texts are UTF-8.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lodestar {

// The Unicode white-space characters: space, the controls 9 to 13, U+0085, U+00A0 and the
// categories Zs, Zl and Zp.
bool IsUnicodeWhitespace(char32_t c);

// The byte length of the white-space character at `pos`, or 0 when there is none there (a byte
// that is not part of a well-formed UTF-8 sequence is never white space).
std::size_t WhitespaceLengthAt(std::string_view text, std::size_t pos);

// Splits a text into its runs of characters that are not white space, in order; a token ends
// only at a whole white-space character.
class TWhitespaceTokens {
  public:
    explicit TWhitespaceTokens(std::string_view text) : FText(text) {}
    bool Next(std::string_view& token);

  private:
    std::string_view FText;
    std::size_t FPos = 0;
};

// Decodes the code point at `pos` and advances `pos` past it. A byte that does not start a
// well-formed UTF-8 sequence is returned as itself (0x80..0xFF) and advances by one.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of `c`.
void AppendUtf8(std::string& out, char32_t c);

// The loose UTF-8 test for unmarked bytes: no zero byte, no byte F8..FF, continuation bytes
// (80..BF) exactly where a lead byte announced them. A sequence cut off at the end passes.
bool HasUtf8Shape(std::string_view bytes);

// The strict test for text from outside: well-formed UTF-8 without overlong forms, surrogates or
// code points above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// `text` made well-formed: each byte that starts no well-formed sequence is taken as the Latin-1
// character of its value, as DecodeUtf8 reads it; well-formed text comes back unchanged.
std::string WellFormedUtf8(std::string_view text);

// The number of UTF-16 code units the text takes (a malformed byte counts as one).
std::size_t Utf16Length(std::string_view text);

// The lines of a text broken at CR LF, CR or LF; a break at the very end starts no further line,
// and an empty text has no lines.
std::vector<std::string> SplitTextLines(std::string_view text);

// Removes leading and trailing characters whose code is 32 or below.
std::string_view TrimControl(std::string_view text);
std::string_view TrimControlRight(std::string_view text);

// True when nothing is left after TrimControl.
bool IsBlank(std::string_view text);

// Lower-cases ASCII letters only; every other byte is kept as it is.
std::string AsciiLower(std::string_view text);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix);

}  // namespace lodestar
