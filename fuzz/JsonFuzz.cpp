// A JSON document, as an imported source list or a settings file of another version holds it.
// A parsed document, written and parsed again, writes the same text: numbers, escapes and member
// names survive the trip.

#include <string>

#include "FuzzSupport.h"
#include "lib/json/Json.h"
#include "lib/json/JsonParser.h"
#include "lib/json/JsonScanner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lodestar;
    IVellJsonValuePtr value;
    try {
        value = TVellJson::Parse(fuzz::AsText(data, size));
    } catch (const EJsonScanner&) {
        return 0;
    } catch (const EScannerError&) {
        return 0;
    }
    for (const auto options : {TVellJsonWriterOptions{}, TVellJsonWriterOptions{TVellJsonWriterOption::jwoArraySingleLine}}) {
        const std::string written = TVellJson::SaveToString(value, options);
        if (written.empty()) continue;  // nothing to write, such as an undefined value
        IVellJsonValuePtr again;
        try {
            again = TVellJson::Parse(written);
        } catch (const std::runtime_error& error) {
            fuzz::Fail("the written document parses", written, error.what());
        }
        fuzz::RequireEqual(TVellJson::SaveToString(again, options), written,
                           "the written document, parsed again, writes the same text");
    }
    return 0;
}
