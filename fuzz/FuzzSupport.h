#pragma once
// What the fuzz targets share: the input as text, and a property check that stops the run on
// the input that broke it (libFuzzer saves that input; the replay test names it).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>


namespace lodestar::fuzz {

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The byte that splits an input into its parts (a document and the names tried on it, say): FF
// appears in no well-formed UTF-8, so real texts never need it.
inline constexpr char kPartSeparator = '\xFF';

inline std::vector<std::string_view> Parts(std::string_view input) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = input.find(kPartSeparator, start);
        parts.push_back(input.substr(start, end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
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

// A folder of this process for targets that read files, removed when the process ends. Every
// input overwrites the files of the one before.
inline const std::filesystem::path& ScratchFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "lodestar-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchFolder(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// Writes `bytes` to `name` in the scratch folder and returns the file's path.
inline std::string ScratchFile(std::string_view name, std::string_view bytes) {
    const std::filesystem::path path = ScratchFolder() / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

// The whole content of a file, empty when it cannot be read.
inline std::string ReadScratchFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
