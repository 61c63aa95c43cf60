/*
 * Classifies, decodes and splits UTF-8 text for hosts lines. DecodeUtf8 is the lenient decoder: a
 * byte that starts no well-formed sequence comes back as its own value. WhitespaceLengthAt,
 * TWhitespaceTokens, WellFormedUtf8 and Utf16Length build on it, so malformed input never stops
 * them. IsValidUtf8 keeps the same rules but rejects instead, and HasUtf8Shape checks only the
 * pattern of lead and continuation bytes. The trim and case helpers work on single bytes and leave
 * every byte from 0x80 up as it is.
 */
#include "lib/base/TextUtils.h"

#include <algorithm>
#include <array>

namespace lodestar {
namespace {

// An ASCII byte is a whole character.
constexpr bool IsAsciiByte(unsigned char byte) {
    return byte < 0x80;
}

constexpr bool IsAsciiWhitespace(unsigned char byte) {
    return byte == ' ' || (byte >= 9 && byte <= 13);
}

// The ASCII bytes that continue a token.
constexpr std::array<bool, 256> kAsciiTokenBytes = [] {
    std::array<bool, 256> table{};
    for (unsigned byte = 0; byte < 0x80; ++byte) table[byte] = !IsAsciiWhitespace(static_cast<unsigned char>(byte));
    return table;
}();

}  // namespace

bool IsUnicodeWhitespace(char32_t c) {
    if (c == U' ' || (c >= 9 && c <= 13)) return true;
    // Below 0x85, only the space and controls 9 to 13 checked above are white space.
    if (c < 0x85) return false;
    switch (c) {
        case 0x0085:
        case 0x00A0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// The caller must pass pos < text.size(), because text[pos] is read first.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // C0 and C1 are left out because any two-byte form they start is overlong. F5 and above are
    // left out because they can only encode values past U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1Fu, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0Fu, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07u, minimum = 0x10000;
    }
    // A sequence cut off by the end of the text falls back to its lead byte, like any other
    // malformed start.
    if (length == 0 || pos + length > text.size()) {
        ++pos;
        return lead;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0u) != 0x80u) {
            ++pos;
            return lead;
        }
        value = (value << 6) | (next & 0x3Fu);
    }
    // Overlong three- and four-byte forms fail the minimum test. For example, E0 80 80 decodes to
    // 0, which is below 0x800.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++pos;
        return lead;
    }
    pos += length;
    return value;
}

std::size_t WhitespaceLengthAt(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (IsAsciiByte(lead)) return IsAsciiWhitespace(lead) ? 1 : 0;
    // A byte outside a well-formed sequence (a continuation byte such as the A0 of "à" among
    // them) is no character, so no white space.
    std::size_t next = pos;
    const char32_t c = DecodeUtf8(text, next);
    // A length of one means DecodeUtf8 fell back to a lone byte. A stray A0 byte decodes to the
    // value of U+00A0 but is still not counted as white space.
    return next - pos > 1 && IsUnicodeWhitespace(c) ? next - pos : 0;
}

bool TWhitespaceTokens::Next(std::string_view& token) {
    // Hosts lines are mostly ASCII, told apart without decoding.
    const auto* bytes = reinterpret_cast<const unsigned char*>(FText.data());
    const std::size_t size = FText.size();
    std::size_t pos = FPos;
    // Skips leading white space. When only white space is left, FPos reaches the end, and this
    // call and every later one return false.
    while (pos < size) {
        if (IsAsciiByte(bytes[pos])) {
            if (!IsAsciiWhitespace(bytes[pos])) break;
            ++pos;
            continue;
        }
        const std::size_t space = WhitespaceLengthAt(FText, pos);
        if (space == 0) break;
        pos += space;
    }
    if (pos >= size) {
        FPos = pos;
        return false;
    }
    const std::size_t start = pos;
    // Whole characters at a time, so that a token never ends inside one.
    for (;;) {
        std::size_t end = pos;
        while (end < size && kAsciiTokenBytes[bytes[end]]) ++end;
        pos = end;
        // Stops at the end, at ASCII white space, or at a multibyte white-space character. Any
        // other non-ASCII character is stepped over whole, and the ASCII scan resumes.
        if (pos == size || IsAsciiByte(bytes[pos]) || WhitespaceLengthAt(FText, pos) != 0) break;
        DecodeUtf8(FText, pos);
    }
    FPos = pos;
    token = FText.substr(start, pos - start);
    return true;
}

std::vector<std::string> SplitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // Without a break ahead, find_first_of gives npos, and min turns that into the end of the
        // text.
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        lines.emplace_back(text.substr(start, end - start));
        if (end == text.size()) break;
        start = end + 1;
        // CR LF counts as one break. Example: "a\r\nb\n" gives "a" and "b", while "\n" gives one
        // empty line.
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return lines;
}

bool HasUtf8Shape(std::string_view bytes) {
    int due = 0;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const bool continuation = byte >= 0x80 && byte <= 0xBF;
        // A continuation byte must come exactly when one is due, so an unannounced one and a
        // missing one both fail. Lead bytes C0 and C1 pass, because overlong forms are not checked
        // here.
        if (byte == 0 || byte >= 0xF8 || continuation != (due > 0)) return false;
        if (continuation) {
            --due;
        } else if (byte >= 0xF0) {
            due = 3;
        } else if (byte >= 0xE0) {
            due = 2;
        } else if (byte >= 0xC0) {
            due = 1;
        }
    }
    return true;
}

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        char32_t code = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, code = lead & 0x1Fu, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, code = lead & 0x0Fu, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, code = lead & 0x07u, least = 0x10000;
        } else {
            return false;
        }
        // No underflow is possible, because i < bytes.size() inside the loop.
        if (bytes.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

std::string WellFormedUtf8(std::string_view text) {
    std::string out;
    // Each malformed byte from 0x80 up grows to two bytes. For example, a lone E9 becomes C3 A9.
    // The reserve is only a first guess.
    out.reserve(text.size() + text.size() / 2);
    for (std::size_t pos = 0; pos < text.size();) AppendUtf8(out, DecodeUtf8(text, pos));
    return out;
}

void AppendUtf8(std::string& out, char32_t c) {
    // DecodeUtf8 never yields a surrogate or a value above U+10FFFF, so the branches here cover
    // all of its results.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos, ++units;
            continue;
        }
        // Code points from U+10000 up need a surrogate pair. For example, "a" followed by U+1F600
        // counts 1 + 2 = 3 units.
        units += DecodeUtf8(text, pos) >= 0x10000 ? 2 : 1;
    }
    return units;
}

namespace {
bool IsControlOrSpace(char c) {
    // The unsigned cast keeps bytes from 0x80 up, such as the lead of U+00A0, from being trimmed.
    return static_cast<unsigned char>(c) <= 32;
}
}  // namespace

std::string_view TrimControlRight(std::string_view text) {
    while (!text.empty() && IsControlOrSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view TrimControl(std::string_view text) {
    while (!text.empty() && IsControlOrSpace(text.front())) text.remove_prefix(1);
    return TrimControlRight(text);
}

bool IsBlank(std::string_view text) {
    return TrimControl(text).empty();
}

std::string AsciiLower(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // Bytes outside A to Z must match exactly. The size test comes first, because std::equal with
    // three iterators reads as many bytes of b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
    // The size test comes first, so the substr start is never past the end.
    return text.size() >= suffix.size() && EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace lodestar
