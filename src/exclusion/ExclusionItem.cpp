#include "exclusion/ExclusionItem.h"

#include "exclusion/ExclusionRegex.h"
#include "lib/base/TextUtils.h"

namespace lodestar {

namespace {

bool StartsWithIgnoringAsciiCase(std::string_view AText, std::string_view APrefix) {
    return AText.size() >= APrefix.size() &&
           EqualsIgnoringAsciiCase(AText.substr(0, APrefix.size()), APrefix);
}

bool ContainsIgnoringAsciiCase(std::string_view AText, std::string_view APart) {
    return AsciiLower(AText).find(AsciiLower(APart)) != std::string::npos;
}

// The characters a wildcard rule may hold besides its stars.
bool IsWildcardRuleChar(char AChar) {
    return (AChar >= 'a' && AChar <= 'z') || (AChar >= 'A' && AChar <= 'Z') ||
           (AChar >= '0' && AChar <= '9') || AChar == '-' || AChar == '_' || AChar == '.';
}

}  // namespace

std::string TExclusionItem::AsString() const {
    switch (FType) {
        case etWildcardBegin:
            return "*" + FExclusion;
        case etWildcardEnd:
            return FExclusion + "*";
        case etWildcardBeginEnd:
            return "*" + FExclusion + "*";
        case etWildcardNone:
        case etPcre:
            break;
    }
    return FExclusion;
}

bool TExclusionItem::SetExclusion(std::string_view AValue, TExclusionItemFormat AFormat) {
    if (AValue.empty()) return false;
    if (AFormat == eifPcre) {
        const std::string_view pattern = TrimControl(AValue);
        // The stored XML form would cut the rule at a zero byte and turn a CR into a line feed,
        // changing what it names; host names hold neither, and an expression still names them
        // by their escapes.
        if (pattern.empty() || pattern.find_first_of(std::string_view("\0\r", 2)) != std::string_view::npos)
            return false;
        auto regex = TExclusionRegex::Compile(pattern);
        if (!regex) return false;
        FExclusion = pattern;
        FType = etPcre;
        FRegex = std::move(regex);
        return true;
    }
    for (std::size_t i = 0; i < AValue.size(); ++i) {
        const char c = AValue[i];
        const bool starAtEnd = c == '*' && (i == 0 || i + 1 == AValue.size());
        if (!IsWildcardRuleChar(c) && !starAtEnd) return false;
    }
    // A lone star is a leading star; it leaves no text and fails below, as "**" does.
    const bool leading = AValue.front() == '*';
    const bool trailing = AValue.size() > 1 && AValue.back() == '*';
    const std::string_view text =
        AValue.substr(leading ? 1 : 0, AValue.size() - (leading ? 1 : 0) - (trailing ? 1 : 0));
    if (text.empty()) return false;
    FExclusion = text;
    FType = leading ? (trailing ? etWildcardBeginEnd : etWildcardBegin)
                    : (trailing ? etWildcardEnd : etWildcardNone);
    FRegex.reset();
    return true;
}

bool TExclusionItem::Matches(std::string_view AHost) const {
    if (AHost.empty() || FExclusion.empty()) return false;
    const std::string_view text = FExclusion;
    // A text with a leading dot also names the domain itself: "*.ads.example" names "ads.example",
    // "*.ads.*" names "ads.example".
    const bool dotted = text.front() == '.';
    const std::string_view undotted = text.substr(dotted ? 1 : 0);
    switch (FType) {
        case etPcre:
            return FRegex && FRegex->Matches(AHost);
        case etWildcardNone:
            return EqualsIgnoringAsciiCase(AHost, text);
        case etWildcardBegin:
            return EndsWithIgnoringAsciiCase(AHost, text) ||
                   (dotted && EqualsIgnoringAsciiCase(AHost, undotted));
        case etWildcardEnd:
            return StartsWithIgnoringAsciiCase(AHost, text);
        case etWildcardBeginEnd:
            return ContainsIgnoringAsciiCase(AHost, text) ||
                   (dotted && StartsWithIgnoringAsciiCase(AHost, undotted));
    }
    return false;
}

}  // namespace lodestar
