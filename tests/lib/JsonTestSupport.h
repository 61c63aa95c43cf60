#pragma once
// What the JSON tests share: a locale with a decimal comma, documents on one line.

#include <clocale>
#include <string>

#include "lib/json/Json.h"

namespace lodestar {

// Switches the C locale to the first installed locale with a decimal comma and back again on
// destruction. Active() is false when no such locale is installed.
class TDecimalCommaLocale {
  public:
    TDecimalCommaLocale() : FPrevious(std::setlocale(LC_ALL, nullptr)) {
        for (const char* name :
             {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "ru_RU.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) && std::string(std::localeconv()->decimal_point) == ",") {
                FActive = true;
                return;
            }
        }
        std::setlocale(LC_ALL, FPrevious.c_str());
    }
    ~TDecimalCommaLocale() { std::setlocale(LC_ALL, FPrevious.c_str()); }
    TDecimalCommaLocale(const TDecimalCommaLocale&) = delete;
    TDecimalCommaLocale& operator=(const TDecimalCommaLocale&) = delete;

    bool Active() const { return FActive; }

  private:
    std::string FPrevious;
    bool FActive = false;
};

// A document as the writer lays it out, without its line breaks and indents.
inline std::string Compact(const IVellJsonValuePtr& value) {
    std::string text;
    for (const char c : TVellJson::SaveToString(value, {TVellJsonWriterOption::jwoArraySingleLine}))
        if (c != '\r' && c != '\n' && c != '\t') text += c;
    return text;
}

}  // namespace lodestar
