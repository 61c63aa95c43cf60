// An exclusion list in the XML form, as an exported "*.xlze" file or the deciphered stored list
// holds it. A list that loads saves a text that loads as the same rules.

#include <sstream>

#include "ExclusionSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lodestar;
    TExclusionList list;
    std::istringstream input{std::string(fuzz::AsText(data, size))};
    if (list.LoadFromStream(input)) fuzz::RequireXmlRoundTrip(list);
    return 0;
}
