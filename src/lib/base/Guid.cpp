/*
 * Creates, reads and writes 128-bit identifiers. Create fills the bytes from getrandom and sets
 * the version and variant bits. Parse reads hex pairs between fixed dash positions, and
 * ToBareString writes them back in upper case. ToString adds the braces.
 */
#include "lib/base/Guid.h"

#include <sys/random.h>

#include <stdexcept>

namespace lodestar {
namespace {

// Offsets of the dashes in the bare form.
constexpr bool IsDashAt(std::size_t pos) {
    // These offsets split the 36 characters into groups of 8, 4, 4, 4 and 12 hex digits.
    return pos == 8 || pos == 13 || pos == 18 || pos == 23;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

TGuid TGuid::Create() {
    TGuid guid;
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked, so it is called until all 16 are filled.
    while (filled < guid.FBytes.size()) {
        const ssize_t got = getrandom(guid.FBytes.data() + filled, guid.FBytes.size() - filled, 0);
        if (got < 0) throw std::runtime_error("no random numbers for a new identifier");
        filled += static_cast<std::size_t>(got);
    }
    // The high four bits of byte 6 become 0100, marking version 4.
    guid.FBytes[6] = static_cast<std::uint8_t>((guid.FBytes[6] & 0x0F) | 0x40);
    // The top two bits of byte 8 become 10, the standard variant.
    guid.FBytes[8] = static_cast<std::uint8_t>((guid.FBytes[8] & 0x3F) | 0x80);
    return guid;
}

std::optional<TGuid> TGuid::Parse(std::string_view text) {
    // Braces count only as a matching pair around exactly 36 characters; any other length of 38
    // fails.
    if (text.size() == 38) {
        if (text.front() != '{' || text.back() != '}') return std::nullopt;
        text = text.substr(1, 36);
    }
    if (text.size() != 36) return std::nullopt;
    TGuid guid;
    std::size_t byte = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        if (IsDashAt(pos)) {
            if (text[pos] != '-') return std::nullopt;
            ++pos;
            continue;
        }
        const int high = HexValue(text[pos]);
        // Pairs start only at offsets that leave room for a second digit, and the fixed dashes
        // mean exactly 16 pairs fill FBytes.
        const int low = HexValue(text[pos + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        guid.FBytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        pos += 2;
    }
    return guid;
}

bool TGuid::IsNull() const {
    for (std::uint8_t b : FBytes)
        if (b != 0) return false;
    return true;
}

std::string TGuid::ToBareString() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < FBytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 reproduce the 8-4-4-4-12 layout that Parse reads.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kDigits[FBytes[i] >> 4];
        text += kDigits[FBytes[i] & 0x0F];
    }
    return text;
}

std::string TGuid::ToString() const {
    return "{" + ToBareString() + "}";
}

}  // namespace lodestar
