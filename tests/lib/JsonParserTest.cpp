/*
 * Tests the JSON reader reached through TVellJson::Parse and ParseFromFile: the lenient dialect it
 * reads, the exact text of its errors, its nesting limit, its handling of streams, files and byte
 * order marks, and its outcome on every file of the JSON test suite. Parsed values are compared
 * through Compact, so one expected string covers member order, dropped null members and number
 * formatting. EJsonScanner errors carry line and position and EScannerError errors do not, and
 * ParseError folds both into a string so that tables of input and message run in one loop.
 */
#include "lib/json/JsonParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "JsonTestSupport.h"
#include "lib/json/Json.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

// Gives the EJsonScanner message as it is, an EScannerError message behind a scanner prefix, or no
// error when parsing succeeds. Any other exception leaves the function and fails the calling test.
// The EJsonScanner handler comes first, which matters should that type derive from EScannerError.
std::string ParseError(std::string_view text) {
    try {
        TVellJson::Parse(text);
    } catch (const EJsonScanner& error) {
        return error.what();
    } catch (const EScannerError& error) {
        // The prefix separates a scanner failure from a parser failure that has the same wording.
        return std::string("scanner: ") + error.what();
    }
    return "no error";
}

// Opens depth times and then closes depth times, so close must mirror open. Nested(2, "[", "]")
// gives [[]], and the object-and-array pair used below gives {"a":[{"a":[]}]}, two nesting levels
// for each repetition.
std::string Nested(std::size_t depth, std::string_view open, std::string_view close) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += open;
    for (std::size_t i = 0; i < depth; ++i) text += close;
    return text;
}

// Each case pairs an input with the text Compact writes for the parsed value. Keywords need a
// lowercase first letter but take any case after it: tRUE reads, while TRUE is a scanner error in
// the next test. Leading zeros, a leading point and a point before the exponent are all read as
// numbers.
TEST(JsonParser, ReadsTheDialect) {
    // Because reading stops after the first value, trailing brackets and text never raise an
    // error. 1e400 lies beyond double but is kept and written as 1E400, and -.5 is written back as
    // -0.5.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"b":1,"a":2})", R"({"a": 2,"b": 1})"},  // members sorted by name
        {R"({"a":1,"a":2})", R"({"a": 2})"},         // a later duplicate wins
        {R"({"a":1,})", R"({"a": 1})"},              // trailing comma in an object
        {R"({"a": null})", "{ }"},                   // null is undefined, left out when written
        {"[null, 1]", "[ null, 1 ]"},
        {"[tRUE, fALSE, nULL]", "[ true, false, null ]"},
        {"{}garbage", "{ }"},  // what follows the first value is never looked at
        {"[1] ]", "[ 1 ]"},
        {"[]", "[ ]"},
        {"[ \n ]", "[ ]"},
        {"[:]", "[ ]"},  // a colon yields no value, skipped while the array is empty
        {"[:, 1]", "[ 1 ]"},
        {R"({"a"::})", "{ }"},  // ... and an undefined member in an object
        {"[\"a\\\"b\", -0.5, 2147483648, 1e400]", R"([ "a\"b", -0.5, 2147483648, 1E400 ])"},
        {"\t[1,\r\n2,\r3,\n4]\n", "[ 1, 2, 3, 4 ]"},
        {"[01, -.5, 2.e1]", "[ 1, -0.5, 20 ]"},
        {"", "null"},  // empty input: an undefined value
        {" \r\n \n\t", "null"},
        {":", "null"},
    };
    // The input is streamed on failure so that the failing row can be identified.
    for (const auto& [text, written] : cases) EXPECT_EQ(Compact(TVellJson::Parse(text)), written) << text;

    // A null member is stored, so Count sees it, yet Contains reports it absent. The colon case
    // shows that such an undefined member can still be reached by name and by index.
    const IVellJsonValuePtr nullMember = TVellJson::Parse(R"({"a": null})");
    EXPECT_EQ(nullMember->Count(), 1);
    EXPECT_FALSE(nullMember->Contains("a"));
    const IVellJsonValuePtr colonMember = TVellJson::Parse(R"({"a"::})");
    EXPECT_TRUE(colonMember->GetValues("a")->IsUndefined());
    EXPECT_TRUE(colonMember->GetObjectPairByIndex(0).Value->IsUndefined());
    // A top-level null reads as the same undefined value as empty input, under the same keyword
    // case rule as the table.
    EXPECT_TRUE(TVellJson::Parse("nUlL")->IsUndefined());
    // A u escape is decoded into the character it names.
    EXPECT_EQ(TVellJson::Parse(R"("\u0041")")->AsString(), "A");
    // 2147483648 is one past the 32-bit signed maximum and must come back as an exact number.
    EXPECT_EQ(TVellJson::Parse("2147483648")->AsNumber(), 2147483648.0L);
}

// Positions are 1-based columns of the last character of the offending token: in [1 true] the e
// sits at column 7, and in {"a":1 "b":2} the closing quote of "b" is at column 10. Columns restart
// on each new line, and end-of-input errors report position 0. A colon after a comma is an empty
// element here, unlike the leading colon the dialect skips.
TEST(JsonParser, ReportsErrorsWithLineAndPosition) {
    // The three scanner rows refuse an uppercase first keyword letter, a point followed by a space
    // (although the dialect reads 2.e1), and a raw newline inside a string.
    const std::pair<const char*, const char*> cases[] = {
        {"[1,]", "Error at line 1, Pos 4:Unexpected token (]) encountered."},
        {"[,1]", "Error at line 1, Pos 2:Unexpected token (,) encountered."},
        {"]", "Error at line 1, Pos 1:Unexpected token (]) encountered."},
        {"[1,:]", "Error at line 1, Pos 4:Empty element encountered."},
        {"[1 2]", "Error at line 1, Pos 4:Expected , or ], got token \"2\"."},
        {"[1 \"x\"]", "Error at line 1, Pos 6:Expected , or ], got token \"x\"."},
        {"[1 true]", "Error at line 1, Pos 7:Expected , or ], got token \"true\"."},
        {R"({"a":1 "b":2})", "Error at line 1, Pos 10:Expected , or ], got token \"b\"."},
        {"{1:2}", "Error at line 1, Pos 2:Expected element name, got token \"1\""},
        {"{\"a\":1,,}", "Error at line 1, Pos 8:Expected element name, got token \",\""},
        {"{\"a\" 1}", "Error at line 1, Pos 6:Expected colon (:), got token \"1\"."},
        {"{\"a\":}", "Error at line 1, Pos 6:Unexpected token (}) encountered."},
        {"-", "Error at line 1, Pos 1:Number is not an integer or real number: -"},
        {"[1e]", "Error at line 1, Pos 3:Number is not an integer or real number: 1e"},
        {"[1e99999]", "Error at line 1, Pos 8:Number is not an integer or real number: 1e99999"},
        {"[\n  1,\n  ]", "Error at line 3, Pos 3:Unexpected token (]) encountered."},
        {"[\r\n1,\r\n\r\n", "Error at line 3, Pos 0:Unexpected EOF encountered."},
        {"{\"a\":", "Error at line 1, Pos 0:Unexpected EOF encountered."},
        {"[1", "Error at line 1, Pos 0:Expected , or ], got token \"EOF\"."},
        // Scanner errors carry no position.
        {"TRUE", "scanner: Invalid character 'T'"},
        {"[1. ]", "scanner: Invalid character '.'"},
        {"[\"a\n\"]", "scanner: string exceeds end of line"},
    };
    // 1e99999 fails with a position, so the scanner formed the token and only its conversion
    // failed, while 1e400 in the dialect test fits the extended range.
    for (const auto& [text, message] : cases) EXPECT_EQ(ParseError(text), message) << text;
}

// In the plain case the outer array holds the single next-deeper array, so its Count is 1.
TEST(JsonParser, LimitsNesting) {
    // 512 levels are read, mixed or not; the 513th opening is an error, raised before any
    // deeper input could exhaust a stack.
    EXPECT_EQ(TVellJson::Parse(Nested(512, "[", "]"))->Count(), 1);
    // Each repetition adds an object and an array, so 256 repetitions reach exactly the 512-level
    // limit, and Count 1 is the single member of the outer object.
    EXPECT_EQ(TVellJson::Parse(Nested(256, "{\"a\":[", "]}"))->Count(), 1);
    // The 513th bracket stands at column 513, where the error is raised.
    EXPECT_EQ(ParseError(Nested(513, "[", "]")), "Error at line 1, Pos 513:Nesting deeper than 512 levels.");
    // Each repetition is six characters and two levels, so level 513 is the bracket that opens
    // repetition 257, at column 256 × 6 + 1 = 1537.
    EXPECT_EQ(ParseError(Nested(300, "[{\"x\":", "}]")),
              "Error at line 1, Pos 1537:Nesting deeper than 512 levels.");
    // A million unclosed brackets fail at the same column, so reading stops at the limit instead
    // of walking the rest.
    EXPECT_EQ(ParseError(std::string(1000000, '[')),
              "Error at line 1, Pos 513:Nesting deeper than 512 levels.");
}

// Called directly, the parser returns a null pointer when there is no token at all, where
// TVellJson::Parse gives an undefined value for the same input. Any value, even 0, yields an
// object.
TEST(JsonParser, ReturnsNothingForInputWithoutToken) {
    EXPECT_EQ(TVellJsonParser("  \n ").Parse(), nullptr);
    EXPECT_NE(TVellJsonParser("0").Parse(), nullptr);
}

// Stream input honours a UTF-16 little-endian byte order mark, refuses unmarked bytes that are not
// UTF-8 and gives an undefined value for an empty stream. File input also gives undefined for a
// missing or empty file and skips a UTF-8 byte order mark.
TEST(JsonParser, ReadsStreamsAndFiles) {
    using namespace std::string_literals;
    // The s suffix builds a std::string from the whole literal, whereas a plain C string would
    // stop at the first embedded zero byte.
    std::istringstream utf16("\xFF\xFE{\0\"\0\xE9\0\"\0:\0 \0\x31\0}\0"s);
    // The key is looked up by its UTF-8 bytes, so the UTF-16 text was converted on reading.
    EXPECT_EQ(TVellJson::Parse(utf16)->GetValues("\xC3\xA9")->AsInteger(), 1);
    std::istringstream latin1("[\"\xE9\"]"s);
    // Without a byte order mark the bytes must be UTF-8, and this lone high byte is not.
    EXPECT_THROW(TVellJson::Parse(latin1), EScannerError);
    std::istringstream empty;
    EXPECT_TRUE(TVellJson::Parse(empty)->IsUndefined());

    const TTempFolder temporary;
    const std::filesystem::path& folder = temporary.Path();
    // A missing file is not an error: it reads as undefined, like an empty one.
    EXPECT_TRUE(TVellJson::ParseFromFile(folder / "missing.json")->IsUndefined());
    // Constructing and closing the stream leaves a zero-length file.
    std::ofstream(folder / "empty.json").close();
    EXPECT_TRUE(TVellJson::ParseFromFile(folder / "empty.json")->IsUndefined());
    // Binary mode keeps the CR LF pairs as written, so the file holds exactly these bytes, with
    // the byte order mark first.
    std::ofstream(folder / "doc.json", std::ios::binary) << "\xEF\xBB\xBF{\r\n\t\"a\": [ 1 ]\r\n}\r\n";
    // GetPathedValue takes a member name followed by an array index, here the first element of a.
    EXPECT_EQ(TVellJson::ParseFromFile(folder / "doc.json")->GetPathedValue("a[0]")->AsInteger(), 1);
}

// Every file of the JSON test suite either parses or fails with one of the library's errors,
// without crashing or hanging; the outcome of each is pinned so that a change shows. The
// dialect accepts some files that strict JSON rejects (a trailing comma in an object, leading
// zeros, text after the first value, tabs in strings, blank input) and rejects numbers beyond
// the extended range and unmarked bytes that are not UTF-8.
const std::map<std::string, bool> kTestSuiteAccepted = {
    {"i_number_double_huge_neg_exp.json", true},
    {"i_number_huge_exp.json", false},
    {"i_number_neg_int_huge_exp.json", false},
    {"i_number_pos_double_huge_exp.json", false},
    {"i_number_real_neg_overflow.json", false},
    {"i_number_real_pos_overflow.json", false},
    {"i_number_real_underflow.json", true},
    {"i_number_too_big_neg_int.json", true},
    {"i_number_too_big_pos_int.json", true},
    {"i_number_very_big_negative_int.json", true},
    {"i_object_key_lone_2nd_surrogate.json", true},
    {"i_string_1st_surrogate_but_2nd_missing.json", true},
    {"i_string_1st_valid_surrogate_2nd_invalid.json", true},
    {"i_string_UTF-16LE_with_BOM.json", true},
    {"i_string_UTF-8_invalid_sequence.json", false},
    {"i_string_UTF8_surrogate_U+D800.json", true},
    {"i_string_incomplete_surrogate_and_escape_valid.json", true},
    {"i_string_incomplete_surrogate_pair.json", true},
    {"i_string_incomplete_surrogates_escape_valid.json", true},
    {"i_string_invalid_lonely_surrogate.json", true},
    {"i_string_invalid_surrogate.json", true},
    {"i_string_invalid_utf-8.json", false},
    {"i_string_inverted_surrogates_U+1D11E.json", true},
    {"i_string_iso_latin_1.json", false},
    {"i_string_lone_second_surrogate.json", true},
    {"i_string_lone_utf8_continuation_byte.json", false},
    {"i_string_not_in_unicode_range.json", true},
    {"i_string_overlong_sequence_2_bytes.json", true},
    {"i_string_overlong_sequence_6_bytes.json", false},
    {"i_string_overlong_sequence_6_bytes_null.json", false},
    {"i_string_truncated-utf-8.json", false},
    {"i_string_utf16BE_no_BOM.json", false},
    {"i_string_utf16LE_no_BOM.json", false},
    {"i_structure_500_nested_arrays.json", true},
    {"i_structure_UTF-8_BOM_empty_object.json", true},
    {"n_array_1_true_without_comma.json", false},
    {"n_array_a_invalid_utf8.json", false},
    {"n_array_colon_instead_of_comma.json", false},
    {"n_array_comma_after_close.json", true},
    {"n_array_comma_and_number.json", false},
    {"n_array_double_comma.json", false},
    {"n_array_double_extra_comma.json", false},
    {"n_array_extra_close.json", true},
    {"n_array_extra_comma.json", false},
    {"n_array_incomplete.json", false},
    {"n_array_incomplete_invalid_value.json", false},
    {"n_array_inner_array_no_comma.json", false},
    {"n_array_invalid_utf8.json", false},
    {"n_array_items_separated_by_semicolon.json", false},
    {"n_array_just_comma.json", false},
    {"n_array_just_minus.json", false},
    {"n_array_missing_value.json", false},
    {"n_array_newlines_unclosed.json", false},
    {"n_array_number_and_comma.json", false},
    {"n_array_number_and_several_commas.json", false},
    {"n_array_spaces_vertical_tab_formfeed.json", false},
    {"n_array_star_inside.json", false},
    {"n_array_unclosed.json", false},
    {"n_array_unclosed_trailing_comma.json", false},
    {"n_array_unclosed_with_new_lines.json", false},
    {"n_array_unclosed_with_object_inside.json", false},
    {"n_incomplete_false.json", false},
    {"n_incomplete_null.json", false},
    {"n_incomplete_true.json", false},
    {"n_multidigit_number_then_00.json", false},
    {"n_number_++.json", false},
    {"n_number_+1.json", false},
    {"n_number_+Inf.json", false},
    {"n_number_-01.json", true},
    {"n_number_-1.0..json", false},
    {"n_number_-2..json", false},
    {"n_number_-NaN.json", false},
    {"n_number_.-1.json", false},
    {"n_number_.2e-3.json", false},
    {"n_number_0.1.2.json", false},
    {"n_number_0.3e+.json", false},
    {"n_number_0.3e.json", false},
    {"n_number_0.e1.json", true},
    {"n_number_0_capital_E+.json", false},
    {"n_number_0_capital_E.json", false},
    {"n_number_0e+.json", false},
    {"n_number_0e.json", false},
    {"n_number_1.0e+.json", false},
    {"n_number_1.0e-.json", false},
    {"n_number_1.0e.json", false},
    {"n_number_1_000.json", false},
    {"n_number_1eE2.json", false},
    {"n_number_2.e+3.json", true},
    {"n_number_2.e-3.json", true},
    {"n_number_2.e3.json", true},
    {"n_number_9.e+.json", false},
    {"n_number_Inf.json", false},
    {"n_number_NaN.json", false},
    {"n_number_U+FF11_fullwidth_digit_one.json", false},
    {"n_number_expression.json", false},
    {"n_number_hex_1_digit.json", false},
    {"n_number_hex_2_digits.json", false},
    {"n_number_infinity.json", false},
    {"n_number_invalid+-.json", false},
    {"n_number_invalid-negative-real.json", false},
    {"n_number_invalid-utf-8-in-bigger-int.json", false},
    {"n_number_invalid-utf-8-in-exponent.json", false},
    {"n_number_invalid-utf-8-in-int.json", false},
    {"n_number_minus_infinity.json", false},
    {"n_number_minus_sign_with_trailing_garbage.json", false},
    {"n_number_minus_space_1.json", false},
    {"n_number_neg_int_starting_with_zero.json", true},
    {"n_number_neg_real_without_int_part.json", true},
    {"n_number_neg_with_garbage_at_end.json", false},
    {"n_number_real_garbage_after_e.json", false},
    {"n_number_real_with_invalid_utf8_after_e.json", false},
    {"n_number_real_without_fractional_part.json", false},
    {"n_number_starting_with_dot.json", false},
    {"n_number_with_alpha.json", false},
    {"n_number_with_alpha_char.json", false},
    {"n_number_with_leading_zero.json", true},
    {"n_object_bad_value.json", false},
    {"n_object_bracket_key.json", false},
    {"n_object_comma_instead_of_colon.json", false},
    {"n_object_double_colon.json", false},
    {"n_object_emoji.json", false},
    {"n_object_garbage_at_end.json", false},
    {"n_object_key_with_single_quotes.json", false},
    {"n_object_lone_continuation_byte_in_key_and_trailing_comma.json", false},
    {"n_object_missing_colon.json", false},
    {"n_object_missing_key.json", false},
    {"n_object_missing_semicolon.json", false},
    {"n_object_missing_value.json", false},
    {"n_object_no-colon.json", false},
    {"n_object_non_string_key.json", false},
    {"n_object_non_string_key_but_huge_number_instead.json", false},
    {"n_object_repeated_null_null.json", false},
    {"n_object_several_trailing_commas.json", false},
    {"n_object_single_quote.json", false},
    {"n_object_trailing_comma.json", true},
    {"n_object_trailing_comment.json", true},
    {"n_object_trailing_comment_open.json", true},
    {"n_object_trailing_comment_slash_open.json", true},
    {"n_object_trailing_comment_slash_open_incomplete.json", true},
    {"n_object_two_commas_in_a_row.json", false},
    {"n_object_unquoted_key.json", false},
    {"n_object_unterminated-value.json", false},
    {"n_object_with_single_string.json", false},
    {"n_object_with_trailing_garbage.json", true},
    {"n_single_space.json", true},
    {"n_string_1_surrogate_then_escape.json", false},
    {"n_string_1_surrogate_then_escape_u.json", false},
    {"n_string_1_surrogate_then_escape_u1.json", false},
    {"n_string_1_surrogate_then_escape_u1x.json", false},
    {"n_string_accentuated_char_no_quotes.json", false},
    {"n_string_backslash_00.json", false},
    {"n_string_escape_x.json", false},
    {"n_string_escaped_backslash_bad.json", false},
    {"n_string_escaped_ctrl_char_tab.json", false},
    {"n_string_escaped_emoji.json", false},
    {"n_string_incomplete_escape.json", false},
    {"n_string_incomplete_escaped_character.json", false},
    {"n_string_incomplete_surrogate.json", false},
    {"n_string_incomplete_surrogate_escape_invalid.json", false},
    {"n_string_invalid-utf-8-in-escape.json", false},
    {"n_string_invalid_backslash_esc.json", false},
    {"n_string_invalid_unicode_escape.json", false},
    {"n_string_invalid_utf8_after_escape.json", false},
    {"n_string_leading_uescaped_thinspace.json", false},
    {"n_string_no_quotes_with_bad_escape.json", false},
    {"n_string_single_doublequote.json", false},
    {"n_string_single_quote.json", false},
    {"n_string_single_string_no_double_quotes.json", false},
    {"n_string_start_escape_unclosed.json", false},
    {"n_string_unescaped_ctrl_char.json", false},
    {"n_string_unescaped_newline.json", false},
    {"n_string_unescaped_tab.json", true},
    {"n_string_unicode_CapitalU.json", false},
    {"n_string_with_trailing_garbage.json", true},
    {"n_structure_100000_opening_arrays.json", false},
    {"n_structure_U+2060_word_joined.json", false},
    {"n_structure_UTF8_BOM_no_data.json", true},
    {"n_structure_angle_bracket_..json", false},
    {"n_structure_angle_bracket_null.json", false},
    {"n_structure_array_trailing_garbage.json", true},
    {"n_structure_array_with_extra_array_close.json", true},
    {"n_structure_array_with_unclosed_string.json", false},
    {"n_structure_ascii-unicode-identifier.json", false},
    {"n_structure_capitalized_True.json", false},
    {"n_structure_close_unopened_array.json", true},
    {"n_structure_comma_instead_of_closing_brace.json", false},
    {"n_structure_double_array.json", true},
    {"n_structure_end_array.json", false},
    {"n_structure_incomplete_UTF8_BOM.json", false},
    {"n_structure_lone-invalid-utf-8.json", false},
    {"n_structure_lone-open-bracket.json", false},
    {"n_structure_no_data.json", true},
    {"n_structure_null-byte-outside-string.json", false},
    {"n_structure_number_with_trailing_garbage.json", true},
    {"n_structure_object_followed_by_closing_object.json", true},
    {"n_structure_object_unclosed_no_value.json", false},
    {"n_structure_object_with_comment.json", false},
    {"n_structure_object_with_trailing_garbage.json", true},
    {"n_structure_open_array_apostrophe.json", false},
    {"n_structure_open_array_comma.json", false},
    {"n_structure_open_array_object.json", false},
    {"n_structure_open_array_open_object.json", false},
    {"n_structure_open_array_open_string.json", false},
    {"n_structure_open_array_string.json", false},
    {"n_structure_open_object.json", false},
    {"n_structure_open_object_close_array.json", false},
    {"n_structure_open_object_comma.json", false},
    {"n_structure_open_object_open_array.json", false},
    {"n_structure_open_object_open_string.json", false},
    {"n_structure_open_object_string_with_apostrophes.json", false},
    {"n_structure_open_open.json", false},
    {"n_structure_single_eacute.json", false},
    {"n_structure_single_star.json", false},
    {"n_structure_trailing_#.json", true},
    {"n_structure_uescaped_LF_before_string.json", false},
    {"n_structure_unclosed_array.json", false},
    {"n_structure_unclosed_array_partial_null.json", false},
    {"n_structure_unclosed_array_unfinished_false.json", false},
    {"n_structure_unclosed_array_unfinished_true.json", false},
    {"n_structure_unclosed_object.json", false},
    {"n_structure_unicode-identifier.json", false},
    {"n_structure_whitespace_U+2060_word_joiner.json", false},
    {"n_structure_whitespace_formfeed.json", false},
    {"y_array_arraysWithSpaces.json", true},
    {"y_array_empty-string.json", true},
    {"y_array_empty.json", true},
    {"y_array_ending_with_newline.json", true},
    {"y_array_false.json", true},
    {"y_array_heterogeneous.json", true},
    {"y_array_null.json", true},
    {"y_array_with_1_and_newline.json", true},
    {"y_array_with_leading_space.json", true},
    {"y_array_with_several_null.json", true},
    {"y_array_with_trailing_space.json", true},
    {"y_number.json", true},
    {"y_number_0e+1.json", true},
    {"y_number_0e1.json", true},
    {"y_number_after_space.json", true},
    {"y_number_double_close_to_zero.json", true},
    {"y_number_int_with_exp.json", true},
    {"y_number_minus_zero.json", true},
    {"y_number_negative_int.json", true},
    {"y_number_negative_one.json", true},
    {"y_number_negative_zero.json", true},
    {"y_number_real_capital_e.json", true},
    {"y_number_real_capital_e_neg_exp.json", true},
    {"y_number_real_capital_e_pos_exp.json", true},
    {"y_number_real_exponent.json", true},
    {"y_number_real_fraction_exponent.json", true},
    {"y_number_real_neg_exp.json", true},
    {"y_number_real_pos_exponent.json", true},
    {"y_number_simple_int.json", true},
    {"y_number_simple_real.json", true},
    {"y_object.json", true},
    {"y_object_basic.json", true},
    {"y_object_duplicated_key.json", true},
    {"y_object_duplicated_key_and_value.json", true},
    {"y_object_empty.json", true},
    {"y_object_empty_key.json", true},
    {"y_object_escaped_null_in_key.json", true},
    {"y_object_extreme_numbers.json", true},
    {"y_object_long_strings.json", true},
    {"y_object_simple.json", true},
    {"y_object_string_unicode.json", true},
    {"y_object_with_newlines.json", true},
    {"y_string_1_2_3_bytes_UTF-8_sequences.json", true},
    {"y_string_accepted_surrogate_pair.json", true},
    {"y_string_accepted_surrogate_pairs.json", true},
    {"y_string_allowed_escapes.json", true},
    {"y_string_backslash_and_u_escaped_zero.json", true},
    {"y_string_backslash_doublequotes.json", true},
    {"y_string_comments.json", true},
    {"y_string_double_escape_a.json", true},
    {"y_string_double_escape_n.json", true},
    {"y_string_escaped_control_character.json", true},
    {"y_string_escaped_noncharacter.json", true},
    {"y_string_in_array.json", true},
    {"y_string_in_array_with_leading_space.json", true},
    {"y_string_last_surrogates_1_and_2.json", true},
    {"y_string_nbsp_uescaped.json", true},
    {"y_string_nonCharacterInUTF-8_U+10FFFF.json", true},
    {"y_string_nonCharacterInUTF-8_U+FFFF.json", true},
    {"y_string_null_escape.json", true},
    {"y_string_one-byte-utf-8.json", true},
    {"y_string_pi.json", true},
    {"y_string_reservedCharacterInUTF-8_U+1BFFF.json", true},
    {"y_string_simple_ascii.json", true},
    {"y_string_space.json", true},
    {"y_string_surrogates_U+1D11E_MUSICAL_SYMBOL_G_CLEF.json", true},
    {"y_string_three-byte-utf-8.json", true},
    {"y_string_two-byte-utf-8.json", true},
    {"y_string_u+2028_line_sep.json", true},
    {"y_string_u+2029_par_sep.json", true},
    {"y_string_uEscape.json", true},
    {"y_string_uescaped_newline.json", true},
    {"y_string_unescaped_char_delete.json", true},
    {"y_string_unicode.json", true},
    {"y_string_unicodeEscapedBackslash.json", true},
    {"y_string_unicode_2.json", true},
    {"y_string_unicode_U+10FFFE_nonchar.json", true},
    {"y_string_unicode_U+1FFFE_nonchar.json", true},
    {"y_string_unicode_U+200B_ZERO_WIDTH_SPACE.json", true},
    {"y_string_unicode_U+2064_invisible_plus.json", true},
    {"y_string_unicode_U+FDD0_nonchar.json", true},
    {"y_string_unicode_U+FFFE_nonchar.json", true},
    {"y_string_unicode_escaped_double_quote.json", true},
    {"y_string_utf8.json", true},
    {"y_string_with_del_character.json", true},
    {"y_structure_lonely_false.json", true},
    {"y_structure_lonely_int.json", true},
    {"y_structure_lonely_negative_real.json", true},
    {"y_structure_lonely_null.json", true},
    {"y_structure_lonely_string.json", true},
    {"y_structure_lonely_true.json", true},
    {"y_structure_string_empty.json", true},
    {"y_structure_trailing_newline.json", true},
    {"y_structure_true_in_array.json", true},
    {"y_structure_whitespace_array.json", true},
};

// A file counts as accepted when ParseFromFile returns and as refused on either library error. Any
// other exception escapes and fails the test. The value that was read is discarded.
TEST(JsonParser, HandlesEveryFileOfTheTestSuite) {
    // LODESTAR_TESTDATA_DIR must be a string literal, since it is joined with the suffix by
    // literal concatenation.
    const std::filesystem::path folder = LODESTAR_TESTDATA_DIR "/JSONTestSuite/test_parsing";
    std::size_t files = 0;
    // Directory order is unspecified, so each result is reported by file name rather than by
    // position.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        bool accepted = false;
        // Only acceptance is pinned, so the message of a refusal is not checked here.
        try {
            TVellJson::ParseFromFile(entry.path());
            accepted = true;
        } catch (const EJsonScanner&) {
        } catch (const EScannerError&) {
        }
        const auto pinned = kTestSuiteAccepted.find(name);
        // A file in the folder with no pinned outcome fails instead of passing unchecked.
        if (pinned == kTestSuiteAccepted.end()) {
            ADD_FAILURE() << name << " has no pinned outcome";
            continue;
        }
        // Counts only the files that matched an entry, for the check at the end.
        ++files;
        EXPECT_EQ(accepted, pinned->second) << name;
        // Files marked y_ must be accepted whatever the table says, so a wrong pin cannot hide a
        // regression among them.
        if (name.starts_with("y_")) {
            EXPECT_TRUE(accepted) << name;
        }
    }
    // Names in the map are unique and each matched file is counted once, so equality means no
    // pinned file is missing from the folder.
    EXPECT_EQ(files, kTestSuiteAccepted.size());
}

}  // namespace
}  // namespace lodestar
