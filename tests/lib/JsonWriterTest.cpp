/*
 * Tests the writer: tab-indented CR LF layout, arrays on one line under jwoArraySingleLine, sorted
 * and escaped names, numbers in E notation, undefined members left out, and non-finite numbers
 * written as null. It also covers indent settings, saving to a string, a stream or a file with an
 * optional UTF-8 byte order mark, failing saves, very deep documents, and number text that ignores
 * the locale. Most cases parse JSON text, write it through Written and compare the exact output.
 */
#include "lib/json/JsonWriter.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "JsonTestSupport.h"
#include "lib/json/Json.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

using enum TVellJsonWriterOption;

// Single-line arrays are the default here because most expected texts use them.
std::string Written(const IVellJsonValuePtr& value, TVellJsonWriterOptions options = {jwoArraySingleLine}) {
    return TVellJson::SaveToString(value, options);
}

TEST(JsonWriter, LaysOutDocuments) {
    const struct {
        const char* Json;
        TVellJsonWriterOptions Options;
        const char* Text;
    } cases[] = {
        {R"({"b": ["x", "y"], "a": 1})",
         {jwoArraySingleLine},
         "{\r\n\t\"a\": 1,\r\n\t\"b\": [ \"x\", \"y\" ]\r\n}\r\n"},
        {R"({"b": ["x", "y"], "a": 1})",
         {},
         "{\r\n\t\"a\": 1,\r\n\t\"b\": [\r\n\t\t\"x\",\r\n\t\t\"y\"\r\n\t]\r\n}\r\n"},
        {"{}", {jwoArraySingleLine}, "{ }\r\n"},
        {"[]", {jwoArraySingleLine}, "[ ]\r\n"},
        {"[]", {}, "[\r\n]\r\n"},
        {R"({"a": []})", {}, "{\r\n\t\"a\": [\r\n\t]\r\n}\r\n"},
        {R"([{"a": {}}, [1]])", {jwoArraySingleLine}, "[ {\r\n\t\t\"a\": { }\r\n\t}, [ 1 ] ]\r\n"},
        {R"([{"a": [true, false]}])",
         {},
         "[\r\n\t{\r\n\t\t\"a\": [\r\n\t\t\ttrue,\r\n\t\t\tfalse\r\n\t\t]\r\n\t}\r\n]\r\n"},
        {R"({"a": null, "b": null})", {jwoArraySingleLine}, "{ }\r\n"},  // undefined members are left out
        {R"({"a": null, "b": 1})", {jwoArraySingleLine}, "{\r\n\t\"b\": 1\r\n}\r\n"},
        {"[null]", {jwoArraySingleLine}, "[ null ]\r\n"},
        {"null", {jwoArraySingleLine}, "null\r\n"},
        {"[0.5, -1e20, 1.5e-7, 100, 0.00001]",
         {jwoArraySingleLine},
         "[ 0.5, -1E20, 1.5E-7, 100, 0.00001 ]\r\n"},
        {R"(["\b\t\n\f\r\"\\\/\u0001é"])",
         {jwoArraySingleLine},
         "[ \"\\b\\t\\n\\f\\r\\\"\\\\/\x01\xC3\xA9\" ]\r\n"},
        // Names are escaped as strings are, so that the document reads back.
        {R"({"a\"b\\c": 1})", {jwoArraySingleLine}, "{\r\n\t\"a\\\"b\\\\c\": 1\r\n}\r\n"},
    };
    for (const auto& [json, options, text] : cases)
        EXPECT_EQ(Written(TVellJson::Parse(json), options), text) << json;
}

TEST(JsonWriter, WritesWhatOnlyTheInterfaceCanBuild) {
    const IVellJsonValuePtr document = TVellJson::NewValue();
    document
        ->Add(TVellJson::NewValue())  // an undefined element
        ->Add(TVellJson::NewValue()->SetNull())
        ->Add(TVellJson::NewValue(std::numeric_limits<long double>::quiet_NaN()))
        ->Add(TVellJson::NewValue(-std::numeric_limits<long double>::infinity()));
    // Numbers that are not finite have no JSON text; "null" keeps the document readable.
    EXPECT_EQ(Written(document), "[ null, null, null, null ]\r\n");
    // CR and LF inside a name are written as \r and \n escapes.
    EXPECT_EQ(Written(TVellJson::NewValue()->Add("a\r\nb", TVellJson::NewValue(1))),
              "{\r\n\t\"a\\r\\nb\": 1\r\n}\r\n");
    // A null document writes nothing, not even a line end.
    EXPECT_EQ(Written(nullptr), "");
}

TEST(JsonWriter, RoundTripsThroughTheParser) {
    const char* const json =
        R"({"name": "x\ty\u00e9\ud83d\ude00", "q\"b\\s\nl\u0001": 1, "list": [1, 2.5, -3e-9, true, false, {"k": [[], {}]}], "o": {"n": 0.1}})";
    // Writing, parsing back and writing again must give the same text; the input covers escapes, a
    // surrogate pair and a control character.
    const std::string text = Written(TVellJson::Parse(json), {});
    EXPECT_EQ(Written(TVellJson::Parse(text), {}), text);
}

// The default indent is a tab, and the default options contain jwoArraySingleLine. SetIndentSpace
// keeps the previous indent when given an empty or non-blank string.
TEST(JsonWriter, TakesOnlyBlankIndents) {
    TVellJsonWriter writer;
    EXPECT_EQ(writer.GetIndentSpace(), "\t");
    EXPECT_TRUE(writer.GetOptions().Contains(jwoArraySingleLine));
    writer.SetIndentSpace("--");
    EXPECT_EQ(writer.GetIndentSpace(), "\t");
    writer.SetIndentSpace("");
    EXPECT_EQ(writer.GetIndentSpace(), "\t");
    writer.SetIndentSpace("  ");
    EXPECT_EQ(writer.GetIndentSpace(), "  ");
    writer.SetIndentSpace(" \t");
    // GetIndent(2) repeats the indent string twice.
    EXPECT_EQ(writer.GetIndent(2), " \t \t");
    writer.SetIndentSpace("  ");
    writer.LoadJSON(TVellJson::Parse(R"({"a": {"b": 1}})"));
    // Lines gives the layout without line ends, using the two-space indent set before LoadJSON.
    EXPECT_EQ(writer.Lines(), (std::vector<std::string>{"{", "  \"a\": {", "    \"b\": 1", "  }", "}"}));
}

TEST(JsonWriter, SavesLinesWithCrLf) {
    TVellJsonWriter writer;
    std::string text = "untouched";
    // Before LoadJSON both saves return false and leave their output untouched.
    EXPECT_FALSE(writer.SaveToString(text));
    EXPECT_EQ(text, "untouched");
    std::ostringstream stream;
    EXPECT_FALSE(writer.SaveToStream(stream, true));
    EXPECT_EQ(stream.str(), "");

    writer.LoadJSON(TVellJson::Parse("[1]"));
    EXPECT_TRUE(writer.SaveToStream(stream, true));
    // Passing true writes the UTF-8 byte order mark EF BB BF before the text.
    EXPECT_EQ(stream.str(), "\xEF\xBB\xBF[ 1 ]\r\n");
    std::ostringstream plain;
    EXPECT_TRUE(writer.SaveToStream(plain, false));
    EXPECT_EQ(plain.str(), "[ 1 ]\r\n");
    // Loading nullptr makes the writer empty again, so saving fails.
    writer.LoadJSON(nullptr);
    EXPECT_FALSE(writer.SaveToString(text));
}

TEST(JsonWriter, SavesFiles) {
    const TTempFolder folder;
    const std::filesystem::path file = folder.Path() / "doc.json";
    const IVellJsonValuePtr document = TVellJson::NewValue();
    document->Add("b", TVellJson::NewValue()->Add(TVellJson::NewValue("x"))->Add(TVellJson::NewValue("y")));
    document->Add("a", TVellJson::NewValue(1));
    ASSERT_TRUE(TVellJson::SaveToFile(document, file, {jwoArraySingleLine}));
    // Files get the byte order mark, and ParseFromFile reads the file back.
    EXPECT_EQ(ReadFileBytes(file), "\xEF\xBB\xBF{\r\n\t\"a\": 1,\r\n\t\"b\": [ \"x\", \"y\" ]\r\n}\r\n");
    EXPECT_EQ(TVellJson::ParseFromFile(file)->GetPathedValue("b[1]")->AsString(), "y");

    // Failing saves return false instead of throwing: for a null document, a folder at the target
    // path, or a missing parent folder.
    EXPECT_FALSE(TVellJson::SaveToFile(nullptr, file, {}));
    std::filesystem::create_directory(folder.Path() / "folder");
    EXPECT_FALSE(TVellJson::SaveToFile(document, folder.Path() / "folder", {}));  // a folder in the way
    EXPECT_FALSE(TVellJson::SaveToFile(document, folder.Path() / "missing" / "doc.json", {}));
    std::ostringstream stream;
    EXPECT_FALSE(TVellJson::SaveToStream(nullptr, stream, {}));
    EXPECT_TRUE(TVellJson::SaveToStream(document, stream, {}));
    // TVellJson::SaveToStream writes the byte order mark as well.
    EXPECT_TRUE(stream.str().starts_with("\xEF\xBB\xBF{"));
}

TEST(JsonWriter, WritesDeepDocumentsWithoutRecursion) {
    // Far deeper than the parser reads, built through the interface. Arrays on one line keep
    // the text linear in the depth.
    IVellJsonValuePtr root = TVellJson::NewValue();
    IVellJsonValuePtr current = root;
    constexpr std::size_t kDepth = 100000;
    for (std::size_t i = 1; i < kDepth; ++i) {
        // The innermost level stays an empty array rather than undefined, so it writes "[ ]"
        // rather than "null".
        IVellJsonValuePtr next = TVellJson::NewValue()->SetEmptyArray();
        current->Add(next);
        current = next;
    }
    const std::string text = Written(root);
    // The innermost "[ ]" has 3 characters, and each of the other kDepth - 1 levels adds "[ " and
    // " ]". That gives 3 + 4 * (kDepth - 1) = 4 * kDepth - 1 characters, plus 2 for the CR LF.
    EXPECT_EQ(text.size(), 4 * kDepth - 1 + 2);
    EXPECT_TRUE(text.starts_with("[ [ [ [ "));
    EXPECT_TRUE(text.ends_with(" ] ] ]\r\n"));
}

TEST(JsonWriter, WritesNumbersWithAPointUnderADecimalCommaLocale) {
    const TDecimalCommaLocale locale;
    if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    const IVellJsonValuePtr half = TVellJson::NewValue(0.5);
    // Numbers are written with a point even though the C locale uses a comma.
    EXPECT_EQ(Written(TVellJson::NewValue()->Add(half)->Add(TVellJson::NewValue(-1.5e-7))),
              "[ 0.5, -1.5E-7 ]\r\n");
    EXPECT_EQ(TVellJson::Parse("[0.25]")->GetByIndex(0)->AsNumber(), 0.25L);
    // AsString, unlike the writer, follows the locale.
    EXPECT_EQ(half->AsString(), "0,5");
}

}  // namespace
}  // namespace lodestar
