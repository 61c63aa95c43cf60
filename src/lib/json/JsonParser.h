#pragma once
// Reads the first complete value of a JSON text in the documents' dialect: keywords in any case
// after a lowercase first letter, null read as an undefined value, a trailing comma allowed in
// objects but not in arrays, and whatever follows the first value never looked at.

#include <istream>
#include <stdexcept>
#include <string_view>

#include "lib/json/JsonScanner.h"
#include "lib/json/JsonValue.h"

namespace lodestar {

// A parser error: "Error at line %d, Pos %d:" followed by the message.
class EJsonScanner : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TVellJsonParser {
  public:
    // Objects and arrays nest at most this deep; deeper input is an error, so that no document
    // read can exhaust the stack of any code that walks it.
    static constexpr std::size_t kMaxNesting = 512;

    explicit TVellJsonParser(std::string_view source) : FScanner(source) {}
    explicit TVellJsonParser(std::istream& source) : FScanner(source) {}

    // The first complete value, or nothing when the input holds no token. Raises EJsonScanner
    // for input that is no value and passes the scanner's EScannerError on.
    IVellJsonValuePtr Parse();

  private:
    TJSONToken NextToken();
    [[noreturn]] void Raise(std::string_view message) const;
    // The message with the current token's text (string, number) or display name between.
    [[noreturn]] void RaiseWithToken(std::string_view before, std::string_view after) const;

    TJSONScanner FScanner;
};

}  // namespace lodestar
