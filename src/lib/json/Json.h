#pragma once
// The JSON documents' entry points: new values, parsing texts, streams and files, and saving a
// value as text, to a stream or to a file.

#include <filesystem>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "lib/json/JsonValue.h"
#include "lib/json/JsonWriter.h"

namespace lodestar {

class TVellJson {
  public:
    TVellJson() = delete;

    static IVellJsonValuePtr NewValue();  // undefined
    static IVellJsonValuePtr NewValue(bool value);
    static IVellJsonValuePtr NewValue(int value);
    static IVellJsonValuePtr NewValue(double value);
    static IVellJsonValuePtr NewValue(long double value);
    static IVellJsonValuePtr NewValue(std::string_view value);
    static IVellJsonValuePtr NewValue(const char* value);  // a string, not a boolean

    // The first value of the input; an undefined value for input without a token. Raises
    // EJsonScanner and EScannerError (see JsonParser.h).
    static IVellJsonValuePtr Parse(std::string_view text);
    static IVellJsonValuePtr Parse(std::istream& stream);
    // An undefined value for a file that cannot be opened or is empty; otherwise as Parse.
    static IVellJsonValuePtr ParseFromFile(const std::filesystem::path& file);

    // The value formatted with `options`, as UTF-8 with a byte order mark; false when the value
    // is missing or the file or stream cannot be written.
    static bool SaveToFile(const IVellJsonValuePtr& value, const std::filesystem::path& file,
                           TVellJsonWriterOptions options);
    static bool SaveToStream(const IVellJsonValuePtr& value, std::ostream& stream,
                             TVellJsonWriterOptions options);
    // The formatted text with CR LF line ends; empty when the value is missing.
    static std::string SaveToString(const IVellJsonValuePtr& value, TVellJsonWriterOptions options);
};

}  // namespace lodestar
