#pragma once
// Texts in the encodings the readers accept, written out by hand.

#include <string>
#include <string_view>

namespace lodestar {

// ASCII text as UTF-16 little-endian with its byte order mark.
inline std::string Utf16LEWithMark(std::string_view ascii) {
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) bytes.append({c, '\0'});
    return bytes;
}

}  // namespace lodestar
