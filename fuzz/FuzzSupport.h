#pragma once
// What the fuzz targets share: the input as text, and a property check that stops the run on
// the input that broke it (libFuzzer saves that input; the replay test names it).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lib/base/TextUtils.h"

namespace lodestar::fuzz {

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Every byte is well-formed UTF-8: no stray continuation byte, no cut or overlong sequence.
inline bool IsWellFormedUtf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        DecodeUtf8(text, pos);
        if (pos == start + 1 && static_cast<unsigned char>(text[start]) >= 0x80) return false;
    }
    return true;
}

// The text with every byte outside printable ASCII as \xNN, for messages.
inline std::string Escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out += c;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out;
}

// Prints what did not hold, with the two texts that differ when given, and aborts.
[[noreturn]] inline void Fail(const char* what, std::string_view first = {}, std::string_view second = {}) {
    std::fprintf(stderr, "property failed: %s\n", what);
    if (!first.empty() || !second.empty()) {
        std::fprintf(stderr, "  first:  \"%s\"\n  second: \"%s\"\n", Escaped(first).c_str(),
                     Escaped(second).c_str());
    }
    std::abort();
}

inline void Require(bool holds, const char* what) {
    if (!holds) Fail(what);
}

inline void RequireEqual(std::string_view first, std::string_view second, const char* what) {
    if (first != second) Fail(what, first, second);
}

}  // namespace lodestar::fuzz
