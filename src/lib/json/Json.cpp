/*
 * Builds, parses and saves JSON values through static entry points. Each NewValue overload creates
 * an undefined value and then sets its content. Parse runs a TVellJsonParser over the text or
 * stream and swaps its empty result for an undefined value. Saving loads the value into a
 * TVellJsonWriter set up with the given options.
 */
#include "lib/json/Json.h"

#include <fstream>

#include "lib/json/JsonParser.h"

namespace lodestar {

namespace {

// The parser gives a null pointer for input without a token; callers of Parse get an undefined
// value in its place.
IVellJsonValuePtr DefinedOrUndefined(IVellJsonValuePtr value) {
    return value ? std::move(value) : TVellJson::NewValue();
}

// Each save builds a new writer, so no options or content carry over between calls.
TVellJsonWriter LoadedWriter(const IVellJsonValuePtr& value, TVellJsonWriterOptions options) {
    TVellJsonWriter writer;
    writer.SetOptions(options);
    writer.LoadJSON(value);
    return writer;
}

}  // namespace

IVellJsonValuePtr TVellJson::NewValue() {
    return TVellJsonValue::Create();
}

IVellJsonValuePtr TVellJson::NewValue(bool value) {
    return NewValue()->SetBoolean(value);
}

IVellJsonValuePtr TVellJson::NewValue(int value) {
    return NewValue()->SetNumber(value);
}

IVellJsonValuePtr TVellJson::NewValue(double value) {
    return NewValue()->SetNumber(value);
}

IVellJsonValuePtr TVellJson::NewValue(long double value) {
    return NewValue()->SetNumber(value);
}

IVellJsonValuePtr TVellJson::NewValue(std::string_view value) {
    return NewValue()->SetString(value);
}

// Without this overload a string literal would convert to bool, a standard conversion, rather than
// to string_view; it forwards to the string_view overload.
IVellJsonValuePtr TVellJson::NewValue(const char* value) {
    return NewValue(std::string_view(value));
}

IVellJsonValuePtr TVellJson::Parse(std::string_view text) {
    return DefinedOrUndefined(TVellJsonParser(text).Parse());
}

IVellJsonValuePtr TVellJson::Parse(std::istream& stream) {
    return DefinedOrUndefined(TVellJsonParser(stream).Parse());
}

IVellJsonValuePtr TVellJson::ParseFromFile(const std::filesystem::path& file) {
    // Binary mode hands the bytes to the scanner's decoding unchanged, byte order mark and line
    // ends included.
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return NewValue();
    return Parse(stream);
}

bool TVellJson::SaveToFile(const IVellJsonValuePtr& value, const std::filesystem::path& file,
                           TVellJsonWriterOptions options) {
    // The value check short-circuits, so a null value builds no writer and gives false.
    return value && LoadedWriter(value, options).SaveToFile(file, true);
}

bool TVellJson::SaveToStream(const IVellJsonValuePtr& value, std::ostream& stream,
                             TVellJsonWriterOptions options) {
    return value && LoadedWriter(value, options).SaveToStream(stream, true);
}

std::string TVellJson::SaveToString(const IVellJsonValuePtr& value, TVellJsonWriterOptions options) {
    std::string text;
    if (value) LoadedWriter(value, options).SaveToString(text);
    return text;
}

}  // namespace lodestar
