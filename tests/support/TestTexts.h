#pragma once
// Texts as the files the tests write hold them.

#include <cstddef>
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

// A blocklist of ALines numbered names, long enough that a test can act while it is read.
inline std::string LongList(int ALines) {
    std::string text;
    text.reserve(static_cast<std::size_t>(ALines) * 30);
    for (int i = 0; i < ALines; ++i) text += "0.0.0.0 host" + std::to_string(i) + ".example\n";
    return text;
}

}  // namespace lodestar
