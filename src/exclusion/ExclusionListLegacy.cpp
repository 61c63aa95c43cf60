// The line format of earlier versions, still read for their stored files and old exports.
// Two forms: an identified one, whose first line is "id=<number>" and whose every further
// line is a rule; and a header form, in which "#$key=value" lines declare the format and version.

#include <charconv>
#include <istream>
#include <iterator>
#include <optional>

#include "exclusion/ExclusionList.h"
#include "exclusion/ExclusionRegex.h"
#include "lib/base/TextUtils.h"

namespace lodestar {

namespace {

constexpr std::uint16_t kVersion2 = 0x0200;
constexpr std::uint16_t kVersion3 = 0x0300;

// The text of a legacy file: UTF-8 or UTF-16 when a byte-order mark says so, else taken as it is.
std::string DecodeLegacyText(std::string_view ABytes) {
    if (ABytes.starts_with("\xEF\xBB\xBF")) return std::string(ABytes.substr(3));
    const bool littleEndian = ABytes.starts_with("\xFF\xFE");
    if (!littleEndian && !ABytes.starts_with("\xFE\xFF")) return std::string(ABytes);
    std::string text;
    char32_t pendingHigh = 0;
    for (std::size_t i = 2; i + 1 < ABytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(ABytes[i]);
        const auto second = static_cast<unsigned char>(ABytes[i + 1]);
        const char32_t unit = littleEndian ? (second << 8 | first) : (first << 8 | second);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (pendingHigh != 0) AppendUtf8(text, 0xFFFD);
            pendingHigh = unit;
            continue;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF && pendingHigh != 0) {
            AppendUtf8(text, 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
        } else {
            if (pendingHigh != 0) AppendUtf8(text, 0xFFFD);
            AppendUtf8(text, unit >= 0xDC00 && unit <= 0xDFFF ? 0xFFFD : unit);
        }
        pendingHigh = 0;
    }
    if (pendingHigh != 0) AppendUtf8(text, 0xFFFD);
    return text;
}

// "major[.minor[.release[.build]]]", each part decimal; nullopt when malformed.
std::optional<std::pair<unsigned, unsigned>> ParseDottedVersion(std::string_view AText) {
    unsigned parts[4] = {};
    std::size_t count = 0;
    while (true) {
        if (count == 4) return std::nullopt;
        const auto [end, error] = std::from_chars(AText.data(), AText.data() + AText.size(), parts[count]);
        if (error != std::errc() || end == AText.data()) return std::nullopt;
        ++count;
        AText.remove_prefix(static_cast<std::size_t>(end - AText.data()));
        if (AText.empty()) return std::pair{parts[0], parts[1]};
        if (AText.front() != '.') return std::nullopt;
        AText.remove_prefix(1);
    }
}

}  // namespace

bool TExclusionList::LoadFromLegacyStream(std::istream& AStream, bool AUseRegExp) {
    const std::string bytes{std::istreambuf_iterator<char>(AStream), std::istreambuf_iterator<char>()};
    if (bytes.empty()) return false;
    return LoadFromLegacyList(SplitTextLines(DecodeLegacyText(bytes)), AUseRegExp);
}

bool TExclusionList::LoadFromLegacyList(const std::vector<std::string>& AList, bool AUseRegExp) {
    if (AList.empty()) return false;
    Clear();

    const std::string_view first = AList.front();
    if (const std::size_t equals = first.find('=');
        equals != std::string_view::npos && EqualsIgnoringAsciiCase(first.substr(0, equals), "id")) {
        for (std::size_t i = 1; i < AList.size(); ++i) {
            if (!AList[i].empty()) AddExclusion(AList[i], AUseRegExp ? eifPcre : eifWildcard);
        }
        return true;
    }

    bool regExpMode = false;
    std::uint16_t version = 0;
    for (const std::string& line : AList) {
        if (line.empty()) continue;
        if (line.front() == '#') {
            const std::size_t equals = line.find('=');
            if (line.size() < 2 || line[1] != '$' || equals == std::string::npos) continue;  // a comment
            const std::string_view key = TrimControl(std::string_view(line).substr(0, equals));
            const std::string_view value = TrimControl(std::string_view(line).substr(equals + 1));
            if (!regExpMode && EqualsIgnoringAsciiCase(key, "#$format")) {
                regExpMode = EqualsIgnoringAsciiCase(value, "pcre");
            } else if (EqualsIgnoringAsciiCase(key, "#$version")) {
                const auto parsed = ParseDottedVersion(value);
                if (!parsed) {
                    // A damaged file ("Invalid version number.") is one that does not load.
                    Clear();
                    return false;
                }
                if (*parsed < std::pair{3u, 0u}) {
                    version = kVersion2;
                } else if (*parsed < std::pair{4u, 0u}) {
                    version = kVersion3;
                }
            }
            continue;
        }
        if (!regExpMode) break;
        // Only version 2 files held their expressions in this form.
        if (version == kVersion2 && TExclusionRegex::Compile(line)) AddExclusion(line, eifPcre);
    }
    return regExpMode;
}

}  // namespace lodestar
