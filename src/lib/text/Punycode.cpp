/*
 * Leaves pure ASCII names untouched. Otherwise it asks libidn2 to convert the whole name with NFC
 * input and non-transitional mapping. If that is refused, it splits the name at dots and converts
 * each non-ASCII label on its own, so one bad label does not cost the others their conversion.
 */
#include "lib/text/Punycode.h"

#include <idn2.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace lodestar {
namespace {

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// libidn2 does the mapping and the encoding; nothing where it refuses the text.
std::optional<std::string> MapToASCII(std::string_view text) {
    const std::string zeroTerminated(text);
    // idn2 reads a C string, so an embedded NUL would silently cut the name short.
    if (zeroTerminated.find('\0') != std::string::npos) return std::nullopt;  // the C string would end early
    char* output = nullptr;
    if (idn2_to_ascii_8z(zeroTerminated.c_str(), &output, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL) != IDN2_OK)
        return std::nullopt;
    // The guard frees libidn2's buffer through idn2_free once the copy is made, even if building
    // the std::string throws.
    const std::unique_ptr<char, decltype(&idn2_free)> owned(output, &idn2_free);
    return std::string(output);
}

}  // namespace

std::string HostNameToASCII(std::string_view host) {
    if (IsAscii(host)) return std::string(host);
    if (auto whole = MapToASCII(host)) return std::move(*whole);
    std::string out;
    for (std::size_t start = 0;;) {
        const std::size_t dot = host.find('.', start);
        // On the last label dot is npos, and substr clamps the huge length to the rest. For "a.b",
        // the labels are "a" and then "b". Empty labels from doubled or trailing dots come out
        // empty, so every dot is kept.
        const std::string_view label = host.substr(start, dot - start);
        out += IsAscii(label) ? std::string(label) : MapToASCII(label).value_or(std::string(label));
        if (dot == std::string_view::npos) break;
        out += '.';
        start = dot + 1;
    }
    return out;
}

}  // namespace lodestar
