// International host names from hosts files and the editor. Input: UTF-8 text. The ASCII form of
// a host name is its own ASCII form, and a name of plain ASCII stays exactly as it is.

#include <algorithm>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "lib/text/Punycode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lodestar;
    const std::string_view text = fuzz::AsText(data, size);
    const std::string ascii = HostNameToASCII(text);
    fuzz::RequireEqual(HostNameToASCII(ascii), ascii, "the ASCII form of a name is its own ASCII form");
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        fuzz::RequireEqual(ascii, std::string(text), "a name of plain ASCII stays as it is");
    return 0;
}
