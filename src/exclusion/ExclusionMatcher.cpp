#include "exclusion/ExclusionMatcher.h"

#include <algorithm>

#include "lib/TextUtils.h"

namespace lodestar {

namespace {

// The texts of the "*text*" rules.
std::vector<std::string> ContainedTexts(const IExclusionList& AList) {
    std::vector<std::string> texts;
    for (const IExclusionItemPtr& item : AList.GetEnumerator()) {
        if (item->GetItemType() == etWildcardBeginEnd) texts.push_back(item->GetExclusion());
    }
    return texts;
}

}  // namespace

void TExclusionMatcher::TAffixSet::Add(std::string AText) {
    const auto position = std::lower_bound(FLengths.begin(), FLengths.end(), AText.size());
    if (position == FLengths.end() || *position != AText.size()) FLengths.insert(position, AText.size());
    FTexts.insert(std::move(AText));
}

bool TExclusionMatcher::TAffixSet::HasPrefixOf(std::string_view AName) const {
    for (const std::size_t length : FLengths) {
        if (length > AName.size()) break;
        if (FTexts.contains(AName.substr(0, length))) return true;
    }
    return false;
}

bool TExclusionMatcher::TAffixSet::HasSuffixOf(std::string_view AName) const {
    for (const std::size_t length : FLengths) {
        if (length > AName.size()) break;
        if (FTexts.contains(AName.substr(AName.size() - length))) return true;
    }
    return false;
}

TExclusionMatcher::TExclusionMatcher(const IExclusionList& AList) : FParts(ContainedTexts(AList)) {
    for (const IExclusionItemPtr& item : AList.GetEnumerator()) {
        const std::string text = AsciiLower(item->GetExclusion());
        if (text.empty()) continue;
        // A text with a leading dot also names the domain itself (see TExclusionItem::Matches).
        const bool dotted = text.front() == '.';
        switch (item->GetItemType()) {
            case etWildcardNone:
                FExact.insert(text);
                break;
            case etWildcardBegin:
                if (dotted) FExact.insert(text.substr(1));
                FSuffixes.Add(text);
                break;
            case etWildcardEnd:
                FPrefixes.Add(text);
                break;
            case etWildcardBeginEnd:
                if (dotted) FPrefixes.Add(text.substr(1));
                break;
            case etPcre:
                FExpressions.push_back(item);
                break;
        }
    }
}

bool TExclusionMatcher::Matches(std::string_view AHost) const {
    if (AHost.empty()) return false;
    const std::string host = AsciiLower(AHost);
    return FExact.contains(host) || FSuffixes.HasSuffixOf(host) || FPrefixes.HasPrefixOf(host) ||
           FParts.FoundIn(host) ||
           std::any_of(FExpressions.begin(), FExpressions.end(),
                       [&](const IExclusionItemPtr& item) { return item->Matches(AHost); });
}

}  // namespace lodestar
