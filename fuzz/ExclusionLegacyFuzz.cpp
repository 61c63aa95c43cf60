// An exclusion list in the legacy line formats ("exclusion.dat", "exclusionv2.dat"), read once
// as wildcard rules and once as regular expressions. Whatever loads migrates to the XML form
// without a rule changing on the way.

#include <sstream>

#include "ExclusionSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lodestar;
    for (const bool regExp : {false, true}) {
        TExclusionList list;
        std::istringstream input{std::string(fuzz::AsText(data, size))};
        if (list.LoadFromLegacyStream(input, regExp)) fuzz::RequireXmlRoundTrip(list);
    }
    return 0;
}
