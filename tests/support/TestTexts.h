#pragma once
// Texts as the files the tests write hold them.

#include <string>
#include <string_view>
#include <vector>

namespace lodestar {

// ASCII text as UTF-16 little-endian with its byte order mark.
inline std::string Utf16LEWithMark(std::string_view ascii) {
    std::string bytes = "\xFF\xFE";
    for (const char c : ascii) bytes.append({c, '\0'});
    return bytes;
}

// The lines, each ended by a line feed.
inline std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

}  // namespace lodestar
