#include "lib/text/Punycode.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "lib/base/TextUtils.h"

namespace lodestar {
namespace {

// The parameters RFC 3492 fixes for Punycode.
constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
constexpr std::uint32_t kInitialN = 0x80;
constexpr std::uint32_t kMaxInt = std::numeric_limits<std::uint32_t>::max();
constexpr std::string_view kAcePrefix = "xn--";

char EncodeDigit(std::uint32_t digit) {
    return static_cast<char>(digit < 26 ? 'a' + digit : '0' + (digit - 26));
}

std::uint32_t Adapt(std::uint32_t delta, std::uint32_t numPoints, bool firstTime) {
    delta = firstTime ? delta / kDamp : delta / 2;
    delta += delta / numPoints;
    std::uint32_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
        delta /= kBase - kTMin;
        k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// The variable-length integer of one insertion, with thresholds from the current bias.
void AppendDelta(std::string& out, std::uint32_t delta, std::uint32_t bias) {
    std::uint32_t q = delta;
    for (std::uint32_t k = kBase;; k += kBase) {
        const std::uint32_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
        if (q < t) break;
        out += EncodeDigit(t + (q - t) % (kBase - t));
        q = (q - t) / (kBase - t);
    }
    out += EncodeDigit(q);
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The code points of a UTF-8 text; nothing when a byte is not part of a well-formed sequence.
std::optional<std::u32string> DecodeStrict(std::string_view text) {
    std::u32string points;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        const char32_t c = DecodeUtf8(text, pos);
        if (c >= 0x80 && pos - start == 1) return std::nullopt;
        points += c;
    }
    return points;
}

std::string LabelToASCII(std::string_view label) {
    if (IsAscii(label)) return std::string(label);
    const auto points = DecodeStrict(label);
    const auto encoded = points ? PunycodeEncode(*points) : std::nullopt;
    return encoded ? std::string(kAcePrefix) + *encoded : std::string(label);
}

}  // namespace

std::optional<std::string> PunycodeEncode(std::u32string_view input) {
    std::string out;
    for (const char32_t c : input) {
        if (c < kInitialN) out += static_cast<char>(c);
    }
    const auto basicCount = static_cast<std::uint32_t>(out.size());
    if (basicCount > 0) out += '-';

    std::uint32_t n = kInitialN;
    std::uint32_t delta = 0;
    std::uint32_t bias = kInitialBias;
    for (std::uint32_t handled = basicCount; handled < input.size();) {
        // The smallest code point not yet handled.
        std::uint32_t m = kMaxInt;
        for (const char32_t c : input) {
            if (c >= n && c < m) m = c;
        }
        if (m - n > (kMaxInt - delta) / (handled + 1)) return std::nullopt;
        delta += (m - n) * (handled + 1);
        n = m;
        for (const char32_t c : input) {
            if (c < n && ++delta == 0) return std::nullopt;
            if (c != n) continue;
            AppendDelta(out, delta, bias);
            bias = Adapt(delta, handled + 1, handled == basicCount);
            delta = 0;
            ++handled;
        }
        ++delta;
        ++n;
    }
    return out;
}

std::string HostNameToASCII(std::string_view host) {
    if (IsAscii(host)) return std::string(host);
    std::string out;
    for (std::size_t start = 0;;) {
        const std::size_t dot = host.find('.', start);
        out += LabelToASCII(host.substr(start, dot - start));
        if (dot == std::string_view::npos) break;
        out += '.';
        start = dot + 1;
    }
    return out;
}

}  // namespace lodestar
