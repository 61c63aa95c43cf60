// International host names from hosts files and the editor. Input: UTF-8 text. Its code points
// encoded in Punycode decode (by the RFC's own algorithm, below) to the same code points; the
// ASCII form of a host name is its own ASCII form.

#include <cstdint>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "lib/text/Punycode.h"

namespace {

// RFC 3492, section 6.2, for checking the encoder only.
std::optional<std::u32string> PunycodeDecode(std::string_view input) {
    constexpr std::uint32_t base = 36, tmin = 1, tmax = 26, skew = 38, damp = 700;
    const auto adapt = [](std::uint32_t delta, std::uint32_t points, bool first) {
        delta = first ? delta / damp : delta / 2;
        delta += delta / points;
        std::uint32_t k = 0;
        for (; delta > ((base - tmin) * tmax) / 2; k += base) delta /= base - tmin;
        return k + (base - tmin + 1) * delta / (delta + skew);
    };
    std::u32string output;
    const std::size_t delimiter = input.rfind('-');
    std::size_t in = 0;
    if (delimiter != std::string_view::npos) {
        for (const char c : input.substr(0, delimiter)) {
            if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
            output += static_cast<char32_t>(c);
        }
        in = delimiter + 1;
    }
    std::uint64_t n = 0x80, i = 0;
    std::uint32_t bias = 72;
    while (in < input.size()) {
        const std::uint64_t oldi = i;
        std::uint64_t w = 1;
        for (std::uint32_t k = base;; k += base) {
            if (in >= input.size()) return std::nullopt;
            const char c = input[in++];
            const std::uint32_t digit = c >= 'a' && c <= 'z'   ? c - 'a'
                                        : c >= 'A' && c <= 'Z' ? c - 'A'
                                        : c >= '0' && c <= '9' ? c - '0' + 26
                                                               : base;
            if (digit >= base) return std::nullopt;
            i += digit * w;
            if (i > 0xFFFFFFFF) return std::nullopt;
            const std::uint32_t t = k <= bias ? tmin : k >= bias + tmax ? tmax : k - bias;
            if (digit < t) break;
            w *= base - t;
            if (w > 0xFFFFFFFF) return std::nullopt;
        }
        const auto points = static_cast<std::uint32_t>(output.size() + 1);
        bias = adapt(static_cast<std::uint32_t>(i - oldi), points, oldi == 0);
        n += i / points;
        if (n > 0x10FFFF) return std::nullopt;
        i %= points;
        output.insert(output.begin() + static_cast<std::ptrdiff_t>(i), static_cast<char32_t>(n));
        ++i;
    }
    return output;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lodestar;
    const std::string_view text = fuzz::AsText(data, size);
    if (fuzz::IsWellFormedUtf8(text)) {
        std::u32string points;
        for (std::size_t pos = 0; pos < text.size();) points += DecodeUtf8(text, pos);
        if (const auto encoded = PunycodeEncode(points)) {
            fuzz::Require(PunycodeDecode(*encoded) == points, "Punycode decodes to the code points encoded");
        }
    }
    const std::string ascii = HostNameToASCII(text);
    fuzz::RequireEqual(HostNameToASCII(ascii), ascii, "the ASCII form of a name is its own ASCII form");
    return 0;
}
