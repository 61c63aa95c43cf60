/*
 * Computes the 32-bit MurmurHash2 of raw bytes, and of text taken as its UTF-16LE code units.
 * MurmurHash2 folds each four-byte little-endian block into the hash with MixBlock, folds the one
 * to three tail bytes in by hand, and scrambles the result with Finish. HashUtf16LE first tries a
 * shortcut that hashes ASCII text without widening it. Only text with a byte from 0x80 up is
 * decoded and widened into a buffer, with code points above U+FFFF split into surrogate pairs.
 */
#include "lib/base/MurmurHash2.h"

#include <cstring>
#include <vector>

#include "lib/base/TextUtils.h"

namespace lodestar {
namespace {

constexpr std::uint32_t kMultiplier = 0x5bd1e995;
constexpr int kShift = 24;

// One block step: the block is scrambled on its own, and then it is mixed into the hash after the
// hash is multiplied by the same constant.
std::uint32_t MixBlock(std::uint32_t hash, std::uint32_t block) {
    block *= kMultiplier;
    block ^= block >> kShift;
    block *= kMultiplier;
    return (hash * kMultiplier) ^ block;
}

std::uint32_t Finish(std::uint32_t hash) {
    hash ^= hash >> 13;
    hash *= kMultiplier;
    return hash ^ (hash >> 15);
}

// ASCII text widens to UTF-16LE as each byte followed by a zero byte, so the blocks can be
// formed directly from pairs of characters without building the wide text. False, at the first
// byte outside ASCII, for any other text.
bool HashAsciiAsUtf16LE(std::string_view text, std::uint32_t& result) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // The seed is 0, so the starting hash is just the byte length of the widened text, which is
    // twice the number of ASCII characters.
    std::uint32_t hash = static_cast<std::uint32_t>(text.size() * 2);
    std::size_t i = 0;
    for (; i + 2 <= text.size(); i += 2) {
        if ((bytes[i] | bytes[i + 1]) >= 0x80) return false;
        // Two ASCII characters a and b widen to the bytes a, 0, b, 0, whose little-endian block is
        // a | b << 16.
        hash = MixBlock(hash, bytes[i] | (static_cast<std::uint32_t>(bytes[i + 1]) << 16));
    }
    // An odd last character leaves the two bytes a, 0, which is the length-2 tail case of
    // MurmurHash2. Its zero high byte changes nothing, so only a is folded in.
    if (i < text.size()) {
        if (bytes[i] >= 0x80) return false;
        hash ^= bytes[i];
        hash *= kMultiplier;
    }
    result = Finish(hash);
    return true;
}

}  // namespace

std::uint32_t MurmurHash2(const void* data, std::size_t length, std::uint32_t seed) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Example: a 7-byte input takes one block, and then case 3 folds bytes 4 to 6 into the hash.
    std::uint32_t hash = seed ^ static_cast<std::uint32_t>(length);
    while (length >= 4) {
        const std::uint32_t block = bytes[0] | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                    (static_cast<std::uint32_t>(bytes[2]) << 16) |
                                    (static_cast<std::uint32_t>(bytes[3]) << 24);
        hash = MixBlock(hash, block);
        bytes += 4;
        length -= 4;
    }
    switch (length) {
        case 3:
            hash ^= static_cast<std::uint32_t>(bytes[2]) << 16;
            [[fallthrough]];
        case 2:
            hash ^= static_cast<std::uint32_t>(bytes[1]) << 8;
            [[fallthrough]];
        case 1:
            hash ^= bytes[0];
            hash *= kMultiplier;
            break;
        default:
            break;
    }
    return Finish(hash);
}

std::int32_t HashUtf16LE(std::string_view utf8) {
    // The shortcut is left only at a byte from 0x80 up. For ASCII text both paths give the same
    // value.
    if (std::uint32_t hash; HashAsciiAsUtf16LE(utf8, hash)) return static_cast<std::int32_t>(hash);
    std::vector<unsigned char> wide;
    wide.reserve(utf8.size() * 2);
    const auto push = [&](std::uint32_t unit) {
        wide.push_back(static_cast<unsigned char>(unit & 0xFF));
        wide.push_back(static_cast<unsigned char>(unit >> 8));
    };
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t c = DecodeUtf8(utf8, pos);
        // Example: U+1F600 minus 0x10000 is 0xF600, which becomes the pair 0xD83D, 0xDE00.
        if (c >= 0x10000) {
            push(0xD800 + ((c - 0x10000) >> 10));
            push(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            // A malformed byte comes back from DecodeUtf8 as a value from 0x80 to 0xFF, so it
            // widens to one unit.
            push(c);
        }
    }
    // Hashes of 0x80000000 and above come out negative.
    return static_cast<std::int32_t>(MurmurHash2(wide.data(), wide.size()));
}

}  // namespace lodestar
