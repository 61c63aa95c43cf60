/*
 * Tests the JSON value interface: conversions through the As* accessors and ToString, defaults for
 * the wrong type or for a missing member, member order, changes of container type, refusal of
 * cycles, reading, setting and deleting by path, and the release of deep chains. Each test builds
 * values with TVellJson::NewValue or TVellJson::Parse and works on them only through
 * IVellJsonValuePtr. Results are checked either directly or through Compact, which flattens the
 * writer's output to one line. The locale test depends on TDecimalCommaLocale and skips itself
 * when no decimal-comma locale is installed.
 */
#include "lib/json/JsonValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "JsonTestSupport.h"
#include "lib/json/Json.h"

namespace lodestar {
namespace {

// The member names of an object in their order.
std::vector<std::string> Names(const IVellJsonValuePtr& object) {
    std::vector<std::string> names;
    // Pairs come in stored order, which for objects filled by Add is sorted name order. A value
    // that is not an object yields no pairs, as the last check of LooksUpWithoutFailing shows.
    for (const TVellJsonObjectKeyPair& pair : object->ObjectPairEnumerator()) names.push_back(pair.Name);
    return names;
}

TEST(JsonValue, ConvertsBetweenTypes) {
    // NaN is kept out of the table because it never compares equal to itself, so the AsNumber
    // check would fail; it is checked on its own further down.
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    // Each row gives the expected AsBoolean, AsInteger, AsNumber, AsString and ToString results.
    // Numbers are true when nonzero, strings are false even when numeric, AsString capitalises
    // booleans while ToString does not, and containers give the empty defaults.
    const struct {
        IVellJsonValuePtr Value;
        bool Boolean;
        int Integer;
        long double Number;
        const char* String;
        const char* Text;
    } cases[] = {
        {TVellJson::NewValue(true), true, 1, 1, "True", "true"},
        {TVellJson::NewValue(false), false, 0, 0, "False", "false"},
        {TVellJson::NewValue(0), false, 0, 0, "0", "0"},
        {TVellJson::NewValue(2.75), true, 2, 2.75L, "2.75", "2.75"},
        {TVellJson::NewValue(-2.75), true, -2, -2.75L, "-2.75", "-2.75"},  // truncated toward zero
        {TVellJson::NewValue(2147483647.9L), true, 2147483647, 2147483647.9L, "2147483647.9", "2147483647.9"},
        {TVellJson::NewValue(3e9), true, 2147483647, 3e9L, "3000000000", "3000000000"},  // saturated
        {TVellJson::NewValue(-3e9), true, -2147483647 - 1, -3e9L, "-3000000000", "-3000000000"},
        {TVellJson::NewValue(1e4000L), true, 2147483647, 1e4000L, "1E4000", "1E4000"},
        {TVellJson::NewValue("12.5"), false, 12, 12.5L, "12.5", "12.5"},
        {TVellJson::NewValue("abc"), false, 0, 0, "abc", "abc"},
        {TVellJson::NewValue(""), false, 0, 0, "", ""},
        {TVellJson::NewValue()->SetNull(), false, 0, 0, "", "null"},
        {TVellJson::NewValue(), false, 0, 0, "", ""},
        {TVellJson::NewValue()->Add("a", TVellJson::NewValue(1)), false, 0, 0, "", ""},
        {TVellJson::NewValue()->Add(TVellJson::NewValue(1)), false, 0, 0, "", ""},
    };
    for (const auto& [value, boolean, integer, number, string, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(value->AsBoolean(), boolean);
        EXPECT_EQ(value->AsInteger(), integer);
        EXPECT_EQ(value->AsNumber(), number);
        EXPECT_EQ(value->AsString(), string);
        EXPECT_EQ(value->ToString(), text);
        // Only the one-member object row and the one-element array row count 1; every scalar
        // counts 0.
        EXPECT_EQ(value->Count(), value->IsObject() || value->IsArray() ? 1 : 0);
    }
    // NaN converts to integer 0, while infinity saturates to 2147483647 like the 3e9 row.
    // AsBoolean treats NaN as true, and ToString writes "NAN".
    const IVellJsonValuePtr notANumber = TVellJson::NewValue(nan);
    EXPECT_EQ(notANumber->AsInteger(), 0);
    EXPECT_TRUE(notANumber->AsBoolean());
    EXPECT_EQ(notANumber->ToString(), "NAN");
    EXPECT_EQ(TVellJson::NewValue(std::numeric_limits<long double>::infinity())->AsInteger(), 2147483647);
}

// With a default argument, the stored value is returned only when its type matches; otherwise the
// default is returned. So the string "7" gives 1 from AsInteger(1), although AsInteger() on "12.5"
// converts to 12.
TEST(JsonValue, GivesDefaultsForOtherTypes) {
    const IVellJsonValuePtr number = TVellJson::NewValue(7);
    const IVellJsonValuePtr text = TVellJson::NewValue("7");
    const IVellJsonValuePtr boolean = TVellJson::NewValue(true);
    EXPECT_EQ(number->AsInteger(1), 7);
    EXPECT_EQ(text->AsInteger(1), 1);
    EXPECT_EQ(number->AsNumber(1.5L), 7);
    EXPECT_EQ(boolean->AsNumber(1.5L), 1.5L);
    EXPECT_EQ(text->AsString("d"), "7");
    EXPECT_EQ(number->AsString("d"), "d");
    // A boolean true returns true despite the default. The number 7 returns the default false
    // instead of the nonzero truthiness seen in the conversion table.
    EXPECT_FALSE(boolean->AsBoolean(true) == false);
    EXPECT_FALSE(number->AsBoolean(false));
    // A missing member gives the default of every accessor.
    const IVellJsonValuePtr missing = TVellJson::Parse(R"({"a": 1})")->GetValues("b");
    // A missing member comes back as an undefined value, not as a null pointer, so chained calls
    // need no check.
    EXPECT_TRUE(missing->IsUndefined());
    EXPECT_EQ(missing->AsInteger(42), 42);
    EXPECT_EQ(missing->AsString("x"), "x");
}

// AsString follows the C locale's decimal separator. ToString is JSON text and keeps the point,
// and AsNumber on the string "0.5" still reads the point under the comma locale. The locale object
// restores the previous locale when the test ends or skips.
TEST(JsonValue, AsStringUsesTheLocaleDecimalSeparator) {
    const IVellJsonValuePtr half = TVellJson::NewValue(0.5);
    EXPECT_EQ(half->AsString(), "0.5");
    const TDecimalCommaLocale locale;
    if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    EXPECT_EQ(half->AsString(), "0,5");
    EXPECT_EQ(half->ToString(), "0.5");
    EXPECT_EQ(TVellJson::NewValue("0.5")->AsNumber(), 0.5L);
}

// The order compares UTF-16 code units and is case-sensitive. "" comes first, "B" (0x42) precedes
// "a" (0x61), "ab" precedes "b", and é (0x00E9) precedes the surrogate 0xD83D of U+1F600.
TEST(JsonValue, KeepsMembersSortedInUtf16Order) {
    const IVellJsonValuePtr object = TVellJson::NewValue();
    // U+FFFF sorts after U+1F600 in UTF-16 (D83D DE00), though not in UTF-8 or code points.
    for (const char* name : {"b", "\xEF\xBF\xBF", "a", "B", "\xF0\x9F\x98\x80", "\xC3\xA9", "", "ab"})
        object->Add(name, TVellJson::NewValue(name));
    EXPECT_EQ(Names(object), (std::vector<std::string>{"", "B", "a", "ab", "b", "\xC3\xA9",
                                                       "\xF0\x9F\x98\x80", "\xEF\xBF\xBF"}));
    // Every name finds its own value, so lookup searches the same order that Add keeps.
    for (const std::string& name : Names(object)) EXPECT_EQ(object->GetValues(name)->AsString(), name);

    object->Add("a", TVellJson::NewValue(2));  // replaces in place
    // Replacing "a" leaves the count at 8.
    EXPECT_EQ(object->Count(), 8);
    EXPECT_EQ(object->GetValues("a")->AsInteger(), 2);
    EXPECT_EQ(object->GetValues("A")->IsUndefined(), true);  // names are case-sensitive
}

// A byte outside a well-formed sequence decodes as the code point of its value, so "\xC3" and
// "\xC3\x83" (U+00C3) take the same place in the order; they are still two names, each found.
TEST(JsonValue, MalformedNamesAreNamesOfTheirOwn) {
    const IVellJsonValuePtr object = TVellJson::NewValue();
    // The list holds three pairs with equal decoded keys: "\xC3\x83" and "\xC3" both decode to
    // U+00C3, "\xC2\x80" and "\x80" to U+0080, and "a\xFF" and "a\xC3\xBF" to "a" followed by
    // U+00FF.
    const std::vector<std::string> names{"\xC3\x83", "\xC3", "\xC2\x80", "\x80", "a\xFF", "a\xC3\xBF"};
    for (const std::string& name : names) object->Add(name, TVellJson::NewValue(name));
    // All six are kept, so equal places in the order do not make one name replace another.
    EXPECT_EQ(object->Count(), static_cast<int>(names.size()));
    for (const std::string& name : names) EXPECT_EQ(object->GetValues(name)->AsString(), name) << name;
    object->Add("\xC3", TVellJson::NewValue(2));  // replaces in place
    EXPECT_EQ(object->Count(), static_cast<int>(names.size()));
    EXPECT_EQ(object->GetValues("\xC3")->AsInteger(), 2);
}

// Add with a name turns the string into an object; Add without a name then turns that object into
// an array.
TEST(JsonValue, ChangesTypeForContainers) {
    const IVellJsonValuePtr element = TVellJson::NewValue(1);
    const IVellJsonValuePtr value = TVellJson::NewValue("text");
    value->Add("a", element);
    EXPECT_TRUE(value->IsObject());
    value->Add(element)->Add(element);  // the object's members go; an instance is added once
    EXPECT_TRUE(value->IsArray());
    // The count is 1 because the second Add passes the same instance.
    EXPECT_EQ(value->Count(), 1);
    EXPECT_EQ(element->AsInteger(), 1);  // still alive and unchanged
    value->Add(TVellJson::NewValue(1));  // an equal value is another instance
    EXPECT_EQ(value->Count(), 2);
    // Inserting at 99, past the end, appends. Inserting element again at -5 adds nothing, because
    // that instance is already present, so four entries remain.
    value->Insert(0, TVellJson::NewValue("first"))
        ->Insert(99, TVellJson::NewValue("last"))
        ->Insert(-5, element);
    EXPECT_EQ(Compact(value), R"([ "first", 1, 1, "last" ])");
    value->Remove(element);
    // Remove goes by instance, so it takes element and keeps the distinct but equal 1 added
    // earlier.
    EXPECT_EQ(Compact(value), R"([ "first", 1, "last" ])");
    value->Add(nullptr);  // a missing value becomes an undefined element
    EXPECT_EQ(Compact(value), R"([ "first", 1, "last", null ])");

    // A named Insert turns the array into an object. Position 5 is past the end and appends "a";
    // "b" goes in front; the last Insert finds "a" and replaces its value without moving it.
    value->Insert(5, "a", element)->Insert(0, "b", element)->Insert(0, "a", TVellJson::NewValue(2));
    EXPECT_EQ(Names(value), (std::vector<std::string>{"b", "a"}));  // inserted by position, replaced in place
    EXPECT_TRUE(value->GetValues("a")->IsUndefined());              // unsorted: the binary search misses "a"
    // Position 1 holds "a", now carrying the number 2.
    EXPECT_EQ(value->GetObjectPairByIndex(1).Value->AsInteger(), 2);
    value->Remove(element)->Remove("a");
    EXPECT_EQ(value->Count(), 0);

    // Both setters empty a parsed array, whatever nested content it held.
    for (const auto& set : {&IVellJsonValue::SetEmptyArray, &IVellJsonValue::SetEmptyObject}) {
        const IVellJsonValuePtr container = TVellJson::Parse("[1, {\"a\": 2}]");
        ((*container).*set)();
        EXPECT_EQ(container->Count(), 0);
    }
    const IVellJsonValuePtr object = TVellJson::Parse(R"({"a": [1]})");
    const IVellJsonValuePtr inner = object->GetValues("a");
    object->SetNumber(3);  // the container goes, a member held elsewhere lives on
    EXPECT_EQ(object->AsInteger(), 3);
    // The inner array still holds its one element after the object turned into a number.
    EXPECT_EQ(inner->Count(), 1);
}

// Clear resets the content to the type's empty value: "" for a string, 0 for a number, false for a
// boolean, and no members for a container. Null and undefined values both write as "null". Clear
// returns the value, so its result can be written directly.
TEST(JsonValue, ClearKeepsTheType) {
    const struct {
        IVellJsonValuePtr Value;
        const char* Cleared;
    } cases[] = {
        {TVellJson::Parse(R"({"a": 1})"), "{ }"}, {TVellJson::Parse("[1, 2]"), "[ ]"},
        {TVellJson::NewValue("x"), "\"\""},       {TVellJson::NewValue(2.5), "0"},
        {TVellJson::NewValue(true), "false"},     {TVellJson::NewValue()->SetNull(), "null"},
        {TVellJson::NewValue(), "null"},
    };
    // The type read before Clear must equal the type read after it.
    for (const auto& [value, cleared] : cases) {
        const TJSONType type = value->GetValueType();
        EXPECT_EQ(Compact(value->Clear()), cleared);
        EXPECT_EQ(value->GetValueType(), type);
    }
}

TEST(JsonValue, RefusesCycles) {
    const IVellJsonValuePtr root = TVellJson::Parse(R"({"a": {"b": [1]}})");
    const IVellJsonValuePtr a = root->GetValues("a");
    const IVellJsonValuePtr list = root->GetPathedValue("a.b");
    // Every Add, Insert and SetPathedValue below would place root or one of its ancestors under
    // itself, and each is ignored without an exception.
    root->Add("self", root);
    a->Add("up", root);
    list->Add(root)->Add(a)->Add(list)->Insert(0, root)->Insert(0, "x", a);
    root->SetPathedValue("a.b.c", root);
    // The document is unchanged, so no cyclic link was stored.
    EXPECT_EQ(Compact(root), R"({"a": {"b": [ 1 ]}})");
    // The refused named Insert would otherwise have turned the array into an object, as it does in
    // ChangesTypeForContainers.
    EXPECT_TRUE(list->IsArray());

    // Sharing without a cycle is allowed, also below an undefined value turned object.
    const IVellJsonValuePtr shared = TVellJson::NewValue(5);
    root->Add("s1", shared)->Add("s2", shared);
    a->Add("s3", shared);
    EXPECT_EQ(Compact(root), R"({"a": {"b": [ 1 ],"s3": 5},"s1": 5,"s2": 5})");
    const IVellJsonValuePtr other = TVellJson::NewValue();
    other->Add("root", root);
    // The path walks through other into root and then down to the member holding shared.
    EXPECT_EQ(other->GetPathedValue("root.a.s3")->AsInteger(), 5);
}

TEST(JsonValue, LooksUpWithoutFailing) {
    const IVellJsonValuePtr undefined = TVellJson::NewValue();
    EXPECT_EQ(undefined->GetValues("a"), undefined);  // an undefined value returns itself
    EXPECT_EQ(undefined->GetByIndex(3), undefined);
    // The pair returned has the undefined value itself as its Value.
    EXPECT_EQ(undefined->GetObjectPairByIndex(0).Value, undefined);
    EXPECT_EQ(undefined->GetPathedValue("a.b"), undefined);

    const IVellJsonValuePtr document = TVellJson::Parse(R"({"b": 2, "a": [10, 20]})");
    // Position 0 is "a", the two-element array, because "a" sorts before "b".
    EXPECT_EQ(document->GetByIndex(0)->Count(), 2);  // members by position in name order
    EXPECT_EQ(document->GetObjectPairByIndex(1).Name, "b");
    const TVellJsonObjectKeyPair outside = document->GetObjectPairByIndex(2);
    // A position past the end gives an empty name and an undefined value.
    EXPECT_EQ(outside.Name, "");
    EXPECT_TRUE(outside.Value->IsUndefined());
    for (const IVellJsonValuePtr& missing :
         {document->GetByIndex(-1), document->GetByIndex(2), document->GetValues("c"),
          document->GetValues("b")->GetValues("x"), document->GetValues("a")->GetByIndex(2),
          TVellJson::NewValue(1)->GetByIndex(0)}) {
        EXPECT_TRUE(missing->IsUndefined());
        missing->SetNumber(1);  // a new value attached to nothing
    }
    // Setting the undefined results changed nothing in the document.
    EXPECT_EQ(Compact(document), R"({"a": [ 10, 20 ],"b": 2})");
    EXPECT_TRUE(document->Contains("a"));
    EXPECT_FALSE(document->Contains("c"));

    std::vector<int> elements;
    // MoveNext must be called before each GetCurrent; on an object the enumerator yields one entry
    // per member.
    for (auto e = document->GetValues("a")->GetEnumerator(); e.MoveNext();)
        elements.push_back(e.GetCurrent()->AsInteger());
    EXPECT_EQ(elements, (std::vector<int>{10, 20}));
    int members = 0;
    for (auto e = document->GetEnumerator(); e.MoveNext();) ++members;
    EXPECT_EQ(members, 2);
    EXPECT_EQ(Names(TVellJson::NewValue(1)), std::vector<std::string>{});
}

// Names are separated by dots and indexes are written in brackets. Empty segments from repeated,
// leading or trailing dots are skipped. An index on an object counts its members in name order.
// "grid[1]" reads "" because ToString of an array is empty.
TEST(JsonValue, ReadsPaths) {
    const IVellJsonValuePtr document =
        TVellJson::Parse(R"({"a": {"b": [1, {"c": "x"}]}, "grid": [[1, 2], [3, 4]], "n": {"y": 7}})");
    const std::pair<const char*, const char*> cases[] = {
        {"a.b[0]", "1"},     {"a.b[1].c", "x"},    {"grid[1][0]", "3"},    {"grid[1]", ""},
        {"a..b[0]", "1"},    {".a.b[0].", "1"},    {"n[0]", "7"},  // an object by position
        {"a.b[2]", "undef"}, {"a.b[-1]", "undef"}, {"missing.b", "undef"}, {"a.b[0].c", "undef"},
        {"a.b[1]c", "x"},  // a name after an index applies to the element
    };
    for (const auto& [path, text] : cases) {
        const IVellJsonValuePtr value = document->GetPathedValue(path);
        EXPECT_EQ(value->IsUndefined() ? "undef" : value->ToString(), text) << path;
    }
    // An empty path returns the document itself.
    EXPECT_EQ(document->GetPathedValue(""), document);
    // Each path is malformed, with a stray bracket, a non-digit, an empty or signed index, a
    // blank, an index beyond int, or an unclosed bracket. "missing[x]" still throws, so the index
    // syntax is checked even past a missing member.
    for (const char* path :
         {"a]", "a.b[x]", "a.b[1", "a.b[]", "a.b[+1]", "a.b[1 ]", "a.b[99999999999]", "missing[x]"})
        EXPECT_THROW(document->GetPathedValue(path), EJsonBadPath) << path;
}

TEST(JsonValue, SetsPaths) {
    // Missing objects along a path are created. "..a..e.." acts as "a.e", and "x.y" turns the
    // number under "x" into an object. The empty path and "..." set nothing, so 6 and 7 appear
    // nowhere.
    const IVellJsonValuePtr document = TVellJson::NewValue();
    document->SetPathedValue("a.b.c", TVellJson::NewValue(1))
        ->SetPathedValue("a.b.d", TVellJson::NewValue(2))
        ->SetPathedValue("..a..e..", TVellJson::NewValue(3))
        ->SetPathedValue("x", TVellJson::NewValue(4))
        ->SetPathedValue("x.y", TVellJson::NewValue(5))  // the number becomes an object
        ->SetPathedValue("", TVellJson::NewValue(6))
        ->SetPathedValue("...", TVellJson::NewValue(7));
    EXPECT_EQ(Compact(document), R"({"a": {"b": {"c": 1,"d": 2},"e": 3},"x": {"y": 5}})");
    // A path with an index segment cannot be set, and neither can a malformed one.
    for (const char* path : {"a[0]", "a]", "[", "a.b[1].c"})
        EXPECT_THROW(document->SetPathedValue(path, TVellJson::NewValue(1)), EJsonBadPath) << path;
}

// Delete removes the target and every container left empty above it. "a.b.c" removes all of "a",
// but "m.o.p" removes only "o" because "m" keeps "n". "m[1]" deletes "o", the second member in
// name order. Missing paths, including "a.x[q", change nothing and do not throw, while "a]" below
// does.
TEST(JsonValue, DeletesPathsAndTheEmptiedValuesAbove) {
    const char* const text = R"({"a": {"b": {"c": 1}}, "k": [[5], 6], "m": {"n": 1, "o": {"p": 2}}, "z": 0})";
    const std::pair<const char*, const char*> cases[] = {
        {"a.b.c", R"({"k": [ [ 5 ], 6 ],"m": {"n": 1,"o": {"p": 2}},"z": 0})"},
        {"m.o.p", R"({"a": {"b": {"c": 1}},"k": [ [ 5 ], 6 ],"m": {"n": 1},"z": 0})"},
        {"k[0][0]", R"({"a": {"b": {"c": 1}},"k": [ 6 ],"m": {"n": 1,"o": {"p": 2}},"z": 0})"},
        {"m[1]", R"({"a": {"b": {"c": 1}},"k": [ [ 5 ], 6 ],"m": {"n": 1},"z": 0})"},
        {"a.x", R"({"a": {"b": {"c": 1}},"k": [ [ 5 ], 6 ],"m": {"n": 1,"o": {"p": 2}},"z": 0})"},
        {"a.x[q", R"({"a": {"b": {"c": 1}},"k": [ [ 5 ], 6 ],"m": {"n": 1,"o": {"p": 2}},"z": 0})"},
        {"", R"({"a": {"b": {"c": 1}},"k": [ [ 5 ], 6 ],"m": {"n": 1,"o": {"p": 2}},"z": 0})"},
    };
    for (const auto& [path, remaining] : cases) {
        const IVellJsonValuePtr document = TVellJson::Parse(text);
        document->Delete(path);
        EXPECT_EQ(Compact(document), remaining) << path;
    }
    const IVellJsonValuePtr single = TVellJson::Parse(R"({"a": {"b": 1}})");
    single->Delete("a.b");  // the value on which Delete is called stays
    EXPECT_EQ(Compact(single), "{ }");
    EXPECT_TRUE(single->IsObject());
    EXPECT_THROW(TVellJson::Parse(text)->Delete("a]"), EJsonBadPath);
}

TEST(JsonValue, ReleasesDeepDocumentsWithoutRecursion) {
    // Far deeper than the parser reads: built through the interface, then let go.
    IVellJsonValuePtr root = TVellJson::NewValue();
    IVellJsonValuePtr current = root;
    for (int i = 0; i < 100000; ++i) {
        IVellJsonValuePtr next = TVellJson::NewValue();
        // On even steps a number and the next level are added; on odd steps only the next level
        // is. Each level is therefore an array ending in the next one.
        current->Add(i % 2 == 0 ? TVellJson::NewValue(i) : next);
        if (i % 2 == 0) current->Add(next);
        current = next;
    }
    // After this reset the chain is reachable only from root. At 100000 levels, releasing each
    // level through a nested call would exhaust the stack.
    current.reset();
    root->SetNull();  // releases the whole chain
    EXPECT_TRUE(root->IsNull());
}

}  // namespace
}  // namespace lodestar
